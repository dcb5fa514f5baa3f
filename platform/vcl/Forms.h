#pragma once
// The screen: its cursor is a recorded state (there is no display).

#include "platform/vcl/Controls.h"

namespace vcl {

class TScreen {
 public:
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor) { cursor_ = cursor; }

 private:
  TCursor cursor_ = crDefault;
};

// The process-wide screen object.
TScreen& Screen();

}  // namespace vcl

// The screen object.

#include "platform/vcl/Forms.h"

namespace vcl {

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

}  // namespace vcl

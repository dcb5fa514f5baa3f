#pragma once
// Fonts for tests of the writers that show a cell's font.
#include <memory>
#include <string>

#include "platform/vcl/Graphics.h"

namespace kztest {

// A font of that name, size (points), colour and style.
inline std::unique_ptr<vcl::TFont> MakeFont(const std::string& name, int size, vcl::TColor color,
                                            vcl::TFontStyles style = {}) {
  auto f = std::make_unique<vcl::TFont>();
  f->SetName(name);
  f->SetSize(size);
  f->SetColor(color);
  f->SetStyle(style);
  return f;
}

}  // namespace kztest

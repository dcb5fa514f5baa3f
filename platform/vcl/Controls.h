#pragma once
// Control-level types: alignment, cursors, and the control base classes that
// grids and forms derive from.

#include <cstdint>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

namespace vcl {

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// Cursor identifiers.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// A visual control. There is no screen: controls keep their state only.
class TControl : public TComponent {
 public:
  using TComponent::TComponent;
  VCL_CLASS_NAME(TControl)

  bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

 private:
  bool visible_ = true;
  bool enabled_ = true;
};

// A control that can hold other controls.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  VCL_CLASS_NAME(TWinControl)
};

// The base of self-drawn controls (grids among them).
class TCustomControl : public TWinControl {
 public:
  using TWinControl::TWinControl;
  VCL_CLASS_NAME(TCustomControl)
};

}  // namespace vcl

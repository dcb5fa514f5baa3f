#pragma once
// Delphi's Currency: a 64-bit integer scaled by 10,000.

#include <cstdint>

namespace rtl {

struct Currency {
  int64_t Value = 0;  // amount * 10000

  static constexpr int64_t Scale = 10000;
  static Currency FromScaled(int64_t scaled) { return Currency{scaled}; }
  // Rounds to the nearest 1/10000 (ties to even, as the FPU store Delphi
  // uses); throws EConvertError when the value does not fit.
  static Currency FromDouble(double value);
  double ToDouble() const { return static_cast<double>(Value) / Scale; }

  auto operator<=>(const Currency&) const = default;
};

}  // namespace rtl

// Feeds arbitrary bytes to the text parsers and formatters: number and date
// text, Delphi format strings, code page conversions. None may crash, hang or
// read past its input; conversions between one-byte pages keep the length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/CodePages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const uint8_t selector = data[8];
  const std::string text(reinterpret_cast<const char*>(data + 9), size - 9);
  const rtl::TFormatSettings us = rtl::TFormatSettings::USWindows();
  try {
    double d;
    rtl::TDateTime dt;
    int i;
    (void)rtl::TryStrToFloat(text, d, us);
    (void)rtl::TryStrToInt(text, i);
    (void)rtl::TryStrToDateTime(text, dt, us);
    (void)rtl::FormatFloat(text.substr(0, 64), value, us);
    if (std::isfinite(value) && value > -693594 && value < 2958466)
      (void)rtl::FormatDateTime(text.substr(0, 64), value, us);
    (void)rtl::FloatToStrF(value, static_cast<rtl::TFloatFormat>(selector % 5), selector % 20, selector % 20,
                           us);
    static const int pages[] = {1252, 437, 850, 1250, 1251, 866, 932, 65001};
    const int from = pages[selector % 8], to = pages[(selector >> 3) % 8];
    const std::string converted = winapi::ConvertCodePage(text, from, to);
    if (from != 932 && from != 65001 && to != 932 && to != 65001 && converted.size() != text.size())
      std::abort();
    if (winapi::CharToOem(text, 1252, 437).size() != text.size()) std::abort();
  } catch (const rtl::Exception&) {
    // conversion errors are expected for bad input
  }
  return 0;
}

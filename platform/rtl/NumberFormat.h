#pragma once
// Number <-> text conversions of Delphi's SysUtils, reading the format settings.

#include <cstdint>
#include <string>

#include "platform/rtl/Currency.h"
#include "platform/rtl/FormatSettings.h"

namespace rtl {

enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General format with 15 significant digits: "1.5", "1E15", "1E-5", "0.0001".
std::string FloatToStr(double value, const TFormatSettings& settings = FormatSettings());
// Delphi's FloatToStrF: precision = significant digits (max 18 for extended; 15
// useful), digits = exponent digits (ffGeneral/ffExponent) or decimals.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings = FormatSettings());
// Delphi format strings: sections ';', '0', '#', '.', ',', 'E+'/'E-'/'e+'/'e-',
// quoted literals '...' and "...".
std::string FormatFloat(const std::string& format, double value,
                        const TFormatSettings& settings = FormatSettings());
std::string FormatCurr(const std::string& format, Currency value,
                       const TFormatSettings& settings = FormatSettings());

std::string CurrToStr(Currency value, const TFormatSettings& settings = FormatSettings());
std::string CurrToStrF(Currency value, TFloatFormat format, int digits,
                       const TFormatSettings& settings = FormatSettings());

std::string IntToStr(int64_t value);
std::string IntToHex(int64_t value, int digits);

// Text to float: leading/trailing blanks allowed, DecimalSeparator as the
// decimal point, optional exponent. No thousand separators.
bool TryStrToFloat(const std::string& text, double& result,
                   const TFormatSettings& settings = FormatSettings());
// Throws EConvertError "'x' is not a valid floating point value".
double StrToFloat(const std::string& text, const TFormatSettings& settings = FormatSettings());

bool TryStrToCurr(const std::string& text, Currency& result,
                  const TFormatSettings& settings = FormatSettings());
Currency StrToCurr(const std::string& text, const TFormatSettings& settings = FormatSettings());

// Decimal or hexadecimal ('$' or '0x' prefix), optional sign, leading blanks.
bool TryStrToInt(const std::string& text, int& result);
bool TryStrToInt64(const std::string& text, int64_t& result);
// Throw EConvertError "'x' is not a valid integer value".
int StrToInt(const std::string& text);
int64_t StrToInt64(const std::string& text);
int StrToIntDef(const std::string& text, int defaultValue);

}  // namespace rtl

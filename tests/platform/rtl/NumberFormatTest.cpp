/*
 * Tests the Delphi-style number text functions under the USWindows settings and a German variant.
 * They cover FloatToStr, FloatToStrF, FormatFloat patterns, Currency text, and the parsers
 * StrToFloat and StrToInt. Fixed tables check exact texts. Random tests with fixed seeds compare
 * FloatToStr with FloatToStrF at 15 general digits, and compare the short-decimal reader of
 * TryStrToFloat with std::from_chars.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

namespace {

using namespace rtl;

// Only separators and currency differ from USWindows. CurrencyFormat 3 puts the symbol after the
// amount with a space, and NegCurrFormat 8 adds a leading minus, giving "-1.234,50 " plus the
// symbol.
TFormatSettings German() {
  TFormatSettings fs = TFormatSettings::USWindows();
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  fs.CurrencyString = std::string("\x80");  // euro sign in 1252
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 8;
  return fs;
}

// General format keeps 15 significant digits and drops trailing zeros and the exponent's '+'. It
// switches to an exponent below 1E-4, or when the integer part needs more than 15 digits. So
// 1234567890123456 rounds to 1.23456789012346E15, and the carry in 999999999999999.9 gives 1E15.
TEST(FloatToStr, FifteenSignificantDigitsInGeneralFormat) {
  const TFormatSettings us = TFormatSettings::USWindows();
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1E-5"},
      {-1.5e-7, "-1.5E-7"},
      {1e300, "1E300"},
      {12345.678, "12345.678"},
      {99999999999999.99, "100000000000000"},
      {999999999999999.9, "1E15"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::nan(""), "NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value, us), c.expected) << c.value;
  EXPECT_EQ(FloatToStr(-1234.5, German()), "-1234,5");
}

// Texts are compared rather than doubles, because 15 digits need not give back the exact double,
// as for 1/3.
TEST(FloatToStr, TextRoundTripsThroughStrToFloat) {
  for (const TFormatSettings& fs : {TFormatSettings::USWindows(), German()}) {
    for (double v :
         {0.0, 1.0, -2.5, 0.1, 1.0 / 3, 123456.789, 1e-10, -6.02214076e23, 1e15, 99999999999999.98})
      EXPECT_EQ(FloatToStr(StrToFloat(FloatToStr(v, fs), fs), fs), FloatToStr(v, fs)) << v;
  }
}

// FloatToStr writes most values from their shortest round-trip digits; the
// text must be the one of the 15-digit rounding of the exact value.
TEST(FloatToStr, SameTextAsFifteenDigitGeneralFormat) {
  using limits = std::numeric_limits<double>;
  // The smallest subnormals, the smallest normal and the double just below it, and the largest
  // double.
  std::vector<double> values = {limits::denorm_min(), 3 * limits::denorm_min(), limits::min(),
                                std::nextafter(limits::min(), 0.0), limits::max()};
  // Decimals whose doubles sit just above or below a rounding half, such as 2.675 and 1.005, and
  // values at the 15-digit carry, such as 999999999999999.5.
  for (double v : {1e-4,
                   9.99999999999999e-5,
                   0.001,
                   12.5e-5,
                   0.000123456789012345,
                   1e-300,
                   0.3,
                   0.1 + 0.2,
                   4.35,
                   2.675,
                   1.005,
                   1234.5678,
                   100.0,
                   1e15,
                   1e16,
                   1e22,
                   1e23,
                   999999999999999.0,
                   999999999999999.4,
                   999999999999999.5,
                   99999999999999.95,
                   123456789012345.6,
                   9007199254740993.0})
    values.push_back(v);
  std::mt19937_64 random(20261214);
  std::uniform_int_distribution<int> digits(1, 15), exponent(-30, 30);
  std::uniform_int_distribution<uint64_t> bits;
  for (int i = 0; i < 3000; ++i) {
    // Decimal values of 1 to 15 digits, their neighbours (17 digits) and
    // arbitrary bit patterns.
    const int64_t limit = static_cast<int64_t>(std::pow(10.0, digits(random)));
    // A mantissa of 1 to 15 digits scaled by a power of ten between 1E-30 and 1E30.
    const auto mantissa = std::uniform_int_distribution<int64_t>(1, limit - 1)(random);
    values.push_back(static_cast<double>(mantissa) * std::pow(10.0, exponent(random)));
    // The next double upward has no short decimal form, so its shortest round-trip text runs to
    // about 17 digits.
    values.push_back(std::nextafter(values.back(), 1e300));
    const uint64_t b = bits(random);
    double d;
    // Copying random bits into a double can give any finite or special value, including
    // subnormals.
    std::memcpy(&d, &b, sizeof d);
    values.push_back(d);
  }
  for (const TFormatSettings& fs : {TFormatSettings::USWindows(), German()})
    for (double v : values)
      for (double signedValue : {v, -v})
        ASSERT_EQ(FloatToStr(signedValue, fs), FloatToStrF(signedValue, ffGeneral, 15, 0, fs)) << signedValue;
}

TEST(FloatToStrF, Formats) {
  const TFormatSettings us = TFormatSettings::USWindows();
  struct Case {
    double value;
    TFloatFormat format;
    int precision, digits;
    const char* expected;
  } cases[] = {
      {1234.5678, ffFixed, 15, 2, "1234.57"},
      {1234.5678, ffFixed, 4, 2, "1235.00"},
      {-0.001, ffFixed, 15, 2, "0.00"},
      {0.5, ffFixed, 15, 0, "1"},
      {2.5, ffFixed, 15, 0, "3"},
      {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
      {-1234.5, ffNumber, 15, 0, "-1,235"},
      {999.5, ffNumber, 15, 0, "1,000"},
      {1234.5, ffExponent, 4, 2, "1.235E+03"},
      {-0.000123, ffExponent, 3, 0, "-1.23E-4"},
      {0, ffExponent, 3, 2, "0.00E+00"},
      {1234.5, ffCurrency, 15, 2, "$1,234.50"},
      {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
      {1234.5, ffGeneral, 3, 0, "1.23E3"},
      {1234.5, ffGeneral, 4, 0, "1235"},
      {1e16, ffFixed, 15, 2, "1E16"},
  };
  // ffFixed first rounds to precision significant digits, then pads the decimals, so 1234.5678 at
  // precision 4 is 1235.00. It falls back to general form when the integer part needs more digits
  // than precision, as 1E16 shows. Halves round away from zero (0.5 gives 1, 2.5 gives 3), and a
  // result rounded to zero has no minus. ffExponent's digits set the least number of exponent
  // digits.
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, us), c.expected)
        << c.value << " format " << int(c.format);
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, German()), "-1.234,50 \x80");
  EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2, German()), "1.234,50 \x80");
}

TEST(FloatToStrF, EveryNegativeCurrencyFormat) {
  TFormatSettings fs = TFormatSettings::USWindows();
  const char* expected[16] = {"($1.00)", "-$1.00",  "$-1.00",   "$1.00-",  "(1.00$)", "-1.00$",
                              "1.00-$",  "1.00$-",  "-1.00 $",  "-$ 1.00", "1.00 $-", "$ 1.00-",
                              "$ -1.00", "1.00- $", "($ 1.00)", "(1.00 $)"};
  for (int i = 0; i < 16; ++i) {
    fs.NegCurrFormat = static_cast<uint8_t>(i);
    // The index is NegCurrFormat, 0 to 15: it decides where the minus or the parentheses go, and
    // where the symbol and its space go.
    EXPECT_EQ(FloatToStrF(-1, ffCurrency, 15, 2, fs), expected[i]) << i;
  }
  const char* positive[4] = {"$1.00", "1.00$", "$ 1.00", "1.00 $"};
  for (int i = 0; i < 4; ++i) {
    fs.CurrencyFormat = static_cast<uint8_t>(i);
    EXPECT_EQ(FloatToStrF(1, ffCurrency, 15, 2, fs), positive[i]) << i;
  }
}

TEST(FormatFloat, DelphiFormatStrings) {
  const TFormatSettings us = TFormatSettings::USWindows();
  struct Case {
    const char* format;
    double value;
    const char* expected;
  } cases[] = {
      {"0.00", 1234.567, "1234.57"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", 0, "0.00"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
      {"#,##0.00;(#,##0.00);\"zero\"", 0, "zero"},
      {"0.00;-0.00;\"zero\"", 0.001, "zero"},
      {"0.00;;\"zero\"", -2, "-2.00"},
      {"#", 0, ""},
      {"#.##", 0.5, ".5"},
      {"0.##", 1, "1"},
      {"0.##", 1.256, "1.26"},
      {"00000", 42, "00042"},
      {"0", 1234567, "1234567"},
      {"00-00", 1234, "12-34"},
      {"$#,##0", 1234, "$1,234"},
      {"0,000", 12, "0,012"},
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.00E-00", 1234.5, "1.23E03"},
      {"0.00e+0", 0.000123, "1.23e-4"},
      {"0.0 'kg'", 12.34, "12.3 kg"},
      {"\"#\"0", 5, "#5"},
      {"0%", 50, "50%"},
      {"0", -0.4, "0"},
      {"", 1.5, "1.5"},
      {".00", 12.5, "12.50"},         // integer digits without placeholders
      {"0.0E+0#", 1234.5, "1.2E+3"},  // placeholders after the exponent show nothing
      {"#e-###", 5, "5e0"},
      {"0.0.0", 1.25, "1.25"},  // a second point is ignored
  };
  // Sections split by ';' are positive, negative and zero. The zero section applies when the value
  // rounds to zero under the first section, as 0.001 does with 0.00. An empty negative section
  // means the positive one with a minus. A ',' before the point turns on grouping, "E+" always
  // prints the exponent's sign and "E-" only a minus, and '%' does not scale the value.
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value, us), c.expected) << c.format;
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, German()), "1.234.567,89");
}

TEST(Currency, TextIsExact) {
  const TFormatSettings us = TFormatSettings::USWindows();
  // Currency holds the value times 10000, so a scaled 125000 is 12.5 and the largest int64 is
  // 922337203685477.5807.
  EXPECT_EQ(CurrToStr(Currency::FromScaled(125000), us), "12.5");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(-1), us), "-0.0001");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(0), us), "0");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(std::numeric_limits<int64_t>::max()), us), "922337203685477.5807");
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(12345), ffCurrency, 2, us), "$1.23");
  // -1.2355 at three decimals rounds away from zero, to -1.236.
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(-12355), ffFixed, 3, us), "-1.236");
  EXPECT_EQ(FormatCurr("#,##0.00", Currency::FromScaled(12345678900), us), "1,234,567.89");
  EXPECT_EQ(StrToCurr("-1.5", us).Value, -15000);
  // 0.00005 is half of the smallest unit, and here it becomes 0, not 1.
  EXPECT_EQ(Currency::FromDouble(0.00005).Value, 0);
}

TEST(StrToFloat, AcceptsOnlyTheDecimalSeparator) {
  const TFormatSettings us = TFormatSettings::USWindows();
  const TFormatSettings de = German();
  struct Case {
    const TFormatSettings* fs;
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {&us, "1.5", true, 1.5},    {&us, "  -1.5e3  ", true, -1500},
      {&us, "+.5", true, 0.5},    {&us, "5.", true, 5},
      {&us, "1E-2", true, 0.01},  {&de, "1,5", true, 1.5},
      {&de, "1.5", false, 0},     {&us, "1,5", false, 0},
      {&us, "1,000.5", false, 0}, {&us, "", false, 0},
      {&us, ".", false, 0},       {&us, "1e", false, 0},
      {&us, "abc", false, 0},     {&us, "1.5x", false, 0},
      {&us, "1e999", false, 0},   {&us, "INF", false, 0},
      {&us, "0x10", false, 0},
  };
  for (const Case& c : cases) {
    double v = -99;
    // Only the settings' decimal separator is accepted, with no thousands separators. INF, hex and
    // the overflowing 1e999 are rejected. Spaces around the number are allowed, a bare trailing
    // point as in "5." is accepted, and a lone "." is not.
    EXPECT_EQ(TryStrToFloat(c.text, v, *c.fs), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  try {
    StrToFloat("x1", us);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x1' is not a valid floating point value");
  }
}

// Short plain decimals are read without the general conversion; the double
// must be the nearest one, as std::from_chars gives it.
TEST(StrToFloat, ShortDecimalsReadAsTheNearestDouble) {
  std::mt19937_64 random(1214);
  std::uniform_int_distribution<int> length(1, 17), digit(0, 9), coin(0, 1);
  for (const TFormatSettings& fs : {TFormatSettings::USWindows(), German()}) {
    for (int i = 0; i < 20000; ++i) {
      const int digits = length(random);
      // When point equals digits the loop never adds a separator, so the text is a whole number. A
      // point of 0 puts the separator before the first digit.
      const int point = std::uniform_int_distribution<int>(0, digits)(random);
      std::string text = coin(random) ? " -" : "";
      std::string plain = text.empty() ? "" : "-";
      for (int d = 0; d < digits; ++d) {
        if (d == point) {
          text += fs.DecimalSeparator;
          plain += '.';
        }
        text += static_cast<char>('0' + digit(random));
        plain += text.back();
      }
      double expected = 0;
      std::from_chars(plain.data(), plain.data() + plain.size(), expected);
      double v = -99;
      ASSERT_TRUE(TryStrToFloat(text, v, fs)) << text;
      // The sign bit is checked apart from the value, because -0 equals 0 and a text such as
      // "-0,00" must still give negative zero.
      ASSERT_EQ(std::signbit(v), std::signbit(expected)) << text;
      ASSERT_EQ(v, expected) << text;
    }
  }
}

TEST(StrToInt, DecimalHexAndRange) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"42", true, 42},
               {" -17", true, -17},
               {"+5", true, 5},
               {"$FF", true, 255},
               {"0x10", true, 16},
               {"$FFFFFFFF", true, -1},
               {"2147483647", true, 2147483647},
               {"-2147483648", true, -2147483647 - 1},
               {"2147483648", false, 0},
               {"12 ", false, 0},
               {"", false, 0},
               {"1.0", false, 0},
               {"$", false, 0},
               {"--1", false, 0}};
  // "$" and "0x" read hex as a 32-bit pattern, so $FFFFFFFF is -1, while decimal text beyond the
  // int range fails. Leading spaces are allowed but trailing ones are not.
  for (const Case& c : cases) {
    int v = -99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(StrToIntDef("x", 7), 7);
  EXPECT_THROW(StrToInt("x"), EConvertError);
  EXPECT_EQ(IntToStr(-12), "-12");
  // The hex text is uppercase and padded with zeros to at least the given four digits.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
}

}  // namespace

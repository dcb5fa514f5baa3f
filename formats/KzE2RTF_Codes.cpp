// The RTF writer's pieces: escaped text, creation time, font styles, table
// entries and their line rule, margins, alignment codes and pictures.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "formats/KzE2RTF.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Utf8.h"

namespace kz {

namespace {

// Lines of the font and colour tables stay shorter than this.
constexpr std::size_t MaxTableLine = 255;

}  // namespace

namespace {

const char* const LowerHex = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char c) {
  out += "\\'";
  out += LowerHex[c >> 4];
  out += LowerHex[c & 0x0F];
}

// "\uN\'3f" for one UTF-16 unit, N as a signed 16-bit number, with "?" for
// readers without Unicode. The "?" is written as \'3f: some readers take a
// bare one as part of the control word and lose the letters after it.
void AppendUnicodeUnit(std::string& out, unsigned unit) {
  out += "\\u";
  out += std::to_string(static_cast<int16_t>(static_cast<uint16_t>(unit)));
  out += "\\'3f";
}

void AppendCodePoint(std::string& out, char32_t c) {
  if (c < 0x10000) {
    AppendUnicodeUnit(out, c);
    return;
  }
  c -= 0x10000;
  AppendUnicodeUnit(out, 0xD800 + (c >> 10));
  AppendUnicodeUnit(out, 0xDC00 + (c & 0x3FF));
}

// Appends the character at Text[i] (a byte 0x80 or above) and returns the
// number of bytes it takes.
std::size_t AppendNonAscii(std::string& out, std::string_view text, std::size_t i, int codePage) {
  if (codePage != rtl::CpUtf8) {
    AppendHexByte(out, static_cast<unsigned char>(text[i]));
    return 1;
  }
  std::size_t next = i;
  AppendCodePoint(out, rtl::NextUtf8(text, next));
  return next - i;
}

}  // namespace

std::string EscapeRTF(std::string_view text, int codePage) {
  std::string result;
  result.reserve(text.size() + text.size() / 8);
  AppendEscapedRTF(result, text, codePage);
  return result;
}

std::size_t AppendEscapedRTF(std::string& result, std::string_view text, int codePage) {
  std::size_t dropped = 0;
  // Runs of bytes that need no escape are copied at once.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t plain = i;
    while (plain < text.size()) {
      const auto b = static_cast<unsigned char>(text[plain]);
      if (b >= 0x80 || b < 0x20 || b == '\\' || b == '{' || b == '}') break;
      ++plain;
    }
    if (plain > i) {
      result.append(text.data() + i, plain - i);
      i = plain;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      i += AppendNonAscii(result, text, i, codePage);
      continue;
    }
    if (IsUnwrittenControl(c)) {
      ++dropped;
    } else if (c == '\\' || c == '{' || c == '}') {
      result += '\\';
      result += static_cast<char>(c);
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      result += "\\line ";
    } else {
      result += "\\tab ";
    }
    ++i;
  }
  return dropped;
}

std::string EncodeRTFMarkup(std::string_view text, int codePage) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      i += AppendNonAscii(result, text, i, codePage);
    } else {
      result += text[i++];
    }
  }
  return result;
}

std::string CreationTimeText(rtl::TDateTime moment) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(moment, year, month, day);
  std::string text =
      "yr" + std::to_string(year) + "\\mo" + std::to_string(month) + "\\dy" + std::to_string(day);
  if (moment - std::trunc(moment) != 0) {
    int hour = 0, minute = 0, second = 0, msec = 0;
    rtl::DecodeTime(moment, hour, minute, second, msec);
    text += "\\hr" + std::to_string(hour) + "\\min" + std::to_string(minute);
  }
  return text;
}

std::string FontStyleCodes(vcl::TFontStyles style) {
  std::string codes;
  if (style.Contains(vcl::fsItalic)) codes += "\\i";
  if (style.Contains(vcl::fsBold)) codes += "\\b";
  if (style.Contains(vcl::fsUnderline)) codes += "\\ul";
  return codes;
}

std::string TableIndex(std::vector<std::string>& list, int offset, const std::string& value) {
  std::size_t position = 0;
  while (position < list.size() && !rtl::SameText(list[position], value)) ++position;
  if (position == list.size()) list.push_back(value);
  return std::to_string(static_cast<int64_t>(position) + offset);
}

int MarginTwips(float margin, TKzEMeasure measure) {
  double factor = 20;  // emPoint
  switch (measure) {
    case emInch:
      factor = 1440;
      break;
    case emCentimeters:
      factor = 567;
      break;
    case emPicas:
      factor = 240;
      break;
    case emPoint:
      break;
  }
  const double twips = std::nearbyint(static_cast<double>(margin) * factor);
  if (std::isnan(twips)) return 0;
  constexpr double lowest = std::numeric_limits<int>::min();
  constexpr double highest = std::numeric_limits<int>::max();
  return static_cast<int>(twips < lowest ? lowest : twips > highest ? highest : twips);
}

std::string_view AlignmentCode(vcl::TAlignment alignment) {
  switch (alignment) {
    case vcl::taRightJustify:
      return "\\qr";
    case vcl::taCenter:
      return "\\qc";
    default:
      return "";
  }
}

std::string ColorEntry(int32_t rgb) {
  const auto value = static_cast<uint32_t>(rgb);
  return "\\red" + std::to_string(value & 0xFF) + "\\green" + std::to_string((value >> 8) & 0xFF) + "\\blue" +
         std::to_string((value >> 16) & 0xFF) + ";";
}

std::string TableLines(const std::string& start, const std::vector<std::string>& entries) {
  // Characters, not bytes: the continuation bytes of UTF-8 are not counted.
  const auto characters = [](const std::string& text) { return rtl::Utf8CharacterCount(text); };
  std::string result;
  std::string line = start;
  std::size_t length = characters(line);
  for (const std::string& entry : entries) {
    const std::size_t entryLength = characters(entry);
    if (length + entryLength < MaxTableLine) {
      line += entry;
      length += entryLength;
    } else {
      result += line + "\r\n";
      line = entry;
      length = entryLength;
    }
  }
  result += line + "}\r\n";
  return result;
}

std::string PictureHead(int width, int height, int maxWidth, std::string_view kind) {
  // 15 twips a pixel is 96 pixels an inch.
  int64_t goalWidth = static_cast<int64_t>(width) * 15;
  int64_t goalHeight = static_cast<int64_t>(height) * 15;
  if (maxWidth > 0 && goalWidth > maxWidth) {
    goalHeight = std::max<int64_t>(1, goalHeight * maxWidth / goalWidth);
    goalWidth = maxWidth;
  }
  std::string head = "{\\pict";
  head += kind;
  head += "\\picw" + std::to_string(width) + "\\pich" + std::to_string(height) + "\\picwgoal" +
          std::to_string(goalWidth) + "\\pichgoal" + std::to_string(goalHeight) + " ";
  return head;
}

void AppendHex(std::string& out, std::string_view bytes) {
  // The two digits of every byte value, looked up and copied in pairs into
  // room made once for the whole block.
  static const auto pairs = [] {
    std::array<char, 512> table{};
    const char* const digits = "0123456789ABCDEF";
    for (std::size_t b = 0; b < 256; ++b) {
      table[2 * b] = digits[b >> 4];
      table[2 * b + 1] = digits[b & 0x0F];
    }
    return table;
  }();
  const std::size_t start = out.size();
  out.resize(start + 2 * bytes.size());
  char* to = out.data() + start;
  for (const char ch : bytes) {
    std::memcpy(to, &pairs[2 * static_cast<unsigned char>(ch)], 2);
    to += 2;
  }
}

std::string PictureData(const vcl::TBitmap& bitmap) {
  std::string data;
  data.reserve(2 * bitmap.Dib().size() + 2);
  AppendHex(data, bitmap.Dib());
  data += " }";
  return data;
}

std::string PictureGroup(const vcl::TBitmap& bitmap, int maxWidth) {
  return PictureHead(bitmap.Width(), bitmap.Height(), maxWidth) + PictureData(bitmap);
}

}  // namespace kz

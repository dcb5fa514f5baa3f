// The RTF writer's pieces: escaped text, creation time, font styles, table
// entries and their line rule, margins, alignment codes and pictures.
#include <cmath>
#include <limits>

#include "formats/KzE2RTF.h"
#include "platform/rtl/StrUtils.h"

namespace kz {

namespace {

// Lines of the font and colour tables stay shorter than this.
constexpr std::size_t MaxTableLine = 255;

}  // namespace

std::string EscapeRTF(std::string_view Text) {
  static const char* const digits = "0123456789abcdef";
  std::string result;
  result.reserve(Text.size() + Text.size() / 8);
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c == '\\' || c == '{' || c == '}') {
      result += '\\';
      result += static_cast<char>(c);
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      result += "\\line ";
    } else if (c >= 0x80) {
      result += "\\'";
      result += digits[c >> 4];
      result += digits[c & 0x0F];
    } else {
      result += static_cast<char>(c);
    }
  }
  return result;
}

std::string CreationTimeText(rtl::TDateTime Moment) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(Moment, year, month, day);
  std::string text = "yr" + std::to_string(year) + "\\mo" + std::to_string(month) + "\\dy" +
                     std::to_string(day);
  if (Moment - std::trunc(Moment) != 0) {
    int hour = 0, minute = 0, second = 0, msec = 0;
    rtl::DecodeTime(Moment, hour, minute, second, msec);
    text += "\\hr" + std::to_string(hour) + "\\min" + std::to_string(minute);
  }
  return text;
}

std::string FontStyleCodes(vcl::TFontStyles Style) {
  std::string codes;
  if (Style.Contains(vcl::fsItalic)) codes += "\\i";
  if (Style.Contains(vcl::fsBold)) codes += "\\b";
  if (Style.Contains(vcl::fsUnderline)) codes += "\\ul";
  return codes;
}

std::string TableIndex(std::vector<std::string>& List, int Offset, const std::string& Value) {
  std::size_t position = 0;
  while (position < List.size() && !rtl::SameText(List[position], Value)) ++position;
  if (position == List.size()) List.push_back(Value);
  return std::to_string(static_cast<int64_t>(position) + Offset);
}

int MarginTwips(float Margin, TKzEMeasure Measure) {
  double factor = 20;  // emPoint
  switch (Measure) {
    case emInch: factor = 1440; break;
    case emCentimeters: factor = 567; break;
    case emPicas: factor = 240; break;
    case emPoint: break;
  }
  const double twips = std::nearbyint(static_cast<double>(Margin) * factor);
  if (std::isnan(twips)) return 0;
  constexpr double lowest = std::numeric_limits<int>::min();
  constexpr double highest = std::numeric_limits<int>::max();
  return static_cast<int>(twips < lowest ? lowest : twips > highest ? highest : twips);
}

std::string AlignmentCode(vcl::TAlignment Alignment) {
  switch (Alignment) {
    case vcl::taRightJustify: return "\\qr";
    case vcl::taCenter: return "\\qc";
    default: return "";
  }
}

std::string ColorEntry(int32_t RGB) {
  const auto value = static_cast<uint32_t>(RGB);
  return "\\red" + std::to_string(value & 0xFF) + "\\green" + std::to_string((value >> 8) & 0xFF) +
         "\\blue" + std::to_string((value >> 16) & 0xFF) + ";";
}

std::string TableLines(const std::string& Start, const std::vector<std::string>& Entries) {
  std::string result;
  std::string line = Start;
  for (const std::string& entry : Entries) {
    if (line.size() + entry.size() < MaxTableLine) {
      line += entry;
    } else {
      result += line + "\r\n";
      line = entry;
    }
  }
  result += line + "}\r\n";
  return result;
}

std::string PictureGroup(const vcl::TBitmap& Bitmap) {
  static const char* const digits = "0123456789ABCDEF";
  const std::string& dib = Bitmap.Dib();
  std::string group = "{\\pict\\dibitmap ";
  group.reserve(group.size() + 2 * dib.size() + 2);
  for (const char ch : dib) {
    const auto c = static_cast<unsigned char>(ch);
    group += digits[c >> 4];
    group += digits[c & 0x0F];
  }
  group += " }";
  return group;
}

}  // namespace kz

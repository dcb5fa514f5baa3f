// The HTML writer's markup pieces: escaping, colour and alignment
// attributes, font markup and the default page.
#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "formats/KzE2HTML.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

namespace kz {

namespace {

const char* MarkupEntity(unsigned char c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '&':
      return "&amp;";
    case '\'':
      return "&#39;";  // HTML 4 readers show "&apos;" literally
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return nullptr;
  }
}

// The symbols written as named entities, by their UTF-8 form.
const char* SymbolEntity(std::string_view utf8) {
  static constexpr std::pair<std::string_view, const char*> symbols[] = {{"\xE2\x84\xA2", "&trade;"},
                                                                         {"\xC2\xA9", "&copy;"},
                                                                         {"\xC2\xB0", "&deg;"},
                                                                         {"\xC2\xB1", "&plusmn;"},
                                                                         {"\xC2\xB6", "&para;"}};
  for (const auto& [text, entity] : symbols)
    if (text == utf8) return entity;
  return nullptr;
}

// Entities of the bytes 0x80-0xFF of a single-byte code page.
using HighEntities = std::array<const char*, 128>;

const HighEntities& HighEntitiesOf(int CodePage) {
  static std::mutex mutex;
  static std::map<int, HighEntities> tables;
  const std::lock_guard<std::mutex> lock(mutex);
  auto [it, added] = tables.try_emplace(CodePage);
  if (added) {
    for (int b = 0x80; b < 0x100; ++b) {
      std::string utf8;
      try {
        utf8 = winapi::ToUtf8(std::string(1, static_cast<char>(b)), CodePage);
      } catch (const rtl::Exception&) {
        break;  // a page iconv does not know: no symbol entities
      }
      it->second[static_cast<std::size_t>(b - 0x80)] = SymbolEntity(utf8);
    }
  }
  return it->second;
}

// Bytes of the UTF-8 character that starts with lead byte c (1 for a byte
// that starts none).
std::size_t Utf8Length(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 1;
}

}  // namespace

void AppendHTMLEscaped(std::string& Out, const std::string& Text, int CodePage) {
  Out.reserve(Out.size() + Text.size() + Text.size() / 8);
  const bool utf8 = CodePage == rtl::CpUtf8;
  // Other multi-byte pages: markup characters are never part of a double-byte
  // character there, and the symbols are left as they are.
  const HighEntities* high = rtl::IsMultiByteCodePage(CodePage) ? nullptr : &HighEntitiesOf(CodePage);
  std::size_t run = 0;  // start of the bytes still to copy unchanged
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const auto c = static_cast<unsigned char>(Text[i]);
    const bool lineBreak = c == '\r' || c == '\n';
    const char* entity = nullptr;
    std::size_t length = 1;
    if (c < 0x80) {
      entity = lineBreak ? nullptr : MarkupEntity(c);
    } else if (high != nullptr) {
      entity = (*high)[c - 0x80];
    } else if (utf8) {
      length = std::min(Utf8Length(c), Text.size() - i);
      entity = SymbolEntity(std::string_view(Text).substr(i, length));
    }
    if (!lineBreak && entity == nullptr) {
      i += length - 1;
      continue;
    }
    Out.append(Text, run, i - run);
    if (lineBreak) {
      // CR LF, a lone CR and a lone LF are each one line break.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      Out += "<br>";
    } else {
      Out += entity;
      i += length - 1;
    }
    run = i + 1;
  }
  Out.append(Text, run, std::string::npos);
}

std::string HTMLEscape(const std::string& Text, int CodePage) {
  std::string result;
  AppendHTMLEscaped(result, Text, CodePage);
  return result;
}

std::string HTMLCharsetName(int CodePage) {
  switch (CodePage) {
    case rtl::CpUtf8:
      return "utf-8";
    case 932:
      return "shift_jis";
    case 936:
      return "gbk";
    case 949:
      return "euc-kr";
    case 950:
      return "big5";
    case 20866:
      return "koi8-r";
    case 21866:
      return "koi8-u";
    case 54936:
      return "gb18030";
    default:
      if (CodePage > 28590 && CodePage < 28606) return "iso-8859-" + std::to_string(CodePage - 28590);
      return "windows-" + std::to_string(CodePage);
  }
}

std::string FontSizeCode(int Size) {
  if (Size >= 6 && Size <= 7) return "1";
  if (Size >= 8 && Size <= 9) return "2";
  if (Size >= 14 && Size <= 17) return "4";
  if (Size >= 18 && Size <= 23) return "5";
  if (Size >= 24 && Size <= 35) return "6";
  return "-1";
}

std::string ColorAttribute(vcl::TColor Color, bool Background) {
  const auto rgb = static_cast<uint32_t>(vcl::ColorToRGB(Color)) & 0xFFFFFFu;
  if (rgb == 0) return {};
  static const char* const digits = "0123456789ABCDEF";
  std::string result = Background ? "bgcolor=\"#" : "color=\"#";
  // Red, green and blue: the low, middle and high byte of the colour.
  for (const int shift : {0, 8, 16}) {
    const unsigned byte = (rgb >> shift) & 0xFFu;
    result += digits[byte >> 4];
    result += digits[byte & 0x0F];
  }
  result += '"';
  return result;
}

std::string AlignmentAttribute(vcl::TAlignment Alignment) {
  switch (Alignment) {
    case vcl::taRightJustify:
      return "align=\"right\"";
    case vcl::taCenter:
      return "align=\"center\"";
    default:
      return {};
  }
}

std::string FontTag(const std::string& Text, const vcl::TFont* Font) {
  if (Font == nullptr) return Text;
  std::string inner = Text;
  const vcl::TFontStyles style = Font->Style();
  if (style.Contains(vcl::fsUnderline)) inner = "<u>" + inner + "</u>";
  if (style.Contains(vcl::fsItalic)) inner = "<i>" + inner + "</i>";
  if (style.Contains(vcl::fsBold)) inner = "<b>" + inner + "</b>";

  std::string tag = "<font ";
  if (Font->Name() != "MS Sans Serif") tag += "face=\"" + Font->Name() + "\" ";
  const std::string size = FontSizeCode(Font->Size());
  if (size != "-1") tag += "size=" + size;
  const std::string color = ColorAttribute(Font->Color(), false);
  tag += color.empty() ? ">" : " " + color + ">";
  return tag + inner + "</font>";
}

std::string DefaultHTMLPage(int CodePage, const std::string& Title) {
  return "<html>\r\n"
         "<head>\r\n"
         "<meta http-equiv=\"Content-Type\"\r\n"
         "content=\"text/html; charset=" +
         HTMLCharsetName(CodePage) +
         "\">\r\n"
         "<meta name=\"GENERATOR\" content=\"" +
         std::string(VersionText) +
         "\">\r\n"
         "<title>" +
         Title +
         "</title>\r\n"
         "</head>\r\n"
         "\r\n"
         "<body bgcolor=\"#FFFFFF\">\r\n"
         "</body>\r\n"
         "</html>";
}

std::string::size_type FindBodyEnd(const std::string& Line) { return rtl::UpperCase(Line).find("</BODY>"); }

std::string TKzExportToHTML::FontMarkup(const std::string& Text, const vcl::TFont* Font) const {
  if (Font == nullptr || !Options().Contains(soColorsFonts)) return Text;
  return FontTag(Text, Font);
}

}  // namespace kz

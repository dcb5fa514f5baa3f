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
#include "platform/rtl/Utf8.h"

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

const HighEntities& HighEntitiesOf(int codePage) {
  static std::mutex mutex;
  static std::map<int, HighEntities> tables;
  const std::lock_guard<std::mutex> lock(mutex);
  auto [it, added] = tables.try_emplace(codePage);
  if (added) {
    for (int b = 0x80; b < 0x100; ++b) {
      std::string utf8;
      try {
        utf8 = winapi::ToUtf8(std::string(1, static_cast<char>(b)), codePage);
      } catch (const rtl::Exception&) {
        break;  // a page iconv does not know: no symbol entities
      }
      it->second[static_cast<std::size_t>(b - 0x80)] = SymbolEntity(utf8);
    }
  }
  return it->second;
}

}  // namespace

namespace {

// Per code page: the entities of its high bytes and which bytes need a look
// at all (markup, line breaks, control bytes, symbols, UTF-8 lead bytes).
struct TEscapeTable {
  const HighEntities* High = nullptr;
  std::array<bool, 256> Attention{};
};

const TEscapeTable& EscapeTableOf(int codePage) {
  static std::mutex mutex;
  static std::map<int, TEscapeTable> tables;
  // The page of the last call, without the lock: it changes once per run.
  thread_local int lastPage = -1;
  thread_local const TEscapeTable* last = nullptr;
  if (codePage == lastPage) return *last;
  const bool utf8 = codePage == rtl::CpUtf8;
  const HighEntities* high = rtl::IsMultiByteCodePage(codePage) ? nullptr : &HighEntitiesOf(codePage);
  const std::lock_guard<std::mutex> lock(mutex);
  auto [it, added] = tables.try_emplace(codePage);
  if (added) {
    TEscapeTable& table = it->second;
    table.High = high;
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      bool look = b < 0x20 || MarkupEntity(b) != nullptr;
      if (b >= 0x80)
        look = high != nullptr ? (*high)[b - 0x80] != nullptr : utf8 && rtl::Utf8LeadLength(b) > 1;
      table.Attention[b] = look;
    }
  }
  lastPage = codePage;
  last = &it->second;
  return *last;
}

}  // namespace

std::size_t AppendHTMLEscaped(std::string& out, const std::string& text, int codePage) {
  out.reserve(out.size() + text.size() + text.size() / 8);
  const TEscapeTable& table = EscapeTableOf(codePage);
  const bool utf8 = codePage == rtl::CpUtf8;
  // Other multi-byte pages: markup characters are never part of a double-byte
  // character there, and the symbols are left as they are.
  const HighEntities* high = table.High;
  std::size_t run = 0;  // start of the bytes still to copy unchanged
  std::size_t dropped = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!table.Attention[c]) continue;
    if (IsUnwrittenControl(c)) {
      // Never the byte of a multi-byte character: those are 0x40 and above.
      out.append(text, run, i - run);
      run = i + 1;
      ++dropped;
      continue;
    }
    const bool lineBreak = c == '\r' || c == '\n';
    const char* entity = nullptr;
    std::size_t length = 1;
    if (c < 0x80) {
      entity = lineBreak ? nullptr : MarkupEntity(c);
    } else if (high != nullptr) {
      entity = (*high)[c - 0x80];
    } else if (utf8) {
      length = std::min(rtl::Utf8LeadLength(c), text.size() - i);
      entity = SymbolEntity(std::string_view(text).substr(i, length));
    }
    if (!lineBreak && entity == nullptr) {
      i += length - 1;
      continue;
    }
    out.append(text, run, i - run);
    if (lineBreak) {
      // CR LF, a lone CR and a lone LF are each one line break.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "<br>";
    } else {
      out += entity;
      i += length - 1;
    }
    run = i + 1;
  }
  out.append(text, run, std::string::npos);
  return dropped;
}

std::string HTMLEscape(const std::string& text, int codePage) {
  std::string result;
  AppendHTMLEscaped(result, text, codePage);
  return result;
}

std::string HTMLCharsetName(int codePage) {
  switch (codePage) {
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
      if (codePage > 28590 && codePage < 28606) return "iso-8859-" + std::to_string(codePage - 28590);
      return "windows-" + std::to_string(codePage);
  }
}

std::string FontSizeCode(int size) {
  if (size >= 6 && size <= 7) return "1";
  if (size >= 8 && size <= 9) return "2";
  if (size >= 14 && size <= 17) return "4";
  if (size >= 18 && size <= 23) return "5";
  if (size >= 24 && size <= 35) return "6";
  return "-1";
}

std::string ColorAttribute(vcl::TColor color, bool background) {
  const auto rgb = static_cast<uint32_t>(vcl::ColorToRGB(color)) & 0xFFFFFFu;
  if (rgb == 0) return {};
  static const char* const digits = "0123456789ABCDEF";
  std::string result = background ? "bgcolor=\"#" : "color=\"#";
  // Red, green and blue: the low, middle and high byte of the colour.
  for (const int shift : {0, 8, 16}) {
    const unsigned byte = (rgb >> shift) & 0xFFu;
    result += digits[byte >> 4];
    result += digits[byte & 0x0F];
  }
  result += '"';
  return result;
}

std::string AlignmentAttribute(vcl::TAlignment alignment) {
  switch (alignment) {
    case vcl::taRightJustify:
      return "align=\"right\"";
    case vcl::taCenter:
      return "align=\"center\"";
    default:
      return {};
  }
}

std::string FontTag(const std::string& text, const vcl::TFont* font) {
  if (font == nullptr) return text;
  std::string inner = text;
  const vcl::TFontStyles style = font->Style();
  if (style.Contains(vcl::fsUnderline)) inner = "<u>" + inner + "</u>";
  if (style.Contains(vcl::fsItalic)) inner = "<i>" + inner + "</i>";
  if (style.Contains(vcl::fsBold)) inner = "<b>" + inner + "</b>";

  std::string tag = "<font ";
  if (font->Name() != "MS Sans Serif") tag += "face=\"" + font->Name() + "\" ";
  const std::string size = FontSizeCode(font->Size());
  if (size != "-1") tag += "size=" + size;
  const std::string color = ColorAttribute(font->Color(), false);
  tag += color.empty() ? ">" : " " + color + ">";
  return tag + inner + "</font>";
}

std::string DefaultHTMLPage(int codePage, const std::string& title) {
  return "<html>\r\n"
         "<head>\r\n"
         "<meta http-equiv=\"Content-Type\"\r\n"
         "content=\"text/html; charset=" +
         HTMLCharsetName(codePage) +
         "\">\r\n"
         "<meta name=\"GENERATOR\" content=\"" +
         std::string(VersionText) +
         "\">\r\n"
         "<title>" +
         title +
         "</title>\r\n"
         "</head>\r\n"
         "\r\n"
         "<body bgcolor=\"#FFFFFF\">\r\n"
         "</body>\r\n"
         "</html>";
}

std::string CaptionStyle(bool fill) {
  // The fill is a blue grey that neither the white nor the tinted data rows
  // of the export styles have; the sticky position keeps the captions on
  // top of the rows scrolling under them.
  std::string style = "style=\"position:sticky;top:0;font-weight:bold";
  if (fill) style += ";background-color:#D6DEE8";
  return style + "\"";
}

std::string::size_type FindBodyEnd(const std::string& line) { return rtl::UpperCase(line).find("</BODY>"); }

std::string TKzExportToHTML::FontMarkup(const std::string& text, const vcl::TFont* font) const {
  if (font == nullptr || !Options().Contains(soColorsFonts)) return text;
  return FontTag(text, font);
}

}  // namespace kz

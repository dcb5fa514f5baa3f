// The HTML writer's markup pieces: escaping, colour and alignment
// attributes, font markup and the default page.
#include "formats/KzE2HTML.h"
#include "platform/rtl/StrUtils.h"

namespace kz {

namespace {

const char* EntityOf(unsigned char c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&#39;";  // HTML 4 readers show "&apos;" literally
    case '<': return "&lt;";
    case '>': return "&gt;";
    case 153: return "&trade;";
    case 169: return "&copy;";
    case 176: return "&deg;";
    case 177: return "&plusmn;";
    case 182: return "&para;";
    default: return nullptr;
  }
}

}  // namespace

void AppendHTMLEscaped(std::string& Out, const std::string& Text) {
  Out.reserve(Out.size() + Text.size() + Text.size() / 8);
  std::size_t run = 0;  // start of the bytes still to copy unchanged
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const auto c = static_cast<unsigned char>(Text[i]);
    const bool lineBreak = c == '\r' || c == '\n';
    const char* entity = lineBreak ? nullptr : EntityOf(c);
    if (!lineBreak && entity == nullptr) continue;
    Out.append(Text, run, i - run);
    if (lineBreak) {
      // CR LF, a lone CR and a lone LF are each one line break.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      Out += "<br>";
    } else {
      Out += entity;
    }
    run = i + 1;
  }
  Out.append(Text, run, std::string::npos);
}

std::string HTMLEscape(const std::string& Text) {
  std::string result;
  AppendHTMLEscaped(result, Text);
  return result;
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
    case vcl::taRightJustify: return "align=\"right\"";
    case vcl::taCenter: return "align=\"center\"";
    default: return {};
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
         "content=\"text/html; charset=windows-" +
         std::to_string(CodePage) +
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

std::string::size_type FindBodyEnd(const std::string& Line) {
  return rtl::UpperCase(Line).find("</BODY>");
}

std::string TKzExportToHTML::FontMarkup(const std::string& Text, const vcl::TFont* Font) const {
  if (Font == nullptr || !Options().Contains(soColorsFonts)) return Text;
  return FontTag(Text, Font);
}

}  // namespace kz

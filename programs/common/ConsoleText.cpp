#include "programs/common/ConsoleText.h"

#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/StrUtils.h"

namespace kz {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  static const char* const digits = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

// Length of the valid UTF-8 character at text[at] (at least 2 bytes, as the
// byte there is over 0x7F) and its code point, or 0 when none begins there.
size_t Utf8Character(const std::string& text, size_t at, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // Sequence length, first code point of that length, payload of the lead byte.
  struct Form {
    unsigned char First, Last;
    size_t Length;
    char32_t Minimum;
    unsigned char Payload;
  };
  static constexpr Form kForms[] = {
      {0xC2, 0xDF, 2, 0x80, 0x1F}, {0xE0, 0xEF, 3, 0x800, 0x0F}, {0xF0, 0xF4, 4, 0x10000, 0x07}};
  size_t length = 0;
  char32_t minimum = 0;
  for (const Form& form : kForms) {
    if (lead < form.First || lead > form.Last) continue;
    length = form.Length;
    minimum = form.Minimum;
    codePoint = lead & form.Payload;
  }
  if (length == 0) return 0;
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string PrintableText(const std::string& text, int codePage) {
  const bool utf8 = codePage == rtl::CpUtf8;
  const bool doubleByte = !utf8 && rtl::IsMultiByteCodePage(codePage);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      AppendEscaped(out, byte);
      ++i;
    } else if (byte < 0x80 || doubleByte || (!utf8 && byte > 0x9F)) {
      out += text[i++];
    } else if (!utf8) {
      AppendEscaped(out, byte);
      ++i;
    } else {
      char32_t codePoint = 0;
      const size_t length = Utf8Character(text, i, codePoint);
      if (length == 0) {
        AppendEscaped(out, byte);
        ++i;
      } else if (codePoint <= 0x9F) {
        for (size_t k = 0; k < length; ++k) AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
        i += length;
      } else {
        out.append(text, i, length);
        i += length;
      }
    }
  }
  return out;
}

std::string MessageAboutFile(const std::string& message, const std::string& file) {
  if (file.empty() || message.find(file) != std::string::npos) return message;
  const std::string name = rtl::ExtractFileName(file);
  if (!name.empty() && message.find(name) != std::string::npos) return message;
  return file + ": " + message;
}

}  // namespace kz

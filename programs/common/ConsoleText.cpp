/*
 * Escapes the bytes of a message that a terminal would act on or could not show. Prefixes a
 * message with the file it concerns unless it already names that file.
 */
#include "programs/common/ConsoleText.h"

#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Utf8.h"

namespace kz {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  static const char* const digits = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

}  // namespace

std::string PrintableText(const std::string& text, int codePage) {
  const bool utf8 = codePage == rtl::CpUtf8;
  // A double-byte page copies every byte from 0x20 up, so escaping never splits a character's lead
  // and trail bytes.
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
      size_t next = i;
      const char32_t codePoint = rtl::NextUtf8(text, next);
      const size_t length = next - i;
      // A one-byte step at a byte of 0x80 or above means it begins no valid character, so only
      // that byte is escaped and decoding resumes at the next one.
      if (length == 1) {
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
  // A message that names only the file name counts too, so "out/list.htm" is not put before a
  // message that already says list.htm.
  if (!name.empty() && message.find(name) != std::string::npos) return message;
  return file + ": " + message;
}

}  // namespace kz

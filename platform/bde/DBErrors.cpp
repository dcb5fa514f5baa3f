/*
 * Builds the texts of dataset and table errors and throws them, appending the file name to the
 * problem; the helpers turn raw bytes and names read from a file into printable text, writing
 * non-printable bytes in hex.
 */
#include "platform/bde/DBErrors.h"

namespace bde {

namespace {

bool IsControl(unsigned char ch) { return ch < 0x20 || ch == 0x7F; }

}  // namespace

void RaiseTableError(const std::string& file, const std::string& problem) {
  throw EDBEngineError(problem + ". File: " + file);
}

void RaiseTableDamaged(const std::string& file, const std::string& problem) {
  throw ETableDamaged(problem + ". File: " + file);
}

std::string HexByte(uint8_t byte) {
  static const char* digits = "0123456789ABCDEF";
  // High nibble then low nibble, always two digits: byte 10 gives "0x0A".
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

std::string ByteForMessage(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + static_cast<char>(byte) + "'";
  return HexByte(byte);
}

std::string TextForMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Multi-byte text passes through, since only bytes below 0x20 and 0x7F are replaced.
  for (const char ch : text) {
    if (IsControl(static_cast<unsigned char>(ch)))
      out += HexByte(static_cast<uint8_t>(ch));
    else
      out += ch;
  }
  return out;
}

std::string FieldForMessage(std::string_view name, size_t index) {
  // Index is 0-based, so index 0 gives "field 1".
  if (name.empty()) return "field " + std::to_string(index + 1);
  return "field '" + TextForMessage(name) + "'";
}

}  // namespace bde

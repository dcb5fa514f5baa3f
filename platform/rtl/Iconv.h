#pragma once
// Text conversion between character sets through glibc's iconv: the one place
// in the tree that opens, runs and closes iconv descriptors.

#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// One open conversion from charset `from` to charset `to` (iconv names, e.g.
// "UTF-8", "CP1252", "UTF-16LE"). Not shareable between threads.
class Iconv {
 public:
  Iconv(const std::string& from, const std::string& to);
  ~Iconv();
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // False when iconv does not know one of the charsets.
  bool Valid() const;

  // Converts all of `bytes`. Each input character that cannot be decoded, is
  // cut off at the end, or is missing from the target becomes `replacement`
  // (given in the target charset); `lossless` (optional) tells whether no
  // replacement was needed. Call only on a valid conversion.
  std::string Convert(std::string_view bytes, std::string_view replacement, bool* lossless = nullptr);

  // Converts `bytes` exactly: nothing when any of it cannot be converted.
  std::optional<std::string> ConvertExact(std::string_view bytes);

 private:
  void* cd_;
  size_t badUnit_;  // bytes one undecodable input character is taken to have
  bool fromUtf8_;
};

// Converts `bytes` from charset `from` to charset `to` as Iconv::Convert does,
// with descriptors kept open per thread (opening one costs far more than
// converting a field). Throws EConvertError when iconv does not know a charset.
std::string IconvConvert(std::string_view bytes, const std::string& from, const std::string& to,
                         std::string_view replacement = "?", bool* lossless = nullptr);

// Whether iconv can convert between the two charsets.
bool IconvAvailable(const std::string& from, const std::string& to);

}  // namespace rtl

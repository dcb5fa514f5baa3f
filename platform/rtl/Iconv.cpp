/*
 * Wraps one iconv descriptor per Iconv object and runs it over a whole input, replacing each piece
 * iconv rejects with a caller-given text and restarting from the initial shift state. ConvertExact
 * is Convert with an empty replacement that gives nothing once any replacement was needed.
 * IconvConvert keeps one Iconv per (from, to) pair in a thread-local map, so a thread opens each
 * descriptor once and reuses it afterwards.
 */
#include "platform/rtl/Iconv.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <utility>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf8.h"

namespace rtl {

namespace {

// iconv_open reports failure by returning (iconv_t)-1, so Valid compares the descriptor against
// this value.
const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

iconv_t Descriptor(void* cd) { return static_cast<iconv_t>(cd); }

std::string Upper(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// The input unit of a charset: what one undecodable character is skipped by.
size_t UnitOf(const std::string& charset) {
  // Names are compared upper-cased, so "utf-16le" gives 2; every other charset counts as one byte
  // per undecodable character.
  const std::string name = Upper(charset);
  if (name.starts_with("UTF-16") || name.starts_with("UTF16") || name.starts_with("UCS-2")) return 2;
  if (name.starts_with("UTF-32") || name.starts_with("UTF32") || name.starts_with("UCS-4")) return 4;
  return 1;
}

bool IsUtf8(const std::string& charset) {
  const std::string name = Upper(charset);
  return name == "UTF-8" || name == "UTF8";
}

}  // namespace

// iconv_open takes the target charset first, hence `to` before `from`.
Iconv::Iconv(const std::string& from, const std::string& to)
    : cd_(iconv_open(to.c_str(), from.c_str())), badUnit_(UnitOf(from)), fromUtf8_(IsUtf8(from)) {}

Iconv::~Iconv() {
  if (Valid()) iconv_close(Descriptor(cd_));
}

bool Iconv::Valid() const { return Descriptor(cd_) != kInvalid; }

std::string Iconv::Convert(std::string_view bytes, std::string_view replacement, bool* lossless) {
  if (lossless) *lossless = true;
  if (bytes.empty()) return {};
  const iconv_t cd = Descriptor(cd_);
  // Resets the shift state so state left by an earlier call on this descriptor cannot affect this
  // input.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial state
  std::string out;
  out.reserve(bytes.size() * 2);
  char buffer[1024];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    // E2BIG only means the 1024-byte buffer filled; its bytes are already appended, so the loop
    // simply calls iconv again.
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ (unmappable or invalid) or EINVAL (truncated input): replace one
    // input character and go on from the initial state.
    if (lossless) *lossless = false;
    out += replacement;
    // For UTF-8 the skip is the length Utf8LeadLength gives for the lead byte, so one broken
    // sequence becomes one replacement; min keeps the skip within a truncated tail.
    const size_t unit = fromUtf8_ ? Utf8LeadLength(static_cast<unsigned char>(*in)) : badUnit_;
    const size_t skip = std::min(unit, inLeft);
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush the shift state.
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  // Null input with an output buffer makes iconv write any closing shift sequence the target
  // needs.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<size_t>(outPtr - buffer));
  return out;
}

std::optional<std::string> Iconv::ConvertExact(std::string_view bytes) {
  bool lossless = true;
  std::string out = Convert(bytes, {}, &lossless);
  if (!lossless) return std::nullopt;
  return out;
}

std::string IconvConvert(std::string_view bytes, const std::string& from, const std::string& to,
                         std::string_view replacement, bool* lossless) {
  if (lossless) *lossless = true;
  if (bytes.empty()) return {};
  // operator[] inserts a null pointer on first use; a conversion that failed to open stays cached,
  // so later calls for the pair throw again without reopening.
  thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Iconv>> open;
  auto& conversion = open[{from, to}];
  if (!conversion) conversion = std::make_unique<Iconv>(from, to);
  if (!conversion->Valid()) throw EConvertError("No conversion from " + from + " to " + to);
  return conversion->Convert(bytes, replacement, lossless);
}

// Opens a temporary descriptor only to test it; it is closed when the temporary is destroyed.
bool IconvAvailable(const std::string& from, const std::string& to) { return Iconv(from, to).Valid(); }

}  // namespace rtl

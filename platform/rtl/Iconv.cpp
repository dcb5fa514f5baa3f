#include "platform/rtl/Iconv.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/rtl/Exception.h"

namespace rtl {

namespace {

class IconvHandle {
public:
  IconvHandle(const std::string& from, const std::string& to)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~IconvHandle() {
    if (Valid()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence starting with lead byte b (1 for a bad byte).
size_t Utf8Length(unsigned char b) {
  if (b >= 0xF0 && b <= 0xF4) return 4;
  if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
  if (b >= 0xC2) return 2;
  return 1;
}

bool IsUtf8(const std::string& name) {
  return name == "UTF-8" || name == "UTF8" || name == "utf-8" || name == "utf8";
}

}  // namespace

std::string IconvConvert(const std::string& bytes, const std::string& from, const std::string& to,
                         char replacement, bool* lossless) {
  if (lossless) *lossless = true;
  if (bytes.empty()) return {};
  IconvHandle cd(from, to);
  if (!cd.Valid()) throw EConvertError("No conversion from " + from + " to " + to);
  std::string out;
  out.reserve(bytes.size() * 2);
  char buffer[1024];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (true) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd.Get(), inLeft > 0 ? &in : nullptr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (r != static_cast<size_t>(-1)) {
      if (inLeft == 0) {
        // Flush the shift state, then stop.
        outPtr = buffer;
        outLeft = sizeof buffer;
        iconv(cd.Get(), nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        break;
      }
      continue;
    }
    if (errno == E2BIG) continue;
    // EILSEQ (unmappable or invalid) or EINVAL (truncated input): replace one
    // input character and go on.
    if (lossless) *lossless = false;
    out += replacement;
    const size_t skip = IsUtf8(from) ? std::min(Utf8Length(static_cast<unsigned char>(*in)), inLeft) : 1;
    in += skip;
    inLeft -= skip;
    if (inLeft == 0) break;
  }
  return out;
}

bool IconvAvailable(const std::string& from, const std::string& to) {
  return IconvHandle(from, to).Valid();
}

}  // namespace rtl

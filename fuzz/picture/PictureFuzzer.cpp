// Feeds arbitrary bytes to the bitmap reader as a graphic field's value: it
// either loads a bitmap whose DIB and file image are consistent, or raises
// EInvalidGraphic (any of the system's own errors is accepted; another
// exception is a finding); it never reads outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/vcl/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vcl::TPicture picture;
  try {
    picture.LoadFromGraphicBlob(bytes);
  } catch (const rtl::Exception&) {
    return 0;
  }
  if (picture.Empty()) return 0;
  const vcl::TBitmap& bitmap = *picture.Graphic();
  const std::string file = bitmap.SaveToBytes();
  if (file.size() != bitmap.Dib().size() + 14 || bitmap.Width() <= 0 || bitmap.Height() <= 0) {
    std::abort();
  }
  vcl::TBitmap again;
  again.LoadFromBytes(file);  // a saved bitmap reads back the same
  if (again.Dib() != bitmap.Dib()) std::abort();
  return 0;
}

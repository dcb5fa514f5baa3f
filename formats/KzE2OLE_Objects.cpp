// KzE2OLE: pictures packed as Access's OLE objects.
#include "formats/KzE2OLE_Objects.h"

#include <cstdint>

#include "platform/vcl/ImageBytes.h"

namespace kz {

namespace {

void PutU16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// A NUL-terminated ANSI string.
void PutCString(std::string& out, std::string_view text) {
  out += text;
  out += '\0';
}

// MS-OLEDS LengthPrefixedAnsiString: the length with the NUL, the
// characters, the NUL; an empty string is the length 0 alone.
void PutLengthPrefixed(std::string& out, std::string_view text) {
  if (text.empty()) {
    PutU32(out, 0);
    return;
  }
  PutU32(out, static_cast<uint32_t>(text.size() + 1));
  PutCString(out, text);
}

constexpr uint32_t kOleVersion = 0x00000501;
constexpr uint32_t kFormatEmbedded = 0x00000002;
constexpr uint32_t kNoPresentation = 0x00000000;

// The Access OLE header: signature 0x1C15, its own size, the object type
// (2, embedded), the lengths and offsets of the object's display name and
// class name, four bytes -1, then the two NUL-terminated names.
std::string AccessOleHeader(std::string_view displayName, std::string_view className) {
  constexpr uint32_t kFixedSize = 20;
  const auto nameSize = static_cast<uint32_t>(displayName.size() + 1);
  const auto classSize = static_cast<uint32_t>(className.size() + 1);
  std::string header;
  PutU16(header, 0x1C15);
  PutU16(header, kFixedSize + nameSize + classSize);
  PutU32(header, kFormatEmbedded);
  PutU16(header, nameSize);
  PutU16(header, classSize);
  PutU16(header, kFixedSize);
  PutU16(header, kFixedSize + nameSize);
  PutU32(header, 0xFFFFFFFFu);
  PutCString(header, displayName);
  PutCString(header, className);
  return header;
}

// The OLE 1.0 stream of an embedded object of a class with its native data,
// without a presentation.
std::string EmbeddedObject(std::string_view className, std::string_view nativeData) {
  std::string object;
  PutU32(object, kOleVersion);
  PutU32(object, kFormatEmbedded);
  PutLengthPrefixed(object, className);
  PutLengthPrefixed(object, "");  // topic
  PutLengthPrefixed(object, "");  // item
  PutU32(object, static_cast<uint32_t>(nativeData.size()));
  object += nativeData;
  PutU32(object, kOleVersion);
  PutU32(object, kNoPresentation);
  return object;
}

// The Packager's native data for a file: signature 2, the label and the
// file's path, the embedded-file format (0, 3), the path it is unpacked to,
// then the file's bytes.
std::string PackageNativeData(std::string_view fileName, std::string_view file) {
  std::string data;
  PutU16(data, 0x0002);
  PutCString(data, fileName);
  PutCString(data, fileName);
  PutU16(data, 0x0000);
  PutU16(data, 0x0003);
  PutU32(data, static_cast<uint32_t>(fileName.size() + 1));
  PutCString(data, fileName);
  PutU32(data, static_cast<uint32_t>(file.size()));
  data += file;
  return data;
}

}  // namespace

std::string AccessPictureObject(std::string_view value) {
  const vcl::TImageInfo image = vcl::RecognizeImage(value);
  if (!image.Found()) return {};
  const std::string_view file = image.Bytes(value);
  // Paint's native data is the bitmap file itself.
  if (image.Kind == vcl::ikBmp)
    return AccessOleHeader("Paintbrush Picture", "PBrush") + EmbeddedObject("PBrush", file);
  const std::string fileName = std::string("Picture") + vcl::ImageExtension(image.Kind);
  return AccessOleHeader("Package", "Package") + EmbeddedObject("Package", PackageNativeData(fileName, file));
}

}  // namespace kz

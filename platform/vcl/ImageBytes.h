#pragma once
// Images recognised by their bytes: a picture field's value holds a BMP,
// GIF, JPEG or PNG file image, bare or behind a prefix of the program that
// stored it (the 8-byte graphic header of a Paradox graphic field, an OLE
// wrapper of a dBase or FoxPro general field). Every writer that shows
// pictures asks here what a value holds and where its image lies.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vcl {

enum TImageKind : uint8_t { ikNone, ikBmp, ikGif, ikJpeg, ikPng };

struct TImageInfo {
  TImageKind Kind = ikNone;
  // Where the file image lies inside the value, and its length.
  std::size_t Offset = 0;
  std::size_t Size = 0;
  // Pixels; 0 where the image does not say.
  int Width = 0;
  int Height = 0;

  bool Found() const { return Kind != ikNone; }
  // The file image itself, out of the value it was found in.
  std::string_view Bytes(std::string_view value) const { return value.substr(Offset, Size); }
};

// The image of a value: a file image at its start or behind the graphic
// header, else the first file image found among its first bytes (wrappers
// put theirs a few hundred bytes in). Kind ikNone when there is none.
TImageInfo RecognizeImage(std::string_view bytes);

// The usual extension of an image kind (".bmp", ".gif", ".jpg", ".png"), and
// its media type ("image/png", ...); empty for ikNone.
const char* ImageExtension(TImageKind kind);
const char* ImageMediaType(TImageKind kind);

}  // namespace vcl

// The HTML writer's pictures: graphic fields saved as image files in the
// page's folder and shown by <img> elements with a relative, URL-safe src.
// A '\' or ':' in the page's name is part of the file name, as Linux reads
// it: only '/' ends a folder.
#include <filesystem>

#include "formats/KzE2HTML.h"
#include "platform/bde/DB.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Streams.h"
#include "platform/winapi/FileSystem.h"

namespace kz {

std::string UrlEscape(const std::string& text) {
  static const char* const digits = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (safe) {
      result += ch;
    } else {
      result += '%';
      result += digits[c >> 4];
      result += digits[c & 0x0F];
    }
  }
  return result;
}

std::string TKzExportToHTML::ImageFileName(const std::string& pageName, int number,
                                           const vcl::TPicture& /*Picture*/) {
  std::string name;
  if (!pageName.empty()) {
    // Named after the page, so pages in one folder never share a picture.
    name = rtl::ChangeFileExt(pageName, "") + "_img" + std::to_string(number);
  } else {
    // A fresh name in the temporary folder: the file reserves it and goes again.
    name = winapi::TempFileName("", "KzE");
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    name = rtl::ChangeFileExt(name, "");
  }
  // Pictures are bitmaps: they are saved as they were read.
  return name + ".bmp";
}

void TKzExportToHTML::WritePictureCell(bde::TField* field, std::string& line) {
  vcl::TPicture picture;
  std::string name;
  try {
    picture.LoadFromGraphicBlob(field->AsString());
    name = ImageFileName(pageName_.empty() ? FileName() : pageName_, imageNumber_, picture);
    ++imageNumber_;
    // The picture takes its name with the page, never alone.
    winapi::TReplacingFile& file = AddOutputFile(name);
    vcl::TFileStream out(file.Path(), vcl::fmOpenWrite, name);
    const std::string bytes = picture.Graphic() != nullptr ? picture.Graphic()->SaveToBytes() : std::string();
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    out.Flush();
  } catch (rtl::Exception& error) {
    // Name the field: the run ends with this message.
    error.SetMessage("Field " + field->FieldName() + ": " + error.Message());
    throw;
  }
  // The image lies in the page's folder: its own name is the relative URL.
  const std::string src = UrlEscape(rtl::ExtractFileName(name));
  line += "<img src=\"" + src + "\" width=\"" + std::to_string(picture.Width()) + "\" height=\"" +
          std::to_string(picture.Height()) + "\"></td>\r\n";
  WriteString(line);
}

}  // namespace kz

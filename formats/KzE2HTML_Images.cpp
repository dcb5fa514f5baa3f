// The HTML writer's pictures: graphic fields saved as image files in the
// page's folder and shown by <img> elements with a relative, URL-safe src.
#include <filesystem>

#include "formats/KzE2HTML.h"
#include "platform/bde/DB.h"
#include "platform/rtl/StrUtils.h"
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
    name = rtl::ChangeFileExtDos(pageName, "") + "_img" + std::to_string(number);
  } else {
    // A fresh name in the temporary folder: the file reserves it and goes again.
    name = winapi::TempFileName("", "KzE");
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    name = rtl::ChangeFileExtDos(name, "");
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
    picture.SaveToFile(name);
  } catch (rtl::Exception& error) {
    // Name the field: the run ends with this message.
    error.SetMessage("Field " + field->FieldName() + ": " + error.Message());
    throw;
  }
  // The image lies in the page's folder: its own name is the relative URL.
  const std::string src = UrlEscape(rtl::ExtractFileNameDos(name));
  line += "<img src=\"" + src + "\" width=\"" + std::to_string(picture.Width()) + "\" height=\"" +
          std::to_string(picture.Height()) + "\"></td>\r\n";
  WriteString(line);
}

}  // namespace kz

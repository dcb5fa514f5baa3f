#include "platform/bde/CpgFile.h"

#include <string>

#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/StrUtils.h"

namespace bde {

int CodePageOfCpgText(std::string_view text) {
  std::string name = rtl::Trim(std::string(text.substr(0, 64)));
  if (const size_t end = name.find_first_of("\r\n"); end != std::string::npos)
    name = rtl::Trim(name.substr(0, end));
  // "ANSI 1251" and "OEM 866" name the page after the word.
  for (const char* word : {"ANSI ", "OEM "}) {
    const std::string prefix(word);
    if (rtl::UpperCase(name.substr(0, prefix.size())) == prefix) name = rtl::Trim(name.substr(prefix.size()));
  }
  // "88591" ... "885915": an ISO 8859 part, as the shapefile tools spell it.
  if (name.size() >= 5 && name.size() <= 6 && name.rfind("8859", 0) == 0 &&
      name.find_first_not_of("0123456789") == std::string::npos) {
    const int part = std::stoi(name.substr(4));
    return part >= 1 && part <= 15 ? rtl::ParseCodePage("iso-8859-" + std::to_string(part)) : 0;
  }
  return rtl::ParseCodePage(name);
}

}  // namespace bde

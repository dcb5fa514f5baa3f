// libxlsxwriter opened with dlopen and its functions taken with dlsym.
#include "formats/KzE2XLSX_Library.h"

#include <dlfcn.h>

namespace kz {

namespace {

std::string LoaderError() {
  const char* text = ::dlerror();
  // dlerror gives null when no error is pending, and then a fixed text is used instead.
  return text != nullptr ? text : "no reason given";
}

// Takes one function of the library into its slot; false when it is missing.
template <typename Function>
bool TakeFunction(void* library, const char* name, Function& slot, std::string& error) {
  ::dlerror();
  // dlerror was cleared just before this call, so any message read afterwards belongs to this
  // lookup.
  void* address = ::dlsym(library, name);
  if (address == nullptr) {
    error = std::string(name) + " (" + LoaderError() + ")";
    return false;
  }
  slot = reinterpret_cast<Function>(address);
  return true;
}

}  // namespace

TXlsxWriterLibrary LoadXlsxWriter(const std::string& fileName) {
  TXlsxWriterLibrary library;
  void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    library.Error = fileName + " is not installed (" + LoaderError() + ")";
    return library;
  }
  std::string missing;
#define KZ_XLSXWRITER_TAKE(name) TakeFunction(handle, #name, library.name, missing)&&
  // The macro expands to a chain of TakeFunction calls joined by &&, ending with true. The chain
  // stops at the first missing function, so missing names only that one.
  const bool complete = KZ_XLSXWRITER_FUNCTIONS(KZ_XLSXWRITER_TAKE) true;
#undef KZ_XLSXWRITER_TAKE
  if (!complete) {
    ::dlclose(handle);
    // The table is emptied so that no slot points into the closed library.
    library = TXlsxWriterLibrary{};
    library.Error = fileName + " lacks the function " + missing;
  }
  return library;
}

const TXlsxWriterLibrary& XlsxWriter() {
  // A function-local static is initialised once, even with several threads, so a failure is kept
  // and returned every time.
  static const TXlsxWriterLibrary installed = LoadXlsxWriter(KZ_XLSXWRITER_SONAME);
  return installed;
}

}  // namespace kz

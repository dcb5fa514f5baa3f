// libxlsxwriter opened at run time: the installed library with every function
// the writer calls, and the errors for a library that is absent or is another
// library of that name.
#include <gtest/gtest.h>

#include "formats/KzE2XLSX_Library.h"

namespace kz {
namespace {

TEST(XlsxWriterLibrary, TheInstalledLibraryHasEveryFunction) {
  const TXlsxWriterLibrary& lib = XlsxWriter();
  ASSERT_EQ(lib.Error, "");
#define KZ_EXPECT_TAKEN(name) EXPECT_NE(lib.name, nullptr) << #name;
  KZ_XLSXWRITER_FUNCTIONS(KZ_EXPECT_TAKEN)
#undef KZ_EXPECT_TAKEN
  EXPECT_STREQ(lib.lxw_strerror(LXW_ERROR_CREATING_TMPFILE), lxw_strerror(LXW_ERROR_CREATING_TMPFILE))
      << "the function taken is the library's own";
  EXPECT_EQ(&XlsxWriter(), &lib) << "opened once";
}

TEST(XlsxWriterLibrary, UnusableLibrariesAreNamedWithTheReason) {
  const TXlsxWriterLibrary absent = LoadXlsxWriter("libkz-no-such-library.so.9");
  EXPECT_EQ(absent.Error.rfind("libkz-no-such-library.so.9 is not installed (", 0), 0u) << absent.Error;
  EXPECT_NE(absent.Error.find("cannot open shared object file"), std::string::npos)
      << "the loader's reason: " << absent.Error;

  // A library of another kind: found, but without the functions.
  const TXlsxWriterLibrary other = LoadXlsxWriter("libc.so.6");
  EXPECT_EQ(other.Error.rfind("libc.so.6 lacks the function workbook_new_opt (", 0), 0u) << other.Error;
  EXPECT_EQ(other.workbook_new_opt, nullptr);
  EXPECT_EQ(other.lxw_strerror, nullptr) << "no half-filled table";
}

}  // namespace
}  // namespace kz

/*
 * Test helpers over bde::TTable. They open a table from one path by splitting it into directory
 * and file name, turn the first EDBEngineError of opening and fully reading a table into its
 * message, and overwrite bytes in place to damage fixtures.
 */
#include "tests/platform/bde/TableFixture.h"

#include <fstream>

namespace bdetest {

std::unique_ptr<bde::TTable> OpenTable(const std::filesystem::path& path, int textCodePage) {
  // The code page is set on the shared session, so it stays in force for tables opened later.
  bde::Session().SetTextCodePage(textCodePage);
  auto table = std::make_unique<bde::TTable>();
  table->SetDatabaseName(path.parent_path().string());
  table->SetTableName(path.filename().string());
  table->Open();
  return table;
}

std::string OpenError(const std::filesystem::path& path) {
  try {
    auto table = OpenTable(path);
    for (; !table->Eof(); table->Next())
      for (int i = 0; i < table->FieldCount(); ++i) (void)table->Fields(i)->AsString();
  } catch (const bde::EDBEngineError& e) {
    return e.Message();
  }
  return std::string();
}

void PatchFile(const std::filesystem::path& path, uint64_t offset, const std::string& bytes) {
  // Opening for in|out does not truncate, so every byte outside the patch keeps its value.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace bdetest

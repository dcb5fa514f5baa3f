// BASECONV over a folder of tables, into one database in one transaction.
#include "programs/baseconv/FolderConversion.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/dao/Dao.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/CodePages.h"
#include "platform/winapi/SourceFiles.h"
#include "programs/common/ArgumentText.h"

namespace kz {

namespace {

namespace fs = std::filesystem;

// The table name of a table file: its name without the extension, as text
// of the run.
std::string TableNameOf(const std::string& path) { return ArgumentText(fs::path(path).stem().string()); }

// Opens the database of the settings' engine and password, or creates it.
dao::OleRef<dao::Database> OpenTarget(const TKzExportToAccess& settings, const std::string& target) {
  const dao::OleRef<dao::DBEngine> engine =
      dao::CreateOleObject(settings.MSAccessVersion() == avAccess97 ? "DAO.DBEngine.35" : "DAO.DBEngine.36");
  std::error_code ec;
  if (!fs::exists(target, ec)) return engine->CreateDatabase(target, DaoLocale(winapi::AnsiCodePage()), 0);
  if (settings.Password().empty()) return engine->OpenDatabase(target);
  return engine->OpenDatabase(target, false, false, ";PWD=" + settings.Password());
}

}  // namespace

std::vector<std::string> FolderTables(const std::string& folder) {
  std::vector<std::string> tables;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string extension = rtl::UpperCase(entry.path().extension().string());
    if (entry.is_regular_file() && (extension == ".DB" || extension == ".DBF"))
      tables.push_back(entry.path().string());
  }
  std::sort(tables.begin(), tables.end());
  return tables;
}

int ConvertFolder(const std::vector<std::string>& args, const ConverterProgram& program,
                  const AccessSettings& settings) {
  const std::string& folder = args[0];
  std::string target = args[1];
  if (rtl::ExtractFileExtDos(target).empty()) target += TableTypeExtension(etAccess);
  const std::vector<std::string> tables = FolderTables(folder);
  if (tables.empty()) throw rtl::Exception("The folder " + folder + " holds no Paradox or dBase table");
  // Two files of one name (ORDERS.DB, orders.dbf) would fill one table.
  std::map<std::string, std::string> names;
  for (const std::string& table : tables) {
    const auto [at, added] = names.emplace(rtl::UpperCase(TableNameOf(table)), table);
    if (!added)
      throw rtl::Exception("The tables " + at->second + " and " + table + " would both become the table " +
                           TableNameOf(table));
  }
  // Nothing of the source folder is ever written.
  winapi::ClearSourceFiles();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) winapi::AddSourceFile(entry.path().string());
  winapi::CheckNotSourceFile(target);

  TKzExportToAccess first;
  first.SetFileName(target);
  settings(first, args);
  const dao::OleRef<dao::Database> database = OpenTarget(first, target);
  // Whatever stops the run, the database keeps nothing of it; one this run
  // creates appears at its name only when the run commits.
  const rtl::ScopeExit release([&] { database->Close(); });
  database->BeginTrans();
  for (const std::string& path : tables) {
    std::unique_ptr<bde::TTable> table = OpenSourceTable(path, args, program);
    int exitCode = 0;
    {
      std::unique_ptr<TKzExportBaseComponent> made = program.CreateExporter();
      auto& exporter = static_cast<TKzExportToAccess&>(*made);
      PrepareExporter(exporter, *table, target, program);
      settings(exporter, args);
      exporter.SetTableName(TableNameOf(path));
      exporter.SetSharedDatabase(database);
      exporter.Execute();
      exitCode = ReportRun(exporter, program, *table, path, target);
    }
    table->Close();
    if (exitCode != 0) {
      std::fputs(
          ("The table " + path + " was not converted; the database " + target + " is left as it was.\n")
              .c_str(),
          stderr);
      return exitCode;
    }
  }
  database->CommitTrans();
  return 0;
}

}  // namespace kz

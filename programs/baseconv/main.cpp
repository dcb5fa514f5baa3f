// BASECONV: converts one Paradox or dBase table into a table of an Access
// database (.mdb), which it creates or opens; or every table of a folder
// (FolderConversion.h), each named after its file, in one transaction.
//
// Switches after the table name (after the target for a folder), besides the
// source table's /p:password:
//   /a            append to the table when it exists (create it otherwise)
//   /dbp:PASSWORD the target database's password; the environment variable
//                 KZ_MDB_PASSWORD, when set, takes its place (a command line
//                 is visible to other users)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/KzE2OLE.h"
#include "platform/jet/Database.h"
#include "platform/rtl/StrUtils.h"
#include "programs/baseconv/FolderConversion.h"
#include "programs/common/ArgumentText.h"
#include "programs/common/ConverterMain.h"

namespace {

const char kPasswordEnv[] = "KZ_MDB_PASSWORD";

bool IsAppendSwitch(const std::string& argument) { return rtl::UpperCase(argument) == "/A"; }

bool ParseDatabasePassword(const std::string& argument, std::string& password) {
  if (rtl::UpperCase(argument.substr(0, 5)) != "/DBP:") return false;
  password = argument.substr(5);
  return true;
}

// The line said after a run that left values empty.
std::string ImportErrorsWarning(size_t errors, const std::string& tableName) {
  return "Warning: " + std::to_string(errors) + (errors == 1 ? " value" : " values") +
         " of the table did not fit its field and " + (errors == 1 ? "was" : "were") +
         " left empty; the table " + tableName + " lists " + (errors == 1 ? "it" : "them") + ".\n";
}

// The settings of a run besides its table: /a, the database password, the
// engine of an existing database's version. Switches start at `firstSwitch`.
void ConfigureAccess(kz::TKzExportToAccess& access, const std::vector<std::string>& args,
                     size_t firstSwitch) {
  std::string password;
  for (size_t i = firstSwitch; i < args.size(); ++i) {
    if (IsAppendSwitch(args[i])) {
      kz::TKzOptions options = access.Options();
      options.Include(kz::soMergeData);
      access.SetOptions(options);
    }
    ParseDatabasePassword(args[i], password);
  }
  if (const char* env = std::getenv(kPasswordEnv); env != nullptr && *env != '\0') password = env;
  access.SetPassword(password);
  // An existing database is opened by the engine of its version; new
  // databases are Access 2000 files.
  if (jet::Database::FileVersion(access.FileName()) == 3) access.SetMSAccessVersion(kz::avAccess97);
}

}  // namespace

int main(int argc, char** argv) {
  kz::ConverterProgram program;
  program.ProgramName = "BASECONV";
  program.Description = "convert Paradox/dBase tables into MS Access database";
  program.UsageLine = "BASECONV.EXE <source.db(f)> <target.mdb> <table_name> [/p:password]";
  program.RequiredArguments = 3;
  program.Options = kz::TKzOptions{kz::soBlankRowAfterCaptions};
  program.CreateExporter = [] { return std::make_unique<kz::TKzExportToAccess>(); };
  program.Configure = [](kz::TKzExportBaseComponent& exporter, const std::vector<std::string>& args) {
    auto& access = static_cast<kz::TKzExportToAccess&>(exporter);
    // The name is typed in the terminal's character set.
    access.SetTableName(kz::ArgumentText(args[2]));
    ConfigureAccess(access, args, 3);
  };
  // Access 2000 databases hold Unicode text; an Access 97 database has the
  // one code page it was made with.
  program.TargetHoldsUnicode = [](const std::vector<std::string>& args) {
    return jet::Database::FileVersion(args[1]) != 3;
  };
  program.Finished = [](kz::TKzExportBaseComponent& exporter) {
    const auto& access = static_cast<const kz::TKzExportToAccess&>(exporter);
    if (const size_t errors = access.ImportErrorCount(); errors > 0)
      std::fputs(ImportErrorsWarning(errors, access.ImportErrorsTableName()).c_str(), stderr);
  };
  // A folder as the source: its tables, each named after its file.
  std::error_code ec;
  if (argc > 2 && std::filesystem::is_directory(argv[1], ec)) {
    program.RequiredArguments = 2;
    program.ConvertSource = [&program](const std::vector<std::string>& args) {
      return kz::ConvertFolder(args, program,
                               [](kz::TKzExportToAccess& access, const std::vector<std::string>& a) {
                                 ConfigureAccess(access, a, 2);
                               });
    };
  }
  return kz::RunConverter(argc, argv, program);
}

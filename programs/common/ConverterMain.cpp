// The converter programs' shared main body.
#include "programs/common/ConverterMain.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "KzVersion.h"
#include "platform/bde/DBTables.h"
#include "platform/bde/TextConverter.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/CodePages.h"
#include "platform/winapi/SourceFiles.h"

namespace kz {

namespace {

// The executable's file name, as the error report names the module.
std::string ModuleName(const char* argv0) { return rtl::ExtractFileName(argv0 != nullptr ? argv0 : ""); }

// A code address for the error report: where the converter body lives, as an
// offset into the program loaded at the customary image base $00400000, so
// that the report does not change from run to run.
uintptr_t ReportAddress() {
  const auto code = reinterpret_cast<uintptr_t>(&RunConverter);
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&RunConverter), &info) != 0 && info.dli_fbase != nullptr)
    return 0x00400000u + (code - reinterpret_cast<uintptr_t>(info.dli_fbase));
  return code;
}

// Opens the table, runs the exporter once and cleans up in order: the
// exporter is freed (also when the run raised), then the table is closed
// (normal path only) and freed (always).
int ConvertTable(const std::vector<std::string>& args, const ConverterProgram& program) {
  auto table = std::make_unique<bde::TTable>(nullptr);
  std::string directory;
  std::string fileName;
  SplitSourcePath(args[0], directory, fileName);
  table->SetDatabaseName(directory);
  table->SetTableName(fileName);

  // Switches follow the required arguments, in any order.
  for (auto i = static_cast<size_t>(program.RequiredArguments); i < args.size(); ++i) {
    std::string password;
    int codePage = 0;
    if (ParsePasswordSwitch(args[i], password))
      bde::Session().AddPassword(password);
    else if (ParseCodePageSwitch(args[i], codePage))
      table->SetTableCodePage(codePage);
  }
  table->Open();
  // No output may replace a file of the table: the target is refused before
  // anything is made, and every file the writer makes is checked again.
  winapi::ClearSourceFiles();
  for (const std::string& path : table->UsedFiles()) winapi::AddSourceFile(path);
  winapi::CheckNotSourceFile(args[1]);

  int exitCode = 0;
  {
    std::unique_ptr<TKzExportBaseComponent> exporter = program.CreateExporter();
    // The progress display only where somebody watches it: on a terminal,
    // where Ctrl-C cancels the run and drops what it wrote.
    exporter->SetAnimatedStatus(::isatty(STDERR_FILENO) == 1);
    exporter->SetKeepCanceledOutput(false);
    exporter->SetAddTitle(true);
    exporter->SetOptions(program.Options);
    exporter->SetColumnSource(csDataSet);
    exporter->SetDataSet(table.get());
    exporter->SetFileName(args[1]);
    if (program.Configure) program.Configure(*exporter, args);
    exporter->Execute();
    if (program.DroppedControlCharacters)
      if (const int64_t dropped = program.DroppedControlCharacters(*exporter); dropped > 0)
        std::fputs(DroppedControlsWarning(dropped).c_str(), stderr);
    // A failed run is not a success: say why and end with exit code 1.
    if (exporter->Statistic()->Result() == erFailed) {
      const std::string line =
          exporter->GetLanguageString(msgExportError) + ": " + exporter->LastErrorMessage() + "\n";
      std::fputs(line.c_str(), stderr);
      exitCode = 1;
    } else if (exporter->Statistic()->Result() == erCanceled) {
      std::fputs((exporter->GetLanguageString(msgExportCanceled) + "\n").c_str(), stderr);
      exitCode = 1;
    }
  }
  table->Close();
  return exitCode;
}

}  // namespace

std::string ProgramVersionLine(const ConverterProgram& program) {
  return program.ProgramName + " " KZ_VERSION "\n";
}

std::string UsageText(const ConverterProgram& program) {
  return program.ProgramName +
         " v" KZ_VERSION " - part of KzExport, free software under the Apache License 2.0\n" +
         "https://github.com/kzexport/kzexport\n" + program.Description + "\n\n" + program.UsageLine + "\n";
}

bool ParseCodePageSwitch(const std::string& argument, int& codePage) {
  if (rtl::UpperCase(argument.substr(0, 4)) != "/CP:") return false;
  const std::string name = argument.substr(4);
  codePage = rtl::ParseCodePage(name);
  if (codePage == 0)
    throw rtl::EConvertError("Unknown code page '" + name +
                             "' in /cp: (give a Windows code page number such as 1251 or a character set "
                             "name such as utf-8 or big5)");
  return true;
}

std::string DroppedControlsWarning(int64_t count) {
  return "Warning: " + std::to_string(count) + (count == 1 ? " control character" : " control characters") +
         " of the table (NUL and other bytes below 32 but tab and line breaks) had no place in the output "
         "and "
         "were left out.\n";
}

std::string ReplacedCharactersWarning(int64_t replaced, int codePage) {
  return "Warning: " + std::to_string(replaced) + (replaced == 1 ? " character" : " characters") +
         " of the table had no place in code page " + std::to_string(codePage) +
         " and became '?'; choose a code page that holds them with LANG (e.g. LANG=C.UTF-8) or KZ_ANSI_CP "
         "(e.g. KZ_ANSI_CP=65001).\n";
}

bool ParsePasswordSwitch(const std::string& argument, std::string& password) {
  if (rtl::UpperCase(argument.substr(0, 3)) != "/P:") return false;
  password = argument.substr(3);
  return true;
}

void SplitSourcePath(const std::string& path, std::string& directory, std::string& fileName) {
  directory = rtl::ExtractFilePathDos(path);
  fileName = rtl::ExtractFileNameDos(path);
}

std::string TopLevelErrorReport(const std::string& typeName, const std::string& module, uintptr_t address,
                                const std::string& message) {
  std::string text = message;
  if (text.empty() || text.back() != '.') text += '.';
  return "Exception " + typeName + " in module " + module + " at " +
         rtl::IntToHex(static_cast<int64_t>(address & 0xFFFFFFFFu), 8) + ".\n" + text + "\n";
}

int RunConverter(int argc, char** argv, const ConverterProgram& program) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (args.size() == 1 && args[0] == "--version") {
    std::fputs(ProgramVersionLine(program).c_str(), stdout);
    return 0;
  }
  if (static_cast<int>(args.size()) < program.RequiredArguments || args.size() < 2) {
    std::fputs(UsageText(program).c_str(), stdout);
    return 0;
  }
  const std::string module = ModuleName(argc > 0 ? argv[0] : nullptr);
  std::string report;
  bde::ResetReplacedCharacters();
  // Said last, after the run's own messages, also when the run failed.
  struct WarnOnReplacedText {
    ~WarnOnReplacedText() {
      if (const int64_t replaced = bde::ReplacedCharacters(); replaced > 0)
        std::fputs(ReplacedCharactersWarning(replaced, winapi::AnsiCodePage()).c_str(), stderr);
    }
  } warnOnReplacedText;
  try {
    return ConvertTable(args, program);
  } catch (const rtl::Exception& error) {
    report = TopLevelErrorReport(error.ClassName(), module, ReportAddress(), error.Message());
  } catch (const std::bad_alloc&) {
    report = TopLevelErrorReport("EOutOfMemory", module, ReportAddress(), "Out of memory");
  } catch (const std::exception& error) {
    report = TopLevelErrorReport("Exception", module, ReportAddress(), error.what());
  } catch (...) {
    report = TopLevelErrorReport("Exception", module, ReportAddress(), "Unknown error");
  }
  std::fputs(report.c_str(), stdout);
  std::fflush(stdout);
  return 1;
}

}  // namespace kz

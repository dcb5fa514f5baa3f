// The converter programs' shared main body.
#include "programs/common/ConverterMain.h"

#include <dlfcn.h>

#include <cstdio>
#include <new>

#include "platform/bde/DBTables.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StrUtils.h"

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
int ConvertTable(const std::vector<std::string>& args, const ConverterSpec& spec) {
  auto table = std::make_unique<bde::TTable>(nullptr);
  std::string directory;
  std::string fileName;
  SplitSourcePath(args[0], directory, fileName);
  table->SetDatabaseName(directory);
  table->SetTableName(fileName);

  auto switchIndex = static_cast<size_t>(spec.RequiredArguments);
  while (spec.IsProgramSwitch && switchIndex < args.size() && spec.IsProgramSwitch(args[switchIndex]))
    ++switchIndex;
  std::string password;
  if (args.size() > switchIndex && ParsePasswordSwitch(args[switchIndex], password))
    bde::Session().AddPassword(password);
  table->Open();

  int exitCode = 0;
  {
    std::unique_ptr<TKzExportBaseComponent> exporter = spec.CreateExporter();
    exporter->SetAnimatedStatus(false);
    exporter->SetAddTitle(true);
    exporter->SetOptions(spec.Options);
    exporter->SetColumnSource(csDataSet);
    exporter->SetDataSet(table.get());
    exporter->SetFileName(args[1]);
    if (spec.Configure) spec.Configure(*exporter, args);
    exporter->Execute();
    // A failed run is not a success: say why and end with exit code 1.
    if (exporter->Statistic()->Result() == erFailed) {
      const std::string line =
          exporter->GetLanguageString(msgExportError) + ": " + exporter->LastErrorMessage() + "\n";
      std::fputs(line.c_str(), stderr);
      exitCode = 1;
    }
  }
  table->Close();
  return exitCode;
}

}  // namespace

std::string UsageText(const ConverterSpec& spec) {
  return spec.ProgramName + " v4.93 - part of KzExport, free software under the Apache License 2.0\n" +
         "https://github.com/kzexport/kzexport\n" + spec.Description + "\n\n" + spec.UsageLine + "\n";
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

int RunConverter(int argc, char** argv, const ConverterSpec& spec) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (static_cast<int>(args.size()) < spec.RequiredArguments || args.size() < 2) {
    std::fputs(UsageText(spec).c_str(), stdout);
    return 0;
  }
  const std::string module = ModuleName(argc > 0 ? argv[0] : nullptr);
  std::string report;
  try {
    return ConvertTable(args, spec);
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

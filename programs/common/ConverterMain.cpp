// The converter programs' shared main body.
#include "programs/common/ConverterMain.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "KzVersion.h"
#include "platform/bde/DBErrors.h"
#include "platform/bde/DBTables.h"
#include "platform/bde/TextConverter.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Iconv.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/CodePages.h"
#include "platform/winapi/ReplacingFile.h"
#include "platform/winapi/SourceFiles.h"
#include "programs/common/ArgumentText.h"
#include "programs/common/ConsoleText.h"

namespace kz {

namespace {

constexpr const char* kSalvageHint = "/salvage reads what can be read";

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

// Writes the text as one line, every byte outside printable text escaped.
void PrintLine(std::FILE* stream, const std::string& text) {
  const std::string line = TerminalText(PrintableText(text, winapi::AnsiCodePage()) + "\n");
  std::fwrite(line.data(), 1, line.size(), stream);
}

// Opens the table, runs the exporter once and cleans up in order: the
// exporter is freed (also when the run raised), then the table is closed
// (normal path only) and freed (always).
int ConvertTable(const std::vector<std::string>& args, const ConverterProgram& program) {
  if (program.ConvertSource) return program.ConvertSource(args);
  std::unique_ptr<bde::TTable> table = OpenSourceTable(args[0], args, program);
  // No output may replace a file of the table: the target is refused before
  // anything is made, and every file the writer makes is checked again.
  winapi::ClearSourceFiles();
  for (const std::string& path : table->UsedFiles()) winapi::AddSourceFile(path);
  winapi::CheckNotSourceFile(args[1]);

  int exitCode = 0;
  {
    std::unique_ptr<TKzExportBaseComponent> exporter = program.CreateExporter();
    PrepareExporter(*exporter, *table, args[1], program);
    if (program.Configure) program.Configure(*exporter, args);
    exporter->Execute();
    exitCode = ReportRun(*exporter, program, *table, args[0], args[1]);
  }
  table->Close();
  return exitCode;
}

}  // namespace

std::unique_ptr<bde::TTable> OpenSourceTable(const std::string& path, const std::vector<std::string>& args,
                                             const ConverterProgram& program) {
  auto table = std::make_unique<bde::TTable>(nullptr);
  std::string directory;
  std::string fileName;
  SplitSourcePath(path, directory, fileName);
  table->SetDatabaseName(directory);
  table->SetTableName(fileName);
  // A target that no file can be written to is refused before the table is
  // read (the default extension would turn "" into ".XLS", /dev/null into
  // /dev/null.XLS).
  winapi::CheckReplaceable(args[1]);

  // Switches follow the required arguments, in any order.
  for (auto i = static_cast<size_t>(program.RequiredArguments); i < args.size(); ++i) {
    std::string password;
    int codePage = 0;
    if (ParsePasswordSwitch(args[i], password))
      bde::Session().AddPassword(password);
    else if (ParseCodePageSwitch(args[i], codePage))
      table->SetTableCodePage(codePage);
    else if (IsSalvageSwitch(args[i]))
      table->SetSalvage(true);
  }
  try {
    table->Open();
  } catch (const bde::ETableDamaged& error) {
    throw bde::EDBEngineError(MessageAboutFile(error.Message(), path) + " (" + kSalvageHint + ")");
  } catch (rtl::Exception& error) {
    error.SetMessage(MessageAboutFile(error.Message(), path));
    throw;
  }
  if (const int guessed = table->GuessedCodePage(); guessed != 0)
    std::fputs(TerminalText(GuessedCodePageNote(path, guessed)).c_str(), stderr);
  return table;
}

void PrepareExporter(TKzExportBaseComponent& exporter, bde::TTable& table, const std::string& target,
                     const ConverterProgram& program) {
  // The progress display only where somebody watches it: on a terminal,
  // where Ctrl-C cancels the run and drops what it wrote.
  exporter.SetAnimatedStatus(::isatty(STDERR_FILENO) == 1);
  exporter.SetKeepCanceledOutput(false);
  exporter.SetAddTitle(true);
  exporter.SetOptions(program.Options);
  exporter.SetColumnSource(csDataSet);
  exporter.SetDataSet(&table);
  exporter.SetFileName(target);
}

int ReportRun(TKzExportBaseComponent& exporter, const ConverterProgram& program, const bde::TTable& table,
              const std::string& source, const std::string& target) {
  if (program.DroppedControlCharacters)
    if (const int64_t dropped = program.DroppedControlCharacters(exporter); dropped > 0)
      std::fputs(TerminalText(DroppedControlsWarning(dropped)).c_str(), stderr);
  if (!table.Salvaged().Empty())
    PrintLine(stderr, "Salvaged " + source + ": " + table.Salvaged().Summary() + ".");
  // A failed run is not a success: say why and end with exit code 1.
  if (exporter.Statistic()->Result() == erFailed) {
    // A message that names no file is about the target.
    const std::string file = exporter.FileName().empty() ? target : exporter.FileName();
    std::string line = exporter.GetLanguageString(msgExportError) + ": " +
                       MessageAboutFile(exporter.LastErrorMessage(), file);
    if (exporter.LastErrorMessage().find(". File: ") != std::string::npos && !table.Salvage())
      line += std::string(" (") + kSalvageHint + ")";
    PrintLine(stderr, line);
    return 1;
  }
  if (exporter.Statistic()->Result() == erCanceled) {
    PrintLine(stderr, exporter.GetLanguageString(msgExportCanceled));
    return 1;
  }
  if (program.Finished) program.Finished(exporter);
  return 0;
}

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

bool IsSalvageSwitch(const std::string& argument) { return rtl::UpperCase(argument) == "/SALVAGE"; }

std::string GuessedCodePageNote(const std::string& source, int codePage) {
  return "Note: " + source + " does not name its code page; its text reads as code page " +
         std::to_string(codePage) + " (" + rtl::CodePageCharset(codePage) +
         "); give /cp:CODEPAGE to read it in another.\n";
}

std::string TerminalText(const std::string& message) {
  const int run = winapi::AnsiCodePage();
  if (run == rtl::TerminalCodePages().Ansi || IsAsciiText(message)) return message;
  const std::string codeset = rtl::ReadLocaleFacts().Codeset;
  if (IsAsciiCharset(codeset)) return message;
  return rtl::IconvConvert(message, rtl::CodePageCharset(run), codeset, "?");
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
  return "Exception " + PrintableText(typeName, rtl::CpUtf8) + " in module " +
         PrintableText(module, rtl::CpUtf8) + " at " +
         rtl::IntToHex(static_cast<int64_t>(address & 0xFFFFFFFFu), 8) + ".\n" +
         PrintableText(text, winapi::AnsiCodePage()) + "\n";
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
  // A target that holds Unicode gets every character of the table, whatever
  // the locale: the run's text is UTF-8 before anything reads text.
  if (program.TargetHoldsUnicode && program.TargetHoldsUnicode(args)) rtl::SetRunAnsiCodePage(rtl::CpUtf8);
  const std::string module = ModuleName(argc > 0 ? argv[0] : nullptr);
  std::string report;
  bde::ResetReplacedCharacters();
  // Said last, after the run's own messages, also when the run failed.
  struct WarnOnReplacedText {
    ~WarnOnReplacedText() {
      if (const int64_t replaced = bde::ReplacedCharacters(); replaced > 0)
        std::fputs(TerminalText(ReplacedCharactersWarning(replaced, winapi::AnsiCodePage())).c_str(), stderr);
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
  const std::string shown = TerminalText(report);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
  return 1;
}

}  // namespace kz

#pragma once
// The body shared by the four converter programs: command line, source
// table, one exporter run, cleanup, exit code and the top-level error report.
//
// A program supplies its name, texts, argument count and exporter:
//
//   int main(int argc, char** argv) {
//     kz::ConverterProgram program;
//     program.ProgramName = "SHEETCONV";
//     ...
//     program.CreateExporter = [] { return std::make_unique<kz::TKzExportToXLS>(); };
//     return kz::RunConverter(argc, argv, program);
//   }

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ExportDS_Run.h"
#include "platform/bde/DBTables.h"

namespace kz {

struct ConverterProgram {
  // Upper-case program name shown in the usage text ("SHEETCONV").
  std::string ProgramName;
  // Third usage line ("convert Paradox/dBase tables into MS Excel spreadsheet").
  std::string Description;
  // Fourth usage line ("SHEETCONV.EXE <source.db(f)> <target.xls> [/p:password]").
  std::string UsageLine;
  // Arguments needed (without the program name); the password switch may
  // follow in the next position.
  int RequiredArguments = 2;
  // The program's option set; replaces the exporter's default set.
  TKzOptions Options;
  // Creates the program's exporter, without an owner.
  std::function<std::unique_ptr<TKzExportBaseComponent>()> CreateExporter;
  // Per-program settings made after FileName; args are the arguments
  // without the program name. May be empty.
  std::function<void(TKzExportBaseComponent&, const std::vector<std::string>& args)> Configure;
  // Whether the target the arguments name holds Unicode text. Such a run
  // reads the table's text as UTF-8 whatever the locale (unless KZ_ANSI_CP
  // names a page); empty or false: the text is in the locale's code page.
  std::function<bool(const std::vector<std::string>& args)> TargetHoldsUnicode;
  // Called after a run that succeeded, to print the program's own warnings
  // on standard error. May be empty.
  std::function<void(TKzExportBaseComponent&)> Finished;
  // Takes the place of the one-table conversion (args without the program
  // name; returns the exit code), for sources that are not one table. May be
  // empty.
  std::function<int(const std::vector<std::string>& args)> ConvertSource;
  // The control bytes of the table that the run's writer left out of its
  // output (text formats cannot carry them), asked after the run for the
  // warning line. May be empty.
  std::function<int64_t(const TKzExportBaseComponent&)> DroppedControlCharacters;
};

// The warning line of a run whose writer left out Count control bytes.
std::string DroppedControlsWarning(int64_t count);

// The source table of a run, open: the table file `path` with the switches
// that follow the program's required arguments in args (/p:, /cp:,
// /salvage). An error of the table names its file; a guessed code page is
// announced on standard error.
std::unique_ptr<bde::TTable> OpenSourceTable(const std::string& path, const std::vector<std::string>& args,
                                             const ConverterProgram& program);
// The settings of every converter run: the program's options, the table as
// the data set, the target file, the progress display on a terminal.
void PrepareExporter(TKzExportBaseComponent& exporter, bde::TTable& table, const std::string& target,
                     const ConverterProgram& program);
// After Execute: what /salvage gave up of the table; a failed or cancelled
// run's line on standard error (naming Target when the message names no
// file) and exit code 1; after a run that succeeded the program's Finished,
// and 0.
int ReportRun(TKzExportBaseComponent& exporter, const ConverterProgram& program, const bde::TTable& table,
              const std::string& source, const std::string& target);

// "NAME VERSION" and a line break, as --version prints it.
std::string ProgramVersionLine(const ConverterProgram& program);
// The four usage lines (the third followed by an empty line).
std::string UsageText(const ConverterProgram& program);

// The password of a switch argument: the text after "/P:" (first three
// characters compared without regard to case); false when the argument is
// not a password switch.
bool ParsePasswordSwitch(const std::string& argument, std::string& password);

// The code page of a "/CP:" switch argument ("/cp:874", "/cp:big5"; the
// switch compared without regard to case): false when the argument is no
// code page switch. Throws rtl::EConvertError naming the code page when the
// switch names none that can be read.
bool ParseCodePageSwitch(const std::string& argument, int& codePage);

// Whether the argument is the "/SALVAGE" switch (any letter case): read a
// damaged table as far as it goes instead of refusing it.
bool IsSalvageSwitch(const std::string& argument);

// The line printed on standard error when the code page of table `source`
// was guessed from its text.
std::string GuessedCodePageNote(const std::string& source, int codePage);

// The line printed on standard error after a run in which `replaced`
// characters of the table had no place in the ANSI code page `codePage`.
std::string ReplacedCharactersWarning(int64_t replaced, int codePage);

// `message`, made in the run's code page, in the terminal's character set
// (unchanged where both are the same, and under an ASCII-only locale, whose
// terminal takes the bytes as they are).
std::string TerminalText(const std::string& message);

// Splits a source path at its last "/", "\" or ":" into the directory part
// (with that character) and the file name.
void SplitSourcePath(const std::string& path, std::string& directory, std::string& fileName);

// "Exception <type> in module <module> at <8 hex digits>." and the message
// line (with a full stop added when it has none), each ending in a newline;
// bytes outside printable text are shown as \xNN (PrintableText).
std::string TopLevelErrorReport(const std::string& typeName, const std::string& module, uintptr_t address,
                                const std::string& message);

// Runs the converter; returns the process exit code.
int RunConverter(int argc, char** argv, const ConverterProgram& program);

}  // namespace kz

// SHEETCONV: converts one Paradox or dBase table into an Excel worksheet.
#include <memory>

#include "formats/KzE2XLS.h"
#include "programs/common/ConverterMain.h"

int main(int argc, char** argv) {
  kz::ConverterProgram program;
  program.ProgramName = "SHEETCONV";
  program.Description = "convert Paradox/dBase tables into MS Excel spreadsheet";
  program.UsageLine = "SHEETCONV.EXE <source.db(f)> <target.xls> [/p:password]";
  program.RequiredArguments = 2;
  program.Options = kz::TKzOptions{kz::soBlankRowAfterCaptions};
  program.CreateExporter = [] { return std::make_unique<kz::TKzExportToXLS>(); };
  // Its documents hold Unicode text.
  program.TargetHoldsUnicode = [](const std::vector<std::string>&) { return true; };
  return kz::RunConverter(argc, argv, program);
}

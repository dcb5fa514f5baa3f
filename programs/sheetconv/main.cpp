// SHEETCONV: converts one Paradox or dBase table into an Excel worksheet.
#include <memory>

#include "formats/KzE2XLS.h"
#include "programs/common/ConverterMain.h"

int main(int argc, char** argv) {
  kz::ConverterSpec spec;
  spec.ProgramName = "SHEETCONV";
  spec.Description = "convert Paradox/dBase tables into MS Excel spreadsheet";
  spec.UsageLine = "SHEETCONV.EXE <source.db(f)> <target.xls> [/p:password]";
  spec.RequiredArguments = 2;
  spec.Options = kz::TKzOptions{kz::soBlankRowAfterCaptions};
  spec.CreateExporter = [] { return std::make_unique<kz::TKzExportToXLS>(); };
  return kz::RunConverter(argc, argv, spec);
}

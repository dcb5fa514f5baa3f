// DOCCONV: converts one Paradox or dBase table into a Rich Text Format
// document holding one table.
#include <memory>

#include "formats/KzE2RTF.h"
#include "programs/common/ConverterMain.h"

int main(int argc, char** argv) {
  kz::ConverterSpec spec;
  spec.ProgramName = "DOCCONV";
  spec.Description = "convert Paradox/dBase tables into RichText/MS Word document";
  spec.UsageLine = "DOCCONV.EXE <source.db(f)> <target.rtf> [/p:password]";
  spec.RequiredArguments = 2;
  // Column and row lines: the table's cells are drawn with borders.
  spec.Options = kz::TKzOptions{kz::soBlankRowAfterCaptions, kz::soColLines, kz::soRowLines};
  spec.CreateExporter = [] { return std::make_unique<kz::TKzExportToRTF>(); };
  return kz::RunConverter(argc, argv, spec);
}

// DOCCONV: converts one Paradox or dBase table into a Rich Text Format
// document holding one table.
#include <memory>

#include "formats/KzE2RTF.h"
#include "programs/common/ConverterMain.h"

int main(int argc, char** argv) {
  kz::ConverterProgram program;
  program.ProgramName = "DOCCONV";
  program.Description = "convert Paradox/dBase tables into RichText/MS Word document";
  program.UsageLine = "DOCCONV.EXE <source.db(f)> <target.rtf> [/p:password]";
  program.RequiredArguments = 2;
  // Column and row lines: the table's cells are drawn with borders.
  program.Options = kz::TKzOptions{kz::soBlankRowAfterCaptions, kz::soColLines, kz::soRowLines};
  program.CreateExporter = [] { return std::make_unique<kz::TKzExportToRTF>(); };
  // Its documents hold Unicode text.
  program.TargetHoldsUnicode = [](const std::vector<std::string>&) { return true; };
  program.DroppedControlCharacters = [](const kz::TKzExportBaseComponent& exporter) {
    return static_cast<const kz::TKzExportToRTF&>(exporter).DroppedControlCharacters();
  };
  return kz::RunConverter(argc, argv, program);
}

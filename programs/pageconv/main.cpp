// PAGECONV: converts one Paradox or dBase table into an HTML page; pictures
// of graphic fields become image files next to the page.
#include <memory>

#include "formats/KzE2HTML.h"
#include "programs/common/ConverterMain.h"

int main(int argc, char** argv) {
  kz::ConverterProgram program;
  program.ProgramName = "PAGECONV";
  program.Description = "convert Paradox/dBase tables into HTML files";
  program.UsageLine = "PAGECONV.EXE <source.db(f)> <target.htm> [/p:password]";
  program.RequiredArguments = 2;
  program.Options = kz::TKzOptions{kz::soColLines, kz::soRowLines, kz::soColorsFonts};
  program.CreateExporter = [] { return std::make_unique<kz::TKzExportToHTML>(); };
  program.Configure = [](kz::TKzExportBaseComponent& exporter, const std::vector<std::string>&) {
    exporter.ExportStyle()->SetStyle(kz::esMSMoney);
    static_cast<kz::TKzExportToHTML&>(exporter).SetHeaderFooterWithHTML(true);
  };
  // Its documents hold Unicode text.
  program.TargetHoldsUnicode = [](const std::vector<std::string>&) { return true; };
  program.DroppedControlCharacters = [](const kz::TKzExportBaseComponent& exporter) {
    return static_cast<const kz::TKzExportToHTML&>(exporter).DroppedControlCharacters();
  };
  return kz::RunConverter(argc, argv, program);
}

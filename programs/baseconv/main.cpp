// BASECONV: converts one Paradox or dBase table into a table of an Access
// database (.mdb), which it creates or opens.
#include <memory>

#include "formats/KzE2OLE.h"
#include "programs/common/ArgumentText.h"
#include "programs/common/ConverterMain.h"

int main(int argc, char** argv) {
  kz::ConverterSpec spec;
  spec.ProgramName = "BASECONV";
  spec.Description = "convert Paradox/dBase tables into MS Access database";
  spec.UsageLine = "BASECONV.EXE <source.db(f)> <target.mdb> <table_name> [/p:password]";
  spec.RequiredArguments = 3;
  spec.Options = kz::TKzOptions{kz::soBlankRowAfterCaptions};
  spec.CreateExporter = [] { return std::make_unique<kz::TKzExportToAccess>(); };
  spec.Configure = [](kz::TKzExportBaseComponent& exporter, const std::vector<std::string>& args) {
    // The name is typed in the terminal's character set.
    exporter.SetTableName(kz::ArgumentText(args[2]));
  };
  return kz::RunConverter(argc, argv, spec);
}

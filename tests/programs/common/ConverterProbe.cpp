// A converter built on the shared body with an exporter that writes plain
// text: one line naming the session passwords and the target table, the
// column captions, then one line per record. A target in a missing folder
// makes the export itself fail, and so does a value beginning with '!': the
// message holds the value and a NUL byte. PROBE_TABLE_ARGUMENT selects the variant
// that takes a table name as third argument.
#include <fstream>
#include <memory>

#include "platform/bde/DBTables.h"
#include "programs/common/ConverterMain.h"

namespace {

class TProbeExporter : public kz::TKzExportBaseComponent {
 public:
  TProbeExporter() : kz::TKzExportBaseComponent(nullptr) { SetTableType(kz::etXLS); }

  void ExportData() override {
    std::ofstream out(FileName(), std::ios::binary);
    if (!out) throw rtl::EInOutError("Cannot create file " + FileName());
    out << "passwords=";
    for (const std::string& p : bde::Session().Passwords()) out << "[" << p << "]";
    out << " table=" << TableName() << "\n";
    for (int i = 0; i < Columns()->Count(); ++i) out << Columns()->Items(i)->Title()->Caption() << ";";
    out << "\n";
    kz::TKzECustomDataEngine& engine = *Engine();
    engine.SavePosition();
    for (engine.First(); !engine.Eof(); engine.Next()) {
      for (int i = 0; i < Columns()->Count(); ++i) {
        std::string text;
        GetFieldStr(engine.FindField(Columns()->Items(i)), text);
        if (!text.empty() && text[0] == '!')
          throw rtl::Exception("value " + text + std::string("\0 after NUL", 11));
        out << text << ";";
      }
      out << "\n";
    }
    engine.RestorePosition();
  }
};

}  // namespace

int main(int argc, char** argv) {
  kz::ConverterProgram program;
  program.ProgramName = "PROBECONV";
  program.Description = "convert Paradox/dBase tables into probe text";
#ifdef PROBE_TABLE_ARGUMENT
  program.UsageLine = "PROBECONV.EXE <source.db(f)> <target.txt> <table_name> [/p:password]";
  program.RequiredArguments = 3;
  program.Configure = [](kz::TKzExportBaseComponent& e, const std::vector<std::string>& args) {
    e.SetTableName(args[2]);
  };
#else
  program.UsageLine = "PROBECONV.EXE <source.db(f)> <target.txt> [/p:password]";
#endif
  program.Options = kz::TKzOptions{kz::soBlankRowAfterCaptions};
  program.CreateExporter = [] { return std::make_unique<TProbeExporter>(); };
  return kz::RunConverter(argc, argv, program);
}

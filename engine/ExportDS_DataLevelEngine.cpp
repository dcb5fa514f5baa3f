// Data engine of a detail level and its grid setter. Placeholder bodies until
// the data engines join the library.

#include "engine/ExportDS.h"

namespace kz {

namespace {
[[noreturn]] void NotAvailable(const char* what) {
  throw rtl::Exception(std::string(what) + " is not available yet");
}
}  // namespace

void TKzEDataLevel::SetDBGrid(vcl::TComponent* v) {
  if (v == nullptr) {
    SetGridKind(false, false);
    StoreDBGrid(nullptr);
    return;
  }
  NotAvailable("TKzEDataLevel.DBGrid");
}

void TKzEDataLevel::SetDataEngine(TKzECustomDataEngine* v) {
  if (v == nullptr) {
    StoreDataEngine(nullptr, nullptr);
    return;
  }
  NotAvailable("TKzEDataLevel.DataEngine");
}

void TKzEDataLevel::CreateDataEngine() { NotAvailable("TKzEDataLevel.CreateDataEngine"); }

void TKzEDataLevel::FreeDataEngine() { SetActiveEngine(nullptr); }

}  // namespace kz

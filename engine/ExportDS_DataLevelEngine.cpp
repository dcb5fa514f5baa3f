// Data engine of a detail level, and its grid and engine setters.

#include <memory>

#include "engine/ExportDS.h"
#include "engine/KzEEngDB.h"
#include "engine/KzEEngWW.h"
#include "platform/rtl/StrUtils.h"

namespace kz {

namespace {

// A catalogue text as the level's exporter answers it (its override included).
std::string LevelText(const TKzEDataLevel& level, int id) {
  // The cast fails when the level has no exporter or the owner is not an exporter; the plain
  // catalogue text is used then.
  if (auto* exporter = dynamic_cast<TKzECustomBaseComponent*>(level.Exporter()))
    return exporter->GetLanguageString(id);
  return CatalogueText(id);
}

[[noreturn]] void RaiseNotSpecified(const TKzEDataLevel& level, const char* property) {
  // The property name fills the catalogue message's placeholder.
  throw rtl::Exception(rtl::Format(LevelText(level, msgPropertyNotSpecified), {property}));
}

}  // namespace

void TKzEDataLevel::SetDBGrid(vcl::TComponent* v) {
  if (v == nullptr) {
    // The grid-kind flags are cleared with the grid, so IsWWGrid and IsAdvStringGrid never
    // describe a grid that is gone.
    SetGridKind(false, false);
    StoreDBGrid(nullptr);
    return;
  }
  bool isWWGrid = false;
  bool isAdvStringGrid = false;
  if (!IsSupportedGrid(v, isWWGrid, isAdvStringGrid))
    throw rtl::Exception(rtl::Format(LevelText(*this, msgUnsupportedDBGrid), {v->Name()}));
  SetGridKind(isWWGrid, isAdvStringGrid);
  StoreDBGrid(v);
}

// The same object is stored as the engine and as the component watched for its destruction.
void TKzEDataLevel::SetDataEngine(TKzECustomDataEngine* v) { StoreDataEngine(v, v); }

// The engine is chosen by ColumnSource. A missing source raises before any engine is set. Built
// engines are held by unique_ptr until released, so an exception in SetDataset or SetDBGrid frees
// them. csDataEngine reuses the given engine without building one.
void TKzEDataLevel::CreateDataEngine() {
  vcl::TComponent* owner = Exporter();
  std::unique_ptr<TKzECustomDataEngine> created;
  switch (ColumnSource()) {
    case csDataSet: {
      if (DataSet() == nullptr) RaiseNotSpecified(*this, "Dataset");
      auto engine = std::make_unique<TKzEDatasetDataEngine>(owner);
      engine->SetDataset(DataSet());
      created = std::move(engine);
      break;
    }
    case csDataEngine:
      if (DataEngine() == nullptr) RaiseNotSpecified(*this, "DataEngine");
      SetActiveEngine(DataEngine());
      break;
    case csDBGrid:
    default: {
      if (DBGrid() == nullptr) RaiseNotSpecified(*this, "DBGrid");
      // The grid kind comes from the flags SetDBGrid stored. A wwDBGrid takes the component as it
      // is, while the other grid kinds are cast to TCustomDBGrid.
      if (IsWWGrid()) {
        auto engine = std::make_unique<TKzEwwDBGridDataEngine>(owner);
        engine->SetDBGrid(DBGrid());
        created = std::move(engine);
      } else if (IsAdvStringGrid()) {
        auto* grid = vcl::As<bde::TCustomDBGrid>(DBGrid());
        auto engine = std::make_unique<TKzEDBAdvStringGridDataEngine>(owner);
        engine->SetDBGrid(grid);
        created = std::move(engine);
      } else {
        auto* grid = vcl::As<bde::TCustomDBGrid>(DBGrid());
        auto engine = std::make_unique<TKzEDBGridDataEngine>(owner);
        engine->SetDBGrid(grid);
        created = std::move(engine);
      }
      break;
    }
  }
  if (created != nullptr) SetActiveEngine(created.release());
  ActiveEngine()->SetLevel(1);
}

void TKzEDataLevel::FreeDataEngine() {
  // Engines the level built are freed; a given DataEngine survives even when
  // ColumnSource changed since CreateDataEngine.
  if ((ColumnSource() == csDBGrid || ColumnSource() == csDataSet) && ActiveEngine() != DataEngine())
    delete ActiveEngine();
  SetActiveEngine(nullptr);
}

}  // namespace kz

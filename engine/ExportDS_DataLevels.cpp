// Detail levels: nested data sources whose rows follow each main record.

#include "engine/ExportDS.h"
#include "engine/KzEEngine.h"
#include "platform/bde/DB.h"
#include "platform/rtl/ScopeGuard.h"

namespace kz {

// Registered for free notification with every component a level refers to;
// tells the level to forget a component that is being destroyed.
class TKzEDataLevel::TReferenceWatcher : public vcl::TComponent {
 public:
  // The watcher has no owner; the level's unique_ptr alone decides its lifetime.
  explicit TReferenceWatcher(TKzEDataLevel& level) : vcl::TComponent(nullptr), level_(level) {}
  VCL_CLASS_NAME(TKzEDataLevelWatcher)

  void Notification(vcl::TComponent* c, vcl::TOperation op) override {
    // Only removals matter. The base Notification still runs for every operation.
    if (op == vcl::opRemove) level_.ForgetReference(c);
    vcl::TComponent::Notification(c, op);
  }

 private:
  TKzEDataLevel& level_;
};

TKzEDataLevel::TKzEDataLevel(vcl::TCollection* collection)
    : vcl::TCollectionItem(collection),
      caption_("Detail" + std::to_string(collection != nullptr ? collection->Count() : 1)),
      columns_(std::make_unique<TKzEColumns>(Exporter())),
      bands_(std::make_unique<TKzEColumnBands>(Exporter())),
      watcher_(std::make_unique<TReferenceWatcher>(*this)) {}

// The watcher goes first (its destruction unregisters it everywhere).
TKzEDataLevel::~TKzEDataLevel() { watcher_.reset(); }

vcl::TComponent* TKzEDataLevel::Exporter() const {
  // The exporter is the collection's owner. It is null for a level outside a collection or with a
  // non-component owner.
  return Collection() != nullptr ? dynamic_cast<vcl::TComponent*>(Collection()->Owner()) : nullptr;
}

void TKzEDataLevel::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TKzEDataLevel*>(&source);
  if (other == nullptr) {
    vcl::TCollectionItem::Assign(source);
    return;
  }
  if (Collection() != nullptr) Collection()->BeginUpdate();
  // EndUpdate runs even when a setter throws, for instance SetDBGrid on an unsupported grid.
  const rtl::ScopeExit endUpdate([this] {
    if (Collection() != nullptr) Collection()->EndUpdate();
  });
  caption_ = other->caption_;
  SetColumns(*other->columns_);
  SetBands(*other->bands_);
  // Grid, dataset and engine go through their setters so that watching and grid kind follow.
  // ColumnSource and shiftCount_ are copied directly.
  SetDBGrid(other->dbGrid_);
  SetDataSet(other->dataSet_);
  SetDataEngine(other->dataEngine_);
  columnSource_ = other->columnSource_;
  shiftCount_ = other->shiftCount_;
}

void TKzEDataLevel::SetColumns(const TKzEColumns& v) {
  // Assigning a level's own columns to itself would copy a list onto itself, so that case is
  // skipped.
  if (&v != columns_.get()) columns_->Assign(v);
}

void TKzEDataLevel::SetBands(const TKzEColumnBands& v) {
  if (&v != bands_.get()) bands_->Assign(v);
}

void TKzEDataLevel::SetDataSet(bde::TDataSet* v) {
  vcl::TComponent* previous = dataSet_;
  dataSet_ = v;
  Rewatch(previous, v);
}

void TKzEDataLevel::StoreDBGrid(vcl::TComponent* v) {
  vcl::TComponent* previous = dbGrid_;
  dbGrid_ = v;
  Rewatch(previous, v);
}

void TKzEDataLevel::StoreDataEngine(TKzECustomDataEngine* v, vcl::TComponent* asComponent) {
  vcl::TComponent* previous = dataEngineComponent_;
  dataEngine_ = v;
  dataEngineComponent_ = v != nullptr ? asComponent : nullptr;
  Rewatch(previous, dataEngineComponent_);
}

void TKzEDataLevel::Rewatch(vcl::TComponent* previous, vcl::TComponent* current) {
  // This runs after the field was changed. The old component stays registered while another field
  // still points at it, for example when one component is both the dataset and the data engine.
  if (previous != nullptr && previous != dbGrid_ && previous != dataSet_ && previous != dataEngineComponent_)
    previous->RemoveFreeNotification(watcher_.get());
  if (current != nullptr) current->FreeNotification(watcher_.get());
}

// One component may fill several fields, so each field is checked and cleared on its own.
void TKzEDataLevel::ForgetReference(vcl::TComponent* component) {
  if (component == nullptr) return;
  if (component == dbGrid_) {
    dbGrid_ = nullptr;
    SetGridKind(false, false);
  }
  if (component == dataSet_) dataSet_ = nullptr;
  if (component == dataEngineComponent_) {
    // Dropping the active engine too stops FreeDataEngine from touching an engine that is being
    // destroyed.
    if (activeEngine_ == dataEngine_) activeEngine_ = nullptr;
    dataEngine_ = nullptr;
    dataEngineComponent_ = nullptr;
  }
}

TKzEDataLevels::TKzEDataLevels(vcl::TPersistent* owner) : vcl::TOwnedCollection<TKzEDataLevel>(owner) {}

}  // namespace kz

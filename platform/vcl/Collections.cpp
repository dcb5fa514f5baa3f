// Collections and their items.

#include <algorithm>

#include "platform/vcl/Classes.h"
#include "platform/vcl/UpdateBracket.h"

namespace vcl {

namespace {

// Every out-of-range index in this file raises this EListError, with the offending index in its
// message.
[[noreturn]] void RaiseIndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

// ---- TCollectionItem ---------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

// The item unlinks itself here, so its collection never keeps a pointer to a deleted item. The
// collection's destructor and Clear depend on this: deleting items_.back() shrinks items_ through
// RemoveItem, and that is what ends their loops.
TCollectionItem::~TCollectionItem() {
  if (collection_ != nullptr) collection_->RemoveItem(this);
}

// To move an item, RemoveItem on the old collection clears collection_, then InsertItem on the new
// one sets it again and hands out a fresh id from that collection, so the item's id changes with
// each move.
void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection == collection_) return;
  if (collection_ != nullptr) collection_->RemoveItem(this);
  if (collection != nullptr) collection->InsertItem(this);
}

// Linear search; -1 for an item outside any collection.
int TCollectionItem::Index() const {
  if (collection_ == nullptr) return -1;
  const auto& items = collection_->items_;
  const auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// The range is checked against the full size before the erase. For [A,B,C], B.SetIndex(2) erases
// position 1 to give [A,C], then inserts at 2 to give [A,C,B]. An item outside a collection is
// ignored.
void TCollectionItem::SetIndex(int index) {
  const int current = Index();
  if (current < 0 || index == current) return;
  auto& items = collection_->items_;
  if (index < 0 || index >= static_cast<int>(items.size())) RaiseIndexError(index);
  items.erase(items.begin() + current);
  items.insert(items.begin() + index, this);
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

// Nothing is reported while the collection's update count is above zero. allItems passes nullptr
// to Update, which means the whole collection.
void TCollectionItem::Changed(bool allItems) {
  if (collection_ != nullptr && collection_->updateCount_ == 0) {
    collection_->Update(allItems ? nullptr : this);
  }
}

// ---- TCollection -------------------------------------------------------------------

TCollection::TCollection(TPersistent* owner) : owner_(owner) {}

// Raising the count silences the Changed call that RemoveItem makes for each deleted item; each
// delete pops one entry through the item's destructor.
TCollection::~TCollection() {
  ++updateCount_;  // no change reports while dying
  while (!items_.empty()) delete items_.back();
}

TCollectionItem* TCollection::CreateItem() { return new TCollectionItem(this); }

// An item built with this collection is already inserted by its own constructor; the check links
// any item that CreateItem returned unlinked.
TCollectionItem* TCollection::Add() {
  TCollectionItem* item = CreateItem();
  if (item->collection_ != this) item->SetCollection(this);
  return item;
}

// index may equal Count() to append. Add puts the item last, then SetIndex moves it; SetIndex
// returns early when the target is already last.
TCollectionItem* TCollection::Insert(int index) {
  if (index < 0 || index > Count()) RaiseIndexError(index);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseIndexError(index);
  return items_[static_cast<size_t>(index)];
}

// Observers see cnDeleting first, then cnExtracting from RemoveItem while the item is destroyed.
void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  delete item;
}

// Deleting from the back lets each item's destructor remove it; an empty collection skips the
// update bracket.
void TCollection::Clear() {
  if (items_.empty()) return;
  WithUpdate(*this, [&] {
    while (!items_.empty()) delete items_.back();
  });
}

// Ids come from nextId_, so within one collection they are unique; nullptr when none matches.
TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : items_) {
    if (item->id_ == id) return item;
  }
  return nullptr;
}

// An extra call at zero does nothing. Only the call that brings the count to zero reports a single
// Changed.
void TCollection::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TCollection::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCollection*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Without this, Clear would delete the source's own items before they were copied.
  if (other == this) return;
  WithUpdate(*this, [&] {
    Clear();
    // Each copy is a new item with a new id; only the item's Assign decides what is carried over.
    for (TCollectionItem* item : other->items_) Add()->Assign(*item);
  });
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

// nextId_ only grows, so ids are not reused after removals.
void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  item->id_ = nextId_++;
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // Observers are told before the erase, while the item is still in items_; an item that is not in
  // the list is only unlinked.
  Notify(item, cnExtracting);
  const auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
  item->collection_ = nullptr;
  Changed();
}

}  // namespace vcl

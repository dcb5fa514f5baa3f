// Persistent objects and components: Assign, ownership, names, free notification.

#include "platform/vcl/Classes.h"

#include <algorithm>

#include "platform/rtl/StrUtils.h"
#include "platform/vcl/TypInfo.h"

namespace vcl {

// ---- TPersistent -----------------------------------------------------------------

void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

// This is the second half of the dispatch that Assign starts. When dest does not override Assign
// and this class does not override AssignTo, dest raises the error and names this as the source.
void TPersistent::AssignTo(TPersistent& dest) const { dest.AssignError(this); }

void TPersistent::RaiseAssignError(const TPersistent* source, const TPersistent& dest) {
  // A null source prints as "nil", giving "Cannot assign a nil to a TStringList".
  const std::string sourceName = source != nullptr ? source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + sourceName + " to a " + dest.ClassName());
}

// ---- TComponent ------------------------------------------------------------------

bool IsValidIdent(std::string_view name) {
  // Only ASCII letters and '_' count as letters, so "_a1" passes while "1a", "a b" and the empty
  // name fail.
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (name.empty() || !alpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) { return alpha(c) || digit(c); });
}

// Joining the owner here runs its name check, where an empty name never clashes, and its opInsert
// notification.
TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Tell every component that registered for our destruction. Each call may
  // change the list (the receiver's base Notification removes the pair).
  while (!freeNotifies_.empty()) {
    // Popping before the call, and erasing the partner's entry for this, leave neither list
    // pointing at this once the destructor ends.
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    other->RemoveNotification(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  // Owned components are already gone here; RemoveComponent notifies the owner and its remaining
  // components before dropping this from the list.
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

const TPropertyTable& TComponent::ClassProperties() {
  // Built once on first use; Name and Tag are read and written through their accessor pairs.
  static const TPropertyTable table(nullptr,
                                    {ValueProp<TComponent>("Name", &TComponent::Name, &TComponent::SetName),
                                     ValueProp<TComponent>("Tag", &TComponent::Tag, &TComponent::SetTag)});
  return table;
}

const TPropertyTable* TComponent::PublishedProperties() const { return &ClassProperties(); }

// Both checks run before the assignment, so a rejected name leaves the old one in place. An empty
// name skips the identifier check.
void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError("'" + name + "' is not a valid component name");
  if (owner_ != nullptr) owner_->ValidateRename(this, name);
  name_ = name;
}

// The comparison ignores case and skips c itself, so renaming Edit1 to EDIT1 passes, while another
// component already named EDIT1 would clash.
void TComponent::ValidateRename(TComponent* c, const std::string& newName) const {
  if (newName.empty()) return;
  for (TComponent* other : components_) {
    if (other != c && rtl::SameText(other->name_, newName)) {
      throw EComponentError("A component named " + newName + " already exists");
    }
  }
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (owner_ == nullptr) return -1;
  const auto& list = owner_->components_;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Unnamed components are never found.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_) {
    if (rtl::SameText(c->name_, name)) return c;
  }
  return nullptr;
}

// The name check runs before c leaves its previous owner, so a clash throws with c still where it
// was. The opInsert reaches this and, through the base Notification, every owned component
// including c.
void TComponent::InsertComponent(TComponent* c) {
  if (c == nullptr || c->owner_ == this) return;
  ValidateRename(c, c->name_);
  if (c->owner_ != nullptr) c->owner_->RemoveComponent(c);
  Insert(c);
  Notification(c, opInsert);
}

// Notifying before Remove lets c and its siblings hear of it while c is still listed.
void TComponent::RemoveComponent(TComponent* c) {
  if (c == nullptr || c->owner_ != this) return;
  Notification(c, opRemove);
  Remove(c);
}

void TComponent::Insert(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::Remove(TComponent* c) {
  const auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
  c->owner_ = nullptr;
}

// Remove clears c's owner_ first, so c's destructor does not call RemoveComponent on this again.
void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Out of the list first, so the others are told and c is not told about itself.
    Remove(c);
    Notification(c, opRemove);
    delete c;
  }
}

// The mutual call ends on the third call, because c is already listed by then. The
// csFreeNotification flag is set even when siblings skip the lists.
void TComponent::FreeNotification(TComponent* c) {
  if (c == nullptr || c == this) return;
  // Components of one owner hear of each other through the owner already.
  if (owner_ == nullptr || c->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end()) {
      freeNotifies_.push_back(c);
      c->FreeNotification(this);
    }
  }
  state_.Include(csFreeNotification);
}

// Both directions are dropped, so neither side will notify the other.
void TComponent::RemoveFreeNotification(TComponent* c) {
  if (c == nullptr) return;
  RemoveNotification(c);
  c->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* c) {
  const auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), c);
  if (it != freeNotifies_.end()) freeNotifies_.erase(it);
}

void TComponent::Notification(TComponent* c, TOperation op) {
  // On opRemove the base unlinks c's free notification, so c will not be notified again.
  if (op == opRemove && c != nullptr) RemoveFreeNotification(c);
  // Pass on to the owned components; the list may shrink while we do.
  for (size_t i = components_.size(); i > 0; --i) {
    // Walking from the back and rechecking the size skips indices that a nested call removed. With
    // three components, if the call at index 2 drops two entries, the size is 1, i=2 is skipped,
    // and index 0 is still visited.
    if (i - 1 < components_.size()) components_[i - 1]->Notification(c, op);
  }
}

}  // namespace vcl

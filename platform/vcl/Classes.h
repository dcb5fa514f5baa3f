#pragma once
// The class library's core: the polymorphic root TObject, persistent objects
// with Assign, components with an owner, a name and free notification, typed
// collections, and string lists.
//
// Ownership rules:
// - A component created with an owner is deleted by that owner (last created
//   first). Deleting it earlier is allowed: it leaves its owner's list then.
//   A component without an owner belongs to whoever created it (unique_ptr).
// - A collection owns its items; an item deleted on its own leaves the collection.
// - Components that refer to each other register with FreeNotification; when
//   one is destroyed the other's Notification(c, opRemove) is called and must
//   forget its pointer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/vcl/Set.h"

namespace vcl {

class TPropertyTable;  // TypInfo.h

// The library's errors derive from rtl::Exception (Exception here).
using rtl::EConvertError;
using rtl::Exception;
// Checked class conversion that failed: "Invalid class typecast".
RTL_DECLARE_EXCEPTION(EInvalidCast, Exception);
// Index out of range in a list or collection: "List index out of bounds (%d)".
RTL_DECLARE_EXCEPTION(EListError, Exception);
// Index out of range in a string list: "List index out of bounds (%d)".
RTL_DECLARE_EXCEPTION(EStringListError, Exception);
// Invalid or duplicate component name.
RTL_DECLARE_EXCEPTION(EComponentError, Exception);

// Declares ClassName() in a class body: VCL_CLASS_NAME(TFont).
#define VCL_CLASS_NAME(Name) \
  const char* ClassName() const override { return #Name; }

// The common root of every class of the library.
class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  // The class name as the system prints it ("TFont", "TKzEColumn").
  virtual const char* ClassName() const { return "TObject"; }
  // Published properties of the object's class, or nullptr when it publishes
  // none. Classes that publish override it (see TypInfo.h).
  virtual const TPropertyTable* PublishedProperties() const { return nullptr; }
};

// Pascal's `obj as T`: nullptr stays nullptr, an object of another class raises
// EInvalidCast "Invalid class typecast".
template <class T>
T* As(TObject* obj) {
  if (obj == nullptr) return nullptr;
  if (auto* t = dynamic_cast<T*>(obj)) return t;
  throw EInvalidCast("Invalid class typecast");
}
template <class T>
const T* As(const TObject* obj) {
  return As<T>(const_cast<TObject*>(obj));
}

using TNotifyEvent = std::function<void(TObject* sender)>;

// An object whose content can be copied from another with Assign.
class TPersistent : public TObject {
 public:
  VCL_CLASS_NAME(TPersistent)

  // Copies the content of source. The base hands over to source.AssignTo(*this);
  // when no class knows how, EConvertError "Cannot assign a <source class> to a
  // <this class>" is raised and nothing is copied.
  virtual void Assign(const TPersistent& source);
  // The object that holds this one in the persistence sense (a collection's owner,
  // an item's collection, a component's owner); nullptr when none.
  virtual TPersistent* GetOwner() const { return nullptr; }

  // Raises EConvertError "Cannot assign a <source> to a <dest>" (source nullptr
  // prints "nil").
  [[noreturn]] static void RaiseAssignError(const TPersistent* source, const TPersistent& dest);

 protected:
  // Copies this object's content into dest; the base raises the cannot-assign error.
  virtual void AssignTo(TPersistent& dest) const;
  [[noreturn]] void AssignError(const TPersistent* source) const { RaiseAssignError(source, *this); }
};

enum TOperation : uint8_t { opInsert, opRemove };

enum TComponentStateFlag : uint8_t {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = Set<TComponentStateFlag, uint16_t>;

// A component: owned by another component (or by nobody), named, and able to
// tell others when it is destroyed.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  // Notifies the components registered with FreeNotification (opRemove), deletes
  // the owned components, and leaves the owner (which notifies its other
  // components with opRemove).
  ~TComponent() override;
  VCL_CLASS_NAME(TComponent)
  const TPropertyTable* PublishedProperties() const override;
  static const TPropertyTable& ClassProperties();  // Name, Tag

  const std::string& Name() const { return name_; }
  // An identifier (letters, digits, '_', not starting with a digit) or empty;
  // unique among the owner's components (case-insensitive). Errors:
  // EComponentError "'x y' is not a valid component name" /
  // "A component named X already exists".
  virtual void SetName(const std::string& name);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  TComponent* Owner() const { return owner_; }
  TPersistent* GetOwner() const override { return owner_; }
  TComponentState ComponentState() const { return state_; }

  // Owned components, in order of insertion.
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;                 // EListError when out of range
  int ComponentIndex() const;                              // position in the owner's list, -1 without owner
  TComponent* FindComponent(std::string_view name) const;  // case-insensitive; nullptr when absent
  // Takes ownership of c (removing it from its previous owner) and notifies
  // (opInsert) this component and its components.
  void InsertComponent(TComponent* c);
  // Gives up ownership of c (the caller owns it then) and notifies (opRemove).
  void RemoveComponent(TComponent* c);
  // Deletes every owned component now, last first.
  void DestroyComponents();

  // Registers c to receive Notification(this, opRemove) when this component is
  // destroyed, and this to be told when c is; symmetric, so either may go first.
  void FreeNotification(TComponent* c);
  void RemoveFreeNotification(TComponent* c);

  // Called when c is inserted into or removed from this component's owner
  // chain, or when a component registered with FreeNotification is destroyed.
  // The base forgets c's free notification on opRemove and passes the call on
  // to every owned component. Overrides clear their references to c on
  // opRemove and call the base. When c is being destroyed, its own
  // destructors have already run: compare the pointer, do not call into c
  // beyond TComponent's members (Name()) or dynamic_cast it.
  virtual void Notification(TComponent* c, TOperation op);

 protected:
  // Marks the component as being destroyed (csDestroying). The destructor
  // calls it; a derived destructor may call it early.
  void Destroying() { state_.Include(csDestroying); }

 private:
  void Insert(TComponent* c);
  void Remove(TComponent* c);
  void ValidateRename(TComponent* c, const std::string& newName) const;
  void RemoveNotification(TComponent* c);

  TComponent* owner_ = nullptr;
  std::string name_;
  int tag_ = 0;
  TComponentState state_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

// True for a valid Pascal identifier.
bool IsValidIdent(std::string_view name);

class TCollection;

// An item of a TCollection. Items are created through their collection (Add)
// and deleted with it; an item constructed with a collection joins it at once,
// so the collection's Count already includes it in a derived constructor.
class TCollectionItem : public TPersistent {
 public:
  explicit TCollectionItem(TCollection* collection);
  ~TCollectionItem() override;  // leaves its collection
  VCL_CLASS_NAME(TCollectionItem)

  TCollection* Collection() const { return collection_; }
  // Moves the item to another collection (or none, then the caller owns it).
  void SetCollection(TCollection* collection);
  int Index() const;  // position in the collection, -1 without one
  void SetIndex(int index);
  int ID() const { return id_; }  // unique in the collection, given on insertion
  virtual std::string DisplayName() const { return ClassName(); }
  TPersistent* GetOwner() const override;

 protected:
  // Reports a change to the collection (Update(this), or Update(nullptr) when
  // allItems), unless the collection is between BeginUpdate and EndUpdate.
  void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

enum TCollectionNotification : uint8_t { cnAdded, cnExtracting, cnDeleting };

// A list of items of one class, owning them. Derive from TOwnedCollection<T>
// for a typed collection; its items must all be Ts (created by Add/Insert).
class TCollection : public TPersistent {
 public:
  // owner: the object that holds the collection (reported by Owner/GetOwner).
  explicit TCollection(TPersistent* owner = nullptr);
  ~TCollection() override;  // deletes the items
  VCL_CLASS_NAME(TCollection)

  TCollectionItem* Add();  // a new item (CreateItem) appended at the end
  TCollectionItem* Insert(int index);
  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* Items(int index) const;  // EListError "List index out of bounds (%d)"
  void Delete(int index);                   // deletes the item
  void Clear();                             // deletes every item
  TCollectionItem* FindItemID(int id) const;

  // While the update count is above 0, item changes are not reported; the
  // final EndUpdate reports one change of all items.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // From any collection: Clear, then Add an item per source item and Assign
  // it, between BeginUpdate and EndUpdate. Items of unrelated classes raise
  // the cannot-assign error of the item class.
  void Assign(const TPersistent& source) override;

  TPersistent* Owner() const { return owner_; }
  TPersistent* GetOwner() const override { return owner_; }

  // Published properties of the item class (nullptr when it publishes none),
  // so callers can ask what the items publish without having an item.
  virtual const TPropertyTable* ItemClassProperties() const { return nullptr; }

 protected:
  // Makes a new item of the collection's item class; the item's constructor
  // inserts it. The base makes a plain TCollectionItem.
  virtual TCollectionItem* CreateItem();
  // An item changed (or all items: nullptr). The base does nothing.
  virtual void Update(TCollectionItem* item);
  // An item was added, or is about to be removed or deleted. The base does nothing.
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  TPersistent* owner_;
  std::vector<TCollectionItem*> items_;
  int updateCount_ = 0;
  int nextId_ = 0;
};

// A collection of TItem. TItem derives from TCollectionItem and has a
// constructor TItem(TCollection*). When TItem has a static ClassProperties()
// (see TypInfo.h), ItemClassProperties() answers it.
template <class TItem>
class TOwnedCollection : public TCollection {
 public:
  explicit TOwnedCollection(TPersistent* owner) : TCollection(owner) {}
  VCL_CLASS_NAME(TOwnedCollection)

  TItem* Add() { return static_cast<TItem*>(TCollection::Add()); }
  TItem* Insert(int index) { return static_cast<TItem*>(TCollection::Insert(index)); }
  TItem* Items(int index) const { return static_cast<TItem*>(TCollection::Items(index)); }
  TItem* operator[](int index) const { return Items(index); }
  // Assigns value's content to the item at index.
  void SetItems(int index, const TItem& value) { Items(index)->Assign(value); }

  const TPropertyTable* ItemClassProperties() const override {
    if constexpr (requires { TItem::ClassProperties(); }) {
      return &TItem::ClassProperties();
    } else {
      return nullptr;
    }
  }

 protected:
  TCollectionItem* CreateItem() override { return new TItem(this); }
};

// An abstract list of strings (ANSI bytes). Line breaks are CR LF.
class TStrings : public TPersistent {
 public:
  VCL_CLASS_NAME(TStrings)

  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& s);  // base: Delete + Insert
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const std::string& s);  // appends; returns the index
  void AddStrings(const TStrings& strings);

  std::string Strings(int index) const { return Get(index); }
  void SetStrings(int index, const std::string& s) { Put(index, s); }
  std::string operator[](int index) const { return Get(index); }

  // Every line followed by CR LF (so a non-empty list's text ends with CR LF);
  // empty for an empty list.
  std::string Text() const;
  // Replaces the lines by the text split at CR LF, LF or CR; a final line
  // break does not add an empty line.
  virtual void SetText(std::string_view text);
  // Lines separated by commas; a line holding a blank, comma, or double quote
  // is double-quoted with inner quotes doubled. A single empty line gives "".
  std::string CommaText() const;
  // Splits at commas and at blanks outside double quotes.
  void SetCommaText(std::string_view text);

  // Index of the first line equal to s (CompareStrings), -1 when absent.
  virtual int IndexOf(std::string_view s) const;
  // "name=value" lines: the name part of line index ("" without '='), the
  // value for a name ("" when absent), the index of a name (CompareStrings).
  std::string Names(int index) const;
  std::string Values(std::string_view name) const;
  // Sets name's value; an empty value deletes the line.
  void SetValues(std::string_view name, const std::string& value);
  int IndexOfName(std::string_view name) const;

  // Copies the lines of another TStrings; anything else: cannot-assign error.
  void Assign(const TPersistent& source) override;
  bool Equals(const TStrings& other) const;

  // Change notifications are held back between BeginUpdate and EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

 protected:
  // Called with true when the first BeginUpdate starts, false when the last EndUpdate ends.
  virtual void SetUpdateState(bool updating);
  // <0, 0, >0; the base compares case-insensitively (ASCII).
  virtual int CompareStrings(std::string_view a, std::string_view b) const;

 private:
  int updateCount_ = 0;
};

// The plain string list.
class TStringList : public TStrings {
 public:
  TStringList() = default;
  VCL_CLASS_NAME(TStringList)

  int Count() const override { return static_cast<int>(lines_.size()); }
  std::string Get(int index) const override;  // EStringListError when out of range
  void Put(int index, const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;

  // Whether IndexOf and Values compare case-sensitively (default false).
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value) { caseSensitive_ = value; }

  // Fired before and after every change (not between BeginUpdate/EndUpdate;
  // the final EndUpdate fires them once).
  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  void SetUpdateState(bool updating) override;
  int CompareStrings(std::string_view a, std::string_view b) const override;
  void Changing();
  void Changed();

 private:
  void CheckIndex(int index, int limit) const;

  std::vector<std::string> lines_;
  bool caseSensitive_ = false;
};

}  // namespace vcl

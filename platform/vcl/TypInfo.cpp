// Published-property tables and lookup by name.

#include "platform/vcl/TypInfo.h"

#include "platform/rtl/StrUtils.h"

namespace vcl {

// Published properties form a chain of tables from a class's own table through its base classes'
// tables. Each table owns its TPropInfo vector, and every pointer handed out stays valid as long
// as that table. Lookup functions reach an object's table through PublishedProperties(). They
// check the property's presence, its object or value kind and its getter or setter, then call the
// stored function. Failures raise EPropertyError when a property is missing or read-only, and
// EPropertyConvertError on a kind mismatch.
TPropertyTable::TPropertyTable(const TPropertyTable* inherited, std::vector<TPropInfo> own)
    : inherited_(inherited), own_(std::move(own)) {}

const TPropInfo* TPropertyTable::Find(std::string_view name) const {
  // The most derived table is searched first, so a redeclared name resolves to its newest
  // declaration.
  for (const TPropertyTable* table = this; table != nullptr; table = table->inherited_) {
    for (const TPropInfo& info : table->own_) {
      if (rtl::SameText(info.Name, name)) return &info;
    }
  }
  return nullptr;
}

std::vector<const TPropInfo*> TPropertyTable::List() const {
  std::vector<const TPropertyTable*> chain;
  for (const TPropertyTable* table = this; table != nullptr; table = table->inherited_)
    chain.push_back(table);
  std::vector<const TPropInfo*> list;
  // The chain is collected derived-first and walked in reverse, so base properties come first. A
  // redeclaration overwrites the entry its base name created: base {A,B} plus derived {b,C} gives
  // [A, derived b, C].
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const TPropInfo& info : (*it)->own_) {
      bool redeclared = false;
      for (const TPropInfo*& known : list) {
        if (rtl::SameText(known->Name, info.Name)) {
          known = &info;
          redeclared = true;
          break;
        }
      }
      if (!redeclared) list.push_back(&info);
    }
  }
  return list;
}

namespace {

const TPropInfo& RequireProp(const TObject* obj, std::string_view name) {
  // A null obj also yields nullptr here, so it is reported as a missing property.
  const TPropInfo* info = GetPropInfo(obj, name);
  if (info == nullptr) throw EPropertyError("Property " + std::string(name) + " does not exist");
  return *info;
}

[[noreturn]] void RaiseReadOnly(const TPropInfo& info) {
  throw EPropertyError("Property " + info.Name + " is read-only");
}

[[noreturn]] void RaiseWrongKind(const TPropInfo& info) {
  // The suffix is chosen from the property's own kind, telling the caller which accessor family to
  // use instead.
  throw EPropertyConvertError("Invalid property type: " + info.Name +
                              (info.IsObject() ? " is an object property" : " is not an object property"));
}

}  // namespace

const TPropInfo* GetPropInfo(const TPropertyTable* classProperties, std::string_view name) {
  return classProperties != nullptr ? classProperties->Find(name) : nullptr;
}

const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name) {
  return obj != nullptr ? GetPropInfo(obj->PublishedProperties(), name) : nullptr;
}

bool IsPublishedProp(const TObject* obj, std::string_view name) { return GetPropInfo(obj, name) != nullptr; }

bool IsPublishedProp(const TPropertyTable* classProperties, std::string_view name) {
  return GetPropInfo(classProperties, name) != nullptr;
}

bool PropIsType(const TObject* obj, std::string_view name, TTypeKind kind) {
  const TPropInfo* info = GetPropInfo(obj, name);
  return info != nullptr && info->Kind == kind;
}

bool PropIsType(const TPropertyTable* classProperties, std::string_view name, TTypeKind kind) {
  const TPropInfo* info = GetPropInfo(classProperties, name);
  return info != nullptr && info->Kind == kind;
}

TTypeKind PropType(const TObject* obj, std::string_view name) { return RequireProp(obj, name).Kind; }

std::vector<const TPropInfo*> GetPropList(const TObject* obj) {
  if (obj == nullptr || obj->PublishedProperties() == nullptr) return {};
  return obj->PublishedProperties()->List();
}

rtl::Variant GetPropValue(const TObject* obj, std::string_view name) {
  const TPropInfo& info = RequireProp(obj, name);
  // A value property without a getter is reported as the wrong kind, not as missing.
  if (info.IsObject() || !info.GetValue) RaiseWrongKind(info);
  return info.GetValue(*obj);
}

void SetPropValue(TObject* obj, std::string_view name, const rtl::Variant& value) {
  const TPropInfo& info = RequireProp(obj, name);
  // Kind is checked before writability, so a read-only object property raises the convert error,
  // not the read-only one.
  if (info.IsObject()) RaiseWrongKind(info);
  if (!info.SetValue) RaiseReadOnly(info);
  info.SetValue(*obj, value);
}

std::string GetStrProp(const TObject* obj, std::string_view name) {
  return GetPropValue(obj, name).AsString();
}

int64_t GetOrdProp(const TObject* obj, std::string_view name) { return GetPropValue(obj, name).AsInt64(); }

TObject* GetObjectProp(const TObject* obj, std::string_view name) {
  const TPropInfo& info = RequireProp(obj, name);
  if (!info.IsObject() || !info.GetObject) RaiseWrongKind(info);
  return info.GetObject(*obj);
}

void SetObjectProp(TObject* obj, std::string_view name, TObject* value) {
  const TPropInfo& info = RequireProp(obj, name);
  if (!info.IsObject()) RaiseWrongKind(info);
  if (!info.SetObject) RaiseReadOnly(info);
  info.SetObject(*obj, value);
}

namespace typinfo_detail {

// Both parameters are unused; the message is fixed text.
void RaiseInvalidObject(std::string_view, const TObject*) { throw EInvalidCast("Invalid class typecast"); }

void RaiseAssignNil(std::string_view, const TObject* current) {
  // Without a current object the message names TObject.
  const std::string destName = current != nullptr ? current->ClassName() : "TObject";
  throw EConvertError("Cannot assign a nil to a " + destName);
}

}  // namespace typinfo_detail

}  // namespace vcl

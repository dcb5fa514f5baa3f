#pragma once
// Run-time lookup of published properties by name.
//
// A class that publishes properties keeps one static TPropertyTable chained to
// its base class's table and answers it from PublishedProperties():
//
//   class TKzEColumnTitle : public vcl::TPersistent {
//   public:
//     VCL_CLASS_NAME(TKzEColumnTitle)
//     VCL_PUBLISHED_PROPERTIES
//     ...
//   };
//   // .cpp
//   const vcl::TPropertyTable& TKzEColumnTitle::ClassProperties() {
//     static const vcl::TPropertyTable table(nullptr, {
//         vcl::ValueProp<TKzEColumnTitle>("Caption", &TKzEColumnTitle::Caption,
//         &TKzEColumnTitle::SetCaption), vcl::ValueProp<TKzEColumnTitle>("Alignment",
//         &TKzEColumnTitle::Alignment, &TKzEColumnTitle::SetAlignment),
//         vcl::ObjectProp<TKzEColumnTitle>("Font", &TKzEColumnTitle::Font, &TKzEColumnTitle::SetFont),
//         vcl::ValueProp<TKzEColumnTitle>("Color", &TKzEColumnTitle::Color, &TKzEColumnTitle::SetColor)});
//     return table;
//   }
//
// Getters and setters may be member function pointers or lambdas taking
// (const C&) and (C&, value). Values travel as rtl::Variant: integers (and
// TColor) as integers, enumerations as their ordinal, sets as their bit word,
// Booleans as Booleans, strings as strings. Object properties travel as
// TObject*; an object setter may take a pointer (a reference to another
// component) or a const reference (an owned object whose setter copies).
// Names are looked up case-insensitively, a class's own table first, then the
// inherited ones; GetPropList lists the inherited properties first.

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Set.h"

namespace vcl {

// Unknown property: "Property X does not exist"; read-only: "Property X is read-only".
RTL_DECLARE_EXCEPTION(EPropertyError, Exception);
// A value of the wrong kind for the property: "Invalid property type: X".
RTL_DECLARE_EXCEPTION(EPropertyConvertError, Exception);

enum TTypeKind : uint8_t {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,  // enumerations and Boolean
  tkFloat,
  tkString,
  tkSet,
  tkClass,  // object properties
  tkMethod,
  tkWChar,
  tkLString,  // long strings (std::string properties)
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray
};

// One published property.
struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkUnknown;
  // Value properties (every kind but tkClass).
  std::function<rtl::Variant(const TObject&)> GetValue;
  std::function<void(TObject&, const rtl::Variant&)> SetValue;  // empty: read-only
  // Object properties (tkClass).
  std::function<TObject*(const TObject&)> GetObject;
  std::function<void(TObject&, TObject*)> SetObject;  // empty: read-only

  bool IsObject() const { return Kind == tkClass; }
  bool IsReadOnly() const { return IsObject() ? !SetObject : !SetValue; }
};

// The published properties of one class, chained to its base class's table.
class TPropertyTable {
 public:
  TPropertyTable(const TPropertyTable* inherited, std::vector<TPropInfo> own);
  TPropertyTable(const TPropertyTable&) = delete;
  TPropertyTable& operator=(const TPropertyTable&) = delete;

  // The property of that name (case-insensitive) here or inherited; nullptr when none.
  const TPropInfo* Find(std::string_view name) const;
  // Every property, inherited ones first, each name once (a redeclared
  // property stands at its first place and answers the newest declaration).
  std::vector<const TPropInfo*> List() const;
  const TPropertyTable* Inherited() const { return inherited_; }
  const std::vector<TPropInfo>& Own() const { return own_; }

 private:
  const TPropertyTable* inherited_;
  std::vector<TPropInfo> own_;
};

// Declares the static table and the override answering it; define
// ClassProperties() in the .cpp.
#define VCL_PUBLISHED_PROPERTIES                         \
  static const ::vcl::TPropertyTable& ClassProperties(); \
  const ::vcl::TPropertyTable* PublishedProperties() const override { return &ClassProperties(); }

// ---- Lookup -------------------------------------------------------------------

// nullptr when obj is nullptr, publishes nothing, or has no such property.
const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name);
const TPropInfo* GetPropInfo(const TPropertyTable* classProperties, std::string_view name);
bool IsPublishedProp(const TObject* obj, std::string_view name);
// Class-level form, e.g. IsPublishedProp(collection->ItemClassProperties(), "FieldName").
bool IsPublishedProp(const TPropertyTable* classProperties, std::string_view name);
// Whether the property exists and is of that kind (false when absent).
bool PropIsType(const TObject* obj, std::string_view name, TTypeKind kind);
bool PropIsType(const TPropertyTable* classProperties, std::string_view name, TTypeKind kind);
// The property's kind; EPropertyError when absent.
TTypeKind PropType(const TObject* obj, std::string_view name);
std::vector<const TPropInfo*> GetPropList(const TObject* obj);

// ---- Values ---------------------------------------------------------------------
// All raise EPropertyError when obj is nullptr or the property does not exist.

// A value property's value; an object property raises EPropertyConvertError.
rtl::Variant GetPropValue(const TObject* obj, std::string_view name);
// Sets a value property (EPropertyError when read-only; the setter's own
// conversion errors pass through); an object property raises EPropertyConvertError.
void SetPropValue(TObject* obj, std::string_view name, const rtl::Variant& value);
std::string GetStrProp(const TObject* obj, std::string_view name);  // GetPropValue as text
int64_t GetOrdProp(const TObject* obj, std::string_view name);      // GetPropValue as integer

// An object property's value (may be nullptr); a value property raises EPropertyConvertError.
TObject* GetObjectProp(const TObject* obj, std::string_view name);
// The value when it is a T, nullptr otherwise (Delphi's MinClass argument).
template <class T>
T* GetObjectProp(const TObject* obj, std::string_view name) {
  return dynamic_cast<T*>(GetObjectProp(obj, name));
}
void SetObjectProp(TObject* obj, std::string_view name, TObject* value);

// ---- Building tables --------------------------------------------------------------

namespace typinfo_detail {

template <class T>
struct IsSet : std::false_type {};
template <class E, class S>
struct IsSet<Set<E, S>> : std::true_type {};

// Kind and variant conversions of a property value type.
template <class V>
struct ValueTraits {
  static constexpr TTypeKind Kind() {
    if constexpr (std::is_same_v<V, bool>)
      return tkEnumeration;
    else if constexpr (std::is_same_v<V, char>)
      return tkChar;
    else if constexpr (std::is_integral_v<V>)
      return sizeof(V) > 4 ? tkInt64 : tkInteger;
    else if constexpr (std::is_enum_v<V>)
      return tkEnumeration;
    else if constexpr (std::is_floating_point_v<V>)
      return tkFloat;
    else if constexpr (std::is_same_v<V, std::string>)
      return tkLString;
    else if constexpr (IsSet<V>::value)
      return tkSet;
    else if constexpr (std::is_same_v<V, rtl::Variant>)
      return tkVariant;
    else
      static_assert(sizeof(V) == 0, "unsupported published property type");
  }
  static rtl::Variant ToVariant(const V& v) {
    if constexpr (std::is_same_v<V, bool>)
      return rtl::Variant(v);
    else if constexpr (std::is_same_v<V, char>)
      return rtl::Variant(std::string(1, v));
    else if constexpr (std::is_integral_v<V>)
      return rtl::Variant(static_cast<int64_t>(v));
    else if constexpr (std::is_enum_v<V>)
      return rtl::Variant(static_cast<int64_t>(v));
    else if constexpr (std::is_floating_point_v<V>)
      return rtl::Variant(static_cast<double>(v));
    else if constexpr (std::is_same_v<V, std::string>)
      return rtl::Variant(v);
    else if constexpr (IsSet<V>::value)
      return rtl::Variant(static_cast<int64_t>(v.Bits()));
    else
      return v;
  }
  static V FromVariant(const rtl::Variant& v) {
    if constexpr (std::is_same_v<V, bool>)
      return v.AsBoolean();
    else if constexpr (std::is_same_v<V, char>) {
      const std::string s = v.AsString();
      return s.empty() ? '\0' : s[0];
    } else if constexpr (std::is_integral_v<V>)
      return static_cast<V>(v.AsInt64());
    else if constexpr (std::is_enum_v<V>)
      return static_cast<V>(v.AsInt64());
    else if constexpr (std::is_floating_point_v<V>)
      return static_cast<V>(v.AsDouble());
    else if constexpr (std::is_same_v<V, std::string>)
      return v.AsString();
    else if constexpr (IsSet<V>::value)
      return V::FromBits(static_cast<typename V::StorageType>(v.AsInt64()));
    else
      return v;
  }
};

template <class C>
const C& Self(const TObject& o) {
  return static_cast<const C&>(o);
}
template <class C>
C& Self(TObject& o) {
  return static_cast<C&>(o);
}

template <class T>
TObject* ToObjectPointer(T&& value) {
  if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>) {
    return const_cast<TObject*>(static_cast<const TObject*>(value));
  } else {
    return const_cast<TObject*>(static_cast<const TObject*>(&value));
  }
}

// EInvalidCast "Invalid class typecast" naming the property and the value's class.
[[noreturn]] void RaiseInvalidObject(std::string_view propName, const TObject* value);
// "Cannot assign a nil to a <class of current>" (EConvertError).
[[noreturn]] void RaiseAssignNil(std::string_view propName, const TObject* current);

}  // namespace typinfo_detail

// A value property of class C. getter: member function or callable (const C&)
// -> value; setter: member function or callable (C&, value), or nullptr for a
// read-only property.
template <class C, class Getter, class Setter = std::nullptr_t>
TPropInfo ValueProp(std::string name, Getter getter, Setter setter = nullptr) {
  using V = std::remove_cvref_t<std::invoke_result_t<Getter, const C&>>;
  using Traits = typinfo_detail::ValueTraits<V>;
  TPropInfo info;
  info.Name = std::move(name);
  info.Kind = Traits::Kind();
  info.GetValue = [getter](const TObject& o) {
    return Traits::ToVariant(std::invoke(getter, typinfo_detail::Self<C>(o)));
  };
  if constexpr (!std::is_null_pointer_v<Setter>) {
    info.SetValue = [setter](TObject& o, const rtl::Variant& v) {
      std::invoke(setter, typinfo_detail::Self<C>(o), Traits::FromVariant(v));
    };
  }
  return info;
}

// An object property of class C. getter: (const C&) -> T* or T&; setter:
// (C&, T*) for a reference to another object (nullptr allowed), (C&, const T&)
// for an owned object whose setter copies (nullptr then raises the
// cannot-assign error), or nullptr for a read-only property. A value of
// another class raises EInvalidCast.
template <class C, class Getter, class Setter = std::nullptr_t>
TPropInfo ObjectProp(std::string name, Getter getter, Setter setter = nullptr) {
  TPropInfo info;
  info.Name = std::move(name);
  info.Kind = tkClass;
  info.GetObject = [getter](const TObject& o) -> TObject* {
    return typinfo_detail::ToObjectPointer(std::invoke(getter, typinfo_detail::Self<C>(o)));
  };
  if constexpr (!std::is_null_pointer_v<Setter>) {
    using R = std::invoke_result_t<Getter, const C&>;
    using T = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<R>>>;
    info.SetObject = [getter, setter, propName = info.Name](TObject& o, TObject* value) {
      T* typed = dynamic_cast<T*>(value);
      if (value != nullptr && typed == nullptr) typinfo_detail::RaiseInvalidObject(propName, value);
      if constexpr (std::is_invocable_v<Setter, C&, T*>) {
        std::invoke(setter, typinfo_detail::Self<C>(o), typed);
      } else {
        if (typed == nullptr) {
          // Copying "nothing" into an owned object: the cannot-assign error.
          TObject* current = typinfo_detail::ToObjectPointer(std::invoke(getter, typinfo_detail::Self<C>(o)));
          typinfo_detail::RaiseAssignNil(propName, current);
        }
        std::invoke(setter, typinfo_detail::Self<C>(o), *typed);
      }
    };
  }
  return info;
}

}  // namespace vcl

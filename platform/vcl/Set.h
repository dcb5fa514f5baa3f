#pragma once
// Set<E, Storage>: a Pascal-style set of a small enumeration, stored as a bit
// word in which bit n stands for the value of ordinal n. The storage width is
// the one the system persists (TFontStyles is a byte, TKzOptions a 16-bit word).
//
//   using TFontStyles = Set<TFontStyle, uint8_t>;
//   TFontStyles s{fsBold, fsItalic};
//   if (s.Contains(fsBold)) ...;  s.Include(fsUnderline);  s = s - TFontStyles{fsBold};

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <type_traits>

namespace vcl {

template <class E, class Storage>
requires std::is_enum_v<E> && std::unsigned_integral<Storage>
class Set {
 public:
  using Element = E;
  using StorageType = Storage;
  static constexpr int Capacity = std::numeric_limits<Storage>::digits;

  constexpr Set() = default;
  constexpr Set(std::initializer_list<E> values) {
    for (E e : values) Include(e);
  }

  // The raw bit word (bit n = element of ordinal n) and back.
  constexpr Storage Bits() const { return bits_; }
  static constexpr Set FromBits(Storage bits) {
    Set s;
    s.bits_ = bits;
    return s;
  }

  constexpr bool Contains(E e) const { return (bits_ & Mask(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr int Count() const {
    int n = 0;
    for (Storage b = bits_; b != 0; b &= static_cast<Storage>(b - 1)) ++n;
    return n;
  }
  constexpr Set& Include(E e) {
    bits_ = static_cast<Storage>(bits_ | Mask(e));
    return *this;
  }
  constexpr Set& Exclude(E e) {
    bits_ = static_cast<Storage>(bits_ & ~Mask(e));
    return *this;
  }
  constexpr void Clear() { bits_ = 0; }

  // Union, difference, intersection, as Pascal's + - *.
  friend constexpr Set operator+(Set a, Set b) { return FromBits(static_cast<Storage>(a.bits_ | b.bits_)); }
  friend constexpr Set operator-(Set a, Set b) { return FromBits(static_cast<Storage>(a.bits_ & ~b.bits_)); }
  friend constexpr Set operator*(Set a, Set b) { return FromBits(static_cast<Storage>(a.bits_ & b.bits_)); }
  friend constexpr Set operator+(Set a, E e) { return a.Include(e); }
  friend constexpr Set operator-(Set a, E e) { return a.Exclude(e); }
  constexpr Set& operator+=(Set other) { return *this = *this + other; }
  constexpr Set& operator-=(Set other) { return *this = *this - other; }
  constexpr Set& operator*=(Set other) { return *this = *this * other; }
  constexpr Set& operator+=(E e) { return Include(e); }
  constexpr Set& operator-=(E e) { return Exclude(e); }

  friend constexpr bool operator==(Set a, Set b) = default;
  // Pascal's <= and >= (subset, superset).
  constexpr bool SubsetOf(Set other) const { return (bits_ & ~other.bits_) == 0; }
  friend constexpr bool operator<=(Set a, Set b) { return a.SubsetOf(b); }
  friend constexpr bool operator>=(Set a, Set b) { return b.SubsetOf(a); }

 private:
  static constexpr Storage Mask(E e) {
    const auto ordinal = static_cast<long long>(static_cast<std::underlying_type_t<E>>(e));
    return (ordinal >= 0 && ordinal < Capacity) ? static_cast<Storage>(Storage{1} << ordinal) : Storage{0};
  }

  Storage bits_ = 0;
};

}  // namespace vcl

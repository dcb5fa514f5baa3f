#pragma once
// Code pages of the BDE language drivers, by the names and ids the table
// headers record.

#include <cstdint>
#include <string_view>

namespace bde {

// Code page of a language driver name ("intl850" -> 850, "ANSIINTL" -> 1252,
// "DB437US0" -> 437, "DBWINUS0" -> 1252, "BLROM800" -> HP Roman-8); 0 when unknown.
int CodePageOfLanguageDriver(std::string_view name);

// Whether the driver name is one of the Windows (ANSI) drivers.
bool IsAnsiLanguageDriver(std::string_view name);

// Code page of a Paradox sort-order byte (header offset 0x29); 0 when unknown.
int CodePageOfParadoxSortOrder(uint8_t sortOrder);

// Code page of a dBase language driver id (header byte 29); 0 when unknown or 0.
int CodePageOfDbaseLanguageId(uint8_t id);

}  // namespace bde

#pragma once
// Index keys and index leaf pages, as far as the engine maintains them: the
// catalogue indexes of the system tables (MSysObjects, MSysACEs), whose roots
// are single leaf pages.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/jet/Bytes.h"
#include "platform/jet/Pager.h"
#include "platform/jet/TableDef.h"
#include "platform/jet/Value.h"

namespace jet {

// Jet 4 "General Legacy" sort key of a text (ascending, without the 0x7F flag).
// Raises UnsupportedError for characters outside Latin-1 and code page 1252.
Bytes EncodeTextKey(std::u16string_view text);
// True when every character of the text has a known sort code.
bool TextKeySupported(std::u16string_view text);

// The index entry of a row: for each key column the flag byte and the key, then
// the row's page (3 bytes, big-endian) and row number.
Bytes EncodeIndexEntry(const TableDef& def, const RealIndexDesc& index, const std::vector<Value>& row, RowId rid);

// Entries of an index leaf page (prefix compression undone). UnsupportedError
// for node pages.
std::vector<Bytes> ReadLeafEntries(const JetFormat& f, const Bytes& page);
// Rewrites a leaf page with the given entries (sorted here). Returns false when
// they do not fit one page; the page is then unchanged.
bool WriteLeafEntries(const JetFormat& f, Bytes& page, std::vector<Bytes> entries);
// Number of distinct keys among entries (entry minus its 4-byte row pointer).
uint32_t DistinctKeys(const std::vector<Bytes>& entries);

}  // namespace jet

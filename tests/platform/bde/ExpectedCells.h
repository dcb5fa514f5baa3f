#pragma once
// A field's value written the way the expected-content CSV files write it:
// dates as YYYY-MM-DD, numbers as the shortest round-trip decimal, blobs as
// bin:<length>:<digest>, bytes as hex:, null as an empty cell.

#include <string>

#include "platform/bde/DB.h"

namespace bdetest {

std::string ExpectedCellText(const bde::TField& field);

// An expected BCD cell rounded to the four decimals a BCD field keeps ("13.123457" -> "13.1235").
std::string RoundToFourDecimals(const std::string& decimal);

}  // namespace bdetest

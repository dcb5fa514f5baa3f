#pragma once
// Reads the expected-content CSV files: comma separated, '"' quoting with
// doubled quotes, CR and LF kept inside quoted cells, rows ended by LF.

#include <string>
#include <vector>

namespace bdetest {

using CsvRow = std::vector<std::string>;
std::vector<CsvRow> ParseCsv(const std::string& text);

}  // namespace bdetest

/*
 * Reports the counts a SalvageLog has gathered: Empty tells whether anything was given up, and
 * Summary words the nonzero counts as a single line.
 */
#include "platform/bde/SalvageLog.h"

#include <algorithm>

namespace bde {

bool SalvageLog::Empty() const {
  // True only when the count of every kind is 0.
  return std::all_of(counts_.begin(), counts_.end(), [](int64_t n) { return n == 0; });
}

std::string SalvageLog::Summary() const {
  struct Wording {
    const char* One;
    const char* Many;
  };
  // Rows follow the Kind order, singular wording then plural, so a new Kind needs a row at the
  // same place.
  static constexpr Wording kWords[KindCount] = {
      {"missing memo file (its fields left empty)", "missing memo files (their fields left empty)"},
      {"damaged memo (left empty)", "damaged memos (left empty)"},
      {"damaged data block (skipped)", "damaged data blocks (skipped)"},
      {"damaged header field (read by the blocks)", "damaged header fields (read by the blocks)"},
      {"record the header counts but the file lacks", "records the header counts but the file lacks"},
      {"record beyond the header's count (read)", "records beyond the header's count (read)"},
      {"date no calendar holds (left empty)", "dates no calendar holds (left empty)"},
  };
  std::string text;
  for (int kind = 0; kind < KindCount; ++kind) {
    const int64_t n = counts_[static_cast<size_t>(kind)];
    if (n == 0) continue;
    if (!text.empty()) text += ", ";
    // Nonzero counts are joined with ", " in Kind order, with the singular wording only for
    // exactly 1; e.g. 1 missing memo file and 3 damaged memos give "1 missing memo file (its
    // fields left empty), 3 damaged memos (left empty)".
    text += std::to_string(n) + " " + (n == 1 ? kWords[kind].One : kWords[kind].Many);
  }
  return text;
}

}  // namespace bde

/*
 * Derives the raw numbers the fixture writers store: date day numbers, milliseconds of a time of
 * day, and picture blobs.
 */
#include "tests/support/DBaseParadoxWriter.h"

namespace kztest {

int64_t DayNumber(int year, int month, int day) {
  // Days from 1970-01-01 (Howard Hinnant's days_from_civil), then shifted.
  int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Subtracting 719468 counts from 1970-01-01; adding 719163 makes 0001-01-01 day 1, e.g.
  // 1970-01-01 gives 719163.
  return era * 146097 + doe - 719468 + 719163;
}

int64_t MillisecondsOfDay(const TableValue& v) {
  return ((int64_t{v.Hour} * 60 + v.Minute) * 60 + v.Second) * 1000 + v.Millisecond;
}

std::string GraphicBlob(const std::string& image) {
  std::string out = {1, 0, 0, 1};
  const auto size = static_cast<uint32_t>(image.size());
  // The image size follows the four fixed bytes as a little-endian 32-bit count.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((size >> (8 * i)) & 0xFF);
  return out + image;
}

}  // namespace kztest

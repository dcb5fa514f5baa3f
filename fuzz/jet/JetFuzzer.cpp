// libFuzzer harness for the Jet engine's reader: opens a database from bytes,
// lists its tables and reads every row of every table (system tables too).
// Any jet::Error is an acceptable outcome; crashes, sanitizer reports, leaks
// and hangs are not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/jet/Database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto db = jet::Database::OpenBytes(std::string(reinterpret_cast<const char*>(data), size));
    (void)db->Version();
    (void)db->CreationDate();
    for (const std::string& name : db->TableNames(true)) {
      try {
        (void)db->Columns(name);
        auto reader = db->ReadTable(name);
        std::vector<jet::Value> row;
        size_t rows = 0;
        while (reader->Next(row) && ++rows < 100000) {
          for (const jet::Value& v : row) (void)v.ToDisplay();
        }
      } catch (const jet::Error&) {
        // a damaged table; go on with the others
      }
    }
  } catch (const jet::Error&) {
  }
  return 0;
}

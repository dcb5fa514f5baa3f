// libFuzzer harness for the Jet engine: opens a database from bytes, lists its
// tables and reads every row of every table (system tables too). Inputs that
// open are then edited the way the Access writer edits a database (create a
// table, append rows with long values, delete it) in an in-memory file, so the
// write paths meet damaged catalogues, maps and indexes too. Any jet::Error is
// an acceptable outcome; crashes, sanitizer reports, leaks and hangs are not.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/jet/Database.h"

namespace {

void ReadEverything(jet::Database& db) {
  (void)db.Version();
  (void)db.CreationDate();
  for (const std::string& name : db.TableNames(true)) {
    try {
      (void)db.Columns(name);
      auto reader = db.ReadTable(name);
      std::vector<jet::Value> row;
      size_t rows = 0;
      while (reader->Next(row) && ++rows < 100000) {
        for (const jet::Value& v : row) (void)v.ToDisplay();
      }
    } catch (const jet::Error&) {
      // a damaged table; go on with the others
    }
  }
}

void EditInMemory(const uint8_t* data, size_t size) {
  int fd = memfd_create("jetfuzz", 0);
  if (fd < 0) return;
  if (write(fd, data, size) != ssize_t(size)) {
    close(fd);
    return;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    auto db = jet::Database::Open(path);
    const std::string name = db->HasTable("Export") ? "Export2" : "Export";
    db->CreateTable(name, {{"Id", jet::ColumnType::Long, 0, true},
                           {"Name", jet::ColumnType::Text, 20, false},
                           {"Notes", jet::ColumnType::Memo, 0, false},
                           {"Flag", jet::ColumnType::Boolean, 0, false}});
    auto w = db->OpenTable(name);
    for (int i = 0; i < 3; ++i)
      w->AppendRow({jet::Value::Int(i), jet::Value::Utf8("row"),
                    jet::Value::Utf8(std::string(i == 2 ? 5000 : 10, 'm')), jet::Value::Bool(i % 2)});
    ReadEverything(*db);
    db->DeleteTable(name);
    db->Close();
  } catch (const jet::Error&) {
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool opened = false;
  try {
    auto db = jet::Database::OpenBytes(std::string(reinterpret_cast<const char*>(data), size));
    opened = true;
    ReadEverything(*db);
  } catch (const jet::Error&) {
  }
  if (opened) EditInMemory(data, size);
  return 0;
}

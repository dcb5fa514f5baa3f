// libFuzzer harness for the Jet engine: opens a database (Jet 3 or Jet 4) from
// bytes, lists its tables and reads every row of every table (system tables
// too). Inputs that open are then edited the way the Access writer edits a
// database (append rows to the tables already there, with whatever indexes
// they have, a key twice among them; create a table, append rows with long
// values, delete it) in an in-memory file, so the write paths meet damaged
// catalogues, maps and index trees too. A jet::Error (or another of the
// system's own errors, rtl::Exception) is an acceptable outcome; any other
// exception, crashes, sanitizer reports, leaks and hangs are not.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/jet/Database.h"
#include "platform/rtl/Exception.h"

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
    } catch (const rtl::Exception&) {
    }
  }
}

// A row for any table: value k in every field, fitted to its type.
std::vector<jet::Value> RowFor(const std::vector<jet::ColumnInfo>& cols, int k) {
  std::vector<jet::Value> row;
  for (const auto& c : cols) {
    switch (c.Type) {
      case jet::ColumnType::Boolean:
        row.push_back(jet::Value::Bool(k % 2 != 0));
        break;
      case jet::ColumnType::Byte:
      case jet::ColumnType::Integer:
      case jet::ColumnType::Long:
      case jet::ColumnType::Currency:
        row.push_back(jet::Value::Int(k));
        break;
      case jet::ColumnType::Single:
      case jet::ColumnType::Double:
      case jet::ColumnType::DateTime:
        row.push_back(jet::Value::Double(k * 1.5));
        break;
      case jet::ColumnType::Text:
      case jet::ColumnType::Memo:
        row.push_back(jet::Value::Utf8(std::to_string(k) + (k % 2 ? " Таблица 表" : " Grüße")));
        break;
      default:
        row.push_back(jet::Value());
        break;
    }
  }
  return row;
}

void AppendToTablesThere(jet::Database& db) {
  int tables = 0;
  for (const std::string& name : db.TableNames(false)) {
    if (++tables > 3) break;
    try {
      auto w = db.OpenTable(name);
      for (int k : {7, 3, 11, 7}) w->AppendRow(RowFor(w->Columns(), k));
    } catch (const jet::Error&) {
      // a damaged table, an unsupported one or a duplicate key
    } catch (const rtl::Exception&) {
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
    AppendToTablesThere(*db);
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
  } catch (const rtl::Exception&) {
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
  } catch (const rtl::Exception&) {
  }
  if (opened) EditInMemory(data, size);
  return 0;
}

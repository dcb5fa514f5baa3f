/*
 * Lets tests run a bde dataset over rows kept in memory. MemoryTable holds the field descriptions
 * and rows, and the small builders fill FieldData values of each kind. TMemoryDataSet hands bde a
 * MemoryDriver from CreateDriver. The dataset and every driver it creates share one table through
 * shared_ptr, so a driver reads the table's current rows and count on each call. The driver keeps
 * only a row index: First, Next and GoTo move it, and ReadField copies a cell out of the current
 * row.
 */
#pragma once
// A dataset over rows held in memory, for tests of the engines and the run.
//
//   auto table = std::make_shared<MemoryTable>();
//   table->Fields = {{"A", bde::ftInteger}, {"B", bde::ftString, 10}};
//   table->Rows = {{Int(1), Text("x")}, {Int(2), Null()}};
//   TMemoryDataSet ds(table);  ds.Open();

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bde/DB.h"
#include "platform/bde/TableDriver.h"

namespace kztest {

struct MemoryTable {
  std::vector<bde::FieldDesc> Fields;
  std::vector<std::vector<bde::FieldData>> Rows;
  // The count the driver reports; the number of rows when unset.
  bool OverrideCount = false;
  // Read only when OverrideCount is set, so the reported count can differ from the rows actually
  // held.
  int64_t ReportedCount = 0;
};

inline bde::FieldData Null() { return {}; }
inline bde::FieldData Int(int64_t v) {
  bde::FieldData d;
  d.Type = bde::FieldData::Integer;
  d.Int = v;
  return d;
}
inline bde::FieldData Real(double v) {
  bde::FieldData d;
  d.Type = bde::FieldData::Float;
  d.Real = v;
  return d;
}
inline bde::FieldData Money(double v) {
  bde::FieldData d;
  d.Type = bde::FieldData::Currency;
  // Currency is kept as a count of ten-thousandths in Int, so 1.5 becomes 15000.
  d.Int = static_cast<int64_t>(v * 10000);
  return d;
}
inline bde::FieldData Stamp(double v) {
  bde::FieldData d;
  d.Type = bde::FieldData::DateTime;
  d.Real = v;
  return d;
}
inline bde::FieldData Bool(bool v) {
  bde::FieldData d;
  d.Type = bde::FieldData::Boolean;
  d.Int = v ? 1 : 0;
  return d;
}
inline bde::FieldData Text(std::string v) {
  bde::FieldData d;
  d.Type = bde::FieldData::Text;
  d.Data = std::move(v);
  return d;
}

class MemoryDriver : public bde::TableDriver {
 public:
  explicit MemoryDriver(std::shared_ptr<MemoryTable> table) : table_(std::move(table)) {}
  const std::vector<bde::FieldDesc>& Fields() const override { return table_->Fields; }
  int64_t RecordCount() override {
    return table_->OverrideCount ? table_->ReportedCount : static_cast<int64_t>(table_->Rows.size());
  }
  // Resets to the first row and returns false for a table with no rows.
  bool First() override {
    pos_ = 0;
    return !table_->Rows.empty();
  }
  bool Next() override {
    // At the last row Next returns false and the position stays put; with three rows, position 2
    // gives 3 >= 3.
    if (pos_ + 1 >= table_->Rows.size()) return false;
    ++pos_;
    return true;
  }
  uint64_t Position() const override { return pos_; }
  // GoTo does not check the position; a later ReadField on a row that does not exist throws
  // std::out_of_range from at().
  void GoTo(uint64_t position) override { pos_ = static_cast<size_t>(position); }
  void ReadField(size_t index, bde::FieldData& out) override { out = table_->Rows.at(pos_).at(index); }

 private:
  std::shared_ptr<MemoryTable> table_;
  size_t pos_ = 0;
};

class TMemoryDataSet : public bde::TDataSet {
 public:
  explicit TMemoryDataSet(std::shared_ptr<MemoryTable> table, vcl::TComponent* owner = nullptr)
      : bde::TDataSet(owner), table_(std::move(table)) {}
  MemoryTable& Table() { return *table_; }

 protected:
  std::unique_ptr<bde::TableDriver> CreateDriver() override { return std::make_unique<MemoryDriver>(table_); }

 private:
  std::shared_ptr<MemoryTable> table_;
};

// A three-field table: ID integer, NAME string, PRICE float; three rows.
inline std::shared_ptr<MemoryTable> ThreeRowTable() {
  auto t = std::make_shared<MemoryTable>();
  // Each brace gives a name, a type and a size.
  t->Fields = {{"ID", bde::ftInteger, 4}, {"NAME", bde::ftString, 12}, {"PRICE", bde::ftFloat, 8}};
  t->Rows = {
      {Int(1), Text("one"), Real(1.5)}, {Int(2), Text("two"), Real(2.25)}, {Int(3), Text("three"), Real(0)}};
  return t;
}

}  // namespace kztest

#pragma once
// The small interface between the dataset classes and a file-format driver
// (Paradox, dBase): field definitions, a cursor over the records in table
// order, and the decoded value of one field of the current record.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bde/FieldTypes.h"
#include "platform/bde/RandomAccessFile.h"

namespace bde {

// One field as the driver reports it; texts already in the ANSI code page.
struct FieldDesc {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  int Precision = 0;  // BCD digits; 0 = not applicable
  int Decimals = -1;  // decimal places the table declares for a number; -1 = none declared
  bool Required = false;
  bool ReadOnly = false;
  bool PrimaryKey = false;  // one of the fields of the table's primary key
};

// The value of one field of the current record.
struct FieldData {
  enum Kind : uint8_t { Null, Integer, Float, Currency, DateTime, Boolean, Text, Bytes };
  Kind Type = Null;
  int64_t Int = 0;   // Integer; Currency scaled by 10,000; Boolean 0/1
  double Real = 0;   // Float; DateTime (days since 1899-12-30)
  std::string Data;  // Text (ANSI bytes); Bytes (raw)

  void SetNull() {
    Type = Null;
    Int = 0;
    Real = 0;
    Data.clear();
  }
  bool IsNull() const { return Type == Null; }
};

class TableDriver {
 public:
  virtual ~TableDriver() = default;

  virtual const std::vector<FieldDesc>& Fields() const = 0;
  // Records a full walk visits (live records only).
  virtual int64_t RecordCount() = 0;

  // Moves to the first record in table order; false when the table is empty.
  virtual bool First() = 0;
  // Moves to the following record; false (position unchanged) after the last.
  virtual bool Next() = 0;
  // Opaque position of the current record, accepted by GoTo.
  virtual uint64_t Position() const = 0;
  // Returns to a position taken with Position(); throws on a foreign value.
  virtual void GoTo(uint64_t position) = 0;

  // Decodes field `index` of the current record (blobs are fetched here).
  virtual void ReadField(size_t index, FieldData& out) = 0;

  // The code page the driver took from the table's text because neither
  // the options nor the header named one; 0 when it guessed none.
  virtual int GuessedCodePage() const { return 0; }
};

class SalvageLog;

// Options the dataset passes to a driver when it opens a table.
struct DriverOptions {
  int TableCodePage = 0;               // 0 = as the table says
  int TextCodePage = 0;                // code page texts are delivered in
  std::vector<std::string> Passwords;  // Session passwords, in the order added
  // Set: read a damaged table as far as it goes, noting here what was given
  // up, instead of refusing it. Outlives the driver.
  SalvageLog* Salvage = nullptr;
};

// Opens another file of the same table (same name, other extension, any case);
// returns nullptr when there is no such file.
using SiblingOpener = std::function<std::unique_ptr<IRandomAccessFile>(const std::string& extension)>;

}  // namespace bde

#pragma once
// Errors of the dataset classes and of the table drivers behind them.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"

namespace bde {

// A dataset used the wrong way (closed dataset, unknown field, bad conversion).
using RtlException = rtl::Exception;
RTL_DECLARE_EXCEPTION(EDatabaseError, RtlException);
// A table file that cannot be opened or read: missing, damaged, locked by a password.
RTL_DECLARE_EXCEPTION(EDBEngineError, EDatabaseError);

// A table whose data is damaged where a salvaging read (TTable::SetSalvage)
// would skip the damage: an EDBEngineError, reported as one.
class ETableDamaged : public EDBEngineError {
 public:
  using EDBEngineError::EDBEngineError;
};

// Throws EDBEngineError "<problem>. File: <file>".
[[noreturn]] void RaiseTableError(const std::string& file, const std::string& problem);
// The same as ETableDamaged.
[[noreturn]] void RaiseTableDamaged(const std::string& file, const std::string& problem);

// 0xNN: a byte in hex, for codes that are no characters.
std::string HexByte(uint8_t byte);

// A byte read from a file, fit for a message: 'c' for a printable ASCII
// character, 0xNN for any other byte (a NUL would cut the message short).
std::string ByteForMessage(uint8_t byte);

// Text fit for a message: control characters are written as 0xNN.
std::string TextForMessage(std::string_view text);

// "field 'Name'" for a message; "field <number>" (1-based) when the name is empty.
std::string FieldForMessage(std::string_view name, size_t index);

}  // namespace bde

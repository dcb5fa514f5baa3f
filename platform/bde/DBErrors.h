#pragma once
// Errors of the dataset classes and of the table drivers behind them.

#include <string>

#include "platform/rtl/Exception.h"

namespace bde {

// A dataset used the wrong way (closed dataset, unknown field, bad conversion).
using RtlException = rtl::Exception;
RTL_DECLARE_EXCEPTION(EDatabaseError, RtlException);
// A table file that cannot be opened or read: missing, damaged, locked by a password.
RTL_DECLARE_EXCEPTION(EDBEngineError, EDatabaseError);

// Throws EDBEngineError "<problem>. File: <file>".
[[noreturn]] void RaiseTableError(const std::string& file, const std::string& problem);

}  // namespace bde

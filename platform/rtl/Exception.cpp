/*
 * Implements Abort and RaiseLastOSError, which turns the current errno into an EOSError carrying
 * its text.
 */
#include "platform/rtl/Exception.h"

#include <cerrno>
#include <cstring>

namespace rtl {

void Abort() { throw EAbort("Operation aborted"); }

void RaiseLastOSError(const std::string& what) {
  // errno is read before the message is built, because the string operations could overwrite it.
  const int code = errno;
  throw EOSError(what + ": " + std::strerror(code), code);
}

}  // namespace rtl

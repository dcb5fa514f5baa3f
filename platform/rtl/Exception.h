#pragma once
// Exceptions of the run-time library: every error of the system derives from
// rtl::Exception, which carries a class name (for the converters' top-level
// report) and a message.

#include <exception>
#include <string>

namespace rtl {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  ~Exception() override = default;

  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }

  // The class name as Delphi reports it ("EConvertError", ...).
  virtual const char* ClassName() const noexcept { return "Exception"; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Declares `class Name : public Base` with Base's constructors and
// ClassName() returning "Name". Other layers use it for their own classes:
//   RTL_DECLARE_EXCEPTION(EDBEngineError, EDatabaseError);
// Base may be qualified (rtl::EConvertError).
#define RTL_DECLARE_EXCEPTION(Name, Base)                             \
  class Name : public Base {                                          \
    using InheritedException = Base;                                  \
                                                                      \
   public:                                                            \
    using InheritedException::InheritedException;                     \
    const char* ClassName() const noexcept override { return #Name; } \
  }

RTL_DECLARE_EXCEPTION(EConvertError, Exception);
RTL_DECLARE_EXCEPTION(EAbort, Exception);  // silent abort: never reported
RTL_DECLARE_EXCEPTION(EOutOfResources, Exception);
RTL_DECLARE_EXCEPTION(EOutOfMemory, Exception);
RTL_DECLARE_EXCEPTION(EInvalidOp, Exception);
RTL_DECLARE_EXCEPTION(EInvalidArgument, Exception);
RTL_DECLARE_EXCEPTION(EVariantError, Exception);
RTL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);

// Input/output error with the operating system's error number.
class EInOutError : public Exception {
 public:
  explicit EInOutError(std::string message, int errorCode = 0)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  const char* ClassName() const noexcept override { return "EInOutError"; }
  int ErrorCode;
};

// Error of an operating-system call (errno value in ErrorCode).
class EOSError : public Exception {
 public:
  explicit EOSError(std::string message, int errorCode = 0)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  const char* ClassName() const noexcept override { return "EOSError"; }
  int ErrorCode;
};

// Throws EAbort("Operation aborted"), like Delphi's Abort.
[[noreturn]] void Abort();

}  // namespace rtl

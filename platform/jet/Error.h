#pragma once
// Errors raised by the Jet engine. Every failure of the engine is one of these;
// the DAO adapter turns them into automation errors carrying the message.
#include <stdexcept>
#include <string>

namespace jet {

// Base class of every engine error.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message), message_(message) {}
  // Short class name for reports ("JetError", "JetCorruptError", ...).
  virtual const char* ClassName() const noexcept { return "JetError"; }
  // The whole message, NUL bytes of a name included (what() ends at the first).
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// The file is not a database this engine understands, or its structures are
// inconsistent (bad page types, pointers past the end, truncated file).
class CorruptError : public Error {
 public:
  using Error::Error;
  const char* ClassName() const noexcept override { return "JetCorruptError"; }
};

// A feature the file uses that this engine does not support (Jet 3 writing,
// page-encoded databases, ACE files, ...).
class UnsupportedError : public Error {
 public:
  using Error::Error;
  const char* ClassName() const noexcept override { return "JetUnsupportedError"; }
};

// Wrong or missing database password.
class PasswordError : public Error {
 public:
  using Error::Error;
  const char* ClassName() const noexcept override { return "JetPasswordError"; }
};

// Operating-system I/O failure (open, lock, read, write, sync).
class IoError : public Error {
 public:
  using Error::Error;
  const char* ClassName() const noexcept override { return "JetIoError"; }
};

// A request that the engine refuses: unknown table, duplicate name, value that
// does not fit its column, record too large, ...
class UsageError : public Error {
 public:
  using Error::Error;
  const char* ClassName() const noexcept override { return "JetUsageError"; }
};

}  // namespace jet

#pragma once
// Automation errors and references, as an automation client sees them.
//
// EOleError        a call that cannot be made at all (a member called on an
//                  empty reference);
// EOleSysError     a failed system call of the automation layer with its
//                  result code (an unknown programmatic identifier, no running
//                  instance to attach to);
// EOleException    an error the automation object raised itself, carrying the
//                  object's message and its source ("DAO.Database", ...).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/Exception.h"

namespace dao {

RTL_DECLARE_EXCEPTION(EOleError, rtl::Exception);

class EOleSysError : public EOleError {
 public:
  EOleSysError(std::string message, uint32_t errorCode)
      : EOleError(std::move(message)), ErrorCode(errorCode) {}
  const char* ClassName() const noexcept override { return "EOleSysError"; }
  uint32_t ErrorCode;
};

class EOleException : public EOleSysError {
 public:
  EOleException(std::string message, uint32_t errorCode, std::string source)
      : EOleSysError(std::move(message), errorCode), Source(std::move(source)) {}
  const char* ClassName() const noexcept override { return "EOleException"; }
  std::string Source;
};

// Result codes of the automation layer.
inline constexpr uint32_t CO_E_CLASSSTRING = 0x800401F3u;  // "Invalid class string"
inline constexpr uint32_t MK_E_UNAVAILABLE = 0x800401E3u;  // "Operation unavailable"
inline constexpr uint32_t DISP_E_EXCEPTION = 0x80020009u;  // the object raised an error

// Text of the error for a member called on an empty reference.
inline constexpr const char* kEmptyReferenceMessage = "Variant does not reference an automation object";
[[noreturn]] void RaiseEmptyReference();

// A reference to an automation object: empty until assigned. Calling a
// member through an empty reference raises EOleError; assigning empty
// (Clear) releases the object when nothing else refers to it.
template <class T>
class OleRef {
 public:
  OleRef() = default;
  explicit OleRef(std::shared_ptr<T> object) : object_(std::move(object)) {}

  T* operator->() const {
    if (!object_) RaiseEmptyReference();
    return object_.get();
  }
  T& operator*() const { return *operator->(); }
  bool Empty() const { return object_ == nullptr; }
  void Clear() { object_.reset(); }
  const std::shared_ptr<T>& Shared() const { return object_; }

 private:
  std::shared_ptr<T> object_;
};

}  // namespace dao

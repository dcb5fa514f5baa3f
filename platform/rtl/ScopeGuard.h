#pragma once
// Cleanup that runs when a scope is left, as Delphi's "try ... finally" and
// "try ... except undo; raise; end" write it by hand.

#include <exception>
#include <utility>

namespace rtl {

// Runs `undo` when the scope is left, normally or by an exception. Left
// normally, an exception from undo goes on to the caller; left by an
// exception, one from undo is dropped, so that the error that stopped the
// work is the one reported.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F undo) : undo_(std::move(undo)), exceptions_(std::uncaught_exceptions()) {}
  ~ScopeExit() noexcept(false) {
    if (std::uncaught_exceptions() == exceptions_) {
      undo_();
      return;
    }
    try {
      undo_();
    } catch (...) {
    }
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F undo_;
  int exceptions_;
};

// Runs `undo` only when the scope is left by an exception (an exception from
// undo is dropped, as above).
template <class F>
class ScopeFail {
 public:
  explicit ScopeFail(F undo) : undo_(std::move(undo)), exceptions_(std::uncaught_exceptions()) {}
  ~ScopeFail() {
    if (std::uncaught_exceptions() == exceptions_) return;
    try {
      undo_();
    } catch (...) {
    }
  }
  ScopeFail(const ScopeFail&) = delete;
  ScopeFail& operator=(const ScopeFail&) = delete;

 private:
  F undo_;
  int exceptions_;
};

}  // namespace rtl

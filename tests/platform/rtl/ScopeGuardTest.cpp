#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/rtl/ScopeGuard.h"

namespace {

TEST(ScopeGuard, ExitRunsOnBothWaysFailRunsOnlyOnError) {
  std::string log;
  {
    rtl::ScopeExit exit([&] { log += "exit;"; });
    rtl::ScopeFail fail([&] { log += "fail;"; });
  }
  EXPECT_EQ(log, "exit;");
  log.clear();
  EXPECT_THROW(
      {
        rtl::ScopeExit exit([&] { log += "exit;"; });
        rtl::ScopeFail fail([&] { log += "fail;"; });
        throw std::runtime_error("work");
      },
      std::runtime_error);
  EXPECT_EQ(log, "fail;exit;");
}

TEST(ScopeGuard, AnErrorOfTheCleanupNeverHidesTheWorksError) {
  try {
    rtl::ScopeExit exit([] { throw std::logic_error("cleanup"); });
    throw std::runtime_error("work");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "work");
  }
  // Left normally, the cleanup's own error reaches the caller.
  EXPECT_THROW({ rtl::ScopeExit exit([] { throw std::logic_error("cleanup"); }); }, std::logic_error);
}

TEST(ScopeGuard, ANormalExitDuringAnotherUnwindIsNoFailure) {
  // A guard in a destructor that runs while another exception unwinds the
  // stack: its own scope is left normally.
  struct Unwinder {
    std::string& log;
    ~Unwinder() {
      rtl::ScopeFail fail([&] { log += "fail;"; });
    }
  };
  std::string log;
  try {
    Unwinder unwinder{log};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(log, "");
}

}  // namespace

/*
 * Checks that an exception declared with RTL_DECLARE_EXCEPTION reports its own class name when
 * caught as rtl::Exception. SetMessage replaces the what() text but keeps ErrorCode, and Abort
 * throws EAbort.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"

namespace {

RTL_DECLARE_EXCEPTION(EMyLayerError, rtl::EConvertError);

TEST(Exception, CarriesClassNameAndMessageThroughTheBase) {
  try {
    throw EMyLayerError("bad value");
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EMyLayerError");
    EXPECT_EQ(e.Message(), "bad value");
    EXPECT_STREQ(e.what(), "bad value");
  }
  rtl::EInOutError io("disk full", 28);
  io.SetMessage("disk full: out.xls");
  EXPECT_STREQ(io.ClassName(), "EInOutError");
  EXPECT_EQ(io.ErrorCode, 28);
  EXPECT_STREQ(io.what(), "disk full: out.xls");
  EXPECT_THROW(rtl::Abort(), rtl::EAbort);
}

}  // namespace

/*
 * Checks the message-dialog functions and the shared screen. With no handler set, MessageDlg and
 * ShowMessage each write one line to standard error. A handler set through SetMessageDlgHandler
 * receives the text and type and supplies the result until nullptr restores the default.
 */
#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {

TEST(DialogsTest, MessageBoxPrintsOneLineOnStandardError) {
  testing::internal::CaptureStderr();
  // The CR LF inside the text becomes a single space, so the output stays on one line; with only
  // OK offered the result is mrOk.
  const int result =
      vcl::MessageDlg("Error of data export.: line one\r\nline two", vcl::mtInformation, {vcl::mbOK});
  vcl::ShowMessage("done");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error of data export.: line one line two\ndone\n");
  EXPECT_EQ(result, vcl::mrOk);
}

TEST(DialogsTest, DefaultButtonResult) {
  EXPECT_EQ(vcl::DefaultModalResult({vcl::mbOK}), vcl::mrOk);
  EXPECT_EQ(vcl::DefaultModalResult(vcl::mbOKCancel), vcl::mrOk);
  EXPECT_EQ(vcl::DefaultModalResult(vcl::mbYesNoCancel), vcl::mrYes);
  EXPECT_EQ(vcl::DefaultModalResult(vcl::mbAbortRetryIgnore), vcl::mrAbort);
  // Each tested set yields the result of its first button; an empty set falls back to mrOk.
  EXPECT_EQ(vcl::DefaultModalResult({}), vcl::mrOk);
}

TEST(DialogsTest, HandlerCanBeReplacedAndRestored) {
  std::string seen;
  vcl::SetMessageDlgHandler([&](const std::string& text, vcl::TMsgDlgType type, vcl::TMsgDlgButtons) {
    seen = text;
    EXPECT_EQ(type, vcl::mtError);
    return vcl::mrCancel;
  });
  EXPECT_EQ(vcl::MessageDlg("Error sending mail (-1)", vcl::mtError, {vcl::mbOK}), vcl::mrCancel);
  EXPECT_EQ(seen, "Error sending mail (-1)");
  // nullptr brings back the default output to standard error.
  vcl::SetMessageDlgHandler(nullptr);
  testing::internal::CaptureStderr();
  vcl::ShowMessage("back");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "back\n");
}

TEST(ScreenTest, CursorIsRecorded) {
  EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
  vcl::Screen().SetCursor(vcl::crHourGlass);
  EXPECT_EQ(vcl::Screen().Cursor(), vcl::crHourGlass);
  // Screen() is shared, and this test expects crDefault at its start, so the cursor is put back.
  vcl::Screen().SetCursor(vcl::crDefault);
}

}  // namespace

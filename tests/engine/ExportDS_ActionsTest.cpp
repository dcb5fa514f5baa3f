/*
 * Tests the steps that follow an export: splitting address lists into prefixed entries,
 * classifying entries as To, CC or BCC, and building the argument list for xdg-email. Scripts with
 * the tools' names on PATH log each argument to a file and exit with a chosen code. Through them
 * the tests check SendMail's return value, its error boxes, and the open and mail actions that
 * Execute runs after a run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/ExportDS_Actions.h"
#include "engine/ExportDS_Run.h"
#include "platform/vcl/Dialogs.h"
#include "tests/engine/MemoryDataSet.h"
#include "tests/engine/RunRecordingExporter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"

namespace kz {
namespace {

using ::testing::ElementsAre;

TEST(AddRecipients, SplitsAtSemicolonsKeepingInnerBlanksAndEmptyPieces) {
  struct Case {
    std::string addresses, prefix;
    std::vector<std::string> expected;
  } cases[] = {
      {"", "", {}},
      {"  \t ", "CC:", {}},
      {" a@x; b@y ", "", {"a@x", " b@y"}},
      {"a@x;", "CC:", {"CC:a@x"}},
      {"a@x;;b@y", "BCC:", {"BCC:a@x", "BCC:", "BCC:b@y"}},
  };
  // Entries are appended after what the list already holds. Only the ends of the whole string are
  // trimmed, so " b@y" keeps its inner blank. A trailing empty piece is dropped, but an inner
  // empty piece still gets the prefix: "a@x;;b@y" gives three entries.
  for (const Case& c : cases) {
    std::vector<std::string> list{"kept"};
    AddRecipients(list, c.addresses, c.prefix);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(list, expected) << "addresses '" << c.addresses << "'";
  }
}

// Prefixes match without regard to case, and the prefix decides the class whatever list the entry
// came from. The rest of the entry becomes both Address and Name. "C:" is not a known prefix, so
// it counts as To.
TEST(AddRecipients, PrefixTestDoesNotKnowTheSourceList) {
  EXPECT_EQ(RecipientFromEntry("cC:boss@x").RecipClass, MAPI_CC);
  EXPECT_EQ(RecipientFromEntry("cC:boss@x").Address, "boss@x");
  EXPECT_EQ(RecipientFromEntry("Bcc:hid@x").RecipClass, MAPI_BCC);
  EXPECT_EQ(RecipientFromEntry("Bcc:hid@x").Name, "hid@x");
  EXPECT_EQ(RecipientFromEntry("to@x").RecipClass, MAPI_TO);
  EXPECT_EQ(RecipientFromEntry("C:").RecipClass, MAPI_TO);
}

TEST(MailHandOff, EveryPartIsItsOwnArgumentAndOptionLikeAddressesAreDropped) {
  TKzEMailMessage m;
  m.Subject = "Report; rm -rf /";
  m.NoteText = "line1\r\nline2";
  m.AttachmentPath = "/tmp/out file.xls";
  m.Recipients = {RecipientFromEntry("a@x"), RecipientFromEntry("CC:c@x"), RecipientFromEntry("BCC:b@x"),
                  RecipientFromEntry("--attach"), RecipientFromEntry("CC:")};
  // Subject, body, CC, BCC and attachment come first and To addresses come last. Each value is its
  // own argument, so the subject's shell characters stay literal. An address beginning with "--"
  // and the empty "CC:" entry are left out.
  EXPECT_THAT(MailHandOffCommand(m),
              ElementsAre("xdg-email", "--subject", "Report; rm -rf /", "--body", "line1\r\nline2", "--cc",
                          "c@x", "--bcc", "b@x", "--attach", "/tmp/out file.xls", "a@x"));
}

}  // namespace
}  // namespace kz

// ---------------------------------------------------------------------------
// Mail and open through stand-ins of xdg-email and xdg-open on PATH.

namespace kz {
namespace {

class MailHandOffTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each script writes each argument on its own line to $TOOL_LOG and exits with TOOL_EXIT, or 0
    // when that is unset. PATH is then set to this directory alone.
    for (const char* tool : {"xdg-email", "xdg-open"}) {
      const auto script = tools_ / tool;
      kztest::WriteFile(script,
                        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$TOOL_LOG\"\n"
                        "exit ${TOOL_EXIT:-0}\n");
      ::chmod(script.c_str(), 0755);
    }
    env_.Set("PATH", tools_.Path().c_str());
    env_.Set("TOOL_LOG", (logs_ / "args").c_str());
    // Each message box is recorded and answered with mrOk, so no dialog is shown. TearDown puts
    // the previous handler back.
    previous_ = vcl::SetMessageDlgHandler(
        [this](const std::string& text, vcl::TMsgDlgType type, vcl::TMsgDlgButtons) {
          boxes_.push_back(text);
          boxTypes_.push_back(type);
          return vcl::mrOk;
        });
  }
  void TearDown() override { vcl::SetMessageDlgHandler(previous_); }
  // Reads the log of the most recent script run. The program name is not in it, because "$@"
  // excludes it.
  std::vector<std::string> Arguments() {
    std::vector<std::string> lines;
    std::ifstream in(logs_ / "args");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  kztest::TempDir tools_, logs_;
  kztest::ScopedEnv env_;
  vcl::TMessageDlgHandler previous_;
  std::vector<std::string> boxes_;
  std::vector<vcl::TMsgDlgType> boxTypes_;
  kztest::TRunRecordingExporter exporter_;
};

TEST_F(MailHandOffTool, AttachmentRecipientsAndGeneratorSubject) {
  // The "cc:" entry in the recipient list becomes a --cc ahead of the CC list's own entry. With no
  // subject set, the key generator text is used as the subject.
  exporter_.SendTo()->SetEMailRecipient("a@x;cc:boss@x");
  exporter_.SendTo()->SetEMailCC("c@x;");
  exporter_.SendTo()->SetEMailBCC("h@x");
  exporter_.SendTo()->SetEMailBody("See attached");
  EXPECT_EQ(exporter_.SendMail("/tmp/out.xls", ""), 0);
  EXPECT_THAT(Arguments(),
              ElementsAre("--subject", "KzExport 4.93", "--body", "See attached", "--cc", "boss@x", "--cc",
                          "c@x", "--bcc", "h@x", "--attach", "/tmp/out.xls", "a@x"));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(MailHandOffTool, TextGoesIntoTheBodyWithoutAttachment) {
  exporter_.SendTo()->SetEMailSubject("Report");
  exporter_.SendTo()->SetEMailBody("Hello");
  EXPECT_EQ(exporter_.SendMail("/tmp/out.xls", "the data"), 0);
  // The text is appended to the body after a line break. Because the log is split at "\n", the
  // "\r" stays on "Hello". No --attach is passed when text is given.
  EXPECT_THAT(Arguments(), ElementsAre("--subject", "Report", "--body", "Hello\r", "the data"));
}

TEST_F(MailHandOffTool, FailuresAreReportedWithTheirCode) {
  // A nonzero exit code is returned and shown in an error box. A missing tool gives -1. Once all
  // options are cleared the failure is still returned, but no box is added, so the count stays at
  // 2.
  env_.Set("TOOL_EXIT", "4");
  EXPECT_EQ(exporter_.SendMail("/tmp/out.xls", ""), 4);
  EXPECT_THAT(boxes_, ElementsAre("Error sending mail (4)"));
  EXPECT_EQ(boxTypes_.at(0), vcl::mtError);

  env_.Set("PATH", logs_.Path().c_str());  // no xdg-email at all
  EXPECT_EQ(exporter_.SendMail("/tmp/out.xls", ""), -1);
  EXPECT_EQ(boxes_.back(), "Error sending mail (-1)");

  exporter_.SetOptions({});
  EXPECT_EQ(exporter_.SendMail("/tmp/out.xls", ""), -1);
  EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(MailHandOffTool, ActionsAfterARun) {
  kztest::TMemoryDataSet dataSet(kztest::ThreeRowTable());
  dataSet.Open();
  exporter_.SetDataSet(&dataSet);
  exporter_.SetColumnSource(csDataSet);
  exporter_.SetAnimatedStatus(false);
  exporter_.SetOptions({});
  const std::string file = (logs_ / "out.xls").string();
  kztest::WriteFile(file, "x");
  exporter_.SetFileName(file);

  // Opening passes the file path as the only argument.
  exporter_.SetActionAfterExport(aeOpenView);
  exporter_.Execute();
  EXPECT_THAT(Arguments(), ElementsAre(file));

  exporter_.SetActionAfterExport(aeEMail);
  exporter_.CancelAfterRecord = 0;  // a canceled run still mails its file
  env_.Set("TOOL_EXIT", "1");
  exporter_.Execute();
  EXPECT_EQ(exporter_.Statistic()->Result(), erCanceled);
  EXPECT_THAT(Arguments(), ::testing::Contains("--attach"));
}

}  // namespace
}  // namespace kz

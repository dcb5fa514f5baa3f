#include "engine/ExportDS_Actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  for (const Case& c : cases) {
    std::vector<std::string> list{"kept"};
    AddRecipients(list, c.addresses, c.prefix);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(list, expected) << "addresses '" << c.addresses << "'";
  }
}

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
  m.Recipients = {RecipientFromEntry("a@x"), RecipientFromEntry("CC:c@x"),
                  RecipientFromEntry("BCC:b@x"), RecipientFromEntry("--attach"),
                  RecipientFromEntry("CC:")};
  EXPECT_THAT(MailHandOffCommand(m),
              ElementsAre("xdg-email", "--subject", "Report; rm -rf /", "--body", "line1\r\nline2",
                          "--cc", "c@x", "--bcc", "b@x", "--attach", "/tmp/out file.xls", "a@x"));
}

}  // namespace
}  // namespace kz

// Message catalogue and GetLanguageString.

#include <gtest/gtest.h>

#include "engine/ExportDS.h"
#include "tests/engine/EngineTestExporter.h"

namespace kz {
namespace {

TEST(MessageCatalogue, EveryIdUpTo146HasTextExcept49) {
  // Ids run from 0 to 146, and 49 is the only id with no text.
  for (int id = 0; id < MessageCount; ++id) {
    if (id == 49)
      EXPECT_EQ(CatalogueText(id), "") << id;
    else
      EXPECT_NE(CatalogueText(id), "") << id;
  }
  EXPECT_EQ(MessageCount, 147);
}

TEST(MessageCatalogue, TextsTheSystemRequests) {
  const std::pair<int, const char*> cases[] = {
      {msgPropertyNotSpecified, "Property %s is not specified."},
      {msgUnsupportedDBGrid, "Assigned DBGrid (%s) is not a supported type"},
      {msgExportSucceeded, "The %s file was successfully generated with exported data."},
      {msgExportError, "Error of data export."},
      {msgHtmlTitle, "Data exported by KzExport generator"},
      {msgExporting, "Exporting..."},
      {msgCantCreateProcessDialog, "Can't create a process dialog"},
      {msgCancel, "&Cancel"},
      {msgExportCanceled, "Data export was canceled by user."},
      {18, "Step %d of %d"},
      {28, " Table type "},
      {47, "LDAP DataInterchangeFormat (*.ldif)"},
      {48, "ADO connection"},
      {50, "File Origin:"},
      {70, "All files (*.*)|*.*"},
      {146, "Autofit column widths"},
  };
  // Placeholders such as %s and %d are stored as they are; nothing here formats them.
  for (const auto& [id, text] : cases) EXPECT_EQ(CatalogueText(id), text) << id;
}

TEST(MessageCatalogue, IdsOutsideTheCatalogueHaveNoText) {
  // Any id outside 0..146, on either side, has empty catalogue and default texts, and
  // MessageVariable throws EInvalidArgument for it.
  for (int id : {-1, 147, 1000, -1000}) {
    EXPECT_EQ(CatalogueText(id), "") << id;
    EXPECT_STREQ(DefaultMessageText(id), "") << id;
    EXPECT_THROW(MessageVariable(id), rtl::EInvalidArgument) << id;
  }
}

TEST(MessageCatalogue, AssigningAVariableChangesTheTextForEveryExporter) {
  TTestExporter a, b;
  const std::string saved = MessageVariable(msgExportError);
  // MessageVariable gives one writable text per id that every exporter reads, while the default
  // text stays as it was. The saved text is restored so later tests see the default.
  MessageVariable(msgExportError) = "Fehler beim Export.";
  EXPECT_EQ(a.GetLanguageString(msgExportError), "Fehler beim Export.");
  EXPECT_EQ(b.GetLanguageString(msgExportError), "Fehler beim Export.");
  EXPECT_STREQ(DefaultMessageText(msgExportError), "Error of data export.");
  MessageVariable(msgExportError) = saved;
  EXPECT_EQ(a.GetLanguageString(msgExportError), "Error of data export.");
}

TEST(GetLanguageString, WithoutHandlerReturnsCatalogueTextOrEmpty) {
  TTestExporter exporter;
  EXPECT_EQ(exporter.GetLanguageString(8), "Exporting...");
  EXPECT_EQ(exporter.GetLanguageString(49), "");
  EXPECT_EQ(exporter.GetLanguageString(147), "");
  EXPECT_EQ(exporter.GetLanguageString(-1), "");
}

// The handler runs on every lookup and receives the current text, which is empty for id 49 and for
// ids outside the catalogue. Text it leaves alone is returned unchanged, and repeated lookups call
// it again.
TEST(GetLanguageString, HandlerSeesEveryLookupAndMayReplaceOrKeepTheText) {
  TTestExporter exporter;
  std::vector<std::pair<int, std::string>> seen;
  exporter.OnGetLanguageString = [&](vcl::TObject* sender, int id, std::string& text) {
    EXPECT_EQ(sender, &exporter);
    seen.emplace_back(id, text);
    if (id == 49 || id == 147 || id == -1 || id == 3) text = "#" + std::to_string(id);
  };
  EXPECT_EQ(exporter.GetLanguageString(49), "#49");
  EXPECT_EQ(exporter.GetLanguageString(147), "#147");
  EXPECT_EQ(exporter.GetLanguageString(-1), "#-1");
  EXPECT_EQ(exporter.GetLanguageString(3), "#3");
  EXPECT_EQ(exporter.GetLanguageString(12), "&Cancel");  // left unchanged
  EXPECT_EQ(exporter.GetLanguageString(12), "&Cancel");  // asked again: no caching
  const std::vector<std::pair<int, std::string>> expected = {
      {49, ""}, {147, ""}, {-1, ""}, {3, "Error of data export."}, {12, "&Cancel"}, {12, "&Cancel"}};
  EXPECT_EQ(seen, expected);
}

TEST(GetLanguageString, ProcessDialogMessageIsReadFromItsVariableOnly) {
  TTestExporter exporter;
  // The handler's replacement is returned for this id as well, and the catalogue text is
  // unchanged.
  exporter.OnGetLanguageString = [](vcl::TObject*, int, std::string& text) { text = "replaced"; };
  EXPECT_EQ(exporter.GetLanguageString(msgCantCreateProcessDialog), "replaced");
  EXPECT_EQ(CatalogueText(msgCantCreateProcessDialog), "Can't create a process dialog");
}

}  // namespace
}  // namespace kz

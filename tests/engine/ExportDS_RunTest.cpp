// The export run: preparation, the body, finishing, failures and cancel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ExportDS_Run.h"
#include "engine/KzEEngDB.h"
#include "platform/bde/DBTables.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tests/engine/MemoryDataSet.h"
#include "tests/engine/RunRecordingExporter.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/TestEnv.h"

namespace kz {
namespace {

using kztest::TMemoryDataSet;
using kztest::TRunRecordingExporter;
using ::testing::ElementsAre;

// Captures message boxes for the length of a test.
class MessageBoxes {
 public:
  // Installs a handler that records each message's text and type and answers mrOk, so no dialog
  // blocks the test. The handler in force before is kept in previous_.
  MessageBoxes() {
    previous_ = vcl::SetMessageDlgHandler(
        [this](const std::string& text, vcl::TMsgDlgType type, vcl::TMsgDlgButtons) {
          Texts.push_back(text);
          Types.push_back(type);
          return vcl::mrOk;
        });
  }
  // Putting the old handler back in the destructor ends the capture when the object leaves scope,
  // including when an ASSERT returns from the test early.
  ~MessageBoxes() { vcl::SetMessageDlgHandler(previous_); }
  std::vector<std::string> Texts;
  std::vector<vcl::TMsgDlgType> Types;

 private:
  vcl::TMessageDlgHandler previous_;
};

class ExportRun : public ::testing::Test {
 protected:
  // soShowMessage is removed so that successful runs show no message box, and animated status is
  // off so no progress window is made. OnAfterExecute counts calls so each test can check that it
  // fires exactly once.
  void SetUp() override {
    dataSet_.Open();
    exporter_.SetColumnSource(csDataSet);
    exporter_.SetDataSet(&dataSet_);
    exporter_.SetAnimatedStatus(false);
    exporter_.SetOptions(DefaultKzOptions - soShowMessage);
    exporter_.SetFileName("out.txt");
    exporter_.OnAfterExecute = [this](vcl::TObject*) { ++afterExecuteCalls_; };
  }

  // Declared first, so it is built before and destroyed after the dataset and exporter; it holds
  // the process-wide format settings that the tests change.
  rtl::TFormatSettingsSaver savedSettings_;
  TMemoryDataSet dataSet_{kztest::ThreeRowTable()};
  TRunRecordingExporter exporter_;
  int afterExecuteCalls_ = 0;
};

// With no user columns, the run fills the column list from the dataset's three fields and empties
// it afterwards. Each record joins field texts with '|'. The four calls must come in this order:
// prepare, body, finish, then the after-export action.
TEST_F(ExportRun, FillsColumnsForTheRunAndClearsThemAfterwards) {
  exporter_.Execute();
  EXPECT_EQ(exporter_.Statistic()->Result(), erCompleted);
  EXPECT_EQ(exporter_.ColumnsInRun, 3);
  EXPECT_EQ(exporter_.Columns()->Count(), 0);
  EXPECT_THAT(exporter_.Records, ElementsAre("1|one|1.5", "2|two|2.25", "3|three|0"));
  EXPECT_THAT(exporter_.Calls,
              ElementsAre("PrepareExport", "ExportData", "FinishExport", "DoActionAfterExport"));
  EXPECT_EQ(afterExecuteCalls_, 1);
  // A null engine after the run shows that the run's engine does not outlive it.
  EXPECT_EQ(exporter_.Engine(), nullptr);
  EXPECT_TRUE(exporter_.LastErrorMessage().empty());
}

// User columns survive the run. The hidden ID column counts in Columns() but not in
// VisibleColumnCount, and only the visible name column reaches the records.
TEST_F(ExportRun, KeepsUserColumnsAndCountsVisibleOnes) {
  TKzEColumn* name = exporter_.Columns()->Add();
  name->SetFieldName("name");
  TKzEColumn* hidden = exporter_.Columns()->Add();
  hidden->SetFieldName("ID");
  hidden->SetVisible(false);
  exporter_.Execute();
  EXPECT_EQ(exporter_.Columns()->Count(), 2);
  EXPECT_EQ(exporter_.VisibleColumnCount(), 1);
  EXPECT_THAT(exporter_.Records, ElementsAre("one", "two", "three"));
}

// The process starts with '.' and "$", while the exporter asks for ',' and "EUR". During the run
// the exporter's values apply, so 1.5 is written "1,5"; the cursor is the hourglass and the
// dataset's controls are disabled. After the run, all three are back as they were.
TEST_F(ExportRun, SwapsProcessFormatSettingsCursorAndControlsOnlyForTheRun) {
  rtl::FormatSettings().DecimalSeparator = '.';
  rtl::FormatSettings().CurrencyString = "$";
  exporter_.DataFormats()->SetDecimalSeparator(',');
  exporter_.DataFormats()->SetCurrencyString("EUR");
  bool controlsDisabled = false;
  // The controls state can only be seen while the body runs, so the hook samples it there.
  exporter_.InBody = [&](TRunRecordingExporter&) { controlsDisabled = dataSet_.ControlsDisabled(); };
  exporter_.Execute();
  EXPECT_EQ(exporter_.DecimalSeparatorInRun, ',');
  EXPECT_THAT(exporter_.Records[0], ::testing::HasSubstr("1,5"));
  EXPECT_EQ(exporter_.CursorInRun, vcl::crHourGlass);
  EXPECT_TRUE(controlsDisabled);
  EXPECT_EQ(rtl::FormatSettings().DecimalSeparator, '.');
  EXPECT_EQ(rtl::FormatSettings().CurrencyString, "$");
  EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
  EXPECT_FALSE(dataSet_.ControlsDisabled());
}

// Every failure must be caught inside Execute, whether it is a missing source, a writer error or
// an exception from OnBeforeExecute. Each one must end failed, fire OnAfterExecute once and close
// the progress window. It must also empty the columns and put back the settings, cursor and
// controls. Exactly one information box appears, prefixed with the generic error text, and the
// after-export action does not run.
TEST_F(ExportRun, EveryFailureEndsFailedWithAfterExecuteAndMessage) {
  struct Case {
    const char* what;
    std::function<void(TRunRecordingExporter&)> setUp;
    std::string message;
  } cases[] = {
      {"no dataset", [](TRunRecordingExporter& e) { e.SetDataSet(nullptr); },
       "Property Dataset is not specified."},
      {"no grid", [](TRunRecordingExporter& e) { e.SetColumnSource(csDBGrid); },
       "Property DBGrid is not specified."},
      {"no engine", [](TRunRecordingExporter& e) { e.SetColumnSource(csDataEngine); },
       "Property DataEngine is not specified."},
      {"writer error", [](TRunRecordingExporter& e) { e.FailBeforeRecord = 1; }, "writer failed at record 1"},
      {"a NUL byte in the message",
       [](TRunRecordingExporter& e) {
         // The explicit length of 14 keeps the embedded '\0'. The checks then show that the whole
         // message, past the NUL, reaches LastErrorMessage and the box.
         e.OnBeforeExecute = [](vcl::TObject*) { throw rtl::Exception(std::string("table 'Ta\0ble'", 14)); };
       },
       std::string("table 'Ta\0ble'", 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRunRecordingExporter e;
    e.SetColumnSource(csDataSet);
    e.SetDataSet(&dataSet_);
    e.SetOptions(DefaultKzOptions);  // soShowMessage included
    // Animated status is on, so each failure path must also close the progress window, which the
    // null ProgressForm() check confirms.
    e.SetAnimatedStatus(true);
    // The '#' decimal separator would show up in the process settings if a failure skipped
    // restoring them.
    e.DataFormats()->SetDecimalSeparator('#');
    int after = 0;
    e.OnAfterExecute = [&](vcl::TObject*) { ++after; };
    c.setUp(e);
    // Boxes are captured per case and only after set-up, so each case sees only its own single
    // message.
    MessageBoxes boxes;
    const char decimalBefore = rtl::FormatSettings().DecimalSeparator;
    EXPECT_NO_THROW(e.Execute());
    EXPECT_EQ(e.Statistic()->Result(), erFailed);
    EXPECT_EQ(e.LastErrorMessage(), c.message);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(e.ProgressForm(), nullptr);
    EXPECT_EQ(e.Columns()->Count(), 0);
    EXPECT_EQ(rtl::FormatSettings().DecimalSeparator, decimalBefore);
    EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
    EXPECT_FALSE(dataSet_.ControlsDisabled());
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Error of data export.: " + c.message);
    EXPECT_EQ(boxes.Types[0], vcl::mtInformation);
    EXPECT_THAT(e.Calls, ::testing::Not(::testing::Contains("DoActionAfterExport")));
  }
}

// CancelAfterRecord 0 asks to cancel after the first record, so exactly one record is written.
// Without a progress window the result is canceled, a cancel box is shown, and the after-export
// action still runs.
TEST_F(ExportRun, CancelThroughSetCanceledEndsCanceledAndStillActs) {
  MessageBoxes boxes;
  exporter_.SetOptions(DefaultKzOptions);
  exporter_.CancelAfterRecord = 0;
  exporter_.Execute();
  EXPECT_EQ(exporter_.Statistic()->Result(), erCanceled);
  EXPECT_EQ(exporter_.Records.size(), 1u);
  EXPECT_THAT(boxes.Texts, ElementsAre("Data export was canceled by user."));
  EXPECT_THAT(exporter_.Calls, ::testing::Contains("DoActionAfterExport"));

  // The next run starts without the request.
  exporter_.CancelAfterRecord = -1;
  // The second run completes and shows the success message with the file name, so no cancel state
  // was carried over from the first run.
  exporter_.Execute();
  EXPECT_EQ(exporter_.Statistic()->Result(), erCompleted);
  EXPECT_EQ(boxes.Texts.back(), "The out.txt file was successfully generated with exported data.");
}

// With a window, cancelling after record 1 leaves two records. The window holds the cancel flag,
// so closing it at the end of the run clears IsCanceled. No message box is shown.
TEST_F(ExportRun, CancelWithProgressWindowIsTheWindowsFlag) {
  MessageBoxes boxes;
  exporter_.SetOptions(DefaultKzOptions);
  exporter_.SetAnimatedStatus(true);
  exporter_.CancelAfterRecord = 1;
  // The hook runs while the window is open, which is the only time its caption, status and button
  // texts can be checked.
  exporter_.InBody = [](TRunRecordingExporter& e) {
    ASSERT_NE(e.ProgressForm(), nullptr);
    EXPECT_EQ(e.ProgressForm()->Caption, "KzExport 4.93");
    EXPECT_EQ(e.ProgressForm()->lblStatus, "Exporting...");
    EXPECT_EQ(e.ProgressForm()->btnCancel, "&Cancel");
  };
  exporter_.Execute();
  EXPECT_EQ(exporter_.Statistic()->Result(), erCanceled);
  EXPECT_EQ(exporter_.Records.size(), 2u);
  EXPECT_EQ(exporter_.ProgressForm(), nullptr);
  EXPECT_TRUE(boxes.Texts.empty());  // the window showed the result instead
  EXPECT_FALSE(exporter_.IsCanceled());
}

// The dataset reports -1 records. Without a window, OnProgress gets (-1, -1) once and the run
// still completes.
TEST_F(ExportRun, NegativeRecordCount) {
  dataSet_.Table().OverrideCount = true;
  dataSet_.Table().ReportedCount = -1;
  std::vector<std::pair<int, int>> progress;
  exporter_.OnProgress = [&](vcl::TObject*, int value, int max, bool& abort) {
    progress.emplace_back(value, max);
    abort = true;  // not acted upon
  };
  exporter_.Execute();
  EXPECT_THAT(progress, ElementsAre(std::make_pair(-1, -1)));
  EXPECT_EQ(exporter_.Statistic()->Result(), erCompleted);

  progress.clear();
  // With a window the shown maximum is 0 and the bar is hidden, so progress is reported as (0, 0)
  // instead of the raw -1.
  exporter_.SetAnimatedStatus(true);
  exporter_.Execute();
  EXPECT_TRUE(exporter_.ProgressShownInRun);
  EXPECT_EQ(exporter_.ProgressMaxInRun, 0);
  EXPECT_FALSE(exporter_.ProgressBarVisibleInRun);
  EXPECT_THAT(progress, ElementsAre(std::make_pair(0, 0)));
}

// OnBeforeExecute runs before the dataset is checked, so a handler that supplies the dataset lets
// a run that started without one complete.
TEST_F(ExportRun, BeforeExecuteMayGiveTheDataset) {
  exporter_.SetDataSet(nullptr);
  exporter_.OnBeforeExecute = [this](vcl::TObject*) { exporter_.SetDataSet(&dataSet_); };
  exporter_.Execute();
  EXPECT_EQ(exporter_.Statistic()->Result(), erCompleted);
  EXPECT_EQ(exporter_.Records.size(), 3u);
}

// Next() moves to the second row, and SelectedRecord exports only that current row.
TEST_F(ExportRun, SelectedRecordDeliversTheCurrentRecordOnly) {
  dataSet_.Next();
  exporter_.SetSelectedRecord(true);
  exporter_.Execute();
  EXPECT_THAT(exporter_.Records, ElementsAre("2|two|2.25"));
}

// The language text given for msgExportSucceeded makes the finish step raise. Unlike body
// failures, this exception reaches the caller, yet the settings, cursor, controls and engine are
// still restored.
TEST_F(ExportRun, ErrorOfFinishExportReachesCallerButProcessStateIsRestored) {
  exporter_.DataFormats()->SetDecimalSeparator('#');
  exporter_.OnGetLanguageString = [](vcl::TObject*, int id, std::string& text) {
    if (id == msgExportSucceeded) text = "%d broken";
  };
  const char before = rtl::FormatSettings().DecimalSeparator;
  EXPECT_THROW(exporter_.Execute(), rtl::Exception);
  EXPECT_EQ(rtl::FormatSettings().DecimalSeparator, before);
  EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
  EXPECT_FALSE(dataSet_.ControlsDisabled());
  EXPECT_EQ(exporter_.Engine(), nullptr);
}

// The dBase table has two rows, and the second row's QTY is null, so it exports as an empty text
// ("B2|"). The table is moved to the second row before the run. The export still starts from the
// first row and then returns the table to "B2". "items" has no extension, so one is appended.
TEST(ExportRunOverTable, DBaseFixtureTableRunsFromTheFirstRecordAndKeepsItsPosition) {
  kztest::TempDir temp;
  {
    kztest::DBaseWriter writer(temp / "items.dbf", {{"CODE", 'C', 6}, {"QTY", 'N', 4, 0}});
    writer.Add({kztest::TableValue::Str("A1"), kztest::TableValue::Int64(5)});
    writer.Add({kztest::TableValue::Str("B2"), kztest::TableValue::Nil()});
    writer.Close();
  }
  bde::TTable table;
  table.SetDatabaseName(temp.Path().string() + "/");
  table.SetTableName("items.dbf");
  table.Open();
  table.Next();
  TRunRecordingExporter e;
  e.SetAnimatedStatus(false);
  // This option set leaves out soShowMessage, so the run shows no box.
  e.SetOptions({soBlankRowAfterCaptions});
  e.SetColumnSource(csDataSet);
  e.SetDataSet(&table);
  e.SetFileName((temp / "items").string());
  e.Execute();
  EXPECT_EQ(e.Statistic()->Result(), erCompleted);
  EXPECT_EQ(e.ColumnsInRun, 2);
  EXPECT_EQ(e.Columns()->Count(), 0);
  EXPECT_THAT(e.Records, ElementsAre("A1|5", "B2|"));
  EXPECT_EQ(table.FindField("CODE")->AsString(), "B2");
  EXPECT_EQ(e.FileName(), (temp / "items.DB").string());
}

// ---------------------------------------------------------------------------

TEST(ExportFileName, ExtensionIsAddedOnlyToANameWithout) {
  // Each case runs a full export through an empty data engine as XLS. ".XLS" is appended only when
  // the last path part has no dot. So "list." keeps its bare dot, "dir.d/list" gets one because
  // its dot sits in a directory name, "C:list" gets one after the drive prefix, and an empty name
  // becomes just ".XLS".
  struct Case {
    const char* given;
    const char* expected;
  } cases[] = {
      {"C:\\out\\list", "C:\\out\\list.XLS"}, {"list.txt", "list.txt"}, {"list.", "list."}, {"", ".XLS"},
      {"dir.d/list", "dir.d/list.XLS"},       {"C:list", "C:list.XLS"},
  };
  rtl::TFormatSettingsSaver saved;
  for (const Case& c : cases) {
    TRunRecordingExporter e;
    e.SetAnimatedStatus(false);
    e.SetOptions({});
    e.SetColumnSource(csDataEngine);
    TKzECustomDataEngine engine;
    e.SetDataEngine(&engine);
    e.SetTableType(etXLS);
    e.SetFileName(c.given);
    e.Execute();
    EXPECT_EQ(e.FileName(), c.expected) << c.given;
  }
}

// The default name is the program directory plus "KzExport.EXP", an absolute path. Changing the
// table type swaps the current extension ("a.htm" becomes "a.RTF"), and a type without one, such
// as clipboard, strips it. An empty name stays empty.
TEST(ExportFileName, DefaultNameAndTableTypeChanges) {
  TRunRecordingExporter e;
  EXPECT_EQ(e.FileName(), ProgramDirectory() + "KzExport.EXP");
  EXPECT_EQ(e.FileName().front(), '/');
  e.SetTableType(etXLS);
  EXPECT_EQ(e.FileName(), ProgramDirectory() + "KzExport.XLS");
  e.SetFileName("a.htm");
  e.SetTableType(etRTF);
  EXPECT_EQ(e.FileName(), "a.RTF");
  e.SetTableType(etClipboard);
  EXPECT_EQ(e.FileName(), "a");
  EXPECT_EQ(e.TableType(), etClipboard);
  e.SetFileName("");
  e.SetTableType(etHTML);
  EXPECT_EQ(e.FileName(), "");
}

// Two types can share an extension, as XLS and Excel do. A value outside the known types gives an
// empty extension instead of failing.
TEST(ExportFileName, TableTypeExtensions) {
  EXPECT_EQ(TableTypeExtension(etParadox), ".DB");
  EXPECT_EQ(TableTypeExtension(etXLS), ".XLS");
  EXPECT_EQ(TableTypeExtension(etExcel), ".XLS");
  EXPECT_EQ(TableTypeExtension(etAccess), ".MDB");
  EXPECT_EQ(TableTypeExtension(etClipboard), "");
  EXPECT_EQ(TableTypeExtension(etLDIF), ".LDIF");
  EXPECT_EQ(TableTypeExtension(static_cast<TKzETableType>(19)), "");
}

// Every missing parent level of the file path is created, not only the last one.
TEST(ExportFileName, EnsureFileDirectoryCreatesMissingParents) {
  kztest::TempDir temp;
  TRunRecordingExporter e;
  const std::string deep = (temp / "a/b/c/out.xls").string();
  e.EnsureFileDirectory(deep);
  EXPECT_TRUE(std::filesystem::is_directory(temp / "a/b/c"));
  // Short relative directory names are directories too.
  const auto cwd = std::filesystem::current_path();
  // The working directory is switched so that the relative path resolves inside the temp folder,
  // and it is switched back right after the call.
  std::filesystem::current_path(temp.Path());
  e.EnsureFileDirectory("db/x/out.xls");
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_directory(temp / "db/x"));
  // ForceDirectoryPath reports success for an empty path and for the root. It reports failure when
  // part of the path is an existing regular file.
  EXPECT_TRUE(ForceDirectoryPath(""));
  EXPECT_TRUE(ForceDirectoryPath("/"));
  kztest::WriteFile(temp / "file.txt", "x");
  EXPECT_FALSE(ForceDirectoryPath((temp / "file.txt/sub/").string()));
}

// ---------------------------------------------------------------------------

TEST(ExportReferences, DestroyedComponentsAreForgotten) {
  // Destroying a component clears only the exporter's reference to that component: the engine
  // pointer survives the dataset's destruction until the engine itself goes.
  TRunRecordingExporter e;
  auto dataSet = std::make_unique<TMemoryDataSet>(kztest::ThreeRowTable());
  auto engine = std::make_unique<TKzECustomDataEngine>();
  e.SetDataSet(dataSet.get());
  e.SetDataEngine(engine.get());
  dataSet.reset();
  EXPECT_EQ(e.DataSet(), nullptr);
  EXPECT_EQ(e.DataEngine(), engine.get());
  engine.reset();
  EXPECT_EQ(e.DataEngine(), nullptr);
}

// Assign copies the source, file name, action, layout, export-if-empty flag and columns.
// SpecificationDir is not carried over and stays empty.
TEST(ExportReferences, AssignCopiesSourceAndSettings) {
  TMemoryDataSet dataSet(kztest::ThreeRowTable());
  TRunRecordingExporter source;
  source.SetDataSet(&dataSet);
  source.SetColumnSource(csDataSet);
  source.SetFileName("x.xls");
  source.SetActionAfterExport(aeOpenView);
  source.SetLayout(elTabularForm);
  source.SetExportIfEmpty(false);
  source.SetSpecificationDir("specs");
  source.Columns()->Add()->SetFieldName("ID");
  TRunRecordingExporter target;
  target.Assign(source);
  EXPECT_EQ(target.DataSet(), &dataSet);
  EXPECT_EQ(target.ColumnSource(), csDataSet);
  EXPECT_EQ(target.FileName(), "x.xls");
  EXPECT_EQ(target.ActionAfterExport(), aeOpenView);
  EXPECT_EQ(target.Layout(), elTabularForm);
  EXPECT_FALSE(target.ExportIfEmpty());
  EXPECT_EQ(target.SpecificationDir(), "");
  ASSERT_EQ(target.Columns()->Count(), 1);
  EXPECT_EQ(target.Columns()->Items(0)->FieldName(), "ID");
}

// ---------------------------------------------------------------------------

TEST(ExportProgress, UpdateFollowsStepAndNeedsAWindow) {
  // Without a window, UpdateProgress and CloseProgress return false. ShowProgress with a maximum
  // of 10 makes the bar visible.
  TRunRecordingExporter e;
  EXPECT_FALSE(e.UpdateProgress("Exporting...", 1));
  EXPECT_FALSE(e.CloseProgress());
  ASSERT_TRUE(e.ShowProgress("Gen", "Exporting...", "&Cancel", 0, 10, 0));
  EXPECT_TRUE(e.ProgressForm()->ProgressBar.Visible);
  // With step 5 the window changes only at multiples of the step: position 5 writes "(5/10)", and
  // 7 returns true but changes nothing. Step 0 updates on every call.
  e.Statistic()->SetUpdateStep(5);
  EXPECT_TRUE(e.UpdateProgress("Exporting...", 5));
  EXPECT_EQ(e.ProgressForm()->lblStatus, "Exporting... (5/10)");
  EXPECT_EQ(e.ProgressForm()->ProgressBar.Position, 5);
  EXPECT_TRUE(e.UpdateProgress("Done", 7));  // not a multiple: nothing changes
  EXPECT_EQ(e.ProgressForm()->lblStatus, "Exporting... (5/10)");
  e.Statistic()->SetUpdateStep(0);
  EXPECT_TRUE(e.UpdateProgress("Done", 7));
  EXPECT_EQ(e.ProgressForm()->lblStatus, "Done (7/10)");
  // SetCanceled marks the open window, which IsCanceled then reports.
  e.SetCanceled(true);
  EXPECT_TRUE(e.IsCanceled());
  EXPECT_TRUE(e.CloseProgress());
  EXPECT_FALSE(e.IsCanceled());  // the request lived with the window
  // A maximum of 0 hides the bar, as in the negative record count run.
  ASSERT_TRUE(e.ShowProgress("Gen", "", "", 0, 0, 0));
  EXPECT_FALSE(e.ProgressForm()->ProgressBar.Visible);
}

}  // namespace
}  // namespace kz

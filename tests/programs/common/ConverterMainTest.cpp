// The converters' shared body: usage text, argument handling, the run and
// its exit codes, the top-level error report. The probe programs link the
// body with a small text exporter and run as subprocesses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "programs/common/ConverterMain.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"

namespace kz {
namespace {

namespace fs = std::filesystem;
using kztest::RunResult;
using kztest::TableValue;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Usage text of the probe built without a table argument, compared byte for byte; its last line is
// the probe's UsageLine, and only that line differs in the table-argument build.
const std::string kUsage2 =
    "PROBECONV v4.93 - part of KzExport, free software under the Apache License 2.0\n"
    "https://github.com/kzexport/kzexport\n"
    "convert Paradox/dBase tables into probe text\n"
    "\n"
    "PROBECONV.EXE <source.db(f)> <target.txt> [/p:password]\n";

// Path of one of the two probe builds below the build tree: the table-argument build needs the
// table name as a third argument, the other build does not.
std::string Probe(bool tableArgument = false) {
  return kztest::BuiltProgram(tableArgument ? "tests/programs/common/converter_probe_table"
                                            : "tests/programs/common/converter_probe")
      .string();
}

class Converter : public ::testing::Test {
 protected:
  // Every test starts with orders.dbf, holding two records of a numeric ID and a ten-character
  // NAME, in its own temporary folder. That folder is also the working folder of each run, so bare
  // names such as orders.dbf and out.txt resolve there.
  void SetUp() override {
    kztest::DBaseWriter writer(temp_ / "orders.dbf", {{"ID", 'N', 5, 0}, {"NAME", 'C', 10}});
    writer.Add({TableValue::Int64(1), TableValue::Str("first")});
    writer.Add({TableValue::Int64(2), TableValue::Str("second")});
    writer.Close();
  }
  // Puts the probe's path in front as argv[0], runs it as a subprocess in temp_, and returns its
  // exit code with the captured stdout and stderr.
  RunResult Run(std::vector<std::string> args, bool tableArgument = false) {
    args.insert(args.begin(), Probe(tableArgument));
    return kztest::Run(args, temp_.Path());
  }
  kztest::TempDir temp_;
};

TEST_F(Converter, TooFewArgumentsPrintUsageAndTouchNothing) {
  // Both no argument and one argument are fewer than the two the plain probe needs: the usage goes
  // to stdout and the exit code is still 0.
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"orders.dbf"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, kUsage2);
    EXPECT_EQ(r.Err, "");
  }
  // The table-argument probe needs three arguments, so source and target alone still give its
  // usage, whose last line names <table_name>, and no target file is created.
  RunResult r = Run({"orders.dbf", "out.txt"}, true);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_THAT(r.Out, HasSubstr("\n\nPROBECONV.EXE <source.db(f)> <target.txt> <table_name> [/p:password]\n"));
  EXPECT_FALSE(fs::exists(temp_ / "out.txt"));
}

TEST_F(Converter, VersionAndHelpSwitches) {
  RunResult r = Run({"--version"});
  EXPECT_EQ(r.ExitCode, 0);
  // The version switch prints the bare version, without the v of the usage banner.
  EXPECT_EQ(r.Out, "PROBECONV 4.93\n");
  for (const char* help : {"--help", "-h"}) {
    r = Run({help});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, kUsage2) << help;
  }
}

TEST_F(Converter, ExportsTheTableSilently) {
  // A third argument that is not a password switch, given to the probe that takes no table name,
  // is ignored.
  RunResult r = Run({(temp_ / "orders.dbf").string(), (temp_ / "out.txt").string(), "surplus"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "");
  // With no password switch and no table name the first line holds empty lists. The captions
  // follow, then one line per record, each value followed by ';'.
  EXPECT_EQ(kztest::ReadFile(temp_ / "out.txt"), "passwords= table=\nID;NAME;\n1;first;\n2;second;\n");
}

TEST_F(Converter, SourceWithoutDirectoryIsReadFromTheCurrentOne) {
  RunResult r = Run({"orders.dbf", "out"});
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  // A target named without an extension gets the extension of the exporter's table type; the probe
  // sets etXLS, hence .XLS in upper case.
  EXPECT_TRUE(fs::exists(temp_ / "out.XLS"));  // the table type's extension was added
}

TEST_F(Converter, PasswordSwitchAndTableNameArgument) {
  // The /p: prefix matches in either case, and an empty password is still recorded as []. -p: and
  // /q: are not the switch and leave the list empty. In the table-argument build the third
  // argument becomes the table name, and a switch may follow it.
  struct Case {
    std::vector<std::string> args;
    bool tableArgument;
    const char* firstLine;
  } cases[] = {
      {{"orders.dbf", "out.txt", "/p:Secret"}, false, "passwords=[Secret] table="},
      {{"orders.dbf", "out.txt", "/P:"}, false, "passwords=[] table="},
      {{"orders.dbf", "out.txt", "-p:Secret"}, false, "passwords= table="},
      {{"orders.dbf", "out.txt", "/q:Secret"}, false, "passwords= table="},
      {{"orders.dbf", "out.txt", "Orders"}, true, "passwords= table=Orders"},
      {{"orders.dbf", "out.txt", "Orders", "/P:x"}, true, "passwords=[x] table=Orders"},
  };
  // Each case overwrites out.txt, and only its first line is compared: the passwords and table the
  // exporter saw. The case's last argument labels a failure.
  for (const Case& c : cases) {
    RunResult r = Run(c.args, c.tableArgument);
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    const std::string out = kztest::ReadFile(temp_ / "out.txt");
    EXPECT_EQ(out.substr(0, out.find('\n')), c.firstLine) << c.args.back();
  }
}

// A table whose header says 1252 but whose text is 1251: "/cp:" names the
// right page in any spelling, next to a password switch in any order. The
// run's own code page comes from the environment (KZ_ANSI_CP).
TEST_F(Converter, CodePageSwitchOverridesTheTableHeader) {
  kztest::DBaseWriter writer(temp_ / "cyr.dbf", {{"NAME", 'C', 10}});
  writer.Add({TableValue::Str("\xCF\xF0\xE8\xE2\xE5\xF2")});  // "Привет" in 1251
  writer.Close();
  const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  struct Case {
    std::vector<std::string> switches;
    const char* ansi;
    std::string firstValue;
  } cases[] = {
      {{}, "65001", "\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2"},  // read as 1252
      {{"/cp:1251"}, "65001", privet},
      {{"/CP:Windows-1251", "/p:x"}, "65001", privet},
      {{"/p:x", "/cp:cp1251"}, "65001", privet},
      {{"/cp:1251"}, "1251", "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {{"/cp:koi8-r"}, "65001", ""},  // another Cyrillic page: other letters
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so each case sets KZ_ANSI_CP for its own run.
    kztest::ScopedEnv env;
    env.Set("KZ_ANSI_CP", c.ansi);
    std::vector<std::string> args = {"cyr.dbf", "out.txt"};
    // The switches follow source and target in the order each case lists them, so a code page
    // switch is tried both before and after a password switch.
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    RunResult r = Run(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Err, "");
    const std::string out = kztest::ReadFile(temp_ / "out.txt");
    // Cuts the single value out of the output. It starts after the last caption line NAME; and its
    // newline, six characters in all, and ends at the last ';' plus newline. For output ending
    // NAME; newline abc; newline, this gives abc.
    const std::string value =
        out.substr(out.rfind("NAME;\n") + 6, out.rfind(";\n") - out.rfind("NAME;\n") - 6);
    // An empty expectation marks the koi8-r case, whose exact letters are not fixed; that case
    // only checks that the value differs from the 1251 reading.
    if (!c.firstValue.empty())
      EXPECT_EQ(value, c.firstValue) << c.ansi;
    else
      EXPECT_NE(value, privet);
  }
}

TEST_F(Converter, UnknownCodePageIsAnErrorNamingIt) {
  // An unknown name and an unknown number are both refused with exit code 1 and the value quoted
  // in the report on stdout, and no target file is made.
  RunResult r = Run({"orders.dbf", "out.txt", "/cp:klingon-8"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_THAT(r.Out, HasSubstr("'klingon-8'"));
  EXPECT_FALSE(fs::exists(temp_ / "out.txt"));
  r = Run({"orders.dbf", "out.txt", "/cp:99999"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_THAT(r.Out, HasSubstr("'99999'"));
}

// Text the run's code page cannot hold becomes '?', the run succeeds, and one
// warning line at the end counts the characters.
TEST_F(Converter, TextTheCodePageCannotHoldGivesOneWarningLine) {
  kztest::DBaseWriter writer(temp_ / "cyr.dbf", {{"NAME", 'C', 10}});
  writer.Add({TableValue::Str("\xCF\xF0\xE8 ok")});
  writer.Add({TableValue::Str("\xE2\xE5")});
  writer.Close();
  kztest::ScopedEnv env;
  env.Set("KZ_ANSI_CP", "1252");
  // The run's page is 1252 while the text is read as 1251, so characters that 1252 cannot hold are
  // written as ?.
  RunResult r = Run({"cyr.dbf", "out.txt", "/cp:1251"});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_THAT(kztest::ReadFile(temp_ / "out.txt"), HasSubstr("??? ok;\n??;\n"));
  EXPECT_THAT(r.Err,
              MatchesRegex("Warning: 5 characters [^\n]*code page 1252[^\n]*LANG[^\n]*KZ_ANSI_CP[^\n]*\n"));
  r = Run({"orders.dbf", "out.txt"});
  EXPECT_EQ(r.Err, "") << "nothing replaced, nothing said";
}

// A table whose memo file is missing: refused with a report that names
// /salvage; with the switch (any letter case) it converts, its memos empty,
// one line says what was given up, and the exit code is 0.
TEST_F(Converter, SalvageReadsWhatADamagedTableStillHolds) {
  kztest::DBaseWriterOptions options;
  options.Version = 0x8B;
  {
    // The braces end the writer before its memo file is removed below.
    kztest::DBaseWriter writer(temp_ / "notes.dbf", {{"NAME", 'C', 8}, {"NOTES", 'M'}}, options);
    writer.Add({TableValue::Str("kept"), TableValue::Str("lost memo")});
  }
  // Deleting the memo file the writer left beside the table is the damage this test needs.
  fs::remove(temp_ / "notes.dbt");
  // Without /salvage the run fails with exit code 1 and the report on stdout, and no target is
  // written.
  RunResult r = Run({"notes.dbf", "out.txt"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_THAT(r.Out, HasSubstr("Memo file .dbt is missing"));
  EXPECT_THAT(r.Out, HasSubstr("/salvage"));
  EXPECT_FALSE(fs::exists(temp_ / "out.txt"));
  for (const char* salvage : {"/salvage", "/SALVAGE"}) {
    r = Run({"notes.dbf", "out.txt", salvage});
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    // The stderr line names the table and counts one missing memo file.
    EXPECT_THAT(r.Err, MatchesRegex("Salvaged notes.dbf: 1 missing memo file [^\n]*\n"));
    // The record's NAME survives the salvage.
    EXPECT_THAT(kztest::ReadFile(temp_ / "out.txt"), HasSubstr("kept;"));
  }
}

// A table that names no code page is read in the page its text reads in
// most plausibly, and one line names it and the switch that chooses another.
TEST_F(Converter, AGuessedCodePageIsNamedInOneLine) {
  kztest::DBaseWriterOptions options;
  options.LanguageId = 0;  // no code page recorded
  {
    kztest::DBaseWriter writer(temp_ / "cyr.dbf", {{"NAME", 'C', 20}}, options);
    writer.Add({TableValue::Str("\xC8\xE2\xE0\xED\xEE\xE2 \xCF\xE5\xF2\xF0")});  // "Иванов Петр" in 1251
  }
  kztest::ScopedEnv env;
  // With a UTF-8 run page, the text read in the guessed page is written to out.txt as UTF-8 bytes.
  env.Set("KZ_ANSI_CP", "65001");
  RunResult r = Run({"cyr.dbf", "out.txt"});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  // The note goes to stderr and names the table, the guessed page and the /cp: switch, while the
  // exit code stays 0.
  EXPECT_THAT(r.Err, MatchesRegex("Note: cyr.dbf [^\n]*code page 1251[^\n]*/cp:[^\n]*\n"));
  EXPECT_THAT(kztest::ReadFile(temp_ / "out.txt"),
              HasSubstr("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2 \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80"));
  r = Run({"orders.dbf", "out.txt"});
  EXPECT_EQ(r.Err, "") << "a table that records its code page: no guess";
}

TEST_F(Converter, MissingTableGivesTheTopLevelReport) {
  RunResult r = Run({"missing.dbf", "out.txt"});
  EXPECT_EQ(r.ExitCode, 1);
  // The first line gives the exception class, the probe's module name and an address of exactly
  // eight upper-case hex digits. The second line is the message, which names the missing table and
  // ends in a full stop.
  EXPECT_THAT(r.Out, MatchesRegex("Exception EDBEngineError in module converter_probe at "
                                  "[0-9A-F]{8}\\.\n[^\n]*missing[^\n]*\\.\n"));
  // The whole report goes to stdout and stderr stays empty, unlike the export failures below.
  EXPECT_EQ(r.Err, "");
  EXPECT_FALSE(fs::exists(temp_ / "out.txt"));
}

TEST_F(Converter, FailedExportIsReportedWithExitCodeOne) {
  // The probe's exporter throws EInOutError when it cannot open the target. That failure goes to
  // stderr after the 'Error of data export.' prefix rather than as the two-line report, and stdout
  // stays empty.
  RunResult r = Run({"orders.dbf", (temp_ / "no/such/dir/out.txt").string()});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err,
            "Error of data export.: Cannot create file " + (temp_ / "no/such/dir/out.txt").string() + "\n");
}

// A message is shown whole, its control bytes escaped, naming the file it is
// about (a message of the export that names no file is about the target).
TEST_F(Converter, MessagesShowEveryByteAndNameTheirFile) {
  kztest::DBaseWriter writer(temp_ / "ctl.dbf", {{"NAME", 'C', 20}});
  // The leading ! makes the probe's exporter throw a message holding this value, then a NUL byte
  // and ' after NUL'; the value itself holds an escape byte.
  writer.Add({TableValue::Str("!Ta\x1B[2Jble")});
  writer.Close();
  const RunResult r = Run({"ctl.dbf", "out.txt"});
  EXPECT_EQ(r.ExitCode, 1);
  // The escape byte and the NUL appear as \x1B and \x00, and nothing after the NUL is lost. The
  // exporter's message names no file, so it is prefixed with the target out.txt.
  EXPECT_EQ(r.Err, "Error of data export.: out.txt: value !Ta\\x1B[2Jble\\x00 after NUL\n");
}

TEST_F(Converter, TargetsThatNoFileCanReplaceAreRefused) {
  fs::create_directory(temp_ / "folder");
  // The named pipe is made with owner read and write only; it exists as a path but is not a
  // regular file. The assertion stops the test if the pipe cannot be made.
  ASSERT_EQ(::mkfifo((temp_ / "fifo").c_str(), 0600), 0);
  // Each target is paired with the reason its report must hold: an empty name, a trailing
  // separator, a directory, a device and a pipe.
  const std::pair<std::string, std::string> cases[] = {
      {"", "the target name is empty"},           {"folder/", "folder/: it names no file"},
      {"folder", "folder: Is a directory"},       {"/dev/null", "/dev/null: it is not a regular file"},
      {"fifo", "fifo: it is not a regular file"},
  };
  for (const auto& [target, reason] : cases) {
    SCOPED_TRACE(target);
    const RunResult r = Run({"orders.dbf", target});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_THAT(r.Out, HasSubstr(reason));
  }
  // The refusal comes before the default extension is added and before anything is written: no
  // .XLS appears beside /dev/null or from the empty name, and the folder stays empty.
  EXPECT_FALSE(fs::exists("/dev/null.XLS"));
  EXPECT_FALSE(fs::exists(temp_ / ".XLS"));
  EXPECT_TRUE(fs::is_empty(temp_ / "folder"));
}

// ---------------------------------------------------------------------------

TEST(ConverterArguments, SourcePathSplitsAtItsLastSeparator) {
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
  } cases[] = {
      {"orders.db", "", "orders.db"},
      {"C:orders.db", "C:", "orders.db"},
      {"C:\\data\\orders.db", "C:\\data\\", "orders.db"},
      {"/srv/data/orders.dbf", "/srv/data/", "orders.dbf"},
      {"dir\\sub/orders.db", "dir\\sub/", "orders.db"},
  };
  for (const Case& c : cases) {
    std::string directory, file;
    // The split is at the last backslash, slash or drive colon. The directory keeps that separator
    // and the file is the rest; a path with none of them has an empty directory.
    SplitSourcePath(c.path, directory, file);
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(file, c.file) << c.path;
  }
}

TEST(ConverterArguments, PasswordSwitchComparesItsPrefixWithoutCase) {
  std::string password = "unchanged";
  // /P without a colon, -p: and an empty argument are not the switch and return false.
  EXPECT_TRUE(ParsePasswordSwitch("/p:MixedCase", password));
  EXPECT_EQ(password, "MixedCase");
  EXPECT_TRUE(ParsePasswordSwitch("/P:", password));
  EXPECT_EQ(password, "");
  EXPECT_FALSE(ParsePasswordSwitch("/P", password));
  EXPECT_FALSE(ParsePasswordSwitch("-p:x", password));
  EXPECT_FALSE(ParsePasswordSwitch("", password));
}

TEST(ConverterArguments, ReportAddsAFullStopOnlyWhenMissing) {
  // The address is printed as eight upper-case hex digits with zero padding, so 0x40A1B2 gives
  // 0040A1B2, and the message gets a full stop.
  EXPECT_EQ(TopLevelErrorReport("EDBEngineError", "sheetconv", 0x40A1B2, "Table not found"),
            "Exception EDBEngineError in module sheetconv at 0040A1B2.\nTable not found.\n");
  // Above eight digits only the low 32 bits show, so 0x1234567890 prints as 34567890; a message
  // that already ends in a full stop gets no second one.
  EXPECT_EQ(TopLevelErrorReport("EFoo", "x", 0x1234567890ull, "Done."),
            "Exception EFoo in module x at 34567890.\nDone.\n");
  // The length 15 keeps the embedded NUL in the string. The report escapes it and the escape byte
  // as \x00 and \x1B, and adds the full stop after the closing quote.
  EXPECT_EQ(TopLevelErrorReport("EFoo", "x", 0, std::string("Field 'a\x1B[2J\0b'", 15)),
            "Exception EFoo in module x at 00000000.\nField 'a\\x1B[2J\\x00b'.\n");
}

}  // namespace
}  // namespace kz

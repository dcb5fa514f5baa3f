// What the four converters share, run as a user runs them: the usage text,
// the README's sample, target names and the report of a missing table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/programs/common/Converters.h"

namespace kztest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string Upper(std::string text) {
  // Each char is cast to unsigned char before std::toupper, so bytes above 127 are never passed as
  // negative values, which that function does not accept.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Lists every entry below dir, files and folders at any depth, as paths relative to dir. The list
// is sorted so it compares equal whatever order the directory yields.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(entry.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

class ConverterProgram : public ::testing::TestWithParam<Converter> {
 protected:
  const Converter& converter_ = GetParam();
};

TEST_P(ConverterProgram, TooFewArgumentsGiveTheUsageTextAndNoFile) {
  const std::string name = Upper(converter_.Name);
  // The expected usage: the upper-cased name, the version from KZ_PROJECT_VERSION joined as a
  // string literal, the description, and a last line with the target extension and, for the
  // table-argument converter, <table_name>.
  const std::string usage = name +
                            " v" KZ_PROJECT_VERSION
                            " - part of KzExport, free software under the Apache License 2.0\n"
                            "https://github.com/kzexport/kzexport\n" +
                            converter_.Description + "\n\n" + name + ".EXE <source.db(f)> <target" +
                            converter_.Extension + ">" + (converter_.TableArgument ? " <table_name>" : "") +
                            " [/p:password]\n";
  std::vector<std::vector<std::string>> tooFew = {{}, {"orders.db"}};
  // The table-argument converter needs three arguments, so source and target alone are also too
  // few for it.
  if (converter_.TableArgument) tooFew.push_back({"orders.db", std::string("out") + converter_.Extension});
  TempDir dir;
  for (const std::vector<std::string>& args : tooFew) {
    SCOPED_TRACE(args.size());
    const RunResult r = RunConverter(converter_.Program, args, dir.Path());
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, usage);
    EXPECT_EQ(r.Err, "");
  }
  // No run may create any file in the working folder, not even a scratch one.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST_P(ConverterProgram, ConvertsTheReadmeSampleSilentlyIntoTheTargetAlone) {
  TempDir dir;
  const std::string target = std::string("customers") + converter_.Extension;
  const RunResult r = Convert(converter_, SampleTable().string(), target, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out + r.Err, "") << "a successful run prints nothing";
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{target}) << "no scratch or side file left";
  EXPECT_GT(fs::file_size(dir / target), 0u);
}

TEST_P(ConverterProgram, TargetNamesGetTheDefaultExtensionOrKeepTheirOwn) {
  TempDir dir;
  // A table named without a folder is found in the current one.
  fs::copy_file(SampleTable(), dir / "c.dbf");
  // The sample's .dbt memo file is copied beside it under the matching name c.dbt.
  fs::copy_file(fs::path(SampleTable()).replace_extension(".dbt"), dir / "c.dbt");
  ASSERT_EQ(Convert(converter_, "c.dbf", "report", dir.Path()).ExitCode, 0);
  // A bare target name gets the converter's extension in upper case, so for sheetconv report
  // becomes report.XLS.
  EXPECT_TRUE(fs::exists(dir / ("report" + Upper(converter_.Extension)))) << "default extension added";
  ASSERT_EQ(Convert(converter_, "c.dbf", "report.txt", dir.Path()).ExitCode, 0);
  EXPECT_TRUE(fs::exists(dir / "report.txt")) << "a given extension is kept";
  // Exactly the two sources and the two targets: neither run left another file.
  EXPECT_EQ(
      FilesIn(dir.Path()),
      (std::vector<std::string>{"c.dbf", "c.dbt", "report" + Upper(converter_.Extension), "report.txt"}));
}

TEST_P(ConverterProgram, AMissingTableGivesTheTwoLineReportAndExitCode1) {
  TempDir dir;
  const std::string target = std::string("out") + converter_.Extension;
  const RunResult r = Convert(converter_, "nosuch.dbf", target, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  // "Exception <type> in module <program> at <8 hex digits>." then the message.
  const auto nl = r.Out.find('\n');
  ASSERT_NE(nl, std::string::npos) << r.Out;
  const std::string first = r.Out.substr(0, nl);
  EXPECT_THAT(first, StartsWith("Exception "));
  EXPECT_THAT(first, HasSubstr(std::string(" in module ") + converter_.Name + " at "));
  // The first line ends with a full stop after the address.
  EXPECT_EQ(first.back(), '.') << first;
  const std::string message = r.Out.substr(nl + 1);
  EXPECT_THAT(message, HasSubstr("nosuch")) << "the message names the table";
  // The message is the rest of stdout and must be exactly one line ending in a newline.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "one line: " << message;
  EXPECT_FALSE(fs::exists(dir / target));
}

// On a terminal the progress line is redrawn at most ten times a second, so a
// long run writes little to it. `script` gives the program a terminal.
TEST(ConverterOnATerminal, RedrawsTheProgressLineAtMostTenTimesASecond) {
  // Without script no terminal can be given to the program, so the test is skipped.
  if (kztest::Run({"script", "--version"}).ExitCode != 0)
    GTEST_SKIP() << "script (util-linux) is not installed";
  TempDir dir;
  // With this many records, a redraw per record would give about 300000 carriage returns and break
  // both limits below.
  constexpr int kRecords = 300000;
  {
    DBaseWriter writer(dir / "many.dbf", {{"ID", 'N', 8}, {"NAME", 'C', 12}});
    for (int i = 0; i < kRecords; ++i) writer.Add({TableValue::Int64(i), TableValue::Str("record")});
    writer.Close();
  }
  const std::string command = BuiltProgram("programs/pageconv/pageconv").string() + " many.dbf many.htm";
  // script -q runs the command quietly under a pseudo terminal and -e passes on its exit code. The
  // typescript goes to /dev/null, while what the program draws reaches script's own stdout.
  const RunResult r = kztest::Run({"script", "-qec", command, "/dev/null"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  // Each redraw of the progress line starts with a carriage return, so counting carriage returns
  // counts redraws.
  const auto redraws = std::count(r.Out.begin(), r.Out.end(), '\r');
  EXPECT_GT(redraws, 0) << "the line is drawn";
  EXPECT_LT(r.Out.size(), 200u * 1024) << redraws << " redraws";
  // Ten a second plus five to spare: a run of 3 seconds may redraw up to 35 times.
  EXPECT_LE(static_cast<double>(redraws), 10 * r.Seconds + 5)
      << "at most ten a second, and the first and last";
}

// Each test runs once per entry of kConverters, and the test name ends in the converter's name,
// such as sheetconv.
INSTANTIATE_TEST_SUITE_P(Converters, ConverterProgram, ::testing::ValuesIn(kConverters),
                         [](const ::testing::TestParamInfo<Converter>& info) { return info.param.Name; });

}  // namespace
}  // namespace kztest

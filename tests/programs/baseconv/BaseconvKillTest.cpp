// BASECONV runs that do not finish (killed with SIGKILL at many points of a
// large run, or failing on a bad record) into copies of Access-made databases:
// every table reads in mdb-export exactly as before and the Jackcess check
// passes, also when Jackcess then writes to the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/programs/baseconv/BaseconvFixtures.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/ParadoxWriter.h"

namespace kztest::baseconv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A dBase table large enough for a run of a few seconds, memos included.
fs::path WriteLargeTable(const fs::path& dir, int records) {
  const fs::path path = dir / "large.dbf";
  DBaseWriterOptions options;
  options.Version = 0x83;
  DBaseWriter w(path, {{"NAME", 'C', 30}, {"AMOUNT", 'N', 12, 2}, {"DAY", 'D'}, {"NOTE", 'M'}}, options);
  using V = TableValue;
  for (int i = 0; i < records; ++i)
    w.Add({V::Str("Name " + std::to_string(i)), V::Float(i * 1.25),
           V::DateOf(2000 + i % 20, 1 + i % 12, 1 + i % 28),
           V::Str(i % 5 == 0 ? std::string(200 + i % 700, char('a' + i % 26)) : "")});
  w.Close();
  return path;
}

// Starts BASECONV and kills it after `delay`; true when it was still running.
bool RunAndKill(const std::vector<std::string>& args, Clock::duration delay) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::this_thread::sleep_for(delay);
  const bool running = ::kill(pid, SIGKILL) == 0;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return running && WIFSIGNALED(status);
}

struct Sample {
  const char* File;
  const char* Password;
};

class BaseconvKill : public ::testing::TestWithParam<Sample> {};

TEST_P(BaseconvKill, KilledRunsLeaveAccessMadeDatabasesAsTheyWere) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveReaders()) GTEST_SKIP() << "mdbtools or Java (for the Jackcess check) missing";
  TempDir dir;
  const fs::path source = WriteLargeTable(dir.Path(), 40000);
  const Sample sample = GetParam();
  // Jackcess reads Access 97 files but does not write them.
  const std::string writeCheck = std::string(sample.File).rfind("access97", 0) == 0 ? "" : "Big";
  {
    const fs::path file = dir / sample.File;
    fs::copy_file(TestDataDir() / "mdb" / sample.File, file, fs::copy_options::overwrite_existing);
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    std::vector<std::string> args = {Program().string(), source.string(), file.string(), "Big"};
    if (*sample.Password) args.push_back(std::string("/dbp:") + sample.Password);

    // One whole run on a copy tells how long a run takes.
    const fs::path timing = dir / "timing.mdb";
    fs::copy_file(file, timing, fs::copy_options::overwrite_existing);
    std::vector<std::string> timingArgs = args;
    timingArgs[2] = timing.string();
    const auto start = Clock::now();
    const RunResult whole = kztest::Run(timingArgs);
    const auto took = Clock::now() - start;
    fs::remove(timing);
    if (whole.ExitCode != 0 && (whole.Out + whole.Err).find("read-only") != std::string::npos)
      GTEST_SKIP() << "this engine does not write the format of " << sample.File << " yet";
    ASSERT_EQ(whole.ExitCode, 0) << whole.Out << whole.Err;

    // Runs making the table, then runs replacing it, killed at points spread over the run.
    for (int phase = 0; phase < 2; ++phase) {
      if (phase == 1) {
        const RunResult r = kztest::Run(args);
        ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
      }
      const std::string before = Snapshot(file);
      const fs::path saved = file.string() + ".before";
      fs::copy_file(file, saved, fs::copy_options::overwrite_existing);
      int killed = 0;
      // A quarter and half way through the timed run, and a tenth if neither
      // kill came in time: a later run may go faster than the timed one on a
      // machine whose load changes. A run that ended before its kill made a
      // whole table: the file goes back to what it was for the next kill.
      const int eighths[] = {2, 4, 0};
      for (const int point : eighths) {
        if (point == 0 && killed > 0) break;
        SCOPED_TRACE("phase " + std::to_string(phase) + ", kill at " + std::to_string(point) + "/8");
        if (!RunAndKill(args, point > 0 ? took * point / 8 : took / 10)) {
          fs::copy_file(saved, file, fs::copy_options::overwrite_existing);
          continue;
        }
        ++killed;
        EXPECT_EQ(Snapshot(file), before);
        ExpectJackcessAccepts(file, phase == 1 ? writeCheck : "");
      }
      fs::remove(saved);
      EXPECT_GE(killed, 1) << "no run was killed while running";
    }
    // The file takes a whole run afterwards.
    const RunResult r = kztest::Run(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    ExpectJackcessAccepts(file, writeCheck);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, BaseconvKill,
    ::testing::Values(Sample{"access2000_empty.mdb", ""}, Sample{"access2000_alltypes.mdb", ""},
                      Sample{"access2000_512rows_index.mdb", ""},
                      Sample{"access2000_indexes_relations.mdb", ""},
                      Sample{"access2000_memo_ole_indexes.mdb", ""},
                      Sample{"access2000_with_password.mdb", "password"},
                      Sample{"jet4_engine_created_adox.mdb", ""}, Sample{"jet4_engine_created_empty.mdb", ""},
                      Sample{"access97_made_by_access.mdb", ""}, Sample{"access97_alltypes.mdb", ""}),
    [](const ::testing::TestParamInfo<Sample>& info) {
      std::string name = info.param.File;
      return name.substr(0, name.find('.'));
    });

TEST(BaseconvFailure, ARunFailingOnABadRecordLeavesTheDatabaseByteIdentical) {
  KZ_REQUIRE_TESTDATA();
  TempDir dir;
  // A damaged keyed table: its third record repeats the key of the first.
  const fs::path bad = dir / "dup.db";
  {
    ParadoxWriterOptions keyed;
    keyed.Keyed = true;
    ParadoxWriter w(bad, {{"Code", 'A', 8}, {"Datum", 'D'}}, keyed);
    using V = TableValue;
    for (const char* code : {"a1", "b2", "a1"}) w.Add({V::Str(code), V::DateOf(2001, 2, 3)});
    w.Close();
  }
  const fs::path file = dir / "alltypes.mdb";
  fs::copy_file(TestDataDir() / "mdb" / "access2000_alltypes.mdb", file);
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  // The table first exists with good rows; the failing run would replace it.
  RunResult r = Baseconv({SampleTable().string(), file.string(), "Sammlung"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const std::string before = ReadFile(file);
  r = Baseconv({bad.string(), file.string(), "Sammlung"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE((r.Out + r.Err).find("PrimaryKey"), std::string::npos) << r.Out << r.Err;
  EXPECT_TRUE(ReadFile(file) == before) << "the database is left byte-identical";
  if (HaveReaders()) ExpectJackcessAccepts(file, "Sammlung");
}

// A folder run killed half way: the database has none of its tables, and
// every table it had reads as before.
TEST(BaseconvKillFolder, AKilledFolderRunLeavesTheDatabaseAsItWas) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveReaders()) GTEST_SKIP() << "mdbtools or Java (for the Jackcess check) missing";
  TempDir dir;
  const fs::path folder = dir / "tables";
  fs::create_directory(folder);
  WriteLargeTable(folder, 20000);
  fs::copy_file(folder / "large.dbf", folder / "second.dbf");
  fs::copy_file(folder / "large.dbt", folder / "second.dbt");
  const fs::path file = dir / "alltypes.mdb";
  fs::copy_file(TestDataDir() / "mdb" / "access2000_alltypes.mdb", file);
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  const std::vector<std::string> args = {Program().string(), folder.string(), file.string()};
  const fs::path timing = dir / "timing.mdb";
  fs::copy_file(file, timing);
  const auto start = Clock::now();
  const RunResult whole = kztest::Run({args[0], args[1], timing.string()});
  const auto took = Clock::now() - start;
  ASSERT_EQ(whole.ExitCode, 0) << whole.Out << whole.Err;
  const std::vector<std::string> tables = kztest::access::UserTables(timing);
  for (const char* name : {"large", "second"})
    EXPECT_NE(std::find(tables.begin(), tables.end(), name), tables.end()) << name;

  const std::string before = Snapshot(file);
  const fs::path saved = file.string() + ".before";
  fs::copy_file(file, saved);
  int killed = 0;
  // Half way (in the second table) and, if that came too late (a loaded
  // machine runs the timing run slower than the killed one), a tenth, then a
  // twentieth of the way in.
  for (const int twentieths : {10, 2, 1}) {
    if (killed > 0) break;
    if (!RunAndKill(args, took * twentieths / 20)) {
      fs::copy_file(saved, file, fs::copy_options::overwrite_existing);
      continue;
    }
    ++killed;
    EXPECT_EQ(Snapshot(file), before);
    ExpectJackcessAccepts(file, "");
  }
  EXPECT_GE(killed, 1) << "no run was killed while running";
}

}  // namespace
}  // namespace kztest::baseconv

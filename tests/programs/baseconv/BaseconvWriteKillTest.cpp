// BASECONV killed at one page write after another (strace injects SIGKILL at
// the Nth pwrite64): at every write of the commit and at a sample of those
// before it. The next run brings the database back and completes it, so the
// file then reads in mdb-export as after one clean run and passes the Jackcess
// check; a run creating a database leaves nothing behind, whatever signal
// stops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>

#include "tests/programs/baseconv/BaseconvFixtures.h"
#include "tests/support/DBaseWriter.h"

namespace kztest::baseconv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A dBase table of a few pages of rows, memos included.
fs::path WriteSource(const fs::path& dir) {
  const fs::path path = dir / "source.dbf";
  DBaseWriterOptions options;
  options.Version = 0x83;
  DBaseWriter w(path, {{"NAME", 'C', 30}, {"AMOUNT", 'N', 12, 2}, {"DAY", 'D'}, {"NOTE", 'M'}}, options);
  using V = TableValue;
  for (int i = 0; i < 300; ++i)
    w.Add({V::Str("Name " + std::to_string(i)), V::Float(i * 1.25), V::DateOf(2000 + i % 20, 1 + i % 12, 1),
           V::Str(i % 25 == 0 ? std::string(300 + i, static_cast<char>('a' + i % 26)) : "")});
  w.Close();
  return path;
}

// Rows for the indexed sample table (Long key, two texts), keys it lacks.
fs::path WriteAgentSource(const fs::path& dir) {
  const fs::path path = dir / "agents.dbf";
  DBaseWriter w(path, {{"CD_AGENTE", 'N', 10}, {"RS_AGENTE", 'C', 55}, {"DC_AGENTE", 'C', 55}});
  using V = TableValue;
  for (int i = 0; i < 400; ++i)
    w.Add({V::Float(100000 + i * 7 % 400), V::Str("Agent " + std::to_string(i)),
           V::Str("Desk " + std::to_string(i))});
  w.Close();
  return path;
}

// How a run's page writes go: how many, and the first one that is the
// commit's (the journal's header), or none.
struct WriteTrace {
  int Total = 0;
  int CommitStart = 0;  // 1-based; 0 when no journal was written
};

WriteTrace TraceWrites(const std::vector<std::string>& args, const fs::path& log) {
  std::vector<std::string> traced = {"strace", "-f", "-qq", "-o", log.string(), "-e", "trace=pwrite64,openat",
                                     "--"};
  traced.insert(traced.end(), args.begin(), args.end());
  const RunResult r = kztest::Run(traced);
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  WriteTrace trace;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find("pwrite64(") != std::string::npos) ++trace.Total;
    if (line.find("openat(") != std::string::npos && line.find("-journal\"") != std::string::npos &&
        line.find("O_CREAT") != std::string::npos && trace.CommitStart == 0)
      trace.CommitStart = trace.Total + 1;
  }
  return trace;
}

// Runs the program and stops it with `signal` at its Nth page write.
RunResult RunStoppedAt(const std::vector<std::string>& args, int n, const std::string& signal) {
  std::vector<std::string> traced = {"strace",
                                     "-f",
                                     "-qq",
                                     "-o",
                                     "/dev/null",
                                     "-e",
                                     "trace=pwrite64",
                                     "-e",
                                     "inject=pwrite64:signal=" + signal + ":when=" + std::to_string(n),
                                     "--"};
  traced.insert(traced.end(), args.begin(), args.end());
  return kztest::Run(traced);
}

// The writes to stop at: every one from just before the commit on, and a
// sample of those before.
std::vector<int> KillPoints(const WriteTrace& trace) {
  std::vector<int> points;
  const int commit = trace.CommitStart > 0 ? trace.CommitStart : trace.Total + 1;
  const int dense = std::max(1, commit - 3);
  const int step = std::max(1, dense / 6);
  for (int n = 1; n < dense; n += step) points.push_back(n);
  for (int n = dense; n <= trace.Total; ++n) points.push_back(n);
  return points;
}

struct KillCase {
  const char* Name;
  // Makes the target in dir and answers BASECONV's arguments after the source.
  std::function<std::vector<std::string>(const fs::path& dir, const fs::path& source)> Prepare;
  bool NeedsTestData = false;
  bool AgentSource = false;
};

// A database made here (Jet `version`) holding the table Keep, and the
// table T that the run replaces.
std::vector<std::string> OwnDatabase(const fs::path& dir, const fs::path& source, int version) {
  const fs::path file = dir / "target.mdb";
  {
    auto db = jet::Database::Create(file.string(), 1252, version);
    db->CreateTable("Keep",
                    {{"Id", jet::ColumnType::Long, 0, true}, {"Name", jet::ColumnType::Text, 20, false}});
    auto w = db->OpenTable("Keep");
    for (int i = 0; i < 50; ++i)
      w->AppendRow({jet::Value::Int(i), jet::Value::Utf8("keep " + std::to_string(i))});
  }
  const RunResult r = Baseconv({source.string(), file.string(), "T"}, dir);
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  return {file.string(), "T"};
}

const KillCase kCases[] = {
    {"Jet 4 replace", [](const fs::path& d, const fs::path& s) { return OwnDatabase(d, s, 4); }},
    {"Jet 3 replace", [](const fs::path& d, const fs::path& s) { return OwnDatabase(d, s, 3); }},
    {"append into an indexed table",
     [](const fs::path& d, const fs::path&) {
       const fs::path file = d / "target.mdb";
       fs::copy_file(TestDataDir() / "mdb" / "access2000_512rows_index.mdb", file);
       fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
       return std::vector<std::string>{file.string(), "Table1", "/a"};
     },
     true, true},
};

TEST(BaseconvWriteKill, EveryKillDuringTheCommitIsUndoneByTheNextRun) {
  if (!HaveProgram("strace") || !HaveReaders()) GTEST_SKIP() << "strace, mdbtools or Java missing";
  for (const KillCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    if (c.NeedsTestData && TestDataDir().empty()) continue;
    TempDir dir;
    const fs::path source = c.AgentSource ? WriteAgentSource(dir.Path()) : WriteSource(dir.Path());
    const std::vector<std::string> targetArgs = c.Prepare(dir.Path(), source);
    const fs::path target = targetArgs[0];
    std::vector<std::string> args = {Program().string(), source.string()};
    args.insert(args.end(), targetArgs.begin(), targetArgs.end());
    const std::string base = ReadFile(target);

    // One clean run tells what the file must read as, and where its writes go.
    const WriteTrace trace = TraceWrites(args, dir / "trace.log");
    ASSERT_GT(trace.CommitStart, 1) << "the commit writes a journal";
    const std::string expected = Snapshot(target);
    for (const int n : KillPoints(trace)) {
      SCOPED_TRACE("killed at page write " + std::to_string(n) + " of " + std::to_string(trace.Total));
      WriteFile(target, base);
      const RunResult killed = RunStoppedAt(args, n, "SIGKILL");
      ASSERT_NE(killed.ExitCode, 0) << "the run was stopped";
      const RunResult again = kztest::Run(args);
      ASSERT_EQ(again.ExitCode, 0) << again.Out << again.Err;
      // A journal was there exactly when the commit had begun.
      EXPECT_EQ(again.Err.find("an unfinished commit was rolled back") != std::string::npos,
                n >= trace.CommitStart)
          << again.Err;
      EXPECT_EQ(Snapshot(target), expected);
      if (n >= trace.CommitStart) ExpectJackcessAccepts(target, "");
      EXPECT_FALSE(fs::exists(target.string() + "-journal"));
    }
  }
}

// A run creating a database, stopped at any page write by SIGKILL or at one
// by another signal, leaves the folder as it was; the next run makes it.
TEST(BaseconvWriteKill, AStoppedRunCreatingADatabaseLeavesNothing) {
  if (!HaveProgram("strace") || !HaveReaders()) GTEST_SKIP() << "strace, mdbtools or Java missing";
  // A test started in the background of a script ignores SIGINT, and its
  // children would too: they get the default back.
  std::signal(SIGINT, SIG_DFL);
  TempDir dir;
  const fs::path source = WriteSource(dir.Path());
  const fs::path target = dir / "new.mdb";
  const std::vector<std::string> args = {Program().string(), source.string(), target.string(), "T"};
  const std::vector<std::string> before = FolderEntries(dir.Path());
  const WriteTrace trace = TraceWrites(args, dir / "trace.log");
  ASSERT_GT(trace.Total, 10);
  fs::remove(dir / "trace.log");
  const std::string expected = Snapshot(target);
  fs::remove(target);
  std::vector<std::pair<int, std::string>> stops;
  for (int n = 1; n <= trace.Total; ++n) stops.emplace_back(n, "SIGKILL");
  for (const char* signal : {"SIGTERM", "SIGHUP", "SIGINT"}) stops.emplace_back(trace.Total / 2, signal);
  for (const auto& [n, signal] : stops) {
    SCOPED_TRACE(signal + " at page write " + std::to_string(n));
    const RunResult stopped = RunStoppedAt(args, n, signal);
    ASSERT_NE(stopped.ExitCode, 0);
    ASSERT_EQ(FolderEntries(dir.Path()), before);
  }
  const RunResult r = kztest::Run(args);
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(Snapshot(target), expected);
  ExpectJackcessAccepts(target, "T");
}

}  // namespace
}  // namespace kztest::baseconv

// What the four converters promise about files, run as a user runs them: a
// file of the source table is never written, an output appears only when
// complete (a page together with its pictures), a killed run leaves nothing
// behind, a replaced file keeps its mode and links, the pictures of a page
// are its own, and binary content stays out of text outputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/vcl/BmpImages.h"
#include "tests/programs/common/Converters.h"

namespace kztest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Every file of a folder (recursively) with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Keys are paths relative to dir, so two snapshots are equal only when the same names hold the
  // same content. A symlink is recorded by its target text rather than by what it points at, and a
  // folder by a marker, so retargeting a link or creating a folder shows as a difference.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    files[name] = entry.is_symlink()        ? "-> " + fs::read_symlink(entry.path()).string()
                  : entry.is_regular_file() ? ReadFile(entry.path())
                                            : "(folder)";
  }
  return files;
}

TEST(ConverterFiles, NoFileOfTheSourceTableIsEverATarget) {
  TempDir dir;
  {
    ParadoxWriter paradox(dir / "orders.db", {{"Name", 'A', 10}, {"Note", 'M', 10}});
    paradox.Add({TableValue::Str("first"), TableValue::Str(std::string(300, 'x'))});
  }
  WriteFile(dir / "orders.px", "primary index");
  {
    DBaseWriterOptions options;
    options.Version = 0x83;
    DBaseWriter dbase(dir / "items.dbf", {{"NAME", 'C', 10}, {"NOTE", 'M'}}, options);
    dbase.Add({TableValue::Str("first"), TableValue::Str("memo text")});
  }
  fs::create_directory(dir / "out");
  // These links carry output-like names but reach the source table's own files. The run must still
  // refuse them, so the check cannot rest on the name or extension alone.
  fs::create_symlink(dir / "orders.db", dir / "out" / "link.xls");
  fs::create_symlink(dir / "items.dbt", dir / "out" / "memo.htm");
  ASSERT_TRUE(fs::exists(dir / "orders.mb"));
  ASSERT_TRUE(fs::exists(dir / "items.dbt"));
  // Taken after all setup, so any file or folder a refused run writes or creates, temporaries
  // included, fails the comparison at the end.
  const auto before = Snapshot(dir.Path());

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"orders.db", "orders.db"},      {"orders.db", "orders.mb"}, {"orders.db", "orders.px"},
      {"orders.db", "out/link.xls"},   {"items.dbf", "items.dbf"}, {"items.dbf", "items.dbt"},
      {"items.dbf", "./out/memo.htm"},
  };
  // Every converter is paired with every source and one of its own files: the table, its memo, its
  // index, or a link reaching one of them. Each run is made from dir so paths stay relative, and
  // the message must name the target exactly as given.
  for (const Converter& converter : kConverters) {
    for (const auto& [source, target] : cases) {
      SCOPED_TRACE(std::string(converter.Program) + " " + source + " " + target);
      const RunResult r = Convert(converter, source, target, dir.Path());
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_THAT(r.Out + r.Err, HasSubstr("Cannot write " + target + ": it is the source table's file"));
      EXPECT_EQ(Snapshot(dir.Path()), before) << "nothing written, nothing created";
    }
  }
}

// Gives sheetconv more rows than it accepts, with its error naming 65536. The old big.xls must be
// byte for byte unchanged, and the folder must hold only big.dbf and big.xls.
TEST(ConverterFiles, AFailedRunLeavesTheEarlierTargetAndNoPartialFile) {
  TempDir dir;
  {
    DBaseWriter big(dir / "big.dbf", {{"N", 'N', 6}});
    for (int i = 0; i < 70000; ++i) big.Add({TableValue::Int64(i)});
  }
  WriteFile(dir / "big.xls", "the worksheet of yesterday");
  const RunResult r = RunConverter("programs/sheetconv/sheetconv", {"big.dbf", "big.xls"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_THAT(r.Err, HasSubstr("65536")) << r.Out;
  EXPECT_EQ(ReadFile(dir / "big.xls"), "the worksheet of yesterday");
  EXPECT_EQ(Snapshot(dir.Path()).size(), 2u) << "no temporary file left";
}

TEST(ConverterFiles, TargetsInAFolderNotYetThereAreCreated) {
  for (const Converter& converter : kConverters) {
    SCOPED_TRACE(converter.Program);
    TempDir dir;
    const std::string target = "new/sub/out" + std::string(converter.Extension);
    const RunResult r = Convert(converter, SampleTable().string(), target, dir.Path());
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_TRUE(fs::is_regular_file(dir / target));
    // The umask can be read only by setting it, so it is set to 0 and put back at once. A new file
    // must get 0666 less the mask: under a mask of 022 that is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir / target).permissions()), 0666u & ~mask)
        << "the mode of any new file";
  }
}

// Two tables with bitmaps of different sizes become two pages in one folder. Each page's pictures
// are named after the page's own file name, so the second run does not touch fish_img1.bmp. The
// space in "bird list" stays literal in the file name but is percent-encoded in the src.
TEST(ConverterFiles, PagesInOneFolderKeepTheirOwnPictures) {
  TempDir dir;
  fs::create_directory(dir / "a");
  fs::create_directory(dir / "b");
  const std::string first = MakeBmp(3, 2, 24);
  const std::string second = MakeBmp(5, 4, 8);
  WriteTypesTable(dir / "a", first);
  WriteTypesTable(dir / "b", second);
  for (const auto& [table, page] :
       {std::pair{"a/types.db", "out/fish.htm"}, {"b/types.db", "out/bird list.htm"}})
    ASSERT_EQ(RunConverter("programs/pageconv/pageconv", {table, page}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(ReadFile(dir / "out" / "fish_img1.bmp"), first);
  EXPECT_EQ(ReadFile(dir / "out" / "bird list_img1.bmp"), second);
  EXPECT_THAT(ReadFile(dir / "out" / "fish.htm"), HasSubstr("<img src=\"fish_img1.bmp\""));
  EXPECT_THAT(ReadFile(dir / "out" / "bird list.htm"), HasSubstr("<img src=\"bird%20list_img1.bmp\""));
}

// A Paradox table of one picture per record.
void WritePictureTable(const fs::path& path, const std::vector<std::string>& pictures) {
  ParadoxWriter table(path, {{"Name", 'A', 10}, {"Photo", 'G', 10}});
  // Each record has the same name and one picture, in vector order, so picture i becomes
  // page_img(i+1).bmp.
  for (const std::string& picture : pictures)
    table.Add({TableValue::Str("row"), TableValue::Blob(GraphicBlob(picture))});
}

// A good run first fills out with the page and its pictures. In the bad table only the last
// picture is not a bitmap, so the failing run reaches it after every other picture has been
// handled, yet out must still match the earlier snapshot.
TEST(ConverterFiles, APageThatFailsOnAPictureReplacesNoneOfItsFiles) {
  // Three pictures, the third one broken; and more pictures than the run
  // keeps open at once, the last one broken.
  for (const int count : {3, 100}) {
    SCOPED_TRACE(count);
    TempDir dir;
    fs::create_directory(dir / "good");
    fs::create_directory(dir / "bad");
    std::vector<std::string> good, bad;
    for (int i = 0; i < count; ++i) {
      good.push_back(MakeBmp(1 + i % 7, 2, 24));
      bad.push_back(i + 1 < count ? MakeBmp(2, 1 + i % 5, 8) : "not a bitmap");
    }
    WritePictureTable(dir / "good" / "pics.db", good);
    WritePictureTable(dir / "bad" / "pics.db", bad);
    const std::string pageconv = "programs/pageconv/pageconv";
    ASSERT_EQ(RunConverter(pageconv, {"good/pics.db", "out/page.htm"}, dir.Path()).ExitCode, 0);
    const auto before = Snapshot(dir / "out");
    // The page plus one file per picture: 4 files for count 3 and 101 for count 100.
    ASSERT_EQ(before.size(), static_cast<size_t>(count) + 1) << "the page and its pictures";
    EXPECT_EQ(before.at("page_img" + std::to_string(count) + ".bmp"), good.back());

    RunResult r = RunConverter(pageconv, {"bad/pics.db", "out/page.htm"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_THAT(r.Err, HasSubstr("out/page.htm: Field Photo"));
    EXPECT_EQ(Snapshot(dir / "out"), before) << "the earlier page and its pictures, byte for byte";

    // With a target in folders that do not exist yet, a failing run must also remove the folders
    // it made, down to "new" itself.
    r = RunConverter(pageconv, {"bad/pics.db", "new/sub/page.htm"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "new")) << "the folders made for the run go with it";
  }
}

TEST(ConverterFiles, AKilledRunLeavesOnlyTheEarlierOutput) {
  TempDir dir;
  {
    DBaseWriter rows(dir / "rows.dbf", {{"NAME", 'C', 60}, {"N", 'N', 10}, {"NOTE", 'C', 250}});
    // Fields of 60, 10 and 250 characters over 65000 rows make a run long enough to be stopped
    // partway.
    for (int i = 0; i < 65000; ++i)
      rows.Add({TableValue::Str("row " + std::to_string(i)), TableValue::Int64(i),
                TableValue::Str(std::string(200, static_cast<char>('a' + i % 26)))});
  }
  for (const Converter& converter : kConverters) {
    if (converter.TableArgument) continue;  // the database's own commit is tested with BASECONV
    SCOPED_TRACE(converter.Program);
    const std::string program = BuiltProgram(converter.Program).string();
    // How long a whole run takes, to kill the next ones early and late in it.
    const RunResult whole =
        kztest::Run({program, "rows.dbf", std::string("whole") + converter.Extension}, dir.Path());
    ASSERT_EQ(whole.ExitCode, 0) << whole.Out << whole.Err;
    fs::create_directory(dir / "out");
    const std::string target = std::string("out/rows") + converter.Extension;
    WriteFile(dir / target, "the earlier output");
    // Kills land at 10% and 50% of the measured time: a 4 s run is stopped at 0.4 s and at 2 s.
    // Exit code 128+SIGKILL, that is 137, shows the program had not finished. Out must then hold
    // only the earlier file, with no temporary left beside it.
    for (const double share : {0.1, 0.5}) {
      const RunResult r = kztest::Run({program, "rows.dbf", target}, dir.Path(), Output::Capture,
                                      {SIGKILL, whole.Seconds * share});
      EXPECT_EQ(r.ExitCode, 128 + SIGKILL) << "killed after " << r.Seconds << " s of " << whole.Seconds;
      EXPECT_EQ(Snapshot(dir / "out"),
                (std::map<std::string, std::string>{
                    {"rows" + std::string(converter.Extension), "the earlier output"}}));
    }
    // Emptied so the next converter's snapshot holds only its own target.
    fs::remove_all(dir / "out");
  }
}

// The real file has mode 0600 and is reached through a relative link. After the run the link must
// still be a link, and the content behind it must be replaced. The file must also keep 0600
// instead of getting the mode a new file would get.
TEST(ConverterFiles, AReplacedOutputKeepsItsModeAndItsLink) {
  TempDir dir;
  fs::create_directory(dir / "shared");
  for (const Converter& converter : kConverters) {
    if (converter.TableArgument) continue;
    SCOPED_TRACE(converter.Program);
    const std::string real = std::string("shared/real") + converter.Extension;
    const std::string link = std::string("link") + converter.Extension;
    WriteFile(dir / real, "earlier");
    ASSERT_EQ(::chmod((dir / real).c_str(), 0600), 0);
    fs::create_symlink(real, dir / link);
    const RunResult r = Convert(converter, SampleTable().string(), link, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_TRUE(fs::is_symlink(dir / link));
    EXPECT_NE(ReadFile(dir / real), "earlier");
    EXPECT_EQ(fs::status(dir / real).permissions(), fs::perms(0600));
  }
}

// The pictures of a page named with ':' or '\\' lie beside it under names
// its <img src> reach.
TEST(ConverterFiles, PicturesOfPagesWithAnyNameAreFound) {
  // The page names hold ':' and '\\'. The src percent-encodes them as %3A and %5C, while the
  // picture files keep the characters as they are. A backslash is an ordinary character in a Linux
  // file name, so no folder p may appear.
  TempDir dir;
  WriteTypesTable(dir.Path(), MakeBmp(3, 2, 24));
  const std::pair<std::string, std::string> cases[] = {
      {"out/a:b.htm", "<img src=\"a%3Ab_img1.bmp\""},
      {"out/p\\q.htm", "<img src=\"p%5Cq_img1.bmp\""},
  };
  for (const auto& [page, src] : cases) {
    SCOPED_TRACE(page);
    ASSERT_EQ(RunConverter("programs/pageconv/pageconv", {"types.db", page}, dir.Path()).ExitCode, 0);
    EXPECT_THAT(ReadFile(dir / page), HasSubstr(src));
  }
  EXPECT_TRUE(fs::is_regular_file(dir / "out" / "a:b_img1.bmp"));
  EXPECT_TRUE(fs::is_regular_file(dir / "out" / "p\\q_img1.bmp"));
  EXPECT_FALSE(fs::exists(dir / "out" / "p")) << "a backslash makes no folder";
}

TEST(ConverterFiles, BinaryFieldsShowAPlaceholderInTextOutputs) {
  KZ_REQUIRE_TESTDATA();
  const fs::path table = TestDataDir() / "tables" / "javadbf" / "inventory.dbf";
  if (!fs::exists(table)) GTEST_SKIP() << table << " absent";
  TempDir dir;
  // HTML and RTF are text outputs, so a binary field must show as "(BLOB)" and no NUL byte may
  // reach the file.
  for (const auto& [program, target] : {std::pair{"programs/pageconv/pageconv", "inventory.htm"},
                                        {"programs/docconv/docconv", "inventory.rtf"}}) {
    SCOPED_TRACE(program);
    const RunResult r = RunConverter(program, {table.string(), target}, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    const std::string text = ReadFile(dir / target);
    EXPECT_EQ(text.find('\0'), std::string::npos) << "a NUL byte in the output";
    EXPECT_THAT(text, HasSubstr("(BLOB)"));
  }
}

// A folder on a file system of 16 KiB in a mount namespace of its own: the
// converter runs out of space, and says where and why.
TEST(ConverterFiles, AFullDiskIsReportedWithTheFileAndTheReason) {
  // The first unshare only checks that a tmpfs can be mounted in a private mount namespace. That
  // mount ends with its namespace, so each converter's shell below mounts its own again before
  // running.
  if (!HaveProgram("unshare") || !HaveProgram("mount")) GTEST_SKIP() << "unshare/mount missing";
  TempDir dir;
  fs::create_directory(dir / "full");
  if (kztest::Run(
          {"unshare", "-m", "mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", (dir / "full").string()})
          .ExitCode != 0)
    GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  {
    // 2000 rows of a 40-character field come to about 80 KB of data, well past the 16 KiB the file
    // system holds.
    DBaseWriter rows(dir / "rows.dbf", {{"NAME", 'C', 40}});
    for (int i = 0; i < 2000; ++i) rows.Add({TableValue::Str("row " + std::to_string(i))});
  }
  const std::string table = (dir / "rows.dbf").string();
  for (const Converter& converter : kConverters) {
    SCOPED_TRACE(converter.Program);
    const std::string target = (dir / "full" / "out").string() + converter.Extension;
    // The converter runs only if the mount succeeded. Its exit code and the folder's listing are
    // then printed, and every path is single-quoted for the shell.
    std::string command = "mount -t tmpfs -o size=16k tmpfs '" + (dir / "full").string() + "' && '" +
                          BuiltProgram(converter.Program).string() + "' '" + table + "' '" + target + "'";
    // Converters that write into a database also take the name of the table to create.
    if (converter.TableArgument) command += " t";
    command += "; echo \"rc=$?\"; ls -A '" + (dir / "full").string() + "'";
    const RunResult r = kztest::Run({"unshare", "-m", "sh", "-c", command});
    // The converter must exit 1, and its message must carry both the target's full path and the
    // system's out-of-space text.
    EXPECT_THAT(r.Out, HasSubstr("rc=1"));
    EXPECT_THAT(r.Out + r.Err, HasSubstr(target)) << r.Out << r.Err;
    EXPECT_THAT(r.Out + r.Err, HasSubstr("No space left on device"));
  }
}

}  // namespace
}  // namespace kztest

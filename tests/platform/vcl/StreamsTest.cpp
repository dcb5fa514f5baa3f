/*
 * Checks the file and memory streams. A TFileStream buffers small writes and must read back
 * exactly what was written across buffer refills, seeks, overwrites and truncation. Its open mode
 * decides whether the file is created and whether writes are allowed. Failures raise exceptions
 * that name the file and the system's reason, and a buffered write error appears only at Flush.
 * TMemoryStream zero-fills gaps, clamps its position on SetSize and saves and loads whole files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/vcl/Streams.h"
#include "tests/support/TestEnv.h"

namespace {

using kztest::TempDir;

TEST(FileStreamTest, ManySmallWritesReadBack) {
  TempDir dir;
  const std::string path = (dir / "out.bin").string();
  std::string expected;
  {
    vcl::TFileStream out(path, vcl::fmCreate);
    // 30000 short pieces add up to more than BufferSize, as asserted after the block, so the
    // buffer fills up before writing ends.
    for (int i = 0; i < 30000; ++i) {
      const std::string piece = std::to_string(i) + ";";
      out.WriteString(piece);
      expected += piece;
    }
    // Position and Size already count the bytes still held in the buffer.
    EXPECT_EQ(out.Position(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(out.Size(), static_cast<int64_t>(expected.size()));
    out.Flush();
    // Handle() is a plain descriptor, so after Flush fdatasync can run on it directly.
    EXPECT_EQ(::fdatasync(out.Handle()), 0);
  }
  ASSERT_GT(expected.size(), static_cast<size_t>(vcl::TFileStream::BufferSize));
  EXPECT_EQ(kztest::ReadFile(path), expected);

  vcl::TFileStream in(path, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  EXPECT_EQ(in.Size(), static_cast<int64_t>(expected.size()));
  std::string head(6, '\0');
  in.ReadBuffer(head.data(), 6);
  EXPECT_EQ(head, expected.substr(0, 6));
  // A negative offset from soEnd lands four bytes before the end.
  in.Seek(-4, vcl::soEnd);
  std::string tail(4, '\0');
  in.ReadBuffer(tail.data(), 4);
  EXPECT_EQ(tail, expected.substr(expected.size() - 4));
  char extra;
  // At end of file Read returns 0 bytes, while ReadBuffer, which needs the full count, throws
  // EReadError.
  EXPECT_EQ(in.Read(&extra, 1), 0);
  try {
    in.ReadBuffer(&extra, 1);
    FAIL() << "no error";
  } catch (const vcl::EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
}

TEST(FileStreamTest, LargeWritesAndReadsBypassTheBuffer) {
  TempDir dir;
  const std::string path = (dir / "big.bin").string();
  // The letters cycle a to z, so a chunk written or read at the wrong place would show in the
  // comparison.
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  {
    vcl::TFileStream out(path, vcl::fmCreate);
    out.WriteString("head");
    out.WriteString(big);
    out.WriteString("tail");
    out.Flush();
  }
  EXPECT_EQ(kztest::ReadFile(path), "head" + big + "tail");
  vcl::TFileStream in(path, vcl::fmOpenRead);
  std::string all(static_cast<size_t>(in.Size()), '\0');
  in.ReadBuffer(all.data(), in.Size());
  EXPECT_EQ(all, "head" + big + "tail");
}

TEST(FileStreamTest, SeekBackOverwritesAndMixesReadsAndWrites) {
  TempDir dir;
  const std::string path = (dir / "patch.bin").string();
  vcl::TFileStream f(path, vcl::fmCreate);
  f.WriteString("0000BODY");
  f.SetPosition(0);
  f.WriteString("0008");  // a length patched in at the front
  f.Seek(0, vcl::soEnd);
  f.WriteString("!");
  f.SetPosition(4);
  std::string body(4, '\0');
  f.ReadBuffer(body.data(), 4);
  EXPECT_EQ(body, "BODY");
  // After reading BODY the position is 8, so "?" overwrites the "!" written at the end, leaving 9
  // bytes, not 10.
  f.WriteString("?");  // after the read position
  f.Flush();
  EXPECT_EQ(kztest::ReadFile(path), "0008BODY?");
  // Shrinking to 4 bytes pulls the position back from 9 to the new end.
  f.SetSize(4);
  EXPECT_EQ(f.Size(), 4);
  EXPECT_EQ(f.Position(), 4);
}

TEST(FileStreamTest, OpenModes) {
  TempDir dir;
  const std::string path = (dir / "data.txt").string();
  kztest::WriteFile(path, "abcdef");
  {
    // fmOpenReadWrite keeps the existing content; only bytes 2 and 3 are overwritten.
    vcl::TFileStream f(path, vcl::fmOpenReadWrite);
    f.SetPosition(2);
    f.WriteString("XY");
    f.Flush();
  }
  EXPECT_EQ(kztest::ReadFile(path), "abXYef");
  vcl::TFileStream readOnly(path, vcl::fmOpenRead);
  try {
    // A stream opened with fmOpenRead rejects the write in WriteString itself, not later at Flush.
    readOnly.WriteString("no");
    FAIL() << "no error";
  } catch (const vcl::EWriteError& e) {
    EXPECT_EQ(e.Message(), "Cannot write to file \"" + path + "\". It is open for reading only");
  }
}

TEST(FileStreamTest, ErrorsNameTheFileAndTheReason) {
  TempDir dir;
  const std::string missingDir = (dir / "no/such/out.xls").string();
  try {
    vcl::TFileStream f(missingDir, vcl::fmCreate);
    FAIL() << "no error";
  } catch (const vcl::EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + missingDir + "\". No such file or directory");
    EXPECT_STREQ(e.ClassName(), "EFCreateError");
  }
  const std::string missing = (dir / "missing.db").string();
  try {
    vcl::TFileStream f(missing, vcl::fmOpenRead);
    FAIL() << "no error";
  } catch (const vcl::EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  try {
    vcl::TFileStream f(dir.Path().string(), vcl::fmOpenRead);
    FAIL() << "no error";
  } catch (const vcl::EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + dir.Path().string() + "\". Is a directory");
  }
  // Creating over a directory fails too; the check only needs the common base class EStreamError.
  EXPECT_THROW(vcl::TFileStream(dir.Path().string(), vcl::fmCreate), vcl::EStreamError);
}

TEST(FileStreamTest, WriteErrorSurfacesAtFlush) {
  // /dev/full opens for writing but fails every write for lack of space; the test is skipped where
  // it cannot be written.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full not available";
  vcl::TFileStream f("/dev/full", vcl::fmOpenWrite);
  // Small enough to stay in the buffer, so no write reaches the device and nothing fails until
  // Flush.
  f.WriteString("abc");  // buffered
  try {
    f.Flush();
    FAIL() << "no error";
  } catch (const vcl::EWriteError& e) {
    EXPECT_EQ(e.Message(), "Cannot write to file \"/dev/full\". No space left on device");
  }
}

TEST(MemoryStreamTest, ReadWriteSeekAndFiles) {
  vcl::TMemoryStream m;
  m.WriteString("hello");
  m.SetPosition(10);
  m.WriteString("!");  // the gap is zero-filled
  // Writing at position 10 past 5 bytes leaves 5 zero bytes between, so the size is 11.
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Bytes(), std::string("hello\0\0\0\0\0!", 11));
  m.SetPosition(1);
  char buf[4];
  EXPECT_EQ(m.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "ello");
  // The read left the position at 5; cutting to 3 bytes clamps it to 3, where Read returns 0.
  m.SetSize(3);
  EXPECT_EQ(m.Position(), 3);
  EXPECT_EQ(m.Read(buf, 1), 0);

  TempDir dir;
  const std::string path = (dir / "m.bin").string();
  m.SaveToFile(path);
  vcl::TMemoryStream loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.Bytes(), "hel");
  // LoadFromFile leaves the position at the start.
  EXPECT_EQ(loaded.Position(), 0);

  vcl::TStringStream s("abc");
  vcl::TMemoryStream copy;
  // A count of 0 copies the whole source, here all 3 bytes, and returns how many were copied.
  EXPECT_EQ(copy.CopyFrom(s, 0), 3);
  EXPECT_EQ(copy.Bytes(), "abc");
  // Seeking before the start throws EStreamError.
  EXPECT_THROW(copy.Seek(-1, vcl::soBeginning), vcl::EStreamError);
}

}  // namespace

// Golden bytes of every BIFF record the worksheet writer emits.
#include "formats/KzE2XLS_Records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

#include "XlsBytes.h"

namespace kz::xls {
namespace {

using kztest::xls::Hex;
using kztest::xls::Records;
using kztest::xls::ToHex;

struct GoldenCase {
  const char* Name;
  std::function<void(std::string&)> Write;
  const char* Bytes;
};

class RecordGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(RecordGolden, BytesAsLaidOut) {
  std::string out;
  GetParam().Write(out);
  EXPECT_EQ(ToHex(out), ToHex(Hex(GetParam().Bytes)));
}

const TCellAttributes kAttr{0, 0x41, 3};  // number format 1, format number 1, right

INSTANTIATE_TEST_SUITE_P(
    Records, RecordGolden,
    ::testing::Values(
        GoldenCase{"Bof", [](std::string& o) { AppendBof(o); }, "09 08 06 00 00 00 10 00 BB 0D"},
        GoldenCase{"CodePage1252", [](std::string& o) { AppendCodePage(o, 1252); },
                   "42 00 02 00 E4 04"},
        GoldenCase{"Format", [](std::string& o) { AppendFormat(o, 7, "$00.00"); },
                   "1E 04 09 00 07 00 06 24 30 30 2E 30 30"},
        GoldenCase{"Dimensions", [](std::string& o) { AppendDimensions(o, 120, 4); },
                   "00 02 0A 00 00 00 78 00 00 00 04 00 00 00"},
        GoldenCase{"ColWidth", [](std::string& o) { AppendColWidth(o, 2, 3072); },
                   "24 00 04 00 02 02 00 0C"},
        GoldenCase{"Blank", [](std::string& o) { AppendBlank(o, 1, 2, kAttr); },
                   "01 00 07 00 01 00 02 00 00 41 03"},
        GoldenCase{"Integer", [](std::string& o) { AppendInteger(o, 258, 0, kAttr, 200); },
                   "02 00 09 00 02 01 00 00 00 41 03 C8 00"},
        GoldenCase{"Number", [](std::string& o) { AppendNumber(o, 0, 1, kAttr, -5.0); },
                   "03 00 0F 00 00 00 01 00 00 41 03 00 00 00 00 00 00 14 C0"},
        GoldenCase{"Label", [](std::string& o) { AppendLabel(o, 3, 4, {0, 0, 1}, "Ab\xE9"); },
                   "04 00 0B 00 03 00 04 00 00 00 01 03 41 62 E9"},
        GoldenCase{"XF", [](std::string& o) { AppendXF(o, 0xFFFF, 59, 0x200C, 0x0001); },
                   "E0 00 10 00 FF FF 3B 00 01 00 20 80 0C 20 01 00 00 00 00 00"},
        GoldenCase{"Font", [](std::string& o) { AppendFont(o, 160, 0x0003, 0x7FFF, "Arial"); },
                   "31 02 0C 00 A0 00 03 00 FF 7F 05 41 72 69 61 6C"},
        GoldenCase{"Eof", [](std::string& o) { AppendEof(o); }, "0A 00 00 00"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.Name); });

TEST(RecordText, LabelKeepsTheFirst255Bytes) {
  std::string out;
  AppendLabel(out, 0, 0, {}, std::string(300, 'x'));
  const auto recs = Records(out);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].Body.size(), 8u + 255u);
  EXPECT_EQ(static_cast<unsigned char>(recs[0].Body[7]), 255);

  std::string exact;
  AppendLabel(exact, 0, 0, {}, std::string(255, 'y'));
  EXPECT_EQ(Records(exact)[0].Body.substr(8), std::string(255, 'y'));
}

TEST(RecordLimits, OverlongBodyIsRefused) {
  std::string out;
  EXPECT_NO_THROW(AppendRecord(out, 0x00EC, std::string(kMaxRecordBody, 'a')));
  EXPECT_THROW(AppendRecord(out, 0x00EC, std::string(kMaxRecordBody + 1, 'a')),
               std::length_error);
}

TEST(RecordLimits, LongBodyGoesOnInContinueRecords) {
  std::string body(2 * kMaxRecordBody + 100, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  std::string out;
  AppendContinuedRecord(out, kRecDrawingGroup, body);
  const auto recs = Records(out);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].Id, kRecDrawingGroup);
  EXPECT_EQ(recs[1].Id, kRecContinue);
  EXPECT_EQ(recs[2].Id, kRecContinue);
  EXPECT_EQ(recs[0].Body.size(), kMaxRecordBody);
  EXPECT_EQ(recs[2].Body.size(), 100u);
  EXPECT_EQ(recs[0].Body + recs[1].Body + recs[2].Body, body);

  std::string exact;
  AppendContinuedRecord(exact, kRecDrawingGroup, std::string(kMaxRecordBody, 'b'));
  EXPECT_EQ(Records(exact).size(), 1u) << "no empty CONTINUE after an exact fit";
}

// Walks OfficeArt records and checks that every container's length covers
// exactly its children.
std::size_t WalkDrawing(const std::string& d, std::size_t pos, std::size_t end, int depth,
                        std::vector<std::string>& seen) {
  while (pos < end) {
    if (end - pos < 8) throw std::runtime_error("truncated drawing header");
    const uint16_t verInst = kztest::xls::Word(d, pos);
    const uint16_t type = kztest::xls::Word(d, pos + 2);
    const uint32_t len = static_cast<uint32_t>(kztest::xls::Word(d, pos + 4)) |
                         (static_cast<uint32_t>(kztest::xls::Word(d, pos + 6)) << 16);
    if (len > end - pos - 8) throw std::runtime_error("drawing record runs past its parent");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d:%04X v%X i%u len%u", depth, type, verInst & 0xF,
                  verInst >> 4, len);
    seen.emplace_back(buf);
    if (type == 0xF001) {
      WalkDrawing(d, pos + 8, pos + 8 + len, depth + 1, seen);
    } else if (type == 0xF007) {
      WalkDrawing(d, pos + 8 + 36, pos + 8 + len, depth + 1, seen);
    }
    pos += 8 + len;
  }
  return pos;
}

TEST(DrawingGroup, TwoPicturesLaidOutWithExactLengths) {
  const std::string dib(40, 'D');
  const std::vector<TDrawingBlip> blips{{kBlipDib, dib}, {kBlipEmpty, {}}};
  const std::string d = DrawingGroupData(blips);

  std::vector<std::string> seen;
  EXPECT_EQ(WalkDrawing(d, 0, d.size(), 0, seen), d.size());
  const std::vector<std::string> expected{
      "0:F006 v0 i0 len24",
      "0:F001 vF i2 len144",  // (8 + 36 + 8 + 40) + (8 + 36 + 8)
      "1:F007 v2 i7 len84",   "2:F01F v0 i0 len40",
      "1:F007 v2 i0 len44",   "2:F018 v0 i0 len0",
      "0:F00B v3 i3 len18",   "0:F11E v0 i4 len16"};
  EXPECT_EQ(seen, expected);

  // Drawing-group header body: 1025 + P, 2, P + 1, 1, 1, P + 1.
  EXPECT_EQ(ToHex(d.substr(8, 24)),
            ToHex(Hex("03 04 00 00 02 00 00 00 03 00 00 00 01 00 00 00 01 00 00 00 03 00 00 00")));
  // First store entry data: blip type twice, 16 zero bytes, 0x00FF, blip size
  // 48, one reference, offset 0, 0, 0, 0x3E, 0x02.
  EXPECT_EQ(ToHex(d.substr(8 + 32 + 8, 36)),
            ToHex(Hex("07 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF 00 30 00 00 00 "
                      "01 00 00 00 00 00 00 00 00 00 3E 02")));
  // Properties and split-menu colours close the group.
  EXPECT_EQ(ToHex(d.substr(d.size() - 50)),
            ToHex(Hex("33 00 0B F0 12 00 00 00 BF 00 08 00 08 00 81 01 09 00 00 08 C0 01 40 00 "
                      "00 08 40 00 1E F1 10 00 00 00 0D 00 00 08 0C 00 00 08 17 00 00 08 F7 00 "
                      "00 10")));
}

TEST(DrawingGroup, LargePictureIsSplitIntoContinueRecords) {
  const std::string dib(30000, 'P');
  std::string out;
  AppendDrawingGroup(out, {{kBlipDib, dib}});
  const auto recs = Records(out);
  ASSERT_GE(recs.size(), 4u);
  std::string joined;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i].Id, i == 0 ? kRecDrawingGroup : kRecContinue);
    EXPECT_LE(recs[i].Body.size(), kMaxRecordBody);
    joined += recs[i].Body;
  }
  EXPECT_EQ(joined, DrawingGroupData({{kBlipDib, dib}}));
}

}  // namespace
}  // namespace kz::xls

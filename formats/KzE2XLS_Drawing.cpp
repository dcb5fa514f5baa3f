#include "formats/KzE2XLS_Drawing.h"

#include <algorithm>

#include "formats/KzE2XLS_Records.h"

namespace kz::xls {

namespace {

constexpr uint16_t kDggContainer = 0xF000;
constexpr uint16_t kBStoreContainer = 0xF001;
constexpr uint16_t kDgContainer = 0xF002;
constexpr uint16_t kSpgrContainer = 0xF003;
constexpr uint16_t kSpContainer = 0xF004;
constexpr uint16_t kDgg = 0xF006;
constexpr uint16_t kBse = 0xF007;
constexpr uint16_t kDg = 0xF008;
constexpr uint16_t kSpgr = 0xF009;
constexpr uint16_t kSp = 0xF00A;
constexpr uint16_t kOpt = 0xF00B;
constexpr uint16_t kClientAnchor = 0xF010;
constexpr uint16_t kClientData = 0xF011;
constexpr uint16_t kSplitMenuColors = 0xF11E;
constexpr uint16_t kBlipDib = 0xF01F;
constexpr uint8_t kBlipTypeDib = 7;
constexpr uint16_t kDibInstance = 0x7A8;
constexpr uint16_t kPictureFrame = 75;
constexpr uint32_t kFirstShapeId = 1024;  // the group shape of drawing 1
constexpr uint32_t kShapesPerCluster = 1024;

// Pixels of the default row (12.75 points) and of a character of the
// default font.
constexpr int kRowPixels = 17;
constexpr int kCharPixels = 7;
constexpr int kDefaultColumnPixels = 64;

// Header of a drawing record: version (4 bits) and instance (12 bits), type,
// length of what follows.
void PutHeader(std::string& out, uint16_t version, uint16_t instance, uint16_t type, std::size_t length) {
  PutWord(out, static_cast<uint16_t>((version & 0x0F) | (instance << 4)));
  PutWord(out, type);
  PutDword(out, static_cast<uint32_t>(length));
}

std::string Record(uint16_t version, uint16_t instance, uint16_t type, std::string_view body) {
  std::string out;
  PutHeader(out, version, instance, type, body.size());
  out.append(body);
  return out;
}

// A 16-byte identifier of the image data (two FNV-1a hashes).
std::string BlipId(std::string_view data) {
  uint64_t a = 1469598103934665603ull;
  uint64_t b = 1099511628211ull ^ data.size();
  for (unsigned char c : data) {
    a = (a ^ c) * 1099511628211ull;
    b = (b ^ c) * 1469598103934665603ull + 1;
  }
  std::string out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(a >> (8 * i)));
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(b >> (8 * i)));
  return out;
}

std::string BlipStoreEntry(std::string_view dib) {
  const std::string id = BlipId(dib);
  std::string blipBody = id;
  blipBody.push_back(static_cast<char>(0xFF));  // tag
  blipBody.append(dib);
  const std::string blip = Record(0, kDibInstance, kBlipDib, blipBody);

  std::string body;
  body.push_back(static_cast<char>(kBlipTypeDib));  // for Windows
  body.push_back(static_cast<char>(kBlipTypeDib));  // for the Mac
  body += id;
  PutWord(body, 0x00FF);  // tag
  PutDword(body, static_cast<uint32_t>(blip.size()));
  PutDword(body, 1);     // references
  PutDword(body, 0);     // offset in a delay stream: none
  body.append(4, '\0');  // usage, name length, two unused bytes
  body += blip;
  return Record(2, kBlipTypeDib, kBse, body);
}

// Where a picture of `pixels` starting at the top-left of cell `first` ends:
// the cell and the offset in it, in 1/`unit` of the cell. `size` gives the
// pixels of a cell.
template <typename CellPixels>
void SpanEnd(int first, int pixels, CellPixels size, int unit, uint16_t& last, uint16_t& offset,
             int maxCell) {
  int cell = first;
  while (pixels >= size(cell) && cell < maxCell) {
    pixels -= size(cell);
    ++cell;
  }
  last = static_cast<uint16_t>(cell);
  offset = static_cast<uint16_t>(std::min(unit - 1, pixels * unit / size(cell)));
}

std::string PictureShape(const TPictureCell& p, uint32_t shapeId, uint32_t blipIndex,
                         const std::vector<int>& columnPixels) {
  std::string children;
  std::string sp;
  PutDword(sp, shapeId);
  PutDword(sp, 0x00000A00);  // has an anchor, has a shape type
  children += Record(2, kPictureFrame, kSp, sp);

  std::string opt;
  PutWord(opt, 0x4104);  // the picture: a blip store index
  PutDword(opt, blipIndex);
  PutWord(opt, 0x03BF);  // printed
  PutDword(opt, 0x00080000);
  children += Record(3, 2, kOpt, opt);

  uint16_t col2 = 0, dx2 = 0, row2 = 0, dy2 = 0;
  const auto columnSize = [&](int c) {
    return c < static_cast<int>(columnPixels.size()) && columnPixels[static_cast<std::size_t>(c)] > 0
               ? columnPixels[static_cast<std::size_t>(c)]
               : kDefaultColumnPixels;
  };
  const auto rowSize = [&](int r) { return r == p.Row && p.RowPixels > 0 ? p.RowPixels : kRowPixels; };
  const int width = p.ShownWidth > 0 ? p.ShownWidth : p.Width;
  const int height = p.ShownHeight > 0 ? p.ShownHeight : p.Height;
  SpanEnd(p.Col, std::max(width, 1), columnSize, 1024, col2, dx2, 255);
  SpanEnd(p.Row, std::max(height, 1), rowSize, 256, row2, dy2, 65535);
  std::string anchor;
  PutWord(anchor, 0x0002);  // moves with its cells, keeps its size
  PutWord(anchor, static_cast<uint16_t>(p.Col));
  PutWord(anchor, 0);
  PutWord(anchor, static_cast<uint16_t>(p.Row));
  PutWord(anchor, 0);
  PutWord(anchor, col2);
  PutWord(anchor, dx2);
  PutWord(anchor, row2);
  PutWord(anchor, dy2);
  children += Record(0, 0, kClientAnchor, anchor);
  children += Record(0, 0, kClientData, {});
  return Record(0xF, 0, kSpContainer, children);
}

void AppendObj(std::string& sheet, uint16_t objectId) {
  std::string body;
  PutWord(body, 0x0015);  // common object data
  PutWord(body, 18);
  PutWord(body, 8);  // a picture
  PutWord(body, objectId);
  PutWord(body, 0x6011);  // locked, printed, automatic fill and line
  body.append(12, '\0');
  PutWord(body, 0x0007);  // clipboard format
  PutWord(body, 2);
  PutWord(body, 0x0009);  // bitmap
  PutWord(body, 0x0008);  // picture option flags
  PutWord(body, 2);
  PutWord(body, 0x0000);
  PutWord(body, 0x0000);  // end
  PutWord(body, 0);
  AppendRecord(sheet, kRecObj, body);
}

}  // namespace

void AppendDrawings(const std::vector<TPictureCell>& pictures, const std::vector<uint16_t>& columnWidths,
                    std::string& group, std::string& sheet) {
  std::vector<const TPictureCell*> shown;
  for (const TPictureCell& p : pictures)
    if (!p.Dib.empty()) shown.push_back(&p);
  if (shown.empty()) return;
  const auto count = static_cast<uint32_t>(shown.size());

  // Drawing group: shape ids of drawing 1 in clusters of 1024, the blip
  // store, default properties and the split-menu colours.
  const uint32_t ids = count + 1;  // the group shape and one per picture
  const uint32_t clusters = (ids + kShapesPerCluster - 1) / kShapesPerCluster;
  std::string dgg;
  PutDword(dgg, kFirstShapeId + ids);  // next free shape id
  PutDword(dgg, clusters + 1);
  PutDword(dgg, ids);
  PutDword(dgg, 1);
  for (uint32_t c = 0; c < clusters; ++c) {
    PutDword(dgg, 1);
    PutDword(dgg, std::min(kShapesPerCluster, ids - c * kShapesPerCluster));
  }
  std::string store;
  for (const TPictureCell* p : shown) store += BlipStoreEntry(p->Dib);
  std::string opt;
  PutWord(opt, 0x00BF);
  PutDword(opt, 0x00080008);
  PutWord(opt, 0x0181);
  PutDword(opt, 0x08000009);
  PutWord(opt, 0x01C0);
  PutDword(opt, 0x08000040);
  std::string colours;
  PutDword(colours, 0x0800000D);
  PutDword(colours, 0x0800000C);
  PutDword(colours, 0x08000017);
  PutDword(colours, 0x100000F7);
  const std::string dggChildren =
      Record(0, 0, kDgg, dgg) +
      Record(0xF, static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFF)), kBStoreContainer, store) +
      Record(3, 3, kOpt, opt) + Record(0, 4, kSplitMenuColors, colours);
  AppendContinuedRecord(group, kRecDrawingGroup, Record(0xF, 0, kDggContainer, dggChildren));

  // The sheet's drawing: one MSODRAWING per shape container, the first also
  // opening the drawing and the group; each picture's OBJ follows its shape.
  std::vector<int> columnPixels;
  for (uint16_t w : columnWidths) columnPixels.push_back(w == 0 ? 0 : (w * kCharPixels + 128) / 256 + 5);
  std::vector<std::string> shapes;
  std::size_t shapesSize = 0;
  for (uint32_t i = 0; i < count; ++i) {
    shapes.push_back(PictureShape(*shown[i], kFirstShapeId + 1 + i, i + 1, columnPixels));
    shapesSize += shapes.back().size();
  }
  std::string groupShapeChildren;
  groupShapeChildren += Record(1, 0, kSpgr, std::string(16, '\0'));
  std::string groupSp;
  PutDword(groupSp, kFirstShapeId);
  PutDword(groupSp, 0x00000005);  // a group, the top one
  groupShapeChildren += Record(2, 0, kSp, groupSp);
  const std::string groupShape = Record(0xF, 0, kSpContainer, groupShapeChildren);

  std::string dg;
  PutDword(dg, ids);
  PutDword(dg, kFirstShapeId + count);
  const std::string dgRecord = Record(0, 1, kDg, dg);
  const std::size_t spgrLength = groupShape.size() + shapesSize;
  const std::size_t dgLength = dgRecord.size() + 8 + spgrLength;

  std::string first;
  PutHeader(first, 0xF, 0, kDgContainer, dgLength);
  first += dgRecord;
  PutHeader(first, 0xF, 0, kSpgrContainer, spgrLength);
  first += groupShape;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string body = i == 0 ? first + shapes[0] : shapes[i];
    AppendRecord(sheet, kRecDrawing, body);
    AppendObj(sheet, static_cast<uint16_t>(i + 1));
  }
}

}  // namespace kz::xls

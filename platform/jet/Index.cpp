/*
 * Turns table rows into index entries and reads, writes and lays out index pages. EncodeIndexEntry
 * concatenates, for each key column, a flag byte and bytes that sort like the value (inverted for
 * descending), then a 4-byte row pointer. Text keys come from the Jet 3 encoder here or from
 * EncodeGeneralLegacyKey. ReadPageEntries decodes one page's entry bitmap and shared prefix, and
 * ReadIndexEntries gathers a whole tree depth-first with loop detection. FillIndexPage lays out a
 * page; WritePageEntries rewrites one page in place; IndexTreePlan splits sorted entries into
 * leaves under at most one root node.
 */
#include "platform/jet/Index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "platform/jet/GeneralLegacy.h"
#include "platform/jet/Text.h"

namespace jet {

namespace {

struct General97Code {
  uint8_t kind;   // 0 ignored, 1 simple, 2 international, 4 significant
  uint8_t n;      // inline byte count
  uint8_t b[2];   // inline bytes
  uint8_t extra;  // international extra code
};

#include "platform/jet/General97Codes.inc"

// The Jet 3 code of a character; characters beyond U+00FF sort as the code
// page 1252 character they stand for, all others are ignored.
const General97Code& Lookup97(char16_t c) {
  // The mapping list is searched linearly; unmapped characters above U+00FF get entry 0, the code
  // of U+0000.
  if (c < 256) return kGeneral97Codes[c];
  for (const auto& [from, to] : kGeneral97Mappings)
    if (from == c) return kGeneral97Codes[to];
  return kGeneral97Codes[0];
}

// Only the first 255 characters count; trailing spaces are ignored.
std::u16string_view KeyText(std::u16string_view text) {
  // The cut to 255 code units comes before trimming, so spaces beyond position 255 never matter.
  std::u16string_view s = text.substr(0, 255);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

// Jet 3 "General 97" key: inline codes, then either 00 or a nibble string of
// the international characters' extra codes (02 standing for each
// significant character before one), framed by 0 nibbles.
Bytes EncodeTextKey97(std::u16string_view text) {
  Bytes out;
  std::vector<uint8_t> nibbles;
  uint32_t significant = 0;
  for (char16_t c : KeyText(text)) {
    const General97Code& code = Lookup97(c);
    out.insert(out.end(), code.b, code.b + code.n);
    // `significant` counts kind-4 characters since the last international one; it is reset there
    // after being emitted as 02 nibbles.
    if (code.kind == 4) {
      ++significant;
    } else if (code.kind == 2) {
      // A single leading 0 nibble opens the string at the first international character.
      if (nibbles.empty()) nibbles.push_back(0);
      nibbles.insert(nibbles.end(), significant, 0x02);
      significant = 0;
      nibbles.push_back(code.extra & 0x0F);
    }
  }
  if (nibbles.empty()) {
    out.push_back(0x00);
    return out;
  }
  // Closing 0, then pairs packed high and low, padding with 0. Example: one significant character,
  // then extra code 5, gives nibbles {0,2,5,0} and bytes 0x02 0x50.
  nibbles.push_back(0);
  for (size_t i = 0; i < nibbles.size(); i += 2)
    out.push_back(static_cast<uint8_t>((nibbles[i] << 4) | (i + 1 < nibbles.size() ? nibbles[i + 1] : 0)));
  return out;
}

}  // namespace

Bytes EncodeTextKey(std::u16string_view text, int version) {
  // The Jet 4 encoder gets text already trimmed by KeyText; the Jet 3 path trims inside
  // EncodeTextKey97.
  return version == 3 ? EncodeTextKey97(text) : EncodeGeneralLegacyKey(KeyText(text));
}

Bytes EncodeIndexEntry(const TableDef& def, const RealIndexDesc& index, const std::vector<Value>& row,
                       RowId rid, int version) {
  Bytes e;
  for (const auto& [colNum, order] : index.Columns) {
    // size() is the not-found sentinel; if several columns share a number, the last one wins.
    size_t pos = def.Columns.size();
    for (size_t i = 0; i < def.Columns.size(); ++i)
      if (def.Columns[i].Number == colNum) pos = i;
    if (pos == def.Columns.size()) throw CorruptError("index refers to a missing column");
    const bool descending = order != 1;
    const ColumnDesc& c = def.Columns[pos];
    const Value& v = row[pos];
    if (v.IsNull()) {
      // A Null key is only the flag byte: 00 sorts before the 7F of any ascending value.
      // `continue` skips the inversion, which flips only value bytes.
      e.push_back(descending ? 0xFF : 0x00);
      continue;
    }
    e.push_back(descending ? 0x80 : 0x7F);
    // `from` marks where value bytes begin, so descending inversion leaves the flag byte alone.
    const size_t from = e.size();
    auto bigEndian = [&](uint64_t u, int bytes) {
      for (int k = bytes - 1; k >= 0; --k) e.push_back(static_cast<uint8_t>(u >> (8 * k)));
    };
    // Floating point: positive values with the sign bit set, negative ones
    // with every bit inverted, so that the bytes sort as the numbers do.
    auto floating = [&](uint64_t bits, int bytes) {
      // 1.0 (0x3FF0...) gains the sign bit and becomes 0xBFF0...; -1.0 (0xBFF0...) is inverted to
      // 0x400F..., so negatives sort below positives, and larger magnitudes sort lower.
      const uint64_t sign = static_cast<uint64_t>(1) << (8 * bytes - 1);
      const uint64_t all =
          bytes == 8 ? ~static_cast<uint64_t>(0) : (static_cast<uint64_t>(1) << (8 * bytes)) - 1;
      bigEndian((bits & sign) ? (~bits & all) : (bits | sign), bytes);
    };
    switch (c.Type) {
      case ColumnType::Long:
        // Flipping the sign bit maps -1 to 0x7FFFFFFF and 0 to 0x80000000, so signed order becomes
        // byte order.
        bigEndian(static_cast<uint32_t>(static_cast<int32_t>(v.AsInt())) ^ 0x80000000u, 4);
        break;
      case ColumnType::Integer:
        bigEndian(static_cast<uint16_t>(static_cast<uint16_t>(static_cast<int16_t>(v.AsInt())) ^ 0x8000u), 2);
        break;
      case ColumnType::Byte:
        e.push_back(static_cast<uint8_t>(v.AsInt()));
        break;
      case ColumnType::Currency:
        bigEndian(static_cast<uint64_t>(v.AsInt()) ^ (static_cast<uint64_t>(1) << 63), 8);
        break;
      case ColumnType::Double:
      case ColumnType::DateTime: {
        double d = v.AsDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        floating(bits, 8);
        break;
      }
      case ColumnType::Single: {
        float fl = static_cast<float>(v.AsDouble());
        uint32_t bits;
        std::memcpy(&bits, &fl, 4);
        floating(bits, 4);
        break;
      }
      case ColumnType::Text:
        AppendBytes(e, EncodeTextKey(v.AsText(), version));
        break;
      default:
        throw UnsupportedError(std::string("index keys of type ") + ColumnTypeName(c.Type) +
                               " are not supported");
    }
    if (descending) {
      // Inverting every value byte reverses their order, so larger values sort first.
      for (size_t k = from; k < e.size(); ++k) e[k] = static_cast<uint8_t>(~e[k]);
      // Jet 4 closes a descending text key with one more 00.
      if (c.Type == ColumnType::Text && version != 3) e.push_back(0x00);
    }
  }
  // Row pointer: the low 24 bits of the page, big-endian, then the row number. Entries with equal
  // keys stay distinct and sort by row position.
  e.push_back(static_cast<uint8_t>(rid.Page >> 16));
  e.push_back(static_cast<uint8_t>(rid.Page >> 8));
  e.push_back(static_cast<uint8_t>(rid.Page));
  e.push_back(rid.Row);
  return e;
}

std::vector<Bytes> ReadPageEntries(const JetFormat& f, const Bytes& page) {
  if (page[0] != kPageIndexNode && page[0] != kPageIndexLeaf)
    throw CorruptError("index points at a page that is not an index page");
  ByteView v(page);
  uint32_t prefix = v.U16(f.IdxOffPrefixLen);
  std::vector<Bytes> out;
  uint32_t start = 0;
  // Entry space after the fixed header; entry ends beyond it are ignored.
  const uint32_t maxLen = f.PageSize - f.IdxOffEntries;
  const uint8_t* mask = page.data() + f.IdxOffBitmap;
  const uint8_t* data = page.data() + f.IdxOffEntries;
  // Bit i of the mask marks an entry ending i bytes after the first entry's
  // start (most mask bytes are zero: they are skipped whole).
  for (uint32_t byte = 0; byte <= maxLen / 8; ++byte) {
    if (mask[byte] == 0) continue;
    for (uint32_t bit = 0; bit < 8; ++bit) {
      const uint32_t end = byte * 8 + bit;
      // End 0 would be an empty entry and is never taken.
      if (end == 0 || end > maxLen || !((mask[byte] >> bit) & 1)) continue;
      // Every entry after the first begins with `prefix` bytes copied from the first entry; the
      // page stores only the remainder.
      const size_t shared = out.empty() ? 0 : prefix;
      if (shared > 0 && shared > out.front().size())
        throw CorruptError("index prefix longer than its first entry");
      Bytes e;
      e.reserve(shared + (end - start));
      if (shared > 0) e.assign(out.front().begin(), out.front().begin() + static_cast<long>(shared));
      e.insert(e.end(), data + start, data + end);
      out.push_back(std::move(e));
      // The next entry starts where this one ended, so entries are contiguous in the data area.
      start = end;
    }
  }
  return out;
}

std::vector<Bytes> ReadLeafEntries(const JetFormat& f, const Bytes& page) {
  if (page[0] == kPageIndexNode) throw UnsupportedError("index spans several pages (node page)");
  if (page[0] != kPageIndexLeaf) throw CorruptError("index root is not an index page");
  return ReadPageEntries(f, page);
}

namespace {

// Writes entries (already sorted) into a page image from scratch.
void FillIndexPage(const JetFormat& f, Bytes& page, bool leaf, uint32_t tdefPage, uint32_t prev,
                   uint32_t next, uint32_t tail, const std::vector<Bytes>& entries, size_t from, size_t to) {
  // Zeroes the whole page first, so the prefix length stays 0 and entries are stored whole. Each
  // entry sets one bitmap bit at its end offset, and bytes 2 to 3 get the free space.
  std::fill(page.begin(), page.end(), 0);
  page[0] = leaf ? kPageIndexLeaf : kPageIndexNode;
  page[1] = 0x01;
  Put32(&page[4], tdefPage);
  Put32(&page[f.IdxOffPrev], prev);
  Put32(&page[f.IdxOffNext], next);
  Put32(&page[f.IdxOffTail], tail);
  uint32_t pos = 0;
  for (size_t i = from; i < to; ++i) {
    const Bytes& e = entries[i];
    std::copy(e.begin(), e.end(), page.begin() + f.IdxOffEntries + pos);
    pos += static_cast<uint32_t>(e.size());
    page[f.IdxOffBitmap + pos / 8] |= static_cast<uint8_t>(1u << (pos % 8));
  }
  Put16(&page[2], static_cast<uint32_t>(f.PageSize - f.IdxOffEntries - pos));
}

void WalkIndex(Pager& pager, uint32_t page, int depth, std::vector<Bytes>& out, std::vector<uint32_t>* pages,
               std::set<uint32_t>& seen) {
  // More than 8 levels, or any page reached twice, is treated as corruption.
  if (depth > 8 || !seen.insert(page).second) throw CorruptError("index pages form a loop or are too deep");
  PagePtr pg = pager.Read(page);
  const JetFormat& f = pager.Format();
  std::vector<Bytes> entries = ReadPageEntries(f, *pg);
  if ((*pg)[0] == kPageIndexLeaf) {
    for (auto& e : entries) out.push_back(std::move(e));
    return;
  }
  for (const Bytes& e : entries) {
    if (e.size() < 4) throw CorruptError("index node entry too short");
    // The child page is the last 4 bytes, big-endian and full 32-bit, unlike the 3-byte row
    // pointer of leaf entries.
    uint32_t child = (static_cast<uint32_t>(e[e.size() - 4]) << 24) |
                     (static_cast<uint32_t>(e[e.size() - 3]) << 16) |
                     (static_cast<uint32_t>(e[e.size() - 2]) << 8) | e[e.size() - 1];
    if (pages) pages->push_back(child);
    WalkIndex(pager, child, depth + 1, out, pages, seen);
  }
  // The tail child is walked after the node entries, so leaf entries come out in key order.
  uint32_t tail = Get32(&(*pg)[f.IdxOffTail]);
  if (tail != 0) {
    if (pages) pages->push_back(tail);
    WalkIndex(pager, tail, depth + 1, out, pages, seen);
  }
}

}  // namespace

std::vector<Bytes> ReadIndexEntries(Pager& pager, uint32_t root, std::vector<uint32_t>* pages) {
  std::vector<Bytes> out;
  std::set<uint32_t> seen;
  WalkIndex(pager, root, 0, out, pages, seen);
  return out;
}

bool WriteLeafEntries(const JetFormat& f, Bytes& page, std::vector<Bytes> entries) {
  std::sort(entries.begin(), entries.end());
  return WritePageEntries(f, page, entries);
}

bool WritePageEntries(const JetFormat& f, Bytes& page, const std::vector<Bytes>& entries) {
  size_t total = 0;
  for (const auto& e : entries) total += e.size();
  // Counts entries at full length, since FillIndexPage applies no prefix compression.
  if (f.IdxOffEntries + total > f.PageSize) return false;
  // Keeps the header bytes before the prefix-length field, which FillIndexPage wipes. Restoring
  // them overwrites bytes 2 to 3 as well, so the free space is written again afterwards.
  Bytes head(page.begin(), page.begin() + f.IdxOffPrefixLen);
  FillIndexPage(f, page, page[0] == kPageIndexLeaf, Get32(&page[4]), Get32(&page[f.IdxOffPrev]),
                Get32(&page[f.IdxOffNext]), Get32(&page[f.IdxOffTail]), entries, 0, entries.size());
  std::copy(head.begin(), head.end(), page.begin());
  Put16(&page[2], static_cast<uint32_t>(f.PageSize - f.IdxOffEntries - total));
  return true;
}

IndexTreePlan::IndexTreePlan(const JetFormat& f, std::vector<Bytes> entries)
    : f_(f), entries_(std::move(entries)) {
  std::sort(entries_.begin(), entries_.end());
  const size_t cap = f.PageSize - f.IdxOffEntries;
  size_t first = 0, used = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // No entry may exceed half the entry space.
    if (entries_[i].size() > cap / 2) throw UnsupportedError("index entry too long");
    // Greedy packing: a new leaf starts when the next entry would overflow the current one.
    if (used + entries_[i].size() > cap) {
      leaves_.emplace_back(first, i);
      first = i;
      used = 0;
    }
    used += entries_[i].size();
  }
  leaves_.emplace_back(first, entries_.size());
  if (leaves_.size() > 1) {
    size_t node = 0;
    // A node entry is each leaf's last entry plus a 4-byte page, except for the last leaf, which
    // becomes the tail.
    for (size_t l = 0; l + 1 < leaves_.size(); ++l) node += entries_[leaves_[l].second - 1].size() + 4;
    if (node > cap) throw UnsupportedError("index too large for a two-level tree (too many objects)");
  }
}

std::vector<Bytes> IndexTreePlan::Build(uint32_t tdefPage, const std::vector<uint32_t>& leafPages) const {
  std::vector<Bytes> out;
  Bytes root(f_.PageSize, 0);
  // A single leaf becomes the root leaf with no links, and leafPages is ignored.
  if (leaves_.size() == 1) {
    FillIndexPage(f_, root, true, tdefPage, 0, 0, 0, entries_, 0, entries_.size());
    out.push_back(std::move(root));
    return out;
  }
  if (leafPages.size() != leaves_.size()) throw UsageError("internal error: index leaf pages not allocated");
  std::vector<Bytes> nodeEntries;
  for (size_t l = 0; l + 1 < leaves_.size(); ++l) {
    Bytes e = entries_[leaves_[l].second - 1];
    uint32_t p = leafPages[l];
    e.push_back(static_cast<uint8_t>(p >> 24));
    e.push_back(static_cast<uint8_t>(p >> 16));
    e.push_back(static_cast<uint8_t>(p >> 8));
    e.push_back(static_cast<uint8_t>(p));
    nodeEntries.push_back(std::move(e));
  }
  // Root node with no prev or next links; its tail is the last leaf.
  FillIndexPage(f_, root, false, tdefPage, 0, 0, leafPages.back(), nodeEntries, 0, nodeEntries.size());
  out.push_back(std::move(root));
  for (size_t l = 0; l < leaves_.size(); ++l) {
    Bytes leaf(f_.PageSize, 0);
    // Leaves are chained to their neighbours in key order through prev and next.
    FillIndexPage(f_, leaf, true, tdefPage, l > 0 ? leafPages[l - 1] : 0,
                  l + 1 < leaves_.size() ? leafPages[l + 1] : 0, 0, entries_, leaves_[l].first,
                  leaves_[l].second);
    out.push_back(std::move(leaf));
  }
  return out;
}

uint32_t DistinctKeys(const std::vector<Bytes>& entries) {
  std::set<Bytes> keys;
  for (const auto& e : entries)
    if (e.size() >= 4) keys.insert(Bytes(e.begin(), e.end() - 4));
  return static_cast<uint32_t>(keys.size());
}

}  // namespace jet

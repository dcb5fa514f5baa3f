#include "formats/KzE2XLS_Sst.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace kz::xls {

namespace {

// Strings up to this length are looked up before they are added again.
constexpr std::size_t kShareableLength = 32;
// Slots of the cache of recent strings (a power of two).
constexpr std::size_t kRecentSlots = 4096;
// Buckets EXTSST may hold.
constexpr std::size_t kMaxBuckets = 128;

// Words of a shareable string's bytes.
constexpr std::size_t kShareableWords = 2 * kShareableLength / 8;

// The bytes of a shareable text as words, the last one filled up with
// zeros, and their hash; returns how many words.
std::size_t Words(const TXlsText& text, uint64_t (&words)[kShareableWords], uint32_t& hash) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const std::string_view bytes = text.Bytes();
  const std::size_t count = (bytes.size() + 7) / 8;
  const std::size_t tail = bytes.size() % 8;
  uint64_t last = ~uint64_t{0};
  if (tail != 0) {
    last = std::endian::native == std::endian::little ? (uint64_t{1} << (8 * tail)) - 1
                                                      : ~(~uint64_t{0} >> (8 * tail));
  }
  uint64_t h = (bytes.size() << 1) | static_cast<uint64_t>(text.Compressed());
  for (std::size_t k = 0; k < count; ++k) {
    // Whole words are read: the text's padding follows its bytes.
    uint64_t word;
    std::memcpy(&word, bytes.data() + 8 * k, 8);
    if (k + 1 == count) word &= last;
    words[k] = word;
    h = (h ^ word) * kMultiplier;
  }
  // A product's bits depend only on the factors' bits below them: the high
  // half, where every byte counts, is folded in and the hash is taken from
  // the top of one more product.
  hash = static_cast<uint32_t>(((h ^ (h >> 32)) * kMultiplier) >> 32);
  return count;
}

bool Same(const uint64_t* a, const uint64_t* b, std::size_t count) {
  uint64_t differ = 0;
  for (std::size_t k = 0; k < count; ++k) differ |= a[k] ^ b[k];
  return differ == 0;
}

}  // namespace

// One slot of the cache: a string and its index in the table.
struct TXlsSst::TRecent {
  uint32_t Index = 0;
  uint8_t Size = 0xFF;  // bytes of the string; 0xFF: empty
  bool Compressed = true;
  uint64_t Words[kShareableWords];
};

TXlsSst::TXlsSst(TXlsContainer* container)
    : spool_(container), recent_(new TRecent[kRecentSlots]), hashes_(new uint32_t[kRecentSlots]()) {}

TXlsSst::~TXlsSst() = default;

void TXlsSst::EndRecord() {
  char* header = records_.get() + recordsSize_;
  const uint16_t id = inFirst_ ? kRecSst : kRecContinue;
  header[0] = static_cast<char>(id & 0xFF);
  header[1] = static_cast<char>(id >> 8);
  header[2] = static_cast<char>(bodySize_ & 0xFF);
  header[3] = static_cast<char>(bodySize_ >> 8);
  if (inFirst_) {
    first_.assign(header, 4 + bodySize_);
    inFirst_ = false;
  } else {
    recordsSize_ += 4 + bodySize_;
    if (recordsSize_ >= kRecordsChunk) FlushRecords();
  }
  recordStart_ += 4 + bodySize_;
  bodySize_ = 0;
}

void TXlsSst::FlushRecords() {
  spool_.Append({records_.get(), recordsSize_});
  recordsSize_ = 0;
}

uint32_t TXlsSst::Add(const TXlsText& text) {
  ++total_;
  const std::size_t length = text.Length();
  const std::string_view bytes = text.Bytes();
  const bool compressed = text.Compressed();
  TRecent* slot = nullptr;
  uint64_t words[kShareableWords] = {};
  std::size_t count = 0;
  if (length <= kShareableLength) {
    uint32_t hash = 0;
    count = Words(text, words, hash);
    // The slots' hashes are looked at first: they stay in the processor's
    // cache, the slots of strings seen once would not.
    const std::size_t at = hash & (kRecentSlots - 1);
    slot = &recent_[at];
    if (hashes_[at] == hash && slot->Size == bytes.size() && slot->Compressed == compressed &&
        Same(words, slot->Words, count))
      return slot->Index;
    hashes_[at] = hash;
  }
  const uint32_t index = unique_++;
  if (slot != nullptr) {
    slot->Index = index;
    slot->Size = static_cast<uint8_t>(bytes.size());
    slot->Compressed = compressed;
    std::memcpy(slot->Words, words, sizeof words);
  }

  // The string's header (count and option byte) never splits.
  if (Room() < 4) EndRecord();
  // (The stride is a power of two.)
  if ((index & (stride_ - 1)) == 0) {
    if (buckets_.size() == kMaxBuckets) {
      // Twice as many strings per bucket: keep every other one.
      for (std::size_t i = 0; i < buckets_.size() / 2; ++i) buckets_[i] = buckets_[2 * i];
      buckets_.resize(buckets_.size() / 2);
      stride_ *= 2;
    }
    if ((index & (stride_ - 1)) == 0)
      buckets_.push_back({static_cast<uint32_t>(recordStart_), static_cast<uint16_t>(4 + bodySize_)});
  }
  const char option = compressed ? 0x00 : 0x01;
  char* out = Body() + bodySize_;
  out[0] = static_cast<char>(length & 0xFF);
  out[1] = static_cast<char>(length >> 8);
  out[2] = option;
  bodySize_ += 3;
  // Characters that do not fit go on in a CONTINUE record that repeats the
  // option byte; a two-byte unit never splits.
  const std::size_t unitSize = compressed ? 1 : 2;
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (Room() < unitSize) {
      EndRecord();
      Body()[bodySize_++] = option;
    }
    const std::size_t n = std::min(bytes.size() - done, Room() / unitSize * unitSize);
    std::memcpy(Body() + bodySize_, bytes.data() + done, n);
    bodySize_ += n;
    done += n;
  }
  return index;
}

std::string TXlsSst::ExtSst(uint64_t streamPosition) const {
  std::string body;
  PutWord(body, static_cast<uint16_t>(stride_));
  for (const TBucket& b : buckets_) {
    PutDword(body, static_cast<uint32_t>(streamPosition + b.RecordOffset));
    PutWord(body, b.InRecord);
    PutWord(body, 0);
  }
  std::string out;
  AppendRecord(out, kRecExtSst, body);
  return out;
}

uint64_t TXlsSst::Size() const {
  const uint64_t sst =
      inFirst_ ? 4 + bodySize_
               : first_.size() + spool_.Size() + recordsSize_ + (bodySize_ == 0 ? 0 : 4 + bodySize_);
  return sst + 4 + 2 + 8 * buckets_.size();
}

void TXlsSst::Close() {
  if (inFirst_ || bodySize_ != 0) EndRecord();
  FlushRecords();
  std::string counts;
  PutDword(counts, total_);
  PutDword(counts, unique_);
  first_.replace(4, 8, counts);
}

void TXlsSst::Write(uint64_t streamPosition, const std::function<void(std::string_view)>& sink) {
  Close();
  if (!spool_.Chain().empty()) throw std::logic_error("string table already in the workbook file");
  sink(first_);
  sink(spool_.Tail());
  sink(ExtSst(streamPosition));
}

}  // namespace kz::xls

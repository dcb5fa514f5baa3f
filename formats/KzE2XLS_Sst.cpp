#include "formats/KzE2XLS_Sst.h"

#include <stdexcept>

namespace kz::xls {

namespace {

// Strings up to this length are looked up before they are added again.
constexpr std::size_t kShareableLength = 32;
// Slots of the cache of recent strings (a power of two).
constexpr std::size_t kRecentSlots = 4096;
// Buckets EXTSST may hold.
constexpr std::size_t kMaxBuckets = 128;

uint32_t Hash(const std::u16string& units) {
  uint32_t h = 2166136261u;
  for (char16_t u : units) h = (h ^ u) * 16777619u;
  return h;
}

}  // namespace

// One slot of the cache: a string and its index in the table.
struct TXlsSst::TRecent {
  uint32_t Index = 0;
  uint8_t Length = 0xFF;  // 0xFF: empty
  char16_t Units[kShareableLength];
};

TXlsSst::TXlsSst(TXlsContainer* container)
    : spool_(container), recent_(new TRecent[kRecentSlots]), hashes_(new uint32_t[kRecentSlots]()) {
  body_.reserve(kMaxRecordBody);
  body_.append(8, '\0');  // total and unique counts, filled in at the end
}

TXlsSst::~TXlsSst() = default;

void TXlsSst::EndRecord() {
  std::string header;
  PutWord(header, inFirst_ ? kRecSst : kRecContinue);
  PutWord(header, static_cast<uint16_t>(body_.size()));
  if (inFirst_) {
    first_ = header + body_;
    inFirst_ = false;
  } else {
    spool_.Append(header);
    spool_.Append(body_);
  }
  recordStart_ += 4 + body_.size();
  body_.clear();
}

uint32_t TXlsSst::Add(const TXlsText& text) {
  ++total_;
  const std::size_t length = text.Units.size();
  TRecent* slot = nullptr;
  if (length <= kShareableLength) {
    // The slots' hashes are looked at first: they stay in the processor's
    // cache, the slots of strings seen once would not.
    const uint32_t hash = Hash(text.Units);
    const std::size_t at = hash & (kRecentSlots - 1);
    slot = &recent_[at];
    if (hashes_[at] == hash && slot->Length == length &&
        std::char_traits<char16_t>::compare(slot->Units, text.Units.data(), length) == 0)
      return slot->Index;
    hashes_[at] = hash;
  }
  const uint32_t index = unique_++;
  if (slot != nullptr) {
    slot->Index = index;
    slot->Length = static_cast<uint8_t>(length);
    std::char_traits<char16_t>::copy(slot->Units, text.Units.data(), length);
  }

  // The string's header (count and option byte) never splits.
  if (Room() < 4) EndRecord();
  if (index % stride_ == 0) {
    if (buckets_.size() == kMaxBuckets) {
      // Twice as many strings per bucket: keep every other one.
      for (std::size_t i = 0; i < buckets_.size() / 2; ++i) buckets_[i] = buckets_[2 * i];
      buckets_.resize(buckets_.size() / 2);
      stride_ *= 2;
    }
    if (index % stride_ == 0)
      buckets_.push_back({static_cast<uint32_t>(recordStart_), static_cast<uint16_t>(4 + body_.size())});
  }
  const bool compressed = text.Compressed();
  const std::size_t unitSize = compressed ? 1 : 2;
  PutWord(body_, static_cast<uint16_t>(text.Units.size()));
  body_.push_back(compressed ? 0x00 : 0x01);
  std::size_t done = 0;
  while (done < text.Units.size()) {
    if (Room() < unitSize) {
      // Characters go on in a CONTINUE record that repeats the option byte.
      EndRecord();
      body_.push_back(compressed ? 0x00 : 0x01);
    }
    const std::size_t n = std::min(text.Units.size() - done, Room() / unitSize);
    const std::size_t at = body_.size();
    body_.resize(at + n * unitSize);
    char* out = body_.data() + at;
    const char16_t* units = text.Units.data() + done;
    if (compressed) {
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(units[i]);
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = static_cast<char>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(units[i] >> 8);
      }
    }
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
      inFirst_ ? 4 + body_.size() : first_.size() + spool_.Size() + (body_.empty() ? 0 : 4 + body_.size());
  return sst + 4 + 2 + 8 * buckets_.size();
}

void TXlsSst::Close() {
  if (inFirst_ || !body_.empty()) EndRecord();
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

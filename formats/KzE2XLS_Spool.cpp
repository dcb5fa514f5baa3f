#include "formats/KzE2XLS_Spool.h"

#include <algorithm>

namespace kz::xls {

TXlsSpool::TXlsSpool(TXlsContainer* container, std::size_t chunk)
    : container_(container),
      chunk_((std::max<std::size_t>(chunk, 1) + kSectorSize - 1) / kSectorSize * kSectorSize) {}

void TXlsSpool::Append(std::string_view bytes) {
  size_ += bytes.size();
  if (container_ == nullptr || memory_.size() + bytes.size() < chunk_) {
    memory_.append(bytes);
    return;
  }
  // The whole sectors go into the file from where they are (the chunk, a
  // whole number of sectors, is more than is kept), the rest is kept.
  const std::size_t whole = (memory_.size() + bytes.size()) / kSectorSize * kSectorSize;
  const std::size_t fromBytes = whole - memory_.size();
  container_->PutSectors(memory_, bytes.substr(0, fromBytes), chain_);
  memory_.assign(bytes.substr(fromBytes));
}

}  // namespace kz::xls

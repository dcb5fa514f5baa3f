#include "formats/KzE2XLS_Spool.h"

namespace kz::xls {

TXlsSpool::TXlsSpool(TXlsContainer* container, std::size_t chunk) : container_(container), chunk_(chunk) {}

void TXlsSpool::Append(std::string_view bytes) {
  size_ += bytes.size();
  memory_.append(bytes);
  if (container_ == nullptr || memory_.size() < chunk_) return;
  const std::size_t whole = memory_.size() / kSectorSize * kSectorSize;
  container_->PutSectors(std::string_view(memory_).substr(0, whole), chain_);
  memory_.erase(0, whole);
}

}  // namespace kz::xls

// The RTF writer's body buffer: memory up to a limit, then an unnamed
// temporary file, so that a document of any size needs bounded memory.
#include <filesystem>
#include <system_error>

#include "formats/KzE2RTF.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/winapi/FileSystem.h"

namespace kz {

TKzERTFBody::TKzERTFBody(std::size_t memoryLimit) : memoryLimit_(memoryLimit) {}

TKzERTFBody::~TKzERTFBody() = default;

void TKzERTFBody::Append(std::string_view bytes) {
  if (!spill_ && memory_.size() + bytes.size() > memoryLimit_) Spill();
  if (spill_) {
    spill_->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return;
  }
  // Room for the whole allowance at once: a growing string would copy itself
  // and, for a moment, hold its content twice. Only the pages written to are
  // ever touched.
  if (memory_.capacity() < memoryLimit_) memory_.reserve(memoryLimit_);
  memory_.append(bytes);
}

void TKzERTFBody::Spill() {
  // The file is named only between its creation and the removal of the name;
  // from then on it lives as long as the stream holds it open.
  const std::string name = winapi::TempFileName("", "KzE");
  {
    const rtl::ScopeFail removeOnFailure([&name] {
      std::error_code ignored;
      std::filesystem::remove(name, ignored);
    });
    spill_ = std::make_unique<vcl::TFileStream>(name, vcl::fmOpenReadWrite);
  }
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
  spill_->WriteBuffer(memory_.data(), static_cast<int64_t>(memory_.size()));
  std::string().swap(memory_);
}

void TKzERTFBody::Clear() {
  spill_.reset();
  std::string().swap(memory_);
}

int64_t TKzERTFBody::Size() const { return spill_ ? spill_->Size() : static_cast<int64_t>(memory_.size()); }

void TKzERTFBody::CopyTo(vcl::TStream& target) {
  if (!spill_) {
    target.WriteBuffer(memory_.data(), static_cast<int64_t>(memory_.size()));
    return;
  }
  const int64_t end = spill_->Position();
  target.CopyFrom(*spill_, 0);
  spill_->Seek(end, vcl::soBeginning);
}

}  // namespace kz

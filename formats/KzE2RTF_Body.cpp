// The RTF writer's body buffer: memory up to a limit, then an unnamed
// temporary file, so that a document of any size needs bounded memory.
#include <filesystem>
#include <system_error>

#include "formats/KzE2RTF.h"
#include "platform/winapi/FileSystem.h"

namespace kz {

TKzERTFBody::TKzERTFBody(std::size_t MemoryLimit) : FMemoryLimit(MemoryLimit) {}

TKzERTFBody::~TKzERTFBody() = default;

void TKzERTFBody::Append(std::string_view Bytes) {
  if (!FSpill && FMemory.size() + Bytes.size() > FMemoryLimit) Spill();
  if (FSpill) {
    FSpill->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return;
  }
  // Room for the whole allowance at once: a growing string would copy itself
  // and, for a moment, hold its content twice. Only the pages written to are
  // ever touched.
  if (FMemory.capacity() < FMemoryLimit) FMemory.reserve(FMemoryLimit);
  FMemory.append(Bytes);
}

void TKzERTFBody::Spill() {
  // The file is named only between its creation and the removal of the name;
  // from then on it lives as long as the stream holds it open.
  const std::string name = winapi::TempFileName("", "KzE");
  try {
    FSpill = std::make_unique<vcl::TFileStream>(name, vcl::fmOpenReadWrite);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    throw;
  }
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
  FSpill->WriteBuffer(FMemory.data(), static_cast<int64_t>(FMemory.size()));
  std::string().swap(FMemory);
}

void TKzERTFBody::Clear() {
  FSpill.reset();
  std::string().swap(FMemory);
}

int64_t TKzERTFBody::Size() const { return FSpill ? FSpill->Size() : static_cast<int64_t>(FMemory.size()); }

void TKzERTFBody::CopyTo(vcl::TStream& Target) {
  if (!FSpill) {
    Target.WriteBuffer(FMemory.data(), static_cast<int64_t>(FMemory.size()));
    return;
  }
  const int64_t end = FSpill->Position();
  Target.CopyFrom(*FSpill, 0);
  FSpill->Seek(end, vcl::soBeginning);
}

}  // namespace kz

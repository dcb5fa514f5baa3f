#pragma once
// SHA-256 of a byte string, as lower-case hex (for comparing blobs with the
// digests the expected tables list).

#include <string>
#include <string_view>

namespace bdetest {

std::string Sha256Hex(std::string_view bytes);

}  // namespace bdetest

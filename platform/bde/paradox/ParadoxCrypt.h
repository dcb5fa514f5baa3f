#pragma once
// The Paradox table cipher: 256-byte chunks transformed with three constant
// tables; the header's 32-bit key gives the chunk parameters, and the
// password is checked against the key by its checksum.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bde::paradox {

void DecryptChunk(const uint8_t* src, uint8_t* dst, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
void EncryptChunk(const uint8_t* src, uint8_t* dst, uint8_t a, uint8_t b, uint8_t c, uint8_t d);

// The checksum a table encrypted with `password` stores in its header (0 for "").
uint32_t PasswordChecksum(std::string_view password);

// Data block `blockNumber` (1-based) of a .DB file, in place; `size` a multiple of 256.
void DecryptDataBlock(uint8_t* block, size_t size, uint32_t key, uint32_t blockNumber);
void EncryptDataBlock(uint8_t* block, size_t size, uint32_t key, uint32_t blockNumber);

// One 256-byte chunk of a .MB file (every chunk uses the same parameters).
void DecryptBlobChunk(uint8_t* chunk, uint32_t key);
void EncryptBlobChunk(uint8_t* chunk, uint32_t key);

}  // namespace bde::paradox

#pragma once
// The string record that stores every text of a binary project: an 8-byte count N, then N bytes
// holding the text compressed with the stream codec and xor-ed with a keystream. The keystream
// keeps texts out of plain sight in saved files; it is obfuscation, not protection.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velloran {

#ifndef VELLORAN_SCRAMBLE_SEED
#error "VELLORAN_SCRAMBLE_SEED must be defined by the build (CMake cache variable of the same name)"
#endif

// Start state of the keystream, the same for every record. Files written with one seed read back
// only with the same seed.
inline constexpr int32_t ScrambleSeed = static_cast<int32_t>(VELLORAN_SCRAMBLE_SEED);
static_assert(VELLORAN_SCRAMBLE_SEED > 0 && VELLORAN_SCRAMBLE_SEED <= 0x7FFFFFFF,
              "the keystream seed must be a positive 32-bit value");

// Largest text a string record may declare when read back, so that a damaged header cannot ask
// for unbounded memory. A few bytes of codec can declare that much, so a reader also bounds the
// texts of a whole stream by the same amount (BinaryReader::limitTexts).
inline constexpr uint64_t MaxStringRecordText = 256ull << 20;

// Xors `size` bytes with the keystream that starts again at ScrambleSeed; its own inverse.
void applyKeystream(void* bytes, std::size_t size);

// The stored bytes of a record (without the count): compressed, then scrambled.
std::string packStringRecord(std::string_view text);

// The text back from the stored bytes (the buffer is unscrambled in place). Bytes after the end of
// the compressed message are ignored. Throws MalformedDataError when the message is damaged or
// incomplete and MessageTooLargeError when it declares more than `maximum` bytes (at most
// MaxStringRecordText).
std::string unpackStringRecord(std::string& stored, uint64_t maximum = MaxStringRecordText);

}  // namespace velloran

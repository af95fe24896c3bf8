#pragma once
// Byte comparisons shared by the encoders that look for repeats (the stream codec, the frame PNG
// encoder): eight bytes at a time, the first differing byte found from the XOR of two words.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velloran {

// Eight bytes as they lie in memory, first byte in the low bits, on any machine.
inline uint64_t loadLittleEndian64(const uint8_t* in) {
    uint64_t word;
    std::memcpy(&word, in, 8);
    if constexpr (std::endian::native != std::endian::little) word = __builtin_bswap64(word);
    return word;
}

// Number of equal bytes at `earlier` and `later`, counted until `later` reaches `end`. The two
// ranges may overlap (a run repeating itself).
inline std::size_t matchLength(const uint8_t* earlier, const uint8_t* later, const uint8_t* end) {
    const uint8_t* start = later;
    while (end - later >= 8) {
        if (const uint64_t diff = loadLittleEndian64(earlier) ^ loadLittleEndian64(later))
            return static_cast<std::size_t>(later - start) + (static_cast<std::size_t>(std::countr_zero(diff)) >> 3);
        earlier += 8;
        later += 8;
    }
    while (later < end && *earlier == *later) {
        ++earlier;
        ++later;
    }
    return static_cast<std::size_t>(later - start);
}

}  // namespace velloran

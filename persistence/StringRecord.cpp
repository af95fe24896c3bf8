#include "persistence/StringRecord.h"

#include <algorithm>

#include "persistence/Codec.h"

namespace velloran {

void applyKeystream(void* bytes, std::size_t size) {
    uint8_t* b = static_cast<uint8_t*>(bytes);
    // The state steps like the Collatz sequence in wrapping 32-bit arithmetic and restarts at the
    // seed whenever it reaches 1.
    uint32_t a = static_cast<uint32_t>(ScrambleSeed);
    for (std::size_t i = 0; i < size; ++i) {
        if (a & 1u) {
            a = 3u * a + 1u;
        } else {
            a = static_cast<uint32_t>(static_cast<int32_t>(a) / 2);
        }
        if (a == 1u) a = static_cast<uint32_t>(ScrambleSeed);
        b[i] ^= static_cast<uint8_t>(a);
    }
}

std::string packStringRecord(std::string_view text) {
    std::string stored = compress(text);
    applyKeystream(stored.data(), stored.size());
    return stored;
}

std::string unpackStringRecord(std::string& stored, uint64_t maximum) {
    applyKeystream(stored.data(), stored.size());
    // The decompressor takes 0 as no limit: an empty text is still allowed then.
    maximum = std::min(maximum, MaxStringRecordText);
    Decompressor decoder(maximum == 0 ? 1 : maximum);
    if (!decoder.feed(stored)) throw MalformedDataError();
    if (decoder.declared() > maximum) throw MessageTooLargeError();
    return decoder.takeOutput();
}

}  // namespace velloran

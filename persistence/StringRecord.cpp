#include "persistence/StringRecord.h"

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

std::string unpackStringRecord(std::string& stored) {
    applyKeystream(stored.data(), stored.size());
    Decompressor decoder(MaxStringRecordText);
    if (!decoder.feed(stored)) throw MalformedDataError();
    return decoder.takeOutput();
}

}  // namespace velloran

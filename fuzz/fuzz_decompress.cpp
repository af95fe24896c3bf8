// Any bytes as a compressed message: decoding must fail cleanly or succeed, give the same result
// whether fed whole or in pieces, and whatever it decodes must survive compress + decompress.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "persistence/Codec.h"
#include "fuzz/FuzzRunState.h"

using namespace velloran;

namespace {

constexpr uint64_t Maximum = 1 << 14;  // small, so that each run stays quick

std::optional<std::string> decode(std::string_view input, std::size_t pieceSize) {
    try {
        Decompressor decoder(Maximum);
        bool complete = input.empty() ? decoder.feed(input) : false;
        for (std::size_t at = 0; at < input.size(); at += pieceSize) {
            std::string leftover;
            complete = decoder.feed(input.substr(at, pieceSize), &leftover);
            if (complete) break;
        }
        if (!complete) return std::nullopt;
        return decoder.takeOutput();
    } catch (const MalformedDataError&) {
        return std::nullopt;
    } catch (const MessageTooLargeError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto whole = decode(input, input.size() + 1);
    const auto pieces = decode(input, 3);
    if (whole != pieces) std::abort();
    if (whole && decompress(compress(*whole)) != *whole) std::abort();
    // Compressing the raw input must round-trip too.
    if (decompress(compress(input)) != input) std::abort();
    return 0;
}

// Any text as base64: decoding fails cleanly or gives bytes that encode and decode again to the
// same bytes; any bytes encode to text that decodes back to them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "persistence/Base64.h"
#include "fuzz/FuzzRunState.h"

using namespace velloran;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        const auto bytes = base64Decode(input);
        if (bytes.size() > size) std::abort();
        if (base64Decode(base64Encode(bytes.data(), bytes.size())) != bytes) std::abort();
    } catch (const Base64Error&) {}
    const std::string text = base64Encode(data, size);
    const auto back = base64Decode(text);
    if (back.size() != size || (size && std::string_view(reinterpret_cast<const char*>(back.data()), size) != input))
        std::abort();
    return 0;
}

// Any bytes as one OSC datagram: a message or a bundle of them. The reader must hand out only
// messages whose types and numbers agree, report every refusal, and never read outside the
// datagram or through a misaligned pointer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/OscSocket.h"

using namespace velloran::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A private copy one byte into its buffer: reads past the end are caught, and no argument
    // happens to sit on the alignment its type would like.
    std::vector<uint8_t> copy(size + 1);
    std::copy(data, data + size, copy.begin() + 1);
    readOscPacket(
        copy.data() + 1, size,
        [](const OscMessageView& message) {
            if (message.numbers.size() > message.types.size()) std::abort();
            for (std::size_t i = 0; i < message.numbers.size(); ++i)
                if (!isNumericOscType(message.types[i]) && !std::isnan(message.numbers[i])) std::abort();
        },
        [](std::string_view what) {
            if (what.empty()) std::abort();
        });
    return 0;
}

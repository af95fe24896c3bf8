// Any bytes as a run of string records: the reader must stop with a LoadError or give texts
// that survive a write and a read again, and it must never touch bytes it was not given.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "persistence/BinaryStream.h"
#include "fuzz/FuzzRunState.h"

using namespace velloran;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A private copy so that a read past the end is caught by AddressSanitizer.
    std::vector<uint8_t> copy(data, data + size);
    BinaryReader reader(copy.data(), copy.size(), "fuzz");
    // A few bytes of a record can declare megabytes of text: the stream's bound keeps each run
    // small, and it is itself under test here.
    reader.limitTexts(1u << 20);
    std::vector<std::string> texts;
    try {
        while (reader.remaining() > 0) texts.push_back(reader.readString());
    } catch (const LoadError&) {}
    std::size_t total = 0;
    for (const auto& text : texts) total += text.size();
    if (total > (1u << 20)) std::abort();
    BinaryWriter writer;
    for (const auto& text : texts) writer.writeString(text);
    BinaryReader again(writer.bytes().data(), writer.bytes().size(), "again");
    for (const auto& text : texts)
        if (again.readString() != text) std::abort();
    return 0;
}

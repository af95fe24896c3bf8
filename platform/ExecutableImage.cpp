#include "platform/ExecutableImage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace velloran::platform {

namespace {

// Little-endian reads from a header already in memory (both formats here are little-endian).
uint64_t le(const uint8_t* bytes, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

bool readAt(std::FILE* file, uint64_t offset, void* out, std::size_t size) {
    if (offset > static_cast<uint64_t>(std::numeric_limits<long>::max())) return false;
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, size, file) == size;
}

// A table of `count` entries of `size` bytes at `offset`, bounded so that damaged headers cannot
// ask for much.
bool readTable(std::FILE* file, uint64_t offset, uint64_t count, uint64_t size, std::vector<uint8_t>& out) {
    if (count > 65535 || size > 4096) return false;
    out.resize(static_cast<std::size_t>(count * size));
    return out.empty() || readAt(file, offset, out.data(), out.size());
}

std::optional<uint64_t> elfImageSize(std::FILE* file, const uint8_t* header) {
    const bool wide = header[4] == 2;                                      // ELFCLASS64
    if ((header[4] != 1 && !wide) || header[5] != 1) return std::nullopt;  // little-endian only
    const uint64_t headerSize = le(header + (wide ? 52 : 40), 2);
    const uint64_t programOffset = le(header + (wide ? 32 : 28), wide ? 8 : 4);
    const uint64_t programEntry = le(header + (wide ? 54 : 42), 2);
    const uint64_t programCount = le(header + (wide ? 56 : 44), 2);
    const uint64_t sectionOffset = le(header + (wide ? 40 : 32), wide ? 8 : 4);
    const uint64_t sectionEntry = le(header + (wide ? 58 : 46), 2);
    const uint64_t sectionCount = le(header + (wide ? 60 : 48), 2);
    uint64_t end = headerSize;
    std::vector<uint8_t> table;
    if (!readTable(file, programOffset, programCount, programEntry, table)) return std::nullopt;
    if (programCount > 0 && programEntry < (wide ? 56u : 32u)) return std::nullopt;
    end = std::max(end, programOffset + programCount * programEntry);
    for (uint64_t i = 0; i < programCount; ++i) {
        const uint8_t* entry = table.data() + i * programEntry;
        const uint64_t offset = le(entry + (wide ? 8 : 4), wide ? 8 : 4);
        const uint64_t size = le(entry + (wide ? 32 : 16), wide ? 8 : 4);
        end = std::max(end, offset + size);
    }
    if (!readTable(file, sectionOffset, sectionCount, sectionEntry, table)) return std::nullopt;
    if (sectionCount > 0 && sectionEntry < (wide ? 64u : 40u)) return std::nullopt;
    end = std::max(end, sectionOffset + sectionCount * sectionEntry);
    for (uint64_t i = 0; i < sectionCount; ++i) {
        const uint8_t* entry = table.data() + i * sectionEntry;
        constexpr uint64_t NoBits = 8;  // SHT_NOBITS takes no room in the file
        if (le(entry + 4, 4) == NoBits) continue;
        const uint64_t offset = le(entry + (wide ? 24 : 16), wide ? 8 : 4);
        const uint64_t size = le(entry + (wide ? 32 : 20), wide ? 8 : 4);
        end = std::max(end, offset + size);
    }
    return end;
}

std::optional<uint64_t> peImageSize(std::FILE* file, const uint8_t* dosHeader) {
    const uint64_t peOffset = le(dosHeader + 0x3C, 4);
    uint8_t coff[24];
    if (!readAt(file, peOffset, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return std::nullopt;
    const uint64_t sectionCount = le(coff + 6, 2);
    const uint64_t symbolOffset = le(coff + 12, 4);
    const uint64_t symbolCount = le(coff + 16, 4);
    const uint64_t optionalSize = le(coff + 20, 2);
    const uint64_t optionalOffset = peOffset + 24;
    std::vector<uint8_t> optional;
    if (!readTable(file, optionalOffset, 1, optionalSize, optional) || optional.size() < 2) return std::nullopt;
    uint64_t end = optionalOffset + optionalSize + sectionCount * 40;
    std::vector<uint8_t> sections;
    if (!readTable(file, optionalOffset + optionalSize, sectionCount, 40, sections)) return std::nullopt;
    for (uint64_t i = 0; i < sectionCount; ++i) {
        const uint8_t* entry = sections.data() + i * 40;
        end = std::max(end, le(entry + 20, 4) + le(entry + 16, 4));  // PointerToRawData + SizeOfRawData
    }
    // The COFF symbol table of an unstripped build, and the string table behind it.
    if (symbolOffset != 0) {
        const uint64_t stringsAt = symbolOffset + symbolCount * 18;
        uint8_t stringsSize[4];
        end = std::max(end, stringsAt);
        if (readAt(file, stringsAt, stringsSize, 4)) end = std::max(end, stringsAt + le(stringsSize, 4));
    }
    // A signature (the certificate table, data directory 4) sits after everything else.
    const bool wide = le(optional.data(), 2) == 0x20B;  // PE32+
    const uint64_t directories = wide ? 112 : 96;
    if (optional.size() >= directories + 5 * 8) {
        const uint8_t* certificate = optional.data() + directories + 4 * 8;
        if (le(certificate + 4, 4) != 0) end = std::max(end, le(certificate, 4) + le(certificate + 4, 4));
    }
    return end;
}

}  // namespace

std::optional<uint64_t> executableImageSize(std::FILE* file) {
    uint8_t header[64];
    if (!readAt(file, 0, header, sizeof header)) return std::nullopt;
    if (std::memcmp(header,
                    "\x7F"
                    "ELF",
                    4) == 0)
        return elfImageSize(file, header);
    if (header[0] == 'M' && header[1] == 'Z') return peImageSize(file, header);
    return std::nullopt;
}

}  // namespace velloran::platform

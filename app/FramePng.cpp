/*
 * Builds a complete PNG file in memory from raw RGB rows. The rows are flipped and given filter
 * bytes, compressed as one block, and then wrapped into chunks behind the file signature. The
 * helpers append to a growing byte vector, so the order of the calls is the order in the file.
 */
#include "app/FramePng.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace velloran {

namespace {

// Highest byte first: 1280 is 0x500 and becomes 00 00 05 00.
void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, std::size_t size) {
    putBigEndian(out, static_cast<uint32_t>(size));
    // An index rather than a pointer, because the inserts below may move the vector's memory.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    // The checksum covers the four type bytes and the data, hence size + 4, but not the length
    // field before them.
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(size + 4));
    putBigEndian(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> encodeFramePng(std::span<const uint8_t> rows, int width, int height, int level) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // The sign tests come first: a negative width would have turned into a huge rowBytes. Rows
    // must be packed without padding, so a width of 1281 means exactly 3843 bytes per row.
    if (width <= 0 || height <= 0 || rows.size() < rowBytes * static_cast<std::size_t>(height))
        throw std::invalid_argument("frame pixels do not fill the frame");

    // Each row of the image data starts with its filter type, 0 (none).
    std::vector<uint8_t> raw((rowBytes + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = raw.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
        row[0] = 0;
        // Flips the picture: at height 720, file row 0 is copied from source row 719.
        std::memcpy(row + 1, rows.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes, rowBytes);
    }
    // An upper limit for the buffer. compress2 then lowers packedSize to the real length, which is
    // why the IDAT chunk takes packedSize and not packed.size().
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
        throw std::runtime_error("cannot compress a frame");

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
    putChunk(png, "IHDR", header.data(), header.size());
    putChunk(png, "IDAT", packed.data(), packedSize);
    putChunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace velloran

/*
 * Writes and reads numbers, vectors and texts as untagged bytes, on a stdio stream or in memory.
 * The typed methods all end in writeBytes or readBytes, which alone choose between the two, so a
 * reader must ask for the same types in the same order as they were written. A short write only
 * sets a flag, while a failed read throws.
 */
#include "persistence/BinaryStream.h"

#include <bit>
#include <cstring>
#include <limits>

#include "persistence/Codec.h"
#include "persistence/StringRecord.h"

namespace velloran {

// The number methods hand over the address of the value with no byte swapping.
static_assert(std::endian::native == std::endian::little,
              "binary records store numbers in their little-endian in-memory form");

BinaryWriter::BinaryWriter() = default;

BinaryWriter::BinaryWriter(std::FILE* file) : file_(file) {}

void BinaryWriter::writeBytes(const void* data, std::size_t size) {
    if (size == 0) return;
    if (file_) {
        // The flag is never cleared and later writes still go ahead, so one check of failed()
        // after a series of writes covers them all.
        if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
    } else {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        memory_.insert(memory_.end(), bytes, bytes + size);
    }
}

void BinaryWriter::writeBool(bool value) {
    const uint8_t byte = value ? 1 : 0;
    writeBytes(&byte, 1);
}

void BinaryWriter::writeInt32(int32_t value) { writeBytes(&value, sizeof value); }

void BinaryWriter::writeFloat(float value) { writeBytes(&value, sizeof value); }

// The copy into a plain array fixes the record at x, y, z, whatever the layout of the glm type.
void BinaryWriter::writeVec3(const glm::vec3& value) {
    const float xyz[3] = {value.x, value.y, value.z};
    writeBytes(xyz, sizeof xyz);
}

void BinaryWriter::writeCount(uint64_t value) { writeBytes(&value, sizeof value); }

void BinaryWriter::writeIdentity(uint64_t value) { writeBytes(&value, sizeof value); }

void BinaryWriter::writeString(std::string_view text) {
    const std::string stored = packStringRecord(text);
    // The length is that of the packed record, not of the text.
    writeCount(stored.size());
    writeBytes(stored.data(), stored.size());
}

BinaryReader::BinaryReader(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {
    // The bytes left are known up front so that counts can be checked before allocating.
    // A stream whose size cannot be told is still read safely: short reads are caught as they come.
    remaining_ = std::numeric_limits<uint64_t>::max();
    // The size is found by seeking to the end and back: a start at 100 and an end at 250 leave 150
    // bytes.
    const long start = std::ftell(file);
    if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        if (end >= start) remaining_ = static_cast<uint64_t>(end - start);
        std::fseek(file, start, SEEK_SET);
    }
}

BinaryReader::BinaryReader(const void* data, std::size_t size, std::string name)
    : memory_(static_cast<const uint8_t*>(data)), remaining_(size), name_(std::move(name)) {}

void BinaryReader::fail(const std::string& what) const { throw LoadError(name_ + ": " + what); }

void BinaryReader::readBytes(void* out, std::size_t size) {
    if (size == 0) return;
    // Checked before the source is touched, so a refused read leaves the position and the count as
    // they were.
    if (size > remaining_)
        fail("unexpected end of data (" + std::to_string(size) + " bytes needed, " + std::to_string(remaining_) +
             " left)");
    if (file_) {
        const std::size_t got = std::fread(out, 1, size, file_);
        if (got != size) {
            // The stream ended earlier than expected; with zero left, further reads of one byte or
            // more fail at the check above.
            remaining_ = 0;
            fail("unexpected end of data (" + std::to_string(size) + " bytes needed, " + std::to_string(got) +
                 " read)");
        }
    } else {
        std::memcpy(out, memory_, size);
        memory_ += size;
    }
    remaining_ -= size;
}

bool BinaryReader::readBool() {
    uint8_t byte = 0;
    readBytes(&byte, 1);
    return byte != 0;
}

int32_t BinaryReader::readInt32() {
    int32_t value = 0;
    readBytes(&value, sizeof value);
    return value;
}

float BinaryReader::readFloat() {
    float value = 0;
    readBytes(&value, sizeof value);
    return value;
}

glm::vec3 BinaryReader::readVec3() {
    float xyz[3] = {};
    readBytes(xyz, sizeof xyz);
    return {xyz[0], xyz[1], xyz[2]};
}

uint64_t BinaryReader::readCount() {
    uint64_t value = 0;
    readBytes(&value, sizeof value);
    return value;
}

uint64_t BinaryReader::readIdentity() { return readCount(); }

uint64_t BinaryReader::readCheckedCount(std::size_t minItemSize) {
    const uint64_t count = readCount();
    // Dividing avoids the overflow that count * minItemSize could have. With 100 bytes left and
    // items of 12, 8 are accepted and 9 refused.
    if (minItemSize > 0 && count > remaining_ / minItemSize)
        fail("count " + std::to_string(count) + " is larger than the data left can hold");
    return count;
}

std::string BinaryReader::readString() {
    const uint64_t stored = readCount();
    // Must come before the string below is allocated, since a damaged length could be huge.
    if (stored > remaining_)
        fail("text record of " + std::to_string(stored) + " bytes is longer than the " + std::to_string(remaining_) +
             " bytes left");
    std::string bytes(static_cast<std::size_t>(stored), '\0');
    readBytes(bytes.data(), bytes.size());
    std::string text;
    try {
        text = unpackStringRecord(bytes, textsLeft_);
    } catch (const MessageTooLargeError&) {
        // A limit of 256 << 20 is reported as "256 MiB" and one of 1000 as "1000 bytes"; the test
        // for zero keeps a limit of 0 in bytes.
        const bool mebibytes = textLimit_ % (1u << 20) == 0 && textLimit_ > 0;
        fail("its texts would take more than " +
             (mebibytes ? std::to_string(textLimit_ >> 20) + " MiB" : std::to_string(textLimit_) + " bytes") +
             " (a damaged text record declares more than is left)");
    } catch (const LoadError& error) {
        fail(std::string("damaged text record: ") + error.what());
    }
    // Texts share one budget: after 200 MiB of a 256 MiB limit, the next may take 56 MiB.
    textsLeft_ -= text.size();
    return text;
}

}  // namespace velloran

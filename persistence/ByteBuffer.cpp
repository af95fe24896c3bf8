/*
 * Moves an owned block of bytes between files, base64 JSON and binary records. The constructors
 * taking a JSON value or a reader call fromJson and readBinary, so loading has one path for each
 * format.
 */
#include "persistence/ByteBuffer.h"

#include "persistence/Base64.h"
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/MissingFiles.h"
#include "persistence/WholeFile.h"

namespace velloran {

// `bytes` must point to at least `length` readable bytes.
ByteBuffer::ByteBuffer(uint64_t length, const void* bytes)
    : data(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length) {}

ByteBuffer::ByteBuffer(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

ByteBuffer::ByteBuffer(JsonValue& value) { fromJson(value); }

ByteBuffer::ByteBuffer(BinaryReader& in) { readBinary(in); }

ByteBuffer ByteBuffer::fromFile(const std::string& path) {
    auto bytes = readFileIfPresent(path);
    if (!bytes) {
        // When this returns instead of throwing, the caller gets an empty buffer.
        fileNotFound(path);
        return ByteBuffer();
    }
    return ByteBuffer(std::move(*bytes));
}

JsonValue ByteBuffer::toJson(bool) { return JsonValue(base64Encode(data.data(), data.size())); }

void ByteBuffer::writeBinary(BinaryWriter& out) {
    out.writeCount(data.size());
    out.writeBytes(data.data(), data.size());
}

// Decoded from the text where it lies: a borrowed string stays in the parsed file.
void ByteBuffer::fromJson(JsonValue& value) { data = base64Decode(value.textView()); }

void ByteBuffer::readBinary(BinaryReader& in) {
    // The count is checked against the bytes left before allocating, and a failed read leaves the
    // old data untouched.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(in.readCheckedCount(1)));
    in.readBytes(bytes.data(), bytes.size());
    data = std::move(bytes);
}

}  // namespace velloran

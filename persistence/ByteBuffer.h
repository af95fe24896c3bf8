#pragma once
// An owned block of bytes. Binary record: u64 length, then the bytes. JSON: a base64 string.

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/ISerializable.h"

namespace velloran {

class ByteBuffer : public ISerializable {
public:
    std::vector<uint8_t> data;  // the bytes

    ByteBuffer() = default;                          // empty
    ByteBuffer(uint64_t length, const void* bytes);  // copies `length` bytes
    explicit ByteBuffer(std::vector<uint8_t> bytes);
    explicit ByteBuffer(JsonValue& value);  // base64 text; a non-string gives no bytes
    explicit ByteBuffer(BinaryReader& in);  // reads the binary record
    // The bytes of the file at `path`. A file that cannot be opened goes to fileNotFound
    // (persistence/MissingFiles.h): noted in the open MissingFileLog (no bytes), else LoadError
    // "File not found: <path>" (start-up turns that into the fatal exit, the editor into a status
    // message).
    static ByteBuffer fromFile(const std::string& path);
    ~ByteBuffer() override = default;
    // Moves hand the bytes over (a resource's bytes are megabytes; a copy costs their size).
    ByteBuffer(const ByteBuffer&) = default;
    ByteBuffer(ByteBuffer&&) noexcept = default;
    ByteBuffer& operator=(const ByteBuffer&) = default;
    ByteBuffer& operator=(ByteBuffer&&) noexcept = default;

    uint64_t length() const { return data.size(); }  // number of bytes
    bool empty() const { return data.empty(); }

    JsonValue toJson(bool projectFiles) override;  // the base64 text; `projectFiles` is ignored
    void writeBinary(BinaryWriter& out) override;  // length, then the bytes
    void fromJson(JsonValue& value) override;      // replaces the bytes by the decoded text
    void readBinary(BinaryReader& in) override;    // replaces the bytes by the record's

    friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) { return a.data == b.data; }
};

}  // namespace velloran

#pragma once
// Binary primitives of project records: little-endian numbers with no padding, counts and
// identities as u64, texts as compressed and scrambled string records.
//
// BinaryReader is the only way binary input is read: it knows how many bytes are left, throws
// LoadError on a short read, and refuses a count or length larger than what is left before
// anything is allocated for it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "persistence/LoadError.h"

namespace velloran {

class BinaryWriter {
public:
    BinaryWriter();                          // collects the bytes in memory (see bytes())
    explicit BinaryWriter(std::FILE* file);  // appends to an open binary stdio stream

    void writeBytes(const void* data, std::size_t size);  // raw bytes, as they are
    void writeBool(bool value);                           // 1 byte: 0 or 1
    void writeInt32(int32_t value);                       // 4 bytes, two's complement
    void writeFloat(float value);                         // 4 bytes, IEEE single
    void writeVec3(const glm::vec3& value);               // 12 bytes: x, y, z
    void writeCount(uint64_t value);                      // counts and lengths, 8 bytes
    void writeIdentity(uint64_t value);                   // object identities, 8 bytes, 0 = none
    void writeString(std::string_view text);              // a string record (any bytes, zeros included)

    // The bytes written so far by a writer without a file.
    const std::vector<uint8_t>& bytes() const { return memory_; }
    // True once a write to the file came up short.
    bool failed() const { return failed_; }

private:
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> memory_;
    bool failed_ = false;
};

class BinaryReader {
public:
    // Reads a stdio stream from its current position to its end. `name` appears in messages.
    BinaryReader(std::FILE* file, std::string name);
    // Reads a block of memory (not copied; it must outlive the reader).
    BinaryReader(const void* data, std::size_t size, std::string name = "memory");

    void readBytes(void* out, std::size_t size);  // throws LoadError on a short read
    bool readBool();                              // any non-zero byte reads as true
    int32_t readInt32();
    float readFloat();
    glm::vec3 readVec3();
    uint64_t readCount();     // unchecked; use readCheckedCount before allocating for it
    uint64_t readIdentity();  // 0 means no object
    // A string record; a damaged or incomplete one, or one declaring more than 256 MiB of text
    // or more than the stream's texts have left (limitTexts), throws LoadError.
    std::string readString();
    // Bounds the texts of all string records read from here on, together (256 MiB unless set):
    // a few bytes of a record can declare megabytes, so a damaged stream of many records could
    // otherwise ask for far more memory than its size suggests.
    void limitTexts(uint64_t bytes) { textLimit_ = textsLeft_ = bytes; }

    // Reads a count of items that each take at least `minItemSize` bytes in the stream and
    // refuses it (LoadError) when the rest of the stream could not hold that many.
    uint64_t readCheckedCount(std::size_t minItemSize = 1);

    uint64_t remaining() const { return remaining_; }  // bytes left (a huge value if unknown)
    const std::string& name() const { return name_; }  // the stream's name used in messages

    // Throws LoadError with the stream name and `what`.
    [[noreturn]] void fail(const std::string& what) const;

private:
    std::FILE* file_ = nullptr;
    const uint8_t* memory_ = nullptr;
    uint64_t remaining_ = 0;
    uint64_t textLimit_ = MaxTextsPerStream;
    uint64_t textsLeft_ = MaxTextsPerStream;
    std::string name_;

    static constexpr uint64_t MaxTextsPerStream = 256ull << 20;
};

}  // namespace velloran

#pragma once
// The stream codec behind every text in a binary project: a byte-oriented LZ77 scheme whose
// whole output (header and tokens alike) is a sequence of varints.
//
// Message layout: varint L (uncompressed size), then tokens until L bytes are produced.
//   odd token T   literal run of T >> 1 bytes that follow in the stream
//   even token T  back-reference: distance T >> 4, length ((T >> 1) & 7) + 4, or, when those
//                 three bits are 0, a second varint holding length - 4
//
// The compressor's output is part of the file format: the same input and table settings always
// give the same bytes, so changing the search order or the cost model changes saved projects.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "persistence/LoadError.h"

namespace velloran {

// Damaged compressed data: a token reaching past the declared size or before the output start.
class MalformedDataError : public LoadError {
public:
    MalformedDataError() : LoadError("Malformed data while uncompressing") {}
};

// The declared uncompressed size is larger than the decompressor's maximum.
class MessageTooLargeError : public LoadError {
public:
    MessageTooLargeError() : LoadError("Uncompressed data in message deemed too large") {}
};

// Table settings of the compressor: `buckets` hash buckets of `ways` recent positions each.
// The string record uses the defaults; other values still give valid (different) streams.
struct CompressorSettings {
    uint32_t buckets = 4096;
    uint32_t ways = 12;
};

// Compresses `input` into a complete message (never fails; empty input gives the byte 0x00).
std::string compress(std::string_view input, CompressorSettings settings = {});

// Appends `value` as a varint (7-bit groups, least significant first, bit 7 = more follows).
void appendVarint(std::string& out, uint64_t value);

// Incremental decoder: input may arrive in pieces of any size; one message at a time.
class Decompressor {
public:
    // `maximum` is the largest accepted uncompressed size; 0 means no limit.
    explicit Decompressor(uint64_t maximum = 0) : maximum_(maximum) {}

    // Consumes `input`. Returns true once the whole message is decoded: the bytes after it go to
    // `leftover` (when given) and the decoder is ready for the next message. Returns false when
    // it needs more input. Throws MessageTooLargeError or MalformedDataError.
    bool feed(std::string_view input, std::string* leftover = nullptr);

    // The decoded message at its declared length; bytes not decoded yet are zero.
    const std::string& output();
    // Moves the output (as output() gives it) out of the decoder.
    std::string takeOutput();
    // Number of bytes produced so far for the current message.
    uint64_t produced() const { return written_; }
    // The uncompressed length the current message declares (0 before its header is read).
    uint64_t declared() const { return declared_; }

private:
    enum class Phase { Header, Token, Literal, BackReference };

    bool readVarint(const uint8_t*& in, const uint8_t* end, uint64_t& result);
    uint64_t room() const;
    void makeRoom(uint64_t needed);
    void copyBackReference(uint64_t distance, uint64_t length);
    template <bool Allocated>
    void decodeFast(const uint8_t*& in, const uint8_t* end);

    // Bytes kept behind the output so that short copies can move whole words.
    static constexpr uint64_t Slack = 32;

    uint64_t maximum_;
    // Grows towards the declared length as bytes are produced, so that a damaged header that
    // declares a huge length costs nothing until data actually arrives for it.
    std::string output_;
    uint64_t declared_ = 0;
    uint64_t written_ = 0;
    uint64_t tokenValue_ = 0;
    uint64_t varintValue_ = 0;
    uint32_t varintShift_ = 0;
    Phase phase_ = Phase::Header;
};

// Decodes one whole message in one call (for tests and tools). Throws MalformedDataError when the
// message is incomplete, and the decoder's own errors.
std::string decompress(std::string_view message, uint64_t maximum = 0);

}  // namespace velloran

/*
 * Turns bytes into base64 text and back through lookup tables built at compile time. Decoding runs
 * a fast loop over whole groups of four and hands over to a slower loop at the first group that
 * holds padding or a bad character. The slower loop also takes a short last group, and it alone
 * decides what is an error.
 */
#include "persistence/Base64.h"

#include <array>
#include <cstring>

#include "platform/Platform.h"

namespace velloran {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t Invalid = 0xFF;
constexpr uint8_t Pad = 0xFE;

// Both markers are above 63, so the single test v >= 64 catches bad characters and padding alike.
// The URL-safe '-' and '_' get the same values as '+' and '/'.
constexpr std::array<uint8_t, 256> makeDecodeTable() {
    std::array<uint8_t, 256> table{};
    for (auto& v : table) v = Invalid;
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(Alphabet[i])] = static_cast<uint8_t>(i);
    table['-'] = 62;
    table['_'] = 63;
    table['='] = Pad;
    table['.'] = Pad;
    return table;
}
constexpr std::array<uint8_t, 256> DecodeTable = makeDecodeTable();

// The four characters of a group pre-shifted into place, so a group decodes with four loads and
// three ors; any invalid or pad character sets bit 31 of the sum.
struct ShiftedTables {
    std::array<uint32_t, 256> t[4];
};
constexpr ShiftedTables makeShiftedTables() {
    ShiftedTables s{};
    for (int c = 0; c < 256; ++c) {
        const uint8_t v = DecodeTable[c];
        // The shifts are 18, 12, 6 and 0, so valid values stay within the low 24 bits and bit 31
        // is free as the marker. "TWFu" gives 19, 22, 5 and 46, which combine to 0x4D616E, the
        // bytes of "Man".
        for (int k = 0; k < 4; ++k) s.t[k][c] = v >= 64 ? 0x80000000u : static_cast<uint32_t>(v) << (18 - 6 * k);
    }
    return s;
}
constexpr ShiftedTables Shifted = makeShiftedTables();

// Padding throws here too, so a group cannot have it in its first or second place.
uint8_t valueOf(char c) {
    const uint8_t v = DecodeTable[static_cast<uint8_t>(c)];
    if (v >= 64) throw Base64Error();
    return v;
}

bool isPad(char c) { return c == '=' || c == '.'; }

}  // namespace

std::string base64Encode(const void* data, std::size_t length) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    auto out = platform::zeroedBuffer<std::string>((length + 2) / 3 * 4);
    char* o = out.data();
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        o[0] = Alphabet[v >> 18];
        o[1] = Alphabet[(v >> 12) & 63];
        o[2] = Alphabet[(v >> 6) & 63];
        o[3] = Alphabet[v & 63];
        o += 4;
    }
    if (length - i == 1) {
        // One byte left over fills the first character and two bits of the second: 0x4D becomes
        // "TQ==".
        const uint32_t v = uint32_t(in[i]) << 16;
        o[0] = Alphabet[v >> 18];
        o[1] = Alphabet[(v >> 12) & 63];
        o[2] = '=';
        o[3] = '=';
    } else if (length - i == 2) {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
        o[0] = Alphabet[v >> 18];
        o[1] = Alphabet[(v >> 12) & 63];
        o[2] = Alphabet[(v >> 6) & 63];
        o[3] = '=';
    }
    return out;
}

std::vector<uint8_t> base64Decode(std::string_view text) {
    const std::size_t n = text.size();
    // An upper bound, cut to the bytes really written at the end.
    auto out = platform::zeroedBuffer<std::vector<uint8_t>>(n / 4 * 3 + 3);
    uint8_t* o = out.data();
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t i = 0;
    // Fast path: whole groups of four data characters.
    while (i + 4 <= n) {
        const uint32_t v =
            Shifted.t[0][s[i]] | Shifted.t[1][s[i + 1]] | Shifted.t[2][s[i + 2]] | Shifted.t[3][s[i + 3]];
        // Nothing of this group is written yet and i still points at it, so the careful loop
        // decodes it again from its first character.
        if (v & 0x80000000u) break;
        o[0] = static_cast<uint8_t>(v >> 16);
        o[1] = static_cast<uint8_t>(v >> 8);
        o[2] = static_cast<uint8_t>(v);
        o += 3;
        i += 4;
    }
    // Careful path for groups with padding, a short final group, or bad characters.
    for (; i < n; i += 4) {
        // A lone character carries six bits, too few for a byte.
        if (i + 1 >= n) throw Base64Error();
        const uint8_t c0 = valueOf(text[i]);
        const uint8_t c1 = valueOf(text[i + 1]);
        *o++ = static_cast<uint8_t>((c0 << 2) | (c1 >> 4));
        // With padding or the end of the text here, the group yields one byte.
        if (i + 2 < n && !isPad(text[i + 2])) {
            const uint8_t c2 = valueOf(text[i + 2]);
            *o++ = static_cast<uint8_t>((c1 << 4) | (c2 >> 2));
            if (i + 3 < n && !isPad(text[i + 3])) {
                const uint8_t c3 = valueOf(text[i + 3]);
                *o++ = static_cast<uint8_t>((c2 << 6) | c3);
            }
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

}  // namespace velloran

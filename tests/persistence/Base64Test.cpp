/*
 * Fixes what the base64 pair writes and accepts. The encoder is strict, with the + and / alphabet
 * and = padding, while the decoder also takes - and _, dots as pads, and missing pads. Anything
 * else must raise Base64Error, and random bytes must survive the trip through both.
 */
#include "persistence/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace velloran;

namespace {
std::string decodeToString(std::string_view text) {
    const auto bytes = base64Decode(text);
    return std::string(bytes.begin(), bytes.end());
}
}  // namespace

TEST(Base64, EncodesWithPadding) {
    // FB FF BF splits into the six-bit values 62, 63, 62, 63, so it exercises both
    // non-alphanumeric characters. The zero bytes need an explicit length, as a plain literal
    // would end at the first one.
    struct Case {
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},
        {std::string("\0\0\0\0", 4), "AAAAAA=="},
    };
    for (const auto& c : cases) EXPECT_EQ(base64Encode(c.bytes), c.expected) << c.expected;
}

TEST(Base64, DecodesBothAlphabetsAndPadKinds) {
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"Zm9vYmFy", "foobar"},
        {"Zg==", "f"},
        {"Zg..", "f"},
        {"Zg=.", "f"},
        {"Zg", "f"},
        {"Zm8=", "fo"},
        {"Zm8.", "fo"},
        {"Zm8", "fo"},
        {"+/+/", "\xFB\xFF\xBF"},
        {"-_-_", "\xFB\xFF\xBF"},
        {"+_-/", "\xFB\xFF\xBF"},
        {"Zg=xZg==", "ff"},  // a pad in third place ends the group whatever follows it
        {"Zg==Zm8=", "ffo"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeToString(c.text), c.expected) << c.text;
}

TEST(Base64, RejectsWhatIsNotBase64) {
    // A group needs two characters to make one byte, so a lone Z fails, and so does a pad in first
    // or second place. Spaces and line breaks are not skipped.
    const char* cases[] = {"Z", "Zm9vY", "Zm9v!A==", "Zm 9v", "=Zg=", "Z===", "Zm9\n"};
    for (const char* text : cases) {
        try {
            base64Decode(text);
            ADD_FAILURE() << text << ": accepted";
        } catch (const Base64Error& e) {
            EXPECT_STREQ(e.what(), "Input is not valid base64-encoded data.") << text;
        }
    }
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
    std::mt19937 rng(11);
    for (std::size_t n = 0; n < 300; ++n) {
        std::string bytes(n, '\0');
        for (auto& b : bytes) b = static_cast<char>(rng());
        const std::string text = base64Encode(bytes);
        // Each started group of three bytes gives four characters: 1 byte gives 4, 3 give 4, and 4
        // give 8.
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(decodeToString(text), bytes) << n;
    }
}

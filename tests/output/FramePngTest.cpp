#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "output/FramePng.h"

using namespace velloran;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t bigEndianAt(const Bytes& bytes, std::size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Inflates with zlib; empty when the stream is not valid or does not hold exactly `size` bytes.
Bytes inflateExactly(const Bytes& packed, std::size_t size) {
    Bytes data(size + 1);
    uLongf got = static_cast<uLongf>(data.size());
    if (uncompress(data.data(), &got, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || got != size)
        return {};
    data.resize(size);
    return data;
}

uint8_t paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up),
              toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// A second reader beside SDL_image: joins the IDAT chunks, inflates them with zlib and undoes
// the row filters. Pixels come back top row first; empty on any fault.
Bytes readPngPixels(const Bytes& png, int width, int height) {
    Bytes packed;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const uint32_t size = bigEndianAt(png, at);
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) packed.insert(packed.end(), &png[at + 8], &png[at + 8] + size);
        at += 12 + size;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const Bytes filtered = inflateExactly(packed, (rowBytes + 1) * static_cast<std::size_t>(height));
    if (filtered.empty()) return {};
    Bytes pixels(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = &filtered[static_cast<std::size_t>(y) * (rowBytes + 1)];
        uint8_t* row = &pixels[static_cast<std::size_t>(y) * rowBytes];
        const uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= 3 ? row[i - 3] : 0, up = above ? above[i] : 0,
                      upLeft = above && i >= 3 ? above[i - 3] : 0;
            int predicted = 0;
            switch (in[0]) {
                case 0: predicted = 0; break;
                case 1: predicted = left; break;
                case 2: predicted = up; break;
                case 3: predicted = (left + up) / 2; break;
                case 4: predicted = paeth(left, up, upLeft); break;
                default: return {};
            }
            row[i] = static_cast<uint8_t>(in[1 + i] + predicted);
        }
    }
    return pixels;
}

// SDL_image's reading of the file, top row first, as RGB; empty if it cannot read it.
Bytes loadWithSdlImage(const Bytes& png, int width, int height) {
    SDL_RWops* source = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    SDL_Surface* loaded = IMG_LoadPNG_RW(source);
    SDL_RWclose(source);
    if (loaded == nullptr) return {};
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return {};
    Bytes pixels;
    if (rgb->w == width && rgb->h == height) {
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
        for (int y = 0; y < height; ++y) {
            const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
            pixels.insert(pixels.end(), row, row + rowBytes);
        }
    }
    SDL_FreeSurface(rgb);
    return pixels;
}

// `rows` (bottom row first) turned upright.
Bytes upright(const Bytes& rows, int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    Bytes flipped;
    for (int y = height - 1; y >= 0; --y)
        flipped.insert(flipped.end(), rows.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                       rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
    return flipped;
}

enum class Picture { Pattern, SingleColour, Noise, Gradient, Bars };

Bytes makePicture(Picture picture, int width, int height) {
    Bytes rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t pixel = i / 3, x = pixel % static_cast<std::size_t>(width),
                          y = pixel / static_cast<std::size_t>(width);
        switch (picture) {
            case Picture::Pattern: rows[i] = static_cast<uint8_t>((i * 31 + i / 7) & 0xff); break;
            case Picture::SingleColour: rows[i] = static_cast<uint8_t>(i % 3 == 0 ? 200 : 17 * (i % 3)); break;
            case Picture::Noise: rows[i] = static_cast<uint8_t>(random()); break;
            case Picture::Gradient: rows[i] = static_cast<uint8_t>((x * (i % 3 + 1) + y * 2) / 5); break;
            // Bars of one colour, 86 pixels (258 bytes) wide with a one-pixel seam, and a few
            // rows that repeat: runs end on and around the longest match.
            case Picture::Bars:
                rows[i] = static_cast<uint8_t>((x / 86) * 40 + (x % 87 == 0 ? 3 : 0) + (y / 5) * 9 + i % 3);
                break;
        }
    }
    return rows;
}

// RGB pixels as RGBA, with an alpha that varies so that leaving it out is seen to work.
Bytes withAlpha(const Bytes& rgb) {
    Bytes rgba;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], uint8_t(i * 13)});
    return rgba;
}

}  // namespace

// What the encoder writes must read back, through an independent PNG reader and through zlib
// with the row filters undone by hand, as the same pixels turned upright: row 0 of the read-back
// is the bottom row of the picture.
TEST(FramePng, DecodesToTheFramePixelsUpright) {
    struct Case {
        const char* name;
        int width, height, level;
        Picture picture = Picture::Pattern;
        int channels = 3;
    };
    const Case cases[] = {
        {"odd width, rows not a multiple of 4 bytes", 37, 5, FramePngLevel},
        {"one pixel", 1, 1, FramePngLevel},
        {"stored without compression", 16, 9, 0},
        {"strongest compression", 64, 36, 9},
        {"one pixel wide", 1, 40, FramePngLevel, Picture::Gradient},
        {"one row", 301, 1, FramePngLevel, Picture::Bars},
        {"single colour: longest runs, many blocks", 640, 480, FramePngLevel, Picture::SingleColour},
        {"noise: stored blocks", 333, 257, FramePngLevel, Picture::Noise},
        {"gradient", 257, 101, FramePngLevel, Picture::Gradient},
        {"runs on the longest match", 517, 60, FramePngLevel, Picture::Bars},
        {"full frame across blocks", 1280, 720, FramePngLevel, Picture::Gradient},
        {"very wide rows", 11000, 3, FramePngLevel, Picture::Bars},
        {"rows wider than a block", 90000, 3, FramePngLevel, Picture::Bars, 4},
        {"noise across blocks", 640, 200, FramePngLevel, Picture::Noise},
        {"RGBA, alpha left out", 37, 5, FramePngLevel, Picture::Gradient, 4},
        {"RGBA full frame", 1280, 720, FramePngLevel, Picture::Bars, 4},
        {"RGBA at the strongest compression", 64, 36, 9, Picture::Gradient, 4},
    };
    for (const Case& c : cases) {
        const Bytes rows = makePicture(c.picture, c.width, c.height);
        const Bytes expected = upright(rows, c.width, c.height);
        const Bytes png =
            encodeFramePng(c.channels == 4 ? withAlpha(rows) : rows, c.width, c.height, c.level, c.channels);
        EXPECT_TRUE(loadWithSdlImage(png, c.width, c.height) == expected) << c.name << ": " << IMG_GetError();
        EXPECT_TRUE(readPngPixels(png, c.width, c.height) == expected) << c.name;
    }
}

// A buffer kept from frame to frame, as the render's encoder threads keep theirs: after a larger
// frame, a smaller one must come out whole, with nothing of the larger one in it.
TEST(FramePng, BufferKeptBetweenFramesGivesEachFrameWhole) {
    std::vector<uint8_t> buffer;
    const Bytes noise = makePicture(Picture::Noise, 333, 257);
    const Bytes small = makePicture(Picture::Gradient, 40, 30);
    encodeFramePngInto(buffer, noise, 333, 257);
    const std::span<const uint8_t> file = encodeFramePngInto(buffer, withAlpha(small), 40, 30, FramePngLevel, 4);
    EXPECT_EQ(file.data(), buffer.data());
    EXPECT_TRUE(Bytes(file.begin(), file.end()) == encodeFramePng(small, 40, 30));
    EXPECT_TRUE(readPngPixels(Bytes(file.begin(), file.end()), 40, 30) == upright(small, 40, 30));
}

// The fast level must still compress: long runs down to a few bytes, noise stored at barely more
// than its size rather than coded bigger.
TEST(FramePng, FastLevelCompressesRunsAndStoresNoise) {
    const int width = 1280, height = 720;
    const std::size_t raw = static_cast<std::size_t>(width * 3 + 1) * height;
    const std::size_t flat = encodeFramePng(makePicture(Picture::SingleColour, width, height), width, height).size();
    const std::size_t noise = encodeFramePng(makePicture(Picture::Noise, width, height), width, height).size();
    EXPECT_LT(flat, raw / 200);
    EXPECT_GT(noise, raw);
    EXPECT_LT(noise, raw + raw / 1000 + 100);
}

// The deflate stream alone, on byte sequences made to sit on its edges.
TEST(FramePng, DeflatedDataInflatesToItself) {
    auto run = [](Bytes bytes, std::size_t length, uint8_t value) {
        bytes.insert(bytes.end(), length, value);
        return bytes;
    };
    Bytes runsAtLimits;
    for (std::size_t length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 257, 258, 259, 260, 261, 262, 263, 516, 517})
        runsAtLimits = run(runsAtLimits, length, static_cast<uint8_t>(length));
    Bytes pixelRuns;
    for (int i = 0; i < 3000; ++i)
        pixelRuns.push_back(static_cast<uint8_t>(i % 3 == 0 ? 9 : i % 3 == 1 ? 200 : (i / 300) % 2));
    Bytes repeatedRows;
    for (int i = 0; i < 5000; ++i) repeatedRows.push_back(static_cast<uint8_t>((i % 100) * 7 + (i % 100) / 3));
    Bytes blockEdge(256 * 1024 + 1, 0);
    blockEdge[256 * 1024 - 1] = 1;

    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"four equal bytes", {5, 5, 5, 5}},
        {"runs around 258", runsAtLimits},
        {"runs of a pixel", pixelRuns},
        {"repeated rows", repeatedRows},
        {"a byte across a block edge", blockEdge},
        {"zeros over many blocks", Bytes(3 * 1000 * 1000, 0)},
    };
    for (const Case& c : cases) {
        const Bytes packed = deflateFrameData(c.data);
        EXPECT_TRUE(inflateExactly(packed, c.data.size()) == c.data) << c.name;
    }
}

// Random sizes and mixes of runs, small numbers, repeats and noise, from a fixed seed.
TEST(FramePng, RandomDataInflatesToItself) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        const std::size_t size = random() % (round < 250 ? 5000 : 400000);
        const std::size_t period = 1 + random() % 4000;
        Bytes data;
        data.reserve(size);
        while (data.size() < size) {
            const std::size_t piece =
                std::min<std::size_t>(size - data.size(), 1 + random() % (random() % 8 == 0 ? 600 : 40));
            switch (random() % 5) {
                case 0: data.insert(data.end(), piece, static_cast<uint8_t>(random() % 3)); break;
                case 1:
                    for (std::size_t i = 0; i < piece; ++i) data.push_back(static_cast<uint8_t>(random()));
                    break;
                case 2:
                    for (std::size_t i = 0; i < piece; ++i) data.push_back(static_cast<uint8_t>(random() % 4));
                    break;
                case 3:
                    for (std::size_t i = 0; i < piece; ++i)
                        data.push_back(data.size() >= 3 ? data[data.size() - 3] : 1);
                    break;
                default:
                    for (std::size_t i = 0; i < piece; ++i)
                        data.push_back(data.size() >= period ? data[data.size() - period] : 2);
            }
        }
        const Bytes packed = deflateFrameData(data);
        ASSERT_TRUE(inflateExactly(packed, data.size()) == data)
            << "round " << round << ", " << size << " bytes, period " << period;
    }
}

TEST(FramePng, RefusesPixelsThatDoNotFillTheFrame) {
    const std::vector<uint8_t> rows(10 * 3 * 4 - 1);
    EXPECT_THROW(encodeFramePng(rows, 10, 4), std::invalid_argument);
    EXPECT_THROW(encodeFramePng(rows, 0, 4), std::invalid_argument);
    const std::vector<uint8_t> rgbaRows(10 * 4 * 4 - 1);
    EXPECT_THROW(encodeFramePng(rgbaRows, 10, 4, FramePngLevel, 4), std::invalid_argument);
    EXPECT_THROW(encodeFramePng(rgbaRows, 10, 2, FramePngLevel, 2), std::invalid_argument);
}

/*
 * Encodes raw RGB frames as PNG, decodes them with SDL_image and compares the pixels row by row.
 * It also checks that a pixel buffer which does not match the frame's size is refused.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/FramePng.h"

using namespace velloran;

// What the encoder writes must read back, through an independent PNG reader, as the same
// pixels turned upright: row 0 of the read-back is the bottom row of the picture.
TEST(FramePng, DecodesToTheFramePixelsUpright) {
    struct Case {
        const char* name;
        int width, height, level;
    };
    const Case cases[] = {
        {"odd width, rows not a multiple of 4 bytes", 37, 5, FramePngLevel},
        {"one pixel", 1, 1, FramePngLevel},
        {"stored without compression", 16, 9, 0},
        {"strongest compression", 64, 36, 9},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rows(static_cast<std::size_t>(c.width * c.height * 3));
        // Without the i / 7 term the bytes would repeat every 256; with it, shifted or swapped
        // rows are more likely to show as differences.
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i * 31 + i / 7) & 0xff);
        const std::vector<uint8_t> png = encodeFramePng(rows, c.width, c.height, c.level);

        SDL_Surface* loaded = IMG_LoadPNG_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())));
        ASSERT_NE(loaded, nullptr) << c.name << ": " << IMG_GetError();
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(rgb, nullptr) << c.name;
        ASSERT_EQ(rgb->w, c.width) << c.name;
        ASSERT_EQ(rgb->h, c.height) << c.name;
        int wrongRows = 0;
        const std::size_t rowBytes = static_cast<std::size_t>(c.width) * 3;
        for (int y = 0; y < c.height; ++y) {
            // SDL may pad its rows, so the step is pitch, not rowBytes: 37 pixels are 111 bytes
            // but take 112 when aligned to 4. Only the 111 are compared.
            const auto* fileRow = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
            if (std::memcmp(fileRow, rows.data() + static_cast<std::size_t>(c.height - 1 - y) * rowBytes, rowBytes) != 0)
                ++wrongRows;
        }
        SDL_FreeSurface(rgb);
        EXPECT_EQ(wrongRows, 0) << c.name;
    }
}

TEST(FramePng, RefusesPixelsThatDoNotFillTheFrame) {
    // A 10 x 4 frame needs 120 bytes and this buffer has 119, one short.
    const std::vector<uint8_t> rows(10 * 3 * 4 - 1);
    EXPECT_THROW(encodeFramePng(rows, 10, 4), std::invalid_argument);
    EXPECT_THROW(encodeFramePng(rows, 0, 4), std::invalid_argument);
}

#include "render/FontTexture.h"

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "render/Font.h"
#include "render/TextureMaker.h"

namespace velloran {

FontTexture::FontTexture(std::string textureName, int canvasWidth, int canvasHeight, Font* textFont)
    : name(std::move(textureName)), width(canvasWidth), height(canvasHeight), font(textFont) {
    createCanvas();
}

FontTexture::~FontTexture() { releaseCanvas(); }

void FontTexture::releaseCanvas() {
    surface.reset();
    if (glTexture != 0) glDeleteTextures(1, &glTexture);
    glTexture = 0;
}

void FontTexture::createCanvas() {
    releaseCanvas();
    const int w = std::max(0, width);
    const int h = std::max(0, height);
    surface = makeRgbaSurface(w, h);
    glTexture = makeClampedTexture(w, h, surface ? surface->pixels : nullptr);
}

void FontTexture::setText(std::string_view text) {
    if (text == currentText) return;
    currentText.assign(text);
    if (!surface) return;
    SDL_FillRect(surface.get(), nullptr, 0);
    if (font && font->ttfFont && !currentText.empty()) {
        const SDL_Color white{255, 255, 255, 255};
        SurfacePtr rendered(TTF_RenderText_Blended_Wrapped(font->ttfFont, currentText.c_str(), white,
                                                           static_cast<Uint32>(surface->w)));
        if (rendered) {
            // The whole rendered block is the source and the canvas clips it, so a centred
            // block wider than the canvas (negative x) shows its middle.
            SDL_Rect target{centered ? (surface->w - rendered->w) / 2 : 0, 0, 0, 0};
            SDL_BlitSurface(rendered.get(), nullptr, surface.get(), &target);
        }
    }
    upload();
}

void FontTexture::upload() {
    glBindTexture(GL_TEXTURE_2D, glTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface->w, surface->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 surface->pixels);
}

void FontTexture::resize() {
    std::string text = std::move(currentText);
    currentText.clear();
    createCanvas();
    setText(text);
}

}  // namespace velloran

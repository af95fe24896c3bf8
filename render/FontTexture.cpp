/*
 * Keeps a text drawn on an SDL surface and mirrors that surface into a GL texture. The main
 * constructor makes the canvas at once, while the two reading constructors leave it to attachFont
 * or attachFontByIdentity, because the font is known only then. After that setText is the one path
 * that draws: it compares with `currentText`, clears, renders, blits and uploads. `surface` and
 * `glTexture` are replaced together by createCanvas, which also empties `currentText` so that the
 * three stay in step.
 */
#include "render/FontTexture.h"

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "render/Font.h"
#include "render/TextureMaker.h"

namespace velloran {

FontTexture::FontTexture(std::string textureName, int canvasWidth, int canvasHeight, Font* textFont,
                         LoadOptions options)
    : loadOptions(options), name(std::move(textureName)), width(canvasWidth), height(canvasHeight), font(textFont) {
    createCanvas();
}

FontTexture::FontTexture(JsonValue& value, LoadOptions options) : loadOptions(options) { fromJson(value); }

FontTexture::FontTexture(BinaryReader& in, LoadOptions options) : loadOptions(options) { readBinary(in); }

// Deletes a GL texture, so the GL context must still be current here.
FontTexture::~FontTexture() { releaseCanvas(); }

// Takes the same JSON object that fromJson read, since fromJson leaves its "font" member alone.
void FontTexture::attachFont(JsonValue& value, const NameMap<Font>& fonts) {
    font = lookUpReference(fonts, value.member("font").toText());
    createCanvas();
}

void FontTexture::attachFontByIdentity(const IdentityMap<Font>& fonts) {
    font = lookUp(fonts, storedFontIdentity_);
    createCanvas();
}

JsonValue FontTexture::toJson(bool) {
    JsonValue json = JsonValue::object();
    json.member("name") = JsonValue(name);
    json.member("width") = JsonValue(width);
    json.member("height") = JsonValue(height);
    json.member("font") = JsonValue(font ? font->name : std::string());
    json.member("center") = JsonValue(centered);
    json.member("chars_per_beat") = JsonValue(charsPerBeat);
    return json;
}

void FontTexture::writeBinary(BinaryWriter& out) {
    out.writeString(name);
    out.writeInt32(width);
    out.writeInt32(height);
    // The identity must stay between the height and the centring flag, because readBinary finds
    // fields by order alone.
    out.writeIdentity(identityOf(font));
    out.writeBool(centered);
    out.writeInt32(charsPerBeat);
}

void FontTexture::fromJson(JsonValue& value) {
    name = value.member("name").toText();
    width = value.member("width").toInt();
    height = value.member("height").toInt();
    centered = value.member("center").toBool();
    // Projects without this key get -1, which shows the whole text at once.
    charsPerBeat = value.hasKey("chars_per_beat") ? value.member("chars_per_beat").toInt() : -1;
}

void FontTexture::readBinary(BinaryReader& in) {
    name = in.readString();
    width = in.readInt32();
    height = in.readInt32();
    // Only the number is kept here; `font` stays null until attachFontByIdentity looks it up.
    storedFontIdentity_ = in.readIdentity();
    centered = in.readBool();
    charsPerBeat = in.readInt32();
}

void FontTexture::releaseCanvas() {
    surface.reset();
    if (glTexture != 0) glDeleteTextures(1, &glTexture);
    glTexture = 0;
}

void FontTexture::createCanvas() {
    releaseCanvas();
    currentText.clear();               // the new canvas shows no text yet
    if (loadOptions.dataOnly) return;  // no canvas: setText finds none and draws nothing
    // Negative sizes from a file become 0 before they reach SDL or GL.
    const int w = std::max(0, width);
    const int h = std::max(0, height);
    surface = makeRgbaSurface(w, h);
    // A canvas SDL cannot allocate (an absurd size from a damaged file) gets an empty texture.
    glTexture = surface ? makeClampedTexture(w, h, surface->pixels) : makeClampedTexture(0, 0, nullptr);
}

void FontTexture::setText(std::string_view text) {
    if (text == currentText) return;
    // The text is remembered even without a canvas, so a data-only texture still reports what it
    // was given.
    currentText.assign(text);
    if (!surface) return;
    SDL_FillRect(surface.get(), nullptr, 0);
    if (font && font->ttfFont && !currentText.empty()) {
        const SDL_Color white{255, 255, 255, 255};
        SurfacePtr rendered(
            TTF_RenderText_Blended_Wrapped(font->ttfFont, currentText.c_str(), white, static_cast<Uint32>(surface->w)));
        if (rendered) {
            // The whole rendered block is the source and the canvas clips it, so a centred
            // block wider than the canvas (negative x) shows its middle.
            SDL_Rect target{centered ? (surface->w - rendered->w) / 2 : 0, 0, 0, 0};
            // SDL reads only x and y of `target`. A centred block 100 pixels wide on a 256 pixel
            // canvas starts at (256 - 100) / 2 = 78.
            SDL_BlitSurface(rendered.get(), nullptr, surface.get(), &target);
        }
    }
    upload();
}

void FontTexture::upload() {
    glBindTexture(GL_TEXTURE_2D, glTexture);
    // RGBA rows are a multiple of four bytes long, so this alignment adds no padding at any width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface->w, surface->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, surface->pixels);
}

void FontTexture::resize() {
    // The text must be taken out first: createCanvas clears `currentText`, and setText would skip
    // a text equal to it.
    std::string text = std::move(currentText);
    createCanvas();
    setText(text);
}

}  // namespace velloran

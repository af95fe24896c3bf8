#pragma once
// A fixed-size RGBA canvas with a text rendered on it in white with a Font. The text changes
// during playback (driven by the events' text tracks); only a change re-renders and uploads.
// Text wider than the canvas wraps at its width; what does not fit is clipped, never scaled.

#include <cstdint>
#include <string>
#include <string_view>

#include "render/Surface.h"

namespace velloran {

class Font;

class FontTexture {
public:
    FontTexture(std::string name, int width, int height, Font* font);
    virtual ~FontTexture();
    FontTexture(const FontTexture&) = delete;
    FontTexture& operator=(const FontTexture&) = delete;

    // A cleared canvas of width x height and its GL texture (replacing any previous ones).
    void createCanvas();
    // Renders `text` onto the cleared canvas and uploads it; the same text again does nothing.
    // Without a font the canvas stays cleared.
    void setText(std::string_view text);
    // After `width` or `height` changed: a new canvas with the current text rendered again.
    void resize();

    std::string name;          // key in JSON references and text-track name
    int32_t width = 0;         // canvas size; the width is also the wrap width
    int32_t height = 0;
    Font* font = nullptr;
    bool centered = false;     // centre each rendered block horizontally
    int32_t charsPerBeat = -1; // typing speed; -1 shows the whole text at once
    SurfacePtr surface;
    uint32_t glTexture = 0;
    std::string currentText;   // the text last rendered

private:
    void releaseCanvas();
    void upload();
};

}  // namespace velloran

#pragma once
// A fixed-size RGBA canvas with a text rendered on it in white with a Font. The text changes
// during playback (driven by the events' text tracks); only a change re-renders and uploads.
// Text wider than the canvas wraps at its width; what does not fit is clipped, never scaled.
//
// JSON: "name", "width", "height" (integers), "font" (the font's name), "center",
// "chars_per_beat" (-1 when absent). Binary: name, width i32, height i32, font identity u64,
// centred u8, chars per beat i32. A font texture read from a file has no canvas until the
// loader attaches its font (attachFont / attachFontByIdentity). Without a font it renders an
// empty canvas and saves an empty font name (identity 0).

#include <cstdint>
#include <string>
#include <string_view>

#include "persistence/ISerializable.h"
#include "render/LoadOptions.h"
#include "render/References.h"
#include "render/Surface.h"

namespace velloran {

class Font;

class FontTexture : public ISerializable {
public:
    FontTexture(std::string name, int width, int height, Font* font, LoadOptions options = {});
    explicit FontTexture(JsonValue& value, LoadOptions options = {});  // fromJson; no canvas yet
    explicit FontTexture(BinaryReader& in, LoadOptions options = {});  // readBinary; no canvas yet
    ~FontTexture() override;
    FontTexture(const FontTexture&) = delete;
    FontTexture& operator=(const FontTexture&) = delete;

    // A cleared canvas of width x height and its GL texture (replacing any previous ones);
    // the next setText renders whatever text it gets.
    void createCanvas();
    // Renders `text` onto the cleared canvas and uploads it; the same text again does nothing.
    // Without a font the canvas stays cleared.
    void setText(std::string_view text);
    // After `width` or `height` changed: a new canvas with the current text rendered again.
    void resize();

    // The font named by the JSON object's "font" (none when no font has that name), then
    // createCanvas.
    void attachFont(JsonValue& value, const NameMap<Font>& fonts);
    // The font stored under the identity read by readBinary, then createCanvas.
    void attachFontByIdentity(const IdentityMap<Font>& fonts);

    JsonValue toJson(bool projectFiles) override;  // `projectFiles` does not matter here
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    LoadOptions loadOptions;
    std::string name;   // key in JSON references and text-track name
    int32_t width = 0;  // canvas size; the width is also the wrap width
    int32_t height = 0;
    Font* font = nullptr;
    bool centered = false;      // centre each rendered block horizontally
    int32_t charsPerBeat = -1;  // typing speed; -1 shows the whole text at once
    SurfacePtr surface;
    uint32_t glTexture = 0;
    std::string currentText;  // the text last rendered
    // What an event drawing this texture shows while it sets no text of its own: the text the
    // font manager's preview gives it (a new texture starts with its name). Never saved.
    std::string previewText;

private:
    void releaseCanvas();
    uint64_t storedFontIdentity_ = 0;
    void upload();
};

}  // namespace velloran

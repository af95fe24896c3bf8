#pragma once
// The Effect Manager window: the project's effects with a filter, and the inspector that wires
// the selected effect to its program, textures, font textures, input effects and scene, and
// sets what its channels read and how it draws (float target, opaque).

#include <cstddef>
#include <string>

namespace velloran {

class Demo;
class Effect;
class FontTexture;
class Texture;
struct EditorState;

// The window's view state: the selection, the filter, the pending dialog and the choices of the
// "add" combos. Object pointers here are checked against the current project before every use,
// so a removal or a load never leaves one dangling.
struct EffectManagerView {
    Effect* selected = nullptr;
    std::string effectFilter;
    std::string newEventName;  // "Create Effect Event" dialog
    bool createEffectEventRequested = false;
    Texture* textureToAdd = nullptr;
    FontTexture* fontTextureToAdd = nullptr;
    Effect* effectToAdd = nullptr;
    Effect* channelImportEffect = nullptr;  // whose channel the "Import image file..." picker fills
    std::size_t channelImportIndex = 0;
};

void drawEffectManager(EditorState& state, Demo& demo);

}  // namespace velloran

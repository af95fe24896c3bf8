#pragma once
// The resource manager windows' contents, each drawn by the shell inside its window: data
// blobs, textures, audio samples, fonts with their font textures, and scenes with the models
// in a second tab. Each imports through the shared file picker over "resources".
//
// Each window's view state follows. A selection is a list index into the project's collection,
// -1 for none; it is checked against the collection before every use.

#include <string>

namespace velloran {

class Demo;
class FontTexture;
class Node;
struct EditorState;

struct DataManagerView {
    int selected = -1;
};

struct TextureManagerView {
    int selected = -1;
};

struct SampleManagerView {
    int selected = -1;
    std::string newSampleEventName;  // "Create Audio Sample Event" dialog
    bool createSampleEventRequested = false;
};

struct FontManagerView {
    int selectedFont = -1;
    FontTexture* selectedFontTexture = nullptr;  // checked against the project each frame
    int newFontSize = 12;
    std::string newFontTextureName;
    int newFontTextureWidth = 320;
    int newFontTextureHeight = 240;
    bool newFontTextureRequested = false;
    std::string fontTexturePreviewText;
};

struct ModelManagerView {
    int selected = -1;
};

struct SceneManagerView {
    int selected = -1;
    Node* selectedNode = nullptr;  // a node of the selected scene
};

void drawDataManager(EditorState& state, Demo& demo);
void drawTextureManager(EditorState& state, Demo& demo);
void drawSampleManager(EditorState& state, Demo& demo);
void drawFontManager(EditorState& state, Demo& demo);
void drawSceneManager(EditorState& state, Demo& demo);
// The "Models" tab of the Scene Manager.
void drawModelManager(EditorState& state, Demo& demo);

}  // namespace velloran

#pragma once
// The resource manager windows' contents, each drawn by the shell inside its window: data
// blobs, textures, audio samples, fonts with their font textures, and scenes with the models
// in a second tab. Each imports through the shared file picker over "resources".

namespace velloran {

class Demo;
struct EditorState;

void drawDataManager(EditorState& state, Demo& demo);
void drawTextureManager(EditorState& state, Demo& demo);
void drawSampleManager(EditorState& state, Demo& demo);
void drawFontManager(EditorState& state, Demo& demo);
void drawSceneManager(EditorState& state, Demo& demo);
// The "Models" tab of the Scene Manager.
void drawModelManager(EditorState& state, Demo& demo);

}  // namespace velloran

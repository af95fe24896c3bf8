#pragma once
// What the resource managers' buttons do to the project: imports from the file picker, deletes,
// events for samples, font textures and their settings, scenes and their models. Every add and
// remove goes through the project edits; fields edited in place mark the project changed.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "project/ObjectKind.h"

namespace velloran {

class AudioSample;
class Camera;
class Demo;
class Event;
class Font;
class FontTexture;
class Model;
class Scene;

// What an import did: whether an object joined the project, and what the user should hear
// about (empty when all went well).
struct ImportOutcome {
    bool added = false;
    std::string message;
};
// How the message log files an outcome's message: a refused file is an error, a file added with
// a problem a warning.
inline MessageSeverity importSeverity(const ImportOutcome& outcome) {
    return outcome.added ? MessageSeverity::Warning : MessageSeverity::Error;
}

// A file that cannot be read still becomes a data blob, texture or sample with no bytes, as
// those objects do for a missing file; the message says so. A font or model file that cannot
// be read adds nothing. A file that is read but does not decode is added, with a message.
ImportOutcome importData(Demo& demo, const std::string& path);
ImportOutcome importTexture(Demo& demo, const std::string& path);
ImportOutcome importSample(Demo& demo, const std::string& path);
ImportOutcome importFont(Demo& demo, const std::string& path, int pointSize);
ImportOutcome importModel(Demo& demo, const std::string& path);

// "Delete" of a resource manager: the object at `selectedIndex` of `kind`'s collection leaves
// the project (every reference to it cleared) and is destroyed; the selection goes back to the
// first entry. Does nothing when the index names no object.
void deleteSelectedResource(Demo& demo, ObjectKind kind, int& selectedIndex);

// The object at `index`, or null when the index is outside the collection.
template <class T>
T* objectAt(const std::vector<std::unique_ptr<T>>& collection, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < collection.size() ? collection[index].get() : nullptr;
}

// "Create Audio Sample Event" dialog: an event `name` playing `sample` at beat 0, appended.
Event* addSampleEvent(Demo& demo, AudioSample& sample, std::string name);

// Fonts and font textures.
// Refused (nothing changes) when another font has the name; returns why, or an empty text.
std::string renameFont(Demo& demo, Font& font, std::string name);
// "New Font Texture" dialog: a font texture of that name, size and font, not centred, not
// animated, with an empty canvas, appended. Returns the reason when nothing was created
// (an empty name, a size below one pixel).
std::string createFontTexture(Demo& demo, std::string name, int width, int height, Font* font);
// "##current_font": the texture's text is drawn again with the new font.
void setFontTextureFont(Demo& demo, FontTexture& fontTexture, Font* font);
// "Animated": one character per beat when switched on, the whole text at once when off.
void setFontTextureAnimated(Demo& demo, FontTexture& fontTexture, bool animated);
// "width" / "height": a new canvas of that size showing the same text.
void resizeFontTexture(Demo& demo, FontTexture& fontTexture, int width, int height);
// "Copy metrics to clipboard": the GLSL metrics of the texture's current text at its size,
// empty without a font.
std::string fontTextureMetrics(const FontTexture& fontTexture);

// Scenes.
// "New": "untitled scene" with a root node and a camera of `aspect` (the render width / height).
Scene* addUntitledScene(Demo& demo, float aspect);
// The Scene Manager offers "Delete" only for a scene no effect draws.
bool sceneUsedByEffect(const Demo& demo, const Scene* scene);
// "Delete": as deleteSelectedResource, and the selection becomes none.
void deleteSelectedScene(Demo& demo, int& selectedIndex);
// Refused (nothing changes) when another scene has the name; returns why, or an empty text.
std::string renameScene(Demo& demo, Scene& scene, std::string name);
// "Linked to Scene": use `other`'s camera (null to use the scene's own).
void linkScene(Demo& demo, Scene& scene, Scene* other);
// The camera the scene draws with: the linked scene's when linked, else its own; may be null.
Camera* editedCamera(Scene& scene);
// The root node's "Model": the model is prepared for the program of every effect drawing the
// scene. Creates the root node when the scene has none.
void setRootModel(Demo& demo, Scene& scene, Model* model);
// Every effect drawing `scene` has the scene's uniforms looked up again in its program.
void lookUpUniformsOfScene(const Demo& demo, Scene& scene);

// Height of a picture `width` x `height` drawn 256 wide (integer arithmetic, 0 for width 0).
int previewHeight(int width, int height);

}  // namespace velloran

/*
 * Turns the resource windows' actions into changes to a Demo. An import tests the file and the
 * name, builds the object, hands it to addObject and reports back in an ImportOutcome; data,
 * textures and samples share one template for this, while fonts and models refuse an unreadable
 * file first. Edits that write an object's fields directly end with markChanged, whereas
 * additions, removals and renames are passed to the project edit functions. Selections arrive as
 * list indices and are checked against the collection before an object is touched.
 */
#include "editor/ResourceCommands.h"

#include <filesystem>
#include <fstream>
#include <type_traits>
#include <utility>

#include "audio/AudioSample.h"
#include "persistence/Data.h"
#include "persistence/LoadError.h"
#include "platform/Platform.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Camera.h"
#include "render/Effect.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/Node.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

// The error code overload makes a missing path come back as false instead of an exception.
// Directories are turned away before the open, because on some platforms opening one as a stream
// succeeds. The open then shows whether this process may read the file.
bool readable(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(platform::utf8Path(path), error)) return false;
    return std::ifstream(path, std::ios::binary).good();
}

std::string unreadable(const std::string& path) { return "Cannot read " + path; }

// References find files by name, so one file joins the project once.
template <class T>
ImportOutcome alreadyThere(const std::string& path) {
    return {false, path + " is already in the project as a " + kindLabel(kindOf<T>())};
}

// Objects whose file is read with the "no bytes when missing" rule: they join the project
// either way, and the message tells what went wrong.
template <class T, class Decoded>
ImportOutcome importKeepingEmpty(Demo& demo, const std::string& path, Decoded decoded, const char* notDecoded) {
    MessageScope scope(MessageSource::Import, path);
    if (nameTaken(demo, kindOf<T>(), path)) return alreadyThere<T>(path);
    // Read before the object is built, but used only to choose the message: an unreadable file
    // does not stop the import here.
    const bool canRead = readable(path);
    std::unique_ptr<T> made;
    // The constructor is chosen at compile time: a type that accepts LoadOptions gets the
    // project's, any other is built from the path alone.
    if constexpr (std::is_constructible_v<T, const std::string&, LoadOptions>)
        made = std::make_unique<T>(path, demo.loadOptions);
    else made = std::make_unique<T>(path);
    // Ownership passes to the project here, so the decode check below works through the returned
    // pointer.
    T* object = addObject(demo, std::move(made));
    ImportOutcome outcome{true, {}};
    // An unreadable file skips the decode check, so the user hears the cause and not a second
    // complaint that follows from it.
    if (!canRead) outcome.message = unreadable(path) + ": added without contents";
    else if (!decoded(*object)) outcome.message = path + " " + notDecoded;
    return outcome;
}

}  // namespace

ImportOutcome importData(Demo& demo, const std::string& path) {
    // Plain data has no format to fail on, so the check accepts everything and the last argument
    // is never shown.
    return importKeepingEmpty<Data>(
        demo, path, [](const Data&) { return true; }, "");
}

ImportOutcome importTexture(Demo& demo, const std::string& path) {
    // OpenGL never hands out 0 as a texture name, so a zero here means no texture was made from
    // the file.
    return importKeepingEmpty<Texture>(
        demo, path, [](const Texture& t) { return t.glTexture != 0; }, "is not an image that can be decoded");
}

ImportOutcome importSample(Demo& demo, const std::string& path) {
    return importKeepingEmpty<AudioSample>(
        demo, path, [](const AudioSample& s) { return s.chunk() != nullptr; }, "is not a sound that can be decoded");
}

// Unlike the other imports, the duplicate check has to wait until the Font exists, because the
// name it is checked under is made by the constructor. A duplicate is destroyed with its
// unique_ptr on return and never reaches the project. A font that was built but has no ttfFont
// stays in the project with a message, while a LoadError is reported as not added.
ImportOutcome importFont(Demo& demo, const std::string& path, int pointSize) {
    if (!readable(path)) return {false, unreadable(path)};
    if (pointSize < 1) return {false, "A font needs a size of at least 1 point"};
    MessageScope scope(MessageSource::Import, path);
    try {
        auto made = std::make_unique<Font>(path, pointSize, demo.loadOptions);
        // A font is named after its file and size: the same file at another size is another font.
        if (nameTaken(demo, ObjectKind::Font, made->name)) return alreadyThere<Font>(made->name);
        Font* font = addObject(demo, std::move(made));
        if (!font->ttfFont) return {true, path + " is not a font that can be opened"};
        return {true, {}};
    } catch (const LoadError& error) {
        return {false, error.what()};
    }
}

ImportOutcome importModel(Demo& demo, const std::string& path) {
    if (!readable(path)) return {false, unreadable(path)};
    MessageScope scope(MessageSource::Import, path);
    if (nameTaken(demo, ObjectKind::Model, path)) return alreadyThere<Model>(path);
    try {
        // The model is built before addObject is entered, so a LoadError from its constructor
        // leaves the project without a half-made entry.
        Model* model = addObject(demo, std::make_unique<Model>(path, demo.loadOptions));
        if (!model->parsed) return {true, path + " is not a glTF model that can be read"};
        return {true, {}};
    } catch (const LoadError& error) {
        return {false, error.what()};
    }
}

void deleteSelectedResource(Demo& demo, ObjectKind kind, int& selectedIndex) {
    // Kinds missing from the switch count as empty, so the range check below turns every index
    // away for them.
    const std::size_t size = [&] {
        switch (kind) {
            case ObjectKind::Data: return demo.datas.size();
            case ObjectKind::Texture: return demo.textures.size();
            case ObjectKind::AudioSample: return demo.audioSamples.size();
            case ObjectKind::Font: return demo.fonts.size();
            case ObjectKind::FontTexture: return demo.fontTextures.size();
            case ObjectKind::Model: return demo.models.size();
            case ObjectKind::Scene: return demo.scenes.size();
            default: return std::size_t{0};
        }
    }();
    if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= size) return;
    // Every reference to the object is cleared by the removal; dropping its record destroys it.
    removeObject(demo, kind, static_cast<std::size_t>(selectedIndex));
    // Index 0 is set even when the last object has just gone; another delete then stops at the
    // range check, since 0 is not below a size of 0.
    selectedIndex = 0;
}

Event* addSampleEvent(Demo& demo, AudioSample& sample, std::string name) {
    return addObject(demo, std::make_unique<Event>(freeName(demo, ObjectKind::Event, name), &sample, 0.0f));
}

// The rename works by position, so the font is first looked up in the collection. A font that is
// not in the project changes nothing and gives the same empty text as a successful rename.
std::string renameFont(Demo& demo, Font& font, std::string name) {
    const int index = indexOfObject(demo.fonts, &font);
    if (index < 0) return {};
    return renameIfFree(demo, ObjectKind::Font, static_cast<std::size_t>(index), std::move(name));
}

// All the checks run before anything is built, and the first that fails supplies the returned
// reason.
std::string createFontTexture(Demo& demo, std::string name, int width, int height, Font* font) {
    if (name.empty()) return "A font texture needs a name";
    if (nameTaken(demo, ObjectKind::FontTexture, name)) return "Another font texture is already named \"" + name + "\"";
    if (width < 1 || height < 1) return "A font texture needs a width and height of at least 1 pixel";
    auto fontTexture = std::make_unique<FontTexture>(name, width, height, font, demo.loadOptions);
    // The name is moved from here, so the constructor above has to come first, and the text below
    // is read from previewText instead of name.
    fontTexture->previewText = std::move(name);  // something to see and type over at once
    fontTexture->setText(fontTexture->previewText);
    addObject(demo, std::move(fontTexture));
    return {};
}

void setFontTextureFont(Demo& demo, FontTexture& fontTexture, Font* font) {
    // Set before the rebuild, so that the canvas is drawn with the new font and not the old one.
    fontTexture.font = font;
    // The same text again would be skipped, so the canvas is rebuilt around it.
    fontTexture.resize();
    markChanged(demo);
}

void setFontTextureAnimated(Demo& demo, FontTexture& fontTexture, bool animated) {
    fontTexture.charsPerBeat = animated ? 1 : -1;
    markChanged(demo);
}

void resizeFontTexture(Demo& demo, FontTexture& fontTexture, int width, int height) {
    if (width < 1 || height < 1) return;
    // An unchanged size returns early, so confirming the same numbers neither rebuilds the canvas
    // nor marks the project.
    if (width == fontTexture.width && height == fontTexture.height) return;
    fontTexture.width = width;
    fontTexture.height = height;
    fontTexture.resize();
    markChanged(demo);
}

std::string fontTextureMetrics(const FontTexture& fontTexture) {
    if (!fontTexture.font) return {};
    return fontTexture.font->metricsGlsl(fontTexture.currentText, fontTexture.width, fontTexture.height);
}

Scene* addUntitledScene(Demo& demo, float aspect) {
    std::unique_ptr<Scene> scene = Scene::makeUntitled(aspect);
    // The name is settled while the scene is still outside the project, so the scene is not yet
    // among those its name could clash with.
    scene->name = freeName(demo, ObjectKind::Scene, scene->name);
    return addObject(demo, std::move(scene));
}

bool sceneUsedByEffect(const Demo& demo, const Scene* scene) {
    for (const auto& effect : demo.effects)
        if (effect->scene == scene) return true;
    return false;
}

void deleteSelectedScene(Demo& demo, int& selectedIndex) {
    Scene* scene = objectAt(demo.scenes, selectedIndex);
    // The use check is repeated here, so the rule holds whatever the window offered. A refused
    // delete keeps the selection; only a completed one sets it to -1.
    if (!scene || sceneUsedByEffect(demo, scene)) return;
    removeObject(demo, ObjectKind::Scene, static_cast<std::size_t>(selectedIndex));
    selectedIndex = -1;
}

std::string renameScene(Demo& demo, Scene& scene, std::string name) {
    const int index = indexOfObject(demo.scenes, &scene);
    if (index < 0) return {};
    return renameIfFree(demo, ObjectKind::Scene, static_cast<std::size_t>(index), std::move(name));
}

void linkScene(Demo& demo, Scene& scene, Scene* other) {
    // A link to itself is stored as no link, which makes editedCamera fall back to the scene's own
    // camera.
    scene.camera_scene = other == &scene ? nullptr : other;
    markChanged(demo);
}

// Follows one link and no further: if A is linked to B and B to C, A gets B's own camera, not C's.
// With a link in place the scene's own camera is not used as a fallback, even when the linked one
// is null.
Camera* editedCamera(Scene& scene) {
    return scene.camera_scene ? scene.camera_scene->camera.get() : scene.camera.get();
}

void lookUpUniformsOfScene(const Demo& demo, Scene& scene) {
    for (const auto& effect : demo.effects)
        if (effect->scene == &scene && effect->program) scene.lookupUniforms(effect->program->programId);
}

// The model is assigned before the lookup, so that the uniforms are looked up with the new model
// in the scene.
void setRootModel(Demo& demo, Scene& scene, Model* model) {
    if (!scene.root_node) scene.root_node = std::make_unique<Node>(nullptr, "root");
    scene.root_node->model = model;
    lookUpUniformsOfScene(demo, scene);
    markChanged(demo);
}

// Multiplying first keeps the precision: 320 x 240 gives 240 * 256 / 320 = 192, while 240 / 320
// alone would already be 0. The result rounds down, so 300 x 200 gives 170.
int previewHeight(int width, int height) { return width == 0 ? 0 : height * 256 / width; }

}  // namespace velloran

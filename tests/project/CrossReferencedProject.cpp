#include "tests/project/CrossReferencedProject.h"

#include "assets/BuiltinAssets.h"
#include "audio/AudioSample.h"
#include "persistence/BinaryStream.h"
#include "persistence/Data.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "render/Texture.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran::test {

namespace {

const char* const DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::unique_ptr<ShaderProgram> makeProgram(const char* fragmentFilename) {
    auto program = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), defaultFragmentSource());
    program->fragmentFilename = fragmentFilename;
    program->vertexFilename = "resources/default.vert";
    return program;
}

// A ".gltf" model comes back from a binary record as ".glb"; start from the GLB form so the
// text stays the same through every encoding.
std::unique_ptr<Model> makeBoxModel() {
    Model gltf(test::testDataPath("models/Box.gltf"));
    gltf.filename = "resources/box.gltf";
    BinaryWriter record;
    gltf.writeBinary(record);
    BinaryReader reader(record.bytes().data(), record.bytes().size());
    return std::make_unique<Model>(reader);
}

}  // namespace

// Every kind referenced from everywhere it can be: an effect drawn by two events, listed twice
// as input of another and once of a third; a texture used twice by one effect; an event twice
// in one group and in a second group; groups used by several group events; scenes linked to
// each other and sharing a model; the loop and camera-control events set.
std::unique_ptr<Demo> makeCrossReferencedProject() {
    auto demo = std::make_unique<Demo>();
    demo->music = ByteBuffer(std::vector<uint8_t>{1, 2, 3});
    auto* p0 = addObject(*demo, makeProgram("resources/a.frag"));
    auto* p1 = addObject(*demo, makeProgram("resources/b.frag"));
    auto* t0 = addObject(*demo, std::make_unique<Texture>("resources/a.png", AppIconImage.data, AppIconImage.size));
    auto* t1 = addObject(*demo, std::make_unique<Texture>("resources/b.png", AppIconImage.data, AppIconImage.size));
    auto font = std::make_unique<Font>(DejaVu, 24);
    font->name = "DejaVu 24";
    font->filename = "resources/DejaVuSans.ttf";
    auto* f0 = addObject(*demo, std::move(font));
    auto* ft0 = addObject(*demo, std::make_unique<FontTexture>("title", 128, 32, f0));
    auto* ft1 = addObject(*demo, std::make_unique<FontTexture>("subtitle", 128, 32, f0));
    auto data = std::make_unique<Data>();
    data->name = "resources/notes.bin";
    data->buffer = ByteBuffer(std::vector<uint8_t>{0, 1, 2});
    addObject(*demo, std::move(data));
    auto* m0 = addObject(*demo, makeBoxModel());
    auto* s0 = addObject(*demo, Scene::makeUntitled(16.0f / 9.0f));
    auto* s1 = addObject(*demo, Scene::makeUntitled(1.0f));
    s0->name = "near";
    s1->name = "far";
    s0->root_node->model = m0;
    s1->root_node->model = m0;
    s0->camera_scene = s1;
    s1->camera_scene = s0;
    auto* a0 = addObject(*demo, std::make_unique<AudioSample>("resources/hit.mp3", LoaderSound.data, LoaderSound.size));

    auto* e0 = addObject(*demo, std::make_unique<Effect>("input", p0, t0, nullptr, false, false, s1));
    auto* e1 = addObject(*demo, std::make_unique<Effect>("main", p0, nullptr, nullptr, true, true, s0));
    auto* e2 = addObject(*demo, std::make_unique<Effect>("blur", p1, t1));
    e1->textures = {t0, t1, t0};
    e1->fontTextures = {ft0, ft1, ft0};
    e1->inputEffects = {e0, e2, e0};
    e2->inputEffects = {e0};
    e2->fontTextures = {ft1};

    auto* intro = addObject(*demo, std::make_unique<Event>("intro", e0, 0.0f, 16.0f));
    intro->variable("title").points = {{0.0f, 0.0f, "Hello"}};
    addObject(*demo, std::make_unique<Event>("outro", e0, 16.0f, 32.0f));
    auto* hit = addObject(*demo, std::make_unique<Event>("hit", a0, 4.0f));
    auto* main = addObject(*demo, std::make_unique<Event>("main", e1, 8.0f, 24.0f));
    main->variable("camera_position_x").points = {{0.0f, 2.0f, ""}};
    auto* verse = addObject(*demo, std::make_unique<EventGroup>("verse", std::vector<Event*>{intro, hit, intro, main}));
    auto* replay = addObject(*demo, std::make_unique<Event>("replay", verse, 40.0f, 64.0f));
    addObject(*demo, std::make_unique<Event>("again", verse, 64.0f, 88.0f));
    auto* chorus = addObject(*demo, std::make_unique<EventGroup>("chorus", std::vector<Event*>{replay, intro}));
    addObject(*demo, std::make_unique<Event>("nested", chorus, 100.0f, 148.0f));

    shell().loopEvent = intro;
    demo->cameraControlEvent = intro;
    return demo;
}
}  // namespace velloran::test

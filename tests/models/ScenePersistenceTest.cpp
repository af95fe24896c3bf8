/*
 * Saves cameras, scenes and models as JSON and as binary records, loads them again and compares
 * the results. References between objects need two steps: JSON stores names and binary stores
 * identities, so the objects are created first, and resolveReferences() or remapReferences() then
 * turns those into pointers with the help of tables. The model tests follow the file bytes, which
 * are embedded, written to a project file or converted to binary glTF. The last test separates the
 * camera that animation drives from the one that is saved.
 */
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "persistence/SaveError.h"
#include "render/Camera.h"
#include "render/Model.h"
#include "render/Node.h"
#include "render/Scene.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

using namespace velloran;
using namespace velloran::test;

namespace {

// The fields differ from those of an untitled scene's camera, so one that a save or load drops is
// likely to show. The values are exactly representable as floats, which lets the tests compare
// with == even after a trip through text.
Camera sampleCamera() {
    Camera camera(1.25f);
    camera.position = {1.5f, -2.0f, 30.0f};
    camera.direction = {0.0f, 0.5f, -1.0f};
    camera.up = {0.0f, 0.0f, 1.0f};
    camera.fov = 60.0f;
    camera.znear = 0.25f;
    camera.zfar = 500.0f;
    camera.direction_mode = true;
    return camera;
}

// Checks field by field; a field added to Camera has to be added here, or the round-trip tests
// will not notice its loss.
void expectSameCamera(const Camera& a, const Camera& b, const std::string& what) {
    EXPECT_EQ(a.position, b.position) << what;
    EXPECT_EQ(a.direction, b.direction) << what;
    EXPECT_EQ(a.up, b.up) << what;
    EXPECT_EQ(a.aspect, b.aspect) << what;
    EXPECT_EQ(a.fov, b.fov) << what;
    EXPECT_EQ(a.znear, b.znear) << what;
    EXPECT_EQ(a.zfar, b.zfar) << what;
    EXPECT_EQ(a.direction_mode, b.direction_mode) << what;
}

// Goes through the written text and not just the value in memory, so number formatting and quoting
// are tested along with the structure.
JsonValue reparsed(const JsonValue& value) { return JsonValue::parse(value.dump()); }

// A model parsed from a fixture without touching GL (no vertex arrays).
std::unique_ptr<Model> parsedModel(const std::string& fixture, const std::string& name) {
    auto model = std::make_unique<Model>();
    const std::string bytes = readFile(testDataPath("models/" + fixture));
    model->filename = name;
    model->buffer = ByteBuffer(bytes.size(), bytes.data());
    EXPECT_TRUE(model->parseBuffer("", false)) << fixture;
    return model;
}

}  // namespace

TEST(CameraRecord, BinaryLayoutAndRoundTrips) {
    Camera camera = sampleCamera();
    BinaryWriter out;
    camera.writeBinary(out);
    // Three vectors of 12 bytes, four floats of 4 and one byte for the mode: 36 + 16 + 1 = 53,
    // with no padding.
    ASSERT_EQ(out.bytes().size(), 3u * 12 + 4 * 4 + 1);
    float aspect = 0;
    // The aspect follows the three vectors, hence offset 36. memcpy reads it without assuming that
    // the bytes are aligned for a float.
    std::memcpy(&aspect, out.bytes().data() + 36, 4);
    EXPECT_EQ(aspect, 1.25f);
    EXPECT_EQ(out.bytes().back(), 1);

    BinaryReader in(out.bytes().data(), out.bytes().size());
    expectSameCamera(Camera(in), camera, "binary");
    // Records follow one another without separators, so a byte too many or too few would shift
    // whatever is read next.
    EXPECT_EQ(in.remaining(), 0u);

    // Whole values such as 30.0 have to be written so that they parse as floating numbers again,
    // since integers read back as zero (see the next test).
    JsonValue json = reparsed(camera.toJson(false));
    expectSameCamera(Camera(json), camera, "json");
}

TEST(CameraRecord, JsonReadsOnlyFloatingNumbersAndOptionalDirectionMode) {
    // In [1, 2.0, 3] just the middle number is floating, which gives (0, 2, 0), and "fov": 45
    // gives 0. Elements an array lacks and an absent "fov" also read as 0 and not as a camera
    // default.
    struct Case {
        const char* what;
        const char* json;
        glm::vec3 position;
        float fov;
        bool directionMode;
    } cases[] = {
        {"integers read as zero", R"({"position": [1, 2.0, 3], "fov": 45})", {0.0f, 2.0f, 0.0f}, 0.0f, false},
        {"short array", R"({"position": [4.0], "fov": 30.0})", {4.0f, 0.0f, 0.0f}, 30.0f, false},
        {"not an array", R"({"position": "here", "direction_mode": true})", {0.0f, 0.0f, 0.0f}, 0.0f, true},
        {"non-boolean mode reads false", R"({"direction_mode": 1})", {0.0f, 0.0f, 0.0f}, 0.0f, false},
    };
    for (const Case& c : cases) {
        JsonValue json = JsonValue::parse(c.json);
        Camera camera(json);
        EXPECT_EQ(camera.position, c.position) << c.what;
        EXPECT_EQ(camera.fov, c.fov) << c.what;
        EXPECT_EQ(camera.direction_mode, c.directionMode) << c.what;
    }
    // An absent "direction_mode" leaves what the camera had.
    Camera camera;
    // Set to true beforehand, because a flag that starts out false could not show whether it was
    // kept or reset.
    camera.direction_mode = true;
    JsonValue json = JsonValue::parse(R"({"fov": 10.0})");
    camera.fromJson(json);
    EXPECT_TRUE(camera.direction_mode);
}

TEST(SceneRecord, JsonKeepsOptionalPartsAndResolvesNames) {
    auto model = parsedModel("Triangle.gltf", "resources/triangle.gltf");
    Scene viewer(std::make_unique<Camera>(sampleCamera()), "viewer");
    Scene linked(nullptr, "linked");
    linked.root_node = std::make_unique<Node>(model.get(), "root");
    // A plain pointer to another scene; `viewer` must outlive the use of `linked`.
    linked.camera_scene = &viewer;

    JsonValue viewerJson = reparsed(viewer.toJson(false));
    JsonValue linkedJson = reparsed(linked.toJson(false));
    // Parts a scene does not have are left out of the JSON altogether, so a reader tests for the
    // key.
    EXPECT_TRUE(viewerJson.hasKey("camera"));
    EXPECT_FALSE(viewerJson.hasKey("root_node"));
    EXPECT_FALSE(viewerJson.hasKey("camera_scene"));
    EXPECT_FALSE(linkedJson.hasKey("camera"));
    // Both references are stored as names: the scene's name and the model's filename. Loading
    // therefore needs names that are unique within the project.
    EXPECT_EQ(linkedJson.member("camera_scene").toText(), "viewer");
    EXPECT_EQ(linkedJson.member("root_node").member("model").toText(), "resources/triangle.gltf");

    // Both scenes exist before any reference is resolved, so a link may point to a scene that
    // comes later in the list. The JSON is needed again for the second step.
    Scene viewerBack(viewerJson), linkedBack(linkedJson);
    std::map<std::string, Model*, std::less<>> models{{"resources/triangle.gltf", model.get()}};
    std::map<std::string, Scene*, std::less<>> scenes{{"viewer", &viewerBack}, {"linked", &linkedBack}};
    viewerBack.resolveReferences(viewerJson, models, scenes);
    linkedBack.resolveReferences(linkedJson, models, scenes);
    ASSERT_TRUE(viewerBack.camera);
    expectSameCamera(*viewerBack.camera, sampleCamera(), "viewer camera");
    EXPECT_EQ(viewerBack.root_node, nullptr);
    EXPECT_EQ(linkedBack.camera, nullptr);
    ASSERT_TRUE(linkedBack.root_node);
    EXPECT_EQ(linkedBack.root_node->name, "root");
    EXPECT_EQ(linkedBack.root_node->model, model.get());
    EXPECT_EQ(linkedBack.camera_scene, &viewerBack);
    // The linked scene has no camera of its own and reports the very object of the scene it links
    // to, not a copy.
    EXPECT_EQ(linkedBack.activeCamera(), viewerBack.camera.get());

    // Names that match nothing leave empty references.
    std::map<std::string, Model*, std::less<>> noModels;
    std::map<std::string, Scene*, std::less<>> noScenes;
    // Resolving again with empty tables must reset the pointers found the first time, while the
    // node itself stays.
    linkedBack.resolveReferences(linkedJson, noModels, noScenes);
    EXPECT_EQ(linkedBack.root_node->model, nullptr);
    EXPECT_EQ(linkedBack.camera_scene, nullptr);
}

TEST(SceneRecord, BinaryRoundTripRemapsIdentities) {
    auto model = parsedModel("Triangle.gltf", "resources/triangle.gltf");
    Scene viewer(std::make_unique<Camera>(sampleCamera()), "viewer");
    Scene linked(nullptr, "linked");
    linked.root_node = std::make_unique<Node>(model.get(), "root");
    linked.camera_scene = &viewer;
    // A scene with no camera, root or link tests how absent parts are recorded between other
    // records.
    Scene bare;
    bare.name = "bare";

    BinaryWriter out;
    for (Scene* scene : {&viewer, &linked, &bare}) scene->writeBinary(out);
    BinaryReader in(out.bytes().data(), out.bytes().size());
    // The declarators are initialised from left to right, so the scenes are read in the order they
    // were written. Reordering them would swap their contents.
    Scene viewerBack(in), linkedBack(in), bareBack(in);
    EXPECT_EQ(in.remaining(), 0u);

    // What the project loader builds while reading: identity -> object just created.
    auto modelBack = parsedModel("Triangle.gltf", "resources/triangle.gltf");
    // The keys are the identities of the saved objects, the values the objects that replace them.
    // The table can be complete only after all records are read, so remapping comes last.
    IdentityTable objects{{identityOf(model.get()), modelBack.get()}, {identityOf(&viewer), &viewerBack}};
    for (Scene* scene : {&viewerBack, &linkedBack, &bareBack}) scene->remapReferences(objects);
    ASSERT_TRUE(viewerBack.camera);
    expectSameCamera(*viewerBack.camera, sampleCamera(), "viewer camera");
    EXPECT_EQ(viewerBack.root_node, nullptr);
    ASSERT_TRUE(linkedBack.root_node);
    EXPECT_EQ(linkedBack.root_node->name, "root");
    EXPECT_EQ(linkedBack.root_node->model, modelBack.get());
    EXPECT_EQ(linkedBack.camera_scene, &viewerBack);
    EXPECT_EQ(bareBack.name, "bare");
    EXPECT_EQ(bareBack.camera, nullptr);
    EXPECT_EQ(bareBack.camera_scene, nullptr);

    // An identity of the wrong kind of object is no reference at all.
    IdentityTable swapped{{identityOf(model.get()), &viewerBack}, {identityOf(&viewer), modelBack.get()}};
    // Both references were set by the first remap. Null here shows that the kind of object is
    // checked before a pointer is handed out and that an old pointer is not kept when the match
    // fails.
    linkedBack.remapReferences(swapped);
    EXPECT_EQ(linkedBack.root_node->model, nullptr);
    EXPECT_EQ(linkedBack.camera_scene, nullptr);
}

TEST(SceneRecord, TruncatedRecordIsALoadError) {
    Scene scene(std::make_unique<Camera>(sampleCamera()), "cut short");
    scene.root_node = std::make_unique<Node>(nullptr, "root");
    BinaryWriter out;
    scene.writeBinary(out);
    // Cuts at the start, early on, in the middle and just before the last byte; the last one shows
    // that the final byte is required as well.
    for (size_t length : {size_t(0), size_t(9), out.bytes().size() / 2, out.bytes().size() - 1}) {
        BinaryReader in(out.bytes().data(), length);
        // Braces are needed: as a statement, Scene(in) would declare a new variable called `in`
        // and read nothing.
        EXPECT_THROW(Scene{in}, LoadError) << length;
    }
}

// A new scene comes with a root node that has no model yet and a camera that already works: from z
// = 100 with 45 degrees it sees about 83 units of height around the origin (2 * 100 * tan 22.5°).
TEST(SceneRecord, UntitledSceneDefaults) {
    auto scene = Scene::makeUntitled(1.5f);
    EXPECT_EQ(scene->name, "untitled scene");
    ASSERT_TRUE(scene->root_node);
    EXPECT_EQ(scene->root_node->name, "root");
    EXPECT_EQ(scene->root_node->model, nullptr);
    ASSERT_TRUE(scene->camera);
    EXPECT_EQ(scene->camera->position, glm::vec3(0, 0, 100));
    EXPECT_EQ(scene->camera->direction, glm::vec3(0));
    EXPECT_EQ(scene->camera->up, glm::vec3(0, 1, 0));
    EXPECT_EQ(scene->camera->aspect, 1.5f);
    EXPECT_EQ(scene->camera->fov, 45.0f);
    EXPECT_EQ(scene->camera->znear, 1.0f);
    EXPECT_EQ(scene->camera->zfar, 1000.0f);
    EXPECT_FALSE(scene->camera->direction_mode);
}

TEST(ModelRecord, JsonCompleteEmbedsTheBytes) {
    auto model = parsedModel("Box.gltf", "resources/box.gltf");
    // With false the file's bytes go into the JSON under "buffer"; with true, in the next test,
    // they go to the file named by the model.
    JsonValue json = reparsed(model->toJson(false));
    EXPECT_EQ(json.member("filename").toText(), "resources/box.gltf");
    ASSERT_TRUE(json.hasKey("buffer"));
    Model back;
    // Loading finds the bytes in the JSON itself and parses them at once, so the named file need
    // not exist.
    back.fromJson(json);
    EXPECT_TRUE(back.parsed);
    EXPECT_EQ(back.buffer, model->buffer);
    EXPECT_EQ(back.gltf.meshes.size(), 1u);
}

TEST(ModelRecord, JsonWithProjectFilesWritesTheFileInsideTheWorkingDirectoryOnly) {
    ScratchDir dir;
    // Project file names are relative, so the scratch directory has to become the working
    // directory before anything is saved or loaded.
    WorkingDirectory cwd(dir.path());
    std::filesystem::create_directory("resources");
    auto model = parsedModel("Box.gltf", "resources/box.gltf");
    JsonValue json = reparsed(model->toJson(true));
    EXPECT_FALSE(json.hasKey("buffer"));
    // The file must hold the original bytes, not a re-encoded document.
    EXPECT_EQ(readFile("resources/box.gltf"), readFile(testDataPath("models/Box.gltf")));
    Model back;
    back.fromJson(json);
    EXPECT_TRUE(back.parsed);
    EXPECT_EQ(back.buffer, model->buffer);

    // Besides an absolute path and a plain "..", one path starts inside and climbs out again:
    // "resources/../../escaped.gltf" comes down to "../escaped.gltf". A test of the leading
    // directory alone would let it pass.
    for (const char* outside :
         {"/tmp/velloran-model-test.gltf", "../escaped.gltf", "resources/../../escaped.gltf", ""}) {
        model->filename = outside;
        // The save has to fail with an error and not skip the file, or the project would refer to
        // a model that was never written.
        EXPECT_THROW(model->toJson(true), SaveError) << outside;
    }
    // Both climbing paths would land in the parent of the scratch directory. Looking there also
    // rules out a file written before the error was thrown.
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escaped.gltf"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/velloran-model-test.gltf"));
}

TEST(ModelRecord, JsonWithoutBytesNeedsTheFile) {
    ScratchDir dir;
    WorkingDirectory cwd(dir.path());
    JsonValue json = JsonValue::parse(R"({"filename": "resources/gone.gltf"})");
    Model model;
    // Caught by hand because the message is checked as well as the type; FAIL() handles the case
    // that nothing is thrown.
    try {
        model.fromJson(json);
        FAIL() << "no error";
    } catch (const LoadError& error) {
        EXPECT_STREQ(error.what(), "File not found: resources/gone.gltf");
    }
}

TEST(ModelRecord, BinaryRecordStoresTextGltfAsBinaryGltf) {
    // The suffix is appended to the whole name and not swapped for the old extension, and the
    // extension is recognised in either case.
    struct Case {
        const char* name;
        const char* storedName;
    } cases[] = {
        {"resources/box.gltf", "resources/box.gltf.glb"},
        {"resources/BOX.GLTF", "resources/BOX.GLTF.glb"},
    };
    for (const Case& c : cases) {
        auto model = parsedModel("Box.gltf", c.name);
        BinaryWriter out;
        model->writeBinary(out);
        BinaryReader in(out.bytes().data(), out.bytes().size());
        Model back;
        back.readBinary(in);
        EXPECT_EQ(in.remaining(), 0u) << c.name;
        EXPECT_EQ(back.filename, c.storedName) << c.name;
        EXPECT_TRUE(back.parsed) << c.name;
        // A GLB file starts with these four characters, so this proves that the stored bytes were
        // converted.
        EXPECT_EQ(std::string(back.buffer.data.begin(), back.buffer.data.begin() + 4), "glTF") << c.name;
        // The bytes differ after the conversion, so the geometry is compared through its bounds.
        EXPECT_EQ(back.boundingBox().min, model->boundingBox().min) << c.name;
        EXPECT_EQ(back.boundingBox().max, model->boundingBox().max) << c.name;

        // Saved again, a binary model keeps its name and bytes.
        BinaryWriter again;
        // The second save must recognise the model as binary already: "resources/box.gltf.glb"
        // does not gain another ".glb", and the bytes are not encoded again.
        back.writeBinary(again);
        BinaryReader in2(again.bytes().data(), again.bytes().size());
        Model twice;
        twice.readBinary(in2);
        EXPECT_EQ(twice.filename, c.storedName) << c.name;
        EXPECT_EQ(twice.buffer, back.buffer) << c.name;
    }
}

TEST(ModelRecord, UnparsedModelKeepsItsBytesThroughABinarySave) {
    auto model = std::make_unique<Model>();
    model->filename = "resources/broken.gltf";
    model->buffer = ByteBuffer(std::vector<uint8_t>{'{', '"', 'x'});
    // The capture spans the load as well, so messages printed when the stored bytes are read back
    // do not clutter the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(model->parseBuffer("", false));
    BinaryWriter out;
    // There is no parsed document to encode, so the record takes the original bytes and the name
    // gets no suffix. That way saving a project does not destroy a file the program could not
    // read.
    model->writeBinary(out);
    BinaryReader in(out.bytes().data(), out.bytes().size());
    Model back;
    back.readBinary(in);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("Failed to parse glTF\n"), std::string::npos);
    EXPECT_EQ(back.filename, "resources/broken.gltf");
    EXPECT_EQ(back.buffer, model->buffer);
}

// Animation drives the camera that draws; the saved camera, and so what a save writes, stays
// as the user set it. A linked scene draws through the other scene's animated camera.
TEST(SceneCamera, AnimatedFieldsDriveTheDrawingCameraButNotTheSavedOne) {
    Scene viewer(std::make_unique<Camera>(sampleCamera()), "viewer");
    Scene linked(std::make_unique<Camera>(), "linked");
    linked.camera_scene = &viewer;
    // A snapshot of the text taken before any animation, to compare with what a save would write
    // afterwards.
    const std::string saved = viewer.toJson(false).dump(1, "  ");

    // Fields are addressed by number, and a call replaces a single component. Fields 0 and 7 turn
    // position (1.5, -2, 30) into (9, -2, 30) and up (0, 0, 1) into (0, -1, 1); the rest still
    // comes from the saved camera.
    viewer.animateCameraField(0, 9.0f);   // camera_position_x
    viewer.animateCameraField(7, -1.0f);  // camera_up_y
    linked.animateCameraField(2, 5.0f);   // the linked scene's own camera, not the one it draws through
    EXPECT_EQ(viewer.toJson(false).dump(1, "  "), saved);
    expectSameCamera(*viewer.camera, sampleCamera(), "saved camera");
    ASSERT_TRUE(viewer.drawingCamera());
    EXPECT_EQ(viewer.drawingCamera()->position, glm::vec3(9.0f, -2.0f, 30.0f));
    EXPECT_EQ(viewer.drawingCamera()->up, glm::vec3(0.0f, -1.0f, 1.0f));
    // The link decides which camera draws, so the value animated on the linked scene's own camera
    // has no effect here.
    EXPECT_EQ(linked.drawingCamera()->position, viewer.drawingCamera()->position);

    viewer.clearCameraAnimation();
    // With the animation dropped, the drawing camera shows the saved values again, so nothing has
    // to be restored by hand.
    expectSameCamera(*viewer.drawingCamera(), sampleCamera(), "after the animation was dropped");
    // A scene with neither a camera nor a link gives null, which callers have to check for.
    EXPECT_FALSE(Scene(nullptr, "no camera").drawingCamera());
}

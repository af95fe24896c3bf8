/*
 * Draws small models with real GL programs into a 640 by 360 frame and reads the pixels back to
 * judge the result. The helpers build a program, a front camera and an independent projection that
 * tells which pixel a world point should hit. A test creates the model, looks up the uniforms of
 * the program, clears the frame, draws, and compares pixels with the ink or background colour. The
 * lookup has to come before the draw, because a model stores the locations of the last program it
 * was shown. All of it needs a current GL context.
 */
#include "persistence/BinaryStream.h"
#include "render/Camera.h"
#include "render/Model.h"
#include "render/ShaderProgram.h"
#include "render/Scene.h"
#include "tests/support/GlTest.h"
#include "tests/support/TestSupport.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <memory>

using namespace velloran;
using namespace velloran::test;

namespace {

// Viewport, camera aspect, projection and readback all use this size, so they stay in step when it
// changes.
constexpr int Width = 640;
constexpr int Height = 360;
// Has to equal the clear colour set in clearFrame().
const Rgba Background{0, 0, 0, 255};
// Has to equal what the fragment shaders in this file write for a covered pixel.
const Rgba Ink{0, 255, 0, 255};

// Positions come from attribute 0, normals from 1; `useNormals` decides whether the normal
// matrix is an active uniform.
GLuint makeProgram(bool useNormals) {
    // The first variant feeds both extra matrices into `lit`, so they stay active and have
    // locations. The second declares neither, so looking them up yields -1. The normal goes in
    // with w = 0, which keeps a translation in the matrix from moving it.
    const char* vertex = useNormals ? R"(#version 150
in vec3 position;
in vec3 normal;
uniform mat4 uModelViewProjMatrix;
uniform mat4 uModelViewMatrix;
uniform mat4 uNormalMatrix;
out vec3 lit;
void main() {
    lit = (uNormalMatrix * vec4(normal, 0.0)).xyz + (uModelViewMatrix * vec4(position, 1.0)).xyz;
    gl_Position = uModelViewProjMatrix * vec4(position, 1.0);
})"
                                    : R"(#version 150
in vec3 position;
uniform mat4 uModelViewProjMatrix;
out vec3 lit;
void main() {
    lit = vec3(0.0);
    gl_Position = uModelViewProjMatrix * vec4(position, 1.0);
})";
    // `lit` has to be read here, because a linker may drop an output that nobody reads, together
    // with the uniforms behind it. The comparison depends on run-time values, so it cannot be
    // folded away in the variant with normals.
    const char* fragment = R"(#version 150
in vec3 lit;
out vec4 colour;
void main() {
    colour = vec4(0.0, 1.0, 0.0, 1.0);
    if (lit.x > 1e30) colour = vec4(1.0);  // keeps the matrices active
})";
    auto compile = [](GLenum kind, const char* source) {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_TRUE(ok);
        return shader;
    };
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    // Attribute bindings take effect at link time, so both calls must precede glLinkProgram().
    // Binding "normal" is harmless in the variant without it, as GL ignores names the program does
    // not use.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "normal");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    return program;
}

// Leaves a black frame with alpha 1. Read back, it has one byte of 255 per pixel, 640 * 360 =
// 230400 in all, which is the count the tests expect of an empty picture.
void clearFrame() {
    glViewport(0, 0, Width, Height);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Depth is cleared too, as depths left by an earlier case could hide this case's fragments
    // while the depth test is on.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Stands at z = 10 and looks at the origin; outside direction mode `direction` is the point looked
// at. pixelOf() repeats this setup by hand, so both must change together. The cast keeps 640 / 360
// from becoming 1 by integer division.
Camera frontCamera() {
    Camera camera(static_cast<float>(Width) / Height);
    camera.position = {0.0f, 0.0f, 10.0f};
    camera.direction = {0.0f, 0.0f, 0.0f};
    return camera;
}

// Pixel where a world point lands for frontCamera(), computed with glm's own look-at and
// perspective so the expectation does not reuse the code under test.
glm::ivec2 pixelOf(glm::vec3 world) {
    glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
    glm::mat4 projection = glm::perspective(glm::radians(45.0f), float(Width) / Height, 1.0f, 1000.0f);
    // Window coordinates start at the bottom left, as glReadPixels() counts them, so no flip is
    // needed. At distance 10 half the height covers 10 * tan(22.5°) = 4.14 units, about 43.5
    // pixels per unit: (-3, 0, 0) lands at x = 320 - 130.4, which truncates to 189, and y = 180.
    glm::vec3 window = glm::project(world, view, projection, glm::vec4(0, 0, Width, Height));
    return {static_cast<int>(window.x), static_cast<int>(window.y)};
}

Rgba colourAt(glm::vec3 world) {
    glm::ivec2 p = pixelOf(world);
    return readPixel(p.x, p.y);
}

std::vector<uint8_t> readFrame() {
    std::vector<uint8_t> pixels(Width * Height * 4);
    // Rows of 640 * 4 = 2560 bytes are tightly packed under any pack alignment; setting it to 1
    // keeps that true if the width changes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The program must be current before the draw, since GL sets uniforms on the program in use, and
// the lookup must have seen that same program.
std::vector<uint8_t> drawnFrame(Model& model, GLuint program) {
    clearFrame();
    glUseProgram(program);
    model.lookupUniforms(program);
    model.draw(frontCamera());
    return readFrame();
}

// Takes a model through the loading steps by hand. The result of parseBuffer() is ignored on
// purpose, so a refused document comes back as a model too. The name is set before parsing because
// the refusal message quotes it.
std::unique_ptr<Model> modelFromMemory(const std::string& name, std::vector<uint8_t> bytes) {
    auto model = std::make_unique<Model>();
    model->filename = name;
    model->buffer = ByteBuffer(std::move(bytes));
    model->parseBuffer("", false);
    model->buildVertexArrays();
    return model;
}

}  // namespace

// Hierarchy.gltf: a unit quad drawn by a parent node with a matrix (x -3), by its child
// (translation (0,2,0), 45 degrees about z, scale 2) and by a second root (at (3,-1), scale y 3).
TEST(ModelDraw, NodeHierarchyDrawsItsSilhouette) {
    Model model(testDataPath("models/Hierarchy.gltf"));
    GLuint program = makeProgram(false);
    drawnFrame(model, program);
    // The sample points follow from a quad reaching 0.5 from its centre. Scaled by 2 and turned,
    // the child's tips lie 1.41 from its centre, so y = 3.3 is inside the tip at 3.41, while the
    // offset (0.8, 0.8) would be covered only without the turn. The second root spans y from -2.5
    // to 0.5 and x from 2.5 to 3.5.
    struct Case {
        const char* what;
        glm::vec3 world;
        bool covered;
    } cases[] = {
        {"parent quad centre", {-3.0f, 0.0f, 0.0f}, true},
        {"parent quad edge", {-3.4f, -0.4f, 0.0f}, true},
        {"child diamond centre", {-3.0f, 2.0f, 0.0f}, true},
        {"child diamond top tip", {-3.0f, 3.3f, 0.0f}, true},
        {"child corner if it were not turned", {-2.2f, 2.8f, 0.0f}, false},
        {"child without its parent's matrix", {0.0f, 2.0f, 0.0f}, false},
        {"second root stretched down", {3.0f, -2.3f, 0.0f}, true},
        {"second root stretched up", {3.0f, 0.3f, 0.0f}, true},
        {"beside the second root", {3.8f, -1.0f, 0.0f}, false},
        {"origin", {0.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) EXPECT_TRUE(colourNear(colourAt(c.world), c.covered ? Ink : Background)) << c.what;
    glDeleteProgram(program);
}

TEST(ModelDraw, SceneUsesItsOwnOrItsLinkedCamera) {
    Model model(testDataPath("models/Hierarchy.gltf"));
    GLuint program = makeProgram(false);
    glUseProgram(program);

    Camera lookingAway = frontCamera();
    // A target at z = 20 lies behind a camera that stands at z = 10 facing the model, so the view
    // turns its back on z = 0.
    lookingAway.direction = {0.0f, 0.0f, 20.0f};
    Camera directional = frontCamera();
    directional.direction_mode = true;
    // In direction mode this is a vector from the camera and not a point; its length of 3 shows
    // that it need not be normalised.
    directional.direction = {0.0f, 0.0f, -3.0f};

    Scene viewer(std::make_unique<Camera>(frontCamera()), "viewer");
    Scene cameraless;
    // A link wins over the scene's own camera in both directions: it rescues a camera looking
    // away, and a linked scene without a camera means no picture even though the own camera would
    // have given one.
    struct Case {
        const char* what;
        std::unique_ptr<Camera> camera;
        Scene* link;
        bool drawn;
    } cases[] = {
        {"own camera looking at the model", std::make_unique<Camera>(frontCamera()), nullptr, true},
        {"own camera in direction mode", std::make_unique<Camera>(directional), nullptr, true},
        {"own camera looking away", std::make_unique<Camera>(lookingAway), nullptr, false},
        {"looking away but linked to the viewer", std::make_unique<Camera>(lookingAway), &viewer, true},
        {"without a camera", nullptr, nullptr, false},
        {"without a camera, linked to the viewer", nullptr, &viewer, true},
        {"linked to a scene without a camera", std::make_unique<Camera>(frontCamera()), &cameraless, false},
    };
    // Not const, because the camera is moved out of the row; a row can be used once.
    for (Case& c : cases) {
        Scene scene(std::move(c.camera), c.what);
        // The node gets a plain pointer to a model that lives on the stack and is shared by all
        // rows, so it must not take ownership.
        scene.root_node = std::make_unique<Node>(&model, "root");
        scene.camera_scene = c.link;
        scene.lookupUniforms(program);
        clearFrame();
        scene.draw();
        // Drawing must not leave the depth test on, whether or not a camera was found.
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << c.what;
        EXPECT_TRUE(colourNear(colourAt({-3.0f, 0.0f, 0.0f}), c.drawn ? Ink : Background)) << c.what;
    }
    glDeleteProgram(program);
}

// Covers a null root and a root whose model is null. Both the uniform lookup and the draw have to
// cope with them.
TEST(ModelDraw, SceneWithoutModelOrRootDrawsNothing) {
    GLuint program = makeProgram(false);
    glUseProgram(program);
    Scene noRoot(std::make_unique<Camera>(frontCamera()), "no root");
    Scene noModel(std::make_unique<Camera>(frontCamera()), "no model");
    noModel.root_node = std::make_unique<Node>(nullptr, "root");
    for (Scene* scene : {&noRoot, &noModel}) {
        scene->lookupUniforms(program);
        clearFrame();
        scene->draw();
        EXPECT_TRUE(colourNear(readPixel(Width / 2, Height / 2), Background)) << scene->name;
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << scene->name;
    }
    glDeleteProgram(program);
}

TEST(ModelDraw, OnlyThePrimitivesAttributesAreEnabled) {
    struct Case {
        const char* file;
        size_t vaoCount;
        bool position, normal, texcoord;
    } cases[] = {
        {"Triangle.gltf", 1, true, false, false},
        {"Box.gltf", 1, true, true, false},
        {"TextureCoordinateTest.gltf", 5, true, true, true},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Model model(testDataPath(std::string("models/") + c.file));
        const std::string log = testing::internal::GetCapturedStderr();
        // The newline is part of the search, so an expected count of 1 does not match a log that
        // says 10.
        EXPECT_NE(log.find("Number of VAOs: " + std::to_string(c.vaoCount) + "\n"), std::string::npos) << c.file;
        // Fatal, because vaos[0] is read below.
        ASSERT_EQ(model.vaos.size(), c.vaoCount) << c.file;
        EXPECT_TRUE(model.loaded);
        // The enabled flags belong to the vertex array that is bound, so it must be bound before
        // they are queried.
        glBindVertexArray(model.vaos[0]);
        const bool expected[] = {c.position, c.normal, c.texcoord};
        for (GLuint index = 0; index < 3; ++index) {
            GLint enabled = -1;
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            EXPECT_EQ(enabled != 0, expected[index]) << c.file << " attribute " << index;
        }
        glBindVertexArray(0);
    }
}

TEST(ModelDraw, UniformLocationsAreThoseOfTheLastProgramLookedUp) {
    Model model(testDataPath("models/Box.gltf"));
    Scene scene(std::make_unique<Camera>(frontCamera()), "shared");
    scene.root_node = std::make_unique<Node>(&model, "root");
    GLuint withNormals = makeProgram(true);
    GLuint positionsOnly = makeProgram(false);

    scene.lookupUniforms(withNormals);
    EXPECT_EQ(model.normalMatrixLocation, glGetUniformLocation(withNormals, "uNormalMatrix"));
    // The comparison above would also pass if both sides were -1, so the location has to be shown
    // to exist.
    EXPECT_NE(model.normalMatrixLocation, -1);
    EXPECT_NE(model.modelViewLocation, -1);

    scene.lookupUniforms(positionsOnly);
    EXPECT_EQ(model.mvpLocation, glGetUniformLocation(positionsOnly, "uModelViewProjMatrix"));
    // A lookup must overwrite old locations with -1 where the program lacks the uniform. GL
    // ignores writes to -1, while a stale location could set some other uniform of the new
    // program.
    EXPECT_EQ(model.modelViewLocation, -1);
    EXPECT_EQ(model.normalMatrixLocation, -1);
    glDeleteProgram(withNormals);
    glDeleteProgram(positionsOnly);
}

TEST(ModelDraw, ModelWithoutDefaultSceneLoadsButDrawsNothing) {
    std::string text = readFile(testDataPath("models/Hierarchy.gltf"));
    const size_t at = text.find("\"scene\": 0,");
    // Stops here if the fixture's formatting changes, since erasing at npos would throw.
    ASSERT_NE(at, std::string::npos);
    // The comma goes with the key, so the text remains valid JSON.
    text.erase(at, std::string("\"scene\": 0,").size());
    testing::internal::CaptureStderr();
    auto model = modelFromMemory("noscene.gltf", std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Number of VAOs: 1\n"), std::string::npos);
    EXPECT_TRUE(model->loaded);
    GLuint program = makeProgram(false);
    std::vector<uint8_t> frame = drawnFrame(*model, program);
    // A pixel of ink would add a second 255 for its green channel, so the exact count proves that
    // none was drawn.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 255), Width * Height) << "only the opaque alpha is set";
    // Without a default scene no node is visited, and the minimum keeps its starting value, the
    // largest float.
    EXPECT_EQ(model->boundingBox().min, glm::vec3(3.4028235e38f));
    glDeleteProgram(program);
}

TEST(ModelDraw, TextGltfSavedBinaryComesBackAsGlbAndDrawsTheSamePicture) {
    Model text(testDataPath("models/Hierarchy.gltf"));
    BinaryWriter out;
    text.writeBinary(out);
    BinaryReader in(out.bytes().data(), out.bytes().size());
    Model binary(in);
    EXPECT_EQ(binary.filename, testDataPath("models/Hierarchy.gltf") + ".glb");
    EXPECT_TRUE(binary.loaded);
    GLuint program = makeProgram(false);
    std::vector<uint8_t> expected = drawnFrame(text, program);
    // Byte equality is a fair demand here, because both frames come from the same program, camera
    // and GL implementation.
    EXPECT_EQ(drawnFrame(binary, program), expected);
    // Keeps two empty frames from passing as equal. The three quads cover 1 + 4 + 3 = 8 square
    // units, at about 43.5 pixels per unit roughly 15000 pixels, far above the margin of 1000.
    EXPECT_GT(std::count(expected.begin(), expected.end(), 255), Width * Height + 1000) << "something was drawn";
    glDeleteProgram(program);
}

TEST(ModelDraw, RefusedModelKeepsItsBytesAndDrawsNothing) {
    std::string text = readFile(testDataPath("models/Hierarchy.gltf"));
    const size_t at = text.find("\"byteLength\": 12");
    ASSERT_NE(at, std::string::npos);
    // The replacement has the same length and is still valid JSON, so the text parses and the
    // range check is what refuses it: a view of 99 bytes reaches past its buffer.
    text.replace(at, std::string("\"byteLength\": 12").size(), "\"byteLength\": 99");
    testing::internal::CaptureStderr();
    auto model = modelFromMemory("bad.gltf", std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Refusing glTF bad.gltf: buffer view 1"), std::string::npos);
    EXPECT_FALSE(model->parsed);
    // The bytes stay with the model although nothing could be parsed from them, so a later save
    // can still write them.
    EXPECT_EQ(model->buffer.length(), text.size());
    EXPECT_TRUE(model->vaos.empty());
    GLuint program = makeProgram(false);
    std::vector<uint8_t> frame = drawnFrame(*model, program);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 255), Width * Height);
    glDeleteProgram(program);
}

// The way effects draw scenes: a project program (attributes "vp", "vn" bound to 0 and 1
// before linking) current, the scene's uniform lookup, then the scene's draw.
TEST(ModelDraw, ProjectShaderProgramDrawsTheScene) {
    // Multiplying by 0.0 keeps `vn` and the normal matrix in the source while `shade` stays 0.5.
    // That is above the 0.25 step in the fragment shader, so covered pixels get the full ink
    // colour.
    ShaderProgram program(R"(#version 150
in vec3 vp;
in vec3 vn;
uniform mat4 uModelViewProjMatrix;
uniform mat4 uNormalMatrix;
out float shade;
void main() {
    shade = 0.5 + 0.0 * (uNormalMatrix * vec4(vn, 0.0)).z;
    gl_Position = uModelViewProjMatrix * vec4(vp, 1.0);
})",
                          R"(#version 150
in float shade;
out vec4 colour;
void main() { colour = vec4(0.0, 1.0, 0.0, 1.0) * step(0.25, shade); })");
    ASSERT_TRUE(program.isLinked()) << program.compileLog;
    Model model(testDataPath("models/Hierarchy.gltf"));
    Scene scene(std::make_unique<Camera>(frontCamera()), "scene");
    scene.root_node = std::make_unique<Node>(&model, "root");
    // Looking up locations does not need the program to be current; drawing does, which is why
    // glUseProgram() may follow later.
    scene.lookupUniforms(program.programId);
    EXPECT_NE(model.mvpLocation, -1);
    clearFrame();
    glUseProgram(program.programId);
    scene.draw();
    EXPECT_TRUE(colourNear(colourAt({-3.0f, 0.0f, 0.0f}), Ink));
    EXPECT_TRUE(colourNear(colourAt({0.0f, 0.0f, 0.0f}), Background));
}

/*
 * Checks how glTF documents are parsed by name, measured and re-encoded, and also the camera's
 * matrices and the error for a missing model file. The parse helpers wrap text in a GltfSource and
 * hand it to parseGltf, and the resulting model goes on to computeBoundingBox or encodeBinaryGltf.
 * Some tests change the parsed model in memory before measuring it, which reaches checks in the
 * box computation without going through the parser again. Problems met while measuring go to a
 * stream that the tests compare word for word.
 */
#include "render/Camera.h"
#include "render/GltfDocument.h"
#include "render/Model.h"
#include "persistence/LoadError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <sstream>

using namespace velloran;
using velloran::test::readFile;
using velloran::test::testDataPath;

namespace {

// The name matters as much as the text, since its extension picks the parser. The source gets a
// pointer and a length into `text`, which outlives the parse call. A caller that passes no `ok` is
// not told of a refusal.
tinygltf::Model parseText(const std::string& name, const std::string& text, bool* ok = nullptr) {
    tinygltf::Model gltf;
    GltfSource source;
    source.name = name;
    source.bytes = {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    const bool parsed = parseGltf(gltf, source);
    if (ok) *ok = parsed;
    return gltf;
}

tinygltf::Model parseFixture(const std::string& file) {
    bool ok = false;
    tinygltf::Model gltf = parseText(file, readFile(testDataPath("models/" + file)), &ok);
    EXPECT_TRUE(ok) << file;
    return gltf;
}

void expectVecNear(glm::vec3 actual, glm::vec3 expected, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " component " << i;
}

}  // namespace

// What follows the last dot decides, in either case, and an extension other than glb means text.
// In "dir.glb/model" that part is "glb/model", which is not glb, so the result is text. Without a
// dot there is no format.
TEST(GltfDocument, ParserFollowsTheLastExtension) {
    struct Case {
        const char* name;
        std::optional<GltfFormat> format;
    } cases[] = {
        {"resources/box.glb", GltfFormat::Binary}, {"BOX.GLB", GltfFormat::Binary},
        {"mixed.Glb", GltfFormat::Binary},         {"box.gltf", GltfFormat::Text},
        {"box.glb.gltf", GltfFormat::Text},        {"box.glbx", GltfFormat::Text},
        {"dir.glb/model", GltfFormat::Text},       {"noextension", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(gltfFormatForName(c.name), c.format) << c.name;
    EXPECT_TRUE(isTextGltfName("a/b.gltf"));
    EXPECT_TRUE(isTextGltfName("B.GLTF"));
    // isTextGltfName is stricter than the format choice above: it wants exactly gltf, so "b.gltfx"
    // is not a text name.
    EXPECT_FALSE(isTextGltfName("b.glb"));
    EXPECT_FALSE(isTextGltfName("b.gltfx"));
}

TEST(GltfDocument, NameWithoutExtensionIsNotParsed) {
    testing::internal::CaptureStderr();
    // `ok` starts as true so that the false below must come from the parse. The content is a valid
    // document, so the name alone causes the refusal.
    bool ok = true;
    tinygltf::Model gltf = parseText("resources/model", readFile(testDataPath("models/Box.gltf")), &ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Expected a file extension in name resources/model\n");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(gltf.meshes.empty());
}

// Expected boxes worked out by hand from each file's accessor min/max and node transforms.
TEST(GltfDocument, BoundingBoxesOfSamples) {
    // For Hierarchy.gltf the turned child has a half side of 1, so its corners reach sqrt(2) =
    // 1.41421 from its centre at (-3, 2). That gives -4.41421 as the smallest x, written as -3.5 -
    // 0.91421, and 3.41421 as the largest y.
    struct Case {
        const char* file;
        glm::vec3 min, max;
    } cases[] = {
        // Unit cube, turned a quarter around x by its parent's matrix: still +-0.5.
        {"Box.gltf", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        // Triangle (0,0,0)-(1,1,0) drawn twice, the second node moved by +1 in x.
        {"SimpleMeshes.gltf", {0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}},
        {"TriangleWithoutIndices.gltf", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}},
        // Unit square turned about -45 degrees around x by the quaternion (x, 0, 0, w) =
        // (-0.383, 0, 0, 0.92375): y reaches 1 - 2x^2, z reaches 2wx.
        {"Cameras.gltf", {0.0f, 0.0f, -0.707593f}, {1.0f, 0.706622f, 0.0f}},
        // Default scene 1 shows only the second mesh, the square (0,0,0)-(1,1,0).
        {"MultipleScenes.gltf", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}},
        // Parent square at x -3, child (scale 2, turned 45 degrees) 2 above it, tall square at (3,-1).
        {"Hierarchy.gltf", {-3.5f - 0.91421f, -2.5f, 0.0f}, {3.5f, 2.0f + 1.41421f, 0.0f}},
    };
    for (const Case& c : cases) {
        tinygltf::Model gltf = parseFixture(c.file);
        std::ostringstream errors;
        BoundingBox box = computeBoundingBox(gltf, errors);
        expectVecNear(box.min, c.min, std::string(c.file) + " min");
        expectVecNear(box.max, c.max, std::string(c.file) + " max");
        EXPECT_EQ(errors.str(), "") << c.file;
    }
}

TEST(GltfDocument, WithoutDefaultSceneTheBoundingBoxKeepsItsStartValues) {
    std::string text = readFile(testDataPath("models/Triangle.gltf"));
    const size_t at = text.find("\"scene\" : 0,");
    // erase would throw on npos, so the test stops here if the fixture's spelling changes.
    ASSERT_NE(at, std::string::npos);
    text.erase(at, std::string("\"scene\" : 0,").size());
    bool ok = false;
    tinygltf::Model gltf = parseText("noscene.gltf", text, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(gltf.defaultScene, -1);
    EXPECT_EQ(gltf.meshes.size(), 1u);
    std::ostringstream errors;
    BoundingBox box = computeBoundingBox(gltf, errors);
    // The box starts inside out, with the largest float as min and the lowest as max, so that the
    // first point replaces both. With no scene to walk, no point arrives and min stays above max.
    EXPECT_EQ(box.min, glm::vec3(3.4028235e38f));
    EXPECT_EQ(box.max, glm::vec3(-3.4028235e38f));
}

TEST(GltfDocument, BoundingBoxSkipsPositionsThatAreNotVec3) {
    tinygltf::Model gltf = parseFixture("SimpleMeshes.gltf");
    // Accessor 1 holds the positions of a mesh that two nodes draw, so the message is expected
    // twice.
    gltf.accessors[1].type = TINYGLTF_TYPE_VEC2;
    std::ostringstream errors;
    BoundingBox box = computeBoundingBox(gltf, errors);
    EXPECT_EQ(errors.str(),
              "Position accessor with type != VEC3, skipping\nPosition accessor with type != VEC3, skipping\n");
    EXPECT_EQ(box.min, glm::vec3(3.4028235e38f));

    gltf = parseFixture("Triangle.gltf");
    // The type is changed after parsing, so the box computation itself has to notice it. 5126 in
    // the message is the value of this float constant.
    gltf.accessors[0].componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;  // the indices
    errors.str("");
    computeBoundingBox(gltf, errors);
    EXPECT_EQ(errors.str(), "Primitive index accessor with bad componentType 5126, skipping it.\n");
}

TEST(GltfDocument, BinaryEncodingParsesBackToTheSameGeometry) {
    for (const char* file : {"Box.gltf", "MultipleScenes.gltf", "TextureCoordinateTest.gltf"}) {
        tinygltf::Model text = parseFixture(file);
        std::vector<uint8_t> glb;
        ASSERT_TRUE(encodeBinaryGltf(text, glb)) << file;
        // The header of a binary glTF file is 12 bytes long and begins with the four letters
        // checked next.
        ASSERT_GE(glb.size(), 12u);
        EXPECT_EQ(std::string(glb.begin(), glb.begin() + 4), "glTF") << file;

        tinygltf::Model binary;
        GltfSource source;
        source.name = "converted.glb";
        source.bytes = glb;
        ASSERT_TRUE(parseGltf(binary, source)) << file;
        EXPECT_EQ(binary.meshes.size(), text.meshes.size()) << file;
        EXPECT_EQ(binary.defaultScene, text.defaultScene) << file;
        for (size_t i = 0; i < text.buffers.size(); ++i)
            EXPECT_EQ(binary.buffers[i].data, text.buffers[i].data) << file << " buffer " << i;
        std::ostringstream errors;
        BoundingBox a = computeBoundingBox(text, errors), b = computeBoundingBox(binary, errors);
        EXPECT_EQ(a.min, b.min) << file;
        EXPECT_EQ(a.max, b.max) << file;
    }
}

TEST(Camera, MatricesMatchTheStandardLookAtAndPerspective) {
    Camera camera(1.5f);
    camera.position = {1.0f, 2.0f, 30.0f};
    // Outside direction mode this vector is used as the point to look at, which is why it goes
    // into lookAt as the centre.
    camera.direction = {0.5f, -1.0f, 0.0f};
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.fov = 60.0f;
    camera.znear = 0.5f;
    camera.zfar = 200.0f;

    const glm::mat4 lookingAtPoint = glm::lookAt(camera.position, camera.direction, camera.up);
    EXPECT_EQ(camera.viewMatrix(), lookingAtPoint);
    camera.direction_mode = true;
    // In direction mode the vector is a heading whose length does not count: it is scaled to 1 and
    // added to the position, so z goes from 30 to 29 and not to 23.
    camera.direction = {0.0f, 0.0f, -7.0f};
    expectVecNear(camera.target(), {1.0f, 2.0f, 29.0f}, "direction mode target");

    const glm::mat4 projection = camera.projectionMatrix();
    const glm::mat4 reference = glm::perspectiveRH_NO(glm::radians(60.0f), 1.5f, 0.5f, 200.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(projection[c][r], reference[c][r], 1e-5f) << c << "," << r;
}

TEST(Model, MissingFileIsALoadError) {
    Model model;
    try {
        model.loadFile("resources/missing.gltf");
        // Without this line a load that returns normally would let the test pass.
        FAIL() << "no error";
    } catch (const LoadError& error) {
        EXPECT_STREQ(error.what(), "File not found: resources/missing.gltf");
    }
}

// Damaged and hostile glTF files must be refused with a message, never read out of bounds.
// This file is also built with AddressSanitizer (see CMakeLists.txt next to it).

#include "render/GltfDocument.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <sstream>

using namespace velloran;
using nlohmann::json;
using velloran::test::readFile;
using velloran::test::testDataPath;

namespace {

// Result of one parse: the verdict together with what the parse printed to stderr, so a test can
// check the refusal as well as its wording.
struct Outcome {
    bool accepted = false;
    std::string output;
};

// Shared path for the tests that judge raw bytes: parse with stderr captured, then walk the model
// whatever the verdict. `bytes` is a view, so the caller's buffer has to outlive the call.
Outcome parseBytes(const std::string& name, std::span<const uint8_t> bytes) {
    tinygltf::Model gltf;
    GltfSource source;
    source.name = name;
    source.bytes = bytes;
    // Googletest allows one stderr capture at a time, so nothing may return between this call and
    // GetCapturedStderr() below, or the next capture aborts the run.
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.accepted = parseGltf(gltf, source);
    outcome.output = testing::internal::GetCapturedStderr();
    // Whatever was accepted must be safe to walk and bound.
    std::ostringstream errors;
    // The walk itself is the check: it follows nodes, meshes and accessors, and the sanitizer
    // reports a bad read. Its messages go to a local stream and are not compared.
    computeBoundingBox(gltf, errors);
    if (!outcome.accepted) {
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(gltf.meshes.empty() && gltf.buffers.empty()) << name << ": a refused document is left empty";
    }
    return outcome;
}

Outcome parseJson(const json& document) {
    const std::string text = document.dump();
    // The span points into `text`, which lives until parseBytes() has returned; the Outcome
    // carries its own string.
    return parseBytes("damaged.gltf", {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Parses the file anew on each call, so damage done to one document cannot leak into the next
// case.
json fixture(const std::string& file) { return json::parse(readFile(testDataPath("models/" + file))); }

// Builds the binary form from a text fixture by parsing and re-encoding it, so the binary tests
// depend on encodeBinaryGltf() working. A failure here is recorded but does not stop the calling
// test.
std::vector<uint8_t> fixtureAsGlb(const std::string& file) {
    tinygltf::Model gltf;
    const std::string text = readFile(testDataPath("models/" + file));
    GltfSource source;
    source.name = file;
    source.bytes = {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    EXPECT_TRUE(parseGltf(gltf, source));
    std::vector<uint8_t> glb;
    EXPECT_TRUE(encodeBinaryGltf(gltf, glb));
    return glb;
}

}  // namespace

TEST(MalformedGltf, OutOfRangeDocumentsAreRefused) {
    // One row is one kind of damage to an otherwise valid fixture. `damage` is a plain function
    // pointer, so its lambdas cannot capture anything.
    struct Case {
        const char* name;
        const char* file;
        void (*damage)(json&);
        const char* message;  // part of the one-line refusal
    } cases[] = {
        {"accessor offset past its view", "Triangle.gltf", [](json& d) { d["accessors"][1]["byteOffset"] = 4; },
         "accessor 1 reads past the end of buffer view 1"},
        {"accessor count past its view", "Box.gltf", [](json& d) { d["accessors"][2]["count"] = 25; },
         "accessor 2 reads past the end of buffer view 1"},
        {"count that overflows", "Triangle.gltf", [](json& d) { d["accessors"][1]["count"] = 4611686018427387904ull; },
         "accessor 1 reads past the end"},
        {"view past its buffer", "Triangle.gltf", [](json& d) { d["bufferViews"][1]["byteLength"] = 40; },
         "buffer view 1 reaches past the end of buffer 0"},
        {"view offset that overflows", "Triangle.gltf",
         [](json& d) { d["bufferViews"][1]["byteOffset"] = 18446744073709551600ull; }, "buffer view 1 reaches past"},
        {"view of a missing buffer", "Triangle.gltf", [](json& d) { d["bufferViews"][0]["buffer"] = 3; },
         "buffer view 0 refers to missing buffer 3"},
        {"accessor of a missing view", "Triangle.gltf", [](json& d) { d["accessors"][0]["bufferView"] = 9; },
         "Failed to parse glTF"},  // tinygltf's own check
        {"stride smaller than an element", "Box.gltf", [](json& d) { d["bufferViews"][1]["byteStride"] = 8; },
         "has elements larger than the stride"},
        {"vertex index beyond the positions", "Triangle.gltf", [](json& d) { d["accessors"][1]["count"] = 2; },
         "has a vertex index beyond its attributes"},
        {"draw count beyond the positions", "TriangleWithoutIndices.gltf",
         [](json& d) {
             // 36 elements of one byte need 36 bytes, the room that three float positions take (3
             // * 12), so this accessor stays inside view 0 and gets past the range check.
             d["accessors"].push_back({{"bufferView", 0}, {"componentType", 5121}, {"count", 36}, {"type", "SCALAR"}});
             // The name sorts before POSITION, so a vertex count taken from the first attribute
             // alone would be 36 and hide that POSITION holds fewer.
             d["meshes"][0]["primitives"][0]["attributes"]["A_FIRST"] = 1;
         },
         "draws more vertices than its attributes hold"},
        {"attribute of a missing accessor", "Triangle.gltf",
         [](json& d) { d["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 7; }, "refers to missing accessor 7"},
        {"indices of a missing accessor", "Triangle.gltf",
         [](json& d) { d["meshes"][0]["primitives"][0]["indices"] = 5; }, "Failed to parse glTF"},
        {"indices past their view", "Triangle.gltf", [](json& d) { d["bufferViews"][0]["byteLength"] = 4; },
         "accessor 0 reads past the end of buffer view 0"},
        {"node of a missing mesh", "Triangle.gltf", [](json& d) { d["nodes"][0]["mesh"] = 2; },
         "node 0 refers to missing mesh 2"},
        {"node child out of range", "Box.gltf", [](json& d) { d["nodes"][0]["children"] = {5}; },
         "node 0 refers to missing child 5"},
        {"node cycle", "Box.gltf", [](json& d) { d["nodes"][1]["children"] = {0}; }, "node 0 is its own ancestor"},
        {"node that is its own child", "Box.gltf", [](json& d) { d["nodes"][1]["children"] = {1}; },
         "node 1 has more than one parent"},
        {"cycle without a root", "Box.gltf",
         [](json& d) {
             // Nodes 2 and 3 become each other's child. Both have exactly one parent and neither
             // hangs below the original nodes, so counting parents or walking down from a root
             // would not find this loop.
             d["nodes"].push_back({{"children", {3}}});
             d["nodes"].push_back({{"children", {2}}});
         },
         "is its own ancestor"},
        {"short translation", "SimpleMeshes.gltf", [](json& d) { d["nodes"][1]["translation"] = {1.0}; },
         "node 1 has a translation without 3 values"},
        {"short matrix", "Box.gltf",
         [](json& d) {
             d["nodes"][0]["matrix"] = {1.0, 0.0};
         },
         "node 0 has a matrix without 16 values"},
        {"scene of a missing node", "Triangle.gltf", [](json& d) { d["scenes"][0]["nodes"] = {4}; },
         "scene 0 refers to missing node 4"},
        {"missing default scene", "Triangle.gltf", [](json& d) { d["scene"] = 3; }, ""},
        {"unknown primitive mode", "Triangle.gltf", [](json& d) { d["meshes"][0]["primitives"][0]["mode"] = 9; },
         "has unknown mode 9"},
        {"matrix-typed attribute", "Triangle.gltf",
         [](json& d) {
             // One MAT3 of floats takes 9 * 4 = 36 bytes, the same as three VEC3 positions, so the
             // byte range still fits and the type has to be what gets it refused.
             d["accessors"][1]["type"] = "MAT3";
             d["accessors"][1]["count"] = 1;
         },
         "attribute POSITION is a matrix"},
    };
    // The checks in this loop are non-fatal, so one wrong case does not hide the results of those
    // after it.
    for (const Case& c : cases) {
        json document = fixture(c.file);
        c.damage(document);
        Outcome outcome = parseJson(document);
        EXPECT_FALSE(outcome.accepted) << c.name;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << c.name << ": " << outcome.output;
        EXPECT_EQ(outcome.output.back(), '\n') << c.name;
    }
}

TEST(MalformedGltf, TruncatedTextIsRefused) {
    const std::string text = readFile(testDataPath("models/Box.gltf"));
    // From nothing at all to a text that lacks just its last ten characters. The span is shortened
    // while the full text stays in memory, so this test judges the verdict; overreads are left to
    // the binary test below.
    for (size_t length : {size_t(0), size_t(1), text.size() / 3, text.size() - 10}) {
        Outcome outcome = parseBytes("cut.gltf", {reinterpret_cast<const uint8_t*>(text.data()), length});
        EXPECT_FALSE(outcome.accepted) << length;
        EXPECT_NE(outcome.output.find("Failed to parse glTF\n"), std::string::npos) << length;
    }
}

TEST(MalformedGltf, EveryTruncationOfABinaryFileIsRefused) {
    const std::vector<uint8_t> glb = fixtureAsGlb("Box.gltf");
    // Accepting the whole file first shows that the refusals below come from the cut and not from
    // the encoder.
    EXPECT_TRUE(parseBytes("whole.glb", glb).accepted);
    // The full length is left out of the loop. A GLB header states the total length of the file,
    // so a shorter copy contradicts its own header.
    for (size_t length = 0; length < glb.size(); ++length) {
        // An owned copy of exactly `length` bytes, so any read past it is caught by the sanitizer.
        std::vector<uint8_t> cut(glb.begin(), glb.begin() + length);
        EXPECT_FALSE(parseBytes("cut.glb", cut).accepted) << length;
    }
}

TEST(MalformedGltf, ScrambledBinaryFilesNeverReadOutOfBounds) {
    const std::vector<uint8_t> glb = fixtureAsGlb("Box.gltf");
    // Damage only the binary chunk and the header fields: the JSON must stay parseable for the
    // damaged numbers to reach the range checks.
    std::mt19937 random(1234);
    int accepted = 0;
    // A round has no expected verdict of its own, since damage may leave a valid model. What
    // counts is that parsing and the bounding walk in parseBytes() survive it and that a refused
    // model is left empty.
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = glb;
        for (int flips = 0; flips < 4; ++flips) {
            // The position is drawn from the whole file and may repeat, so a round changes at most
            // four bytes. Position and value are drawn in separate statements, which keeps the
            // sequence from the fixed seed the same on each run.
            size_t at = random() % damaged.size();
            damaged[at] = static_cast<uint8_t>(random());
        }
        accepted += parseBytes("damaged.glb", damaged).accepted ? 1 : 0;
    }
    // Most single-byte damage lands in the vertex data, which is still a valid (odd) model.
    EXPECT_GT(accepted, 0);
}

TEST(MalformedGltf, IndicesThatPointPastThePositionsAreRefused) {
    // Rewrite one index of the Box to 200 (it has 24 vertices).
    tinygltf::Model gltf;
    const std::string text = readFile(testDataPath("models/Box.gltf"));
    GltfSource source;
    source.name = "Box.gltf";
    source.bytes = {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    ASSERT_TRUE(parseGltf(gltf, source));
    // Checked before the edit, so the problem found afterwards can only come from the changed
    // byte.
    EXPECT_EQ(findGltfProblem(gltf), "");
    const tinygltf::BufferView& indexView = gltf.bufferViews[gltf.accessors[0].bufferView];
    // Edits the parsed model directly and so tests findGltfProblem() without the parser. With
    // two-byte little-endian indices, byte 10 is the low byte of index 5; its high byte is zero in
    // a box of 24 vertices, so the index reads 200.
    gltf.buffers[0].data[indexView.byteOffset + 10] = 200;
    EXPECT_EQ(findGltfProblem(gltf), "mesh 0 primitive 0 has a vertex index beyond its attributes");
}

TEST(MalformedGltf, DeepHierarchiesAreWalkedWithoutRecursion) {
    // A chain of 100000 nodes: neither the checks nor the walk may recurse per level or take
    // time per node and ancestor.
    json document = fixture("Triangle.gltf");
    const int depth = 100000;
    document["nodes"] = json::array();
    for (int i = 0; i < depth; ++i) {
        json node = {{"translation", {0.0, 0.0, 0.0}}};
        // Node 0 has child 1, node 1 has child 2, and so on; node 99999 alone carries the mesh, so
        // the bounding walk meets geometry at the very bottom.
        if (i + 1 < depth) node["children"] = {i + 1};
        else node["mesh"] = 0;
        document["nodes"].push_back(node);
    }
    Outcome outcome = parseJson(document);
    EXPECT_TRUE(outcome.accepted) << outcome.output;

    // Node 50000 now has two parents, 49999 and 99999, and also lies on a loop of 50000 nodes. The
    // expected message is the one about parents, unlike the short cycle through node 0 above,
    // where no node has two.
    document["nodes"][depth - 1]["children"] = {depth / 2};
    outcome = parseJson(document);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_NE(outcome.output.find("has more than one parent"), std::string::npos) << outcome.output;
}

// A project reads files only inside its own folder: every name a JSON project gives a resource,
// and every external file a glTF document names, must stay inside the working directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "persistence/Base64.h"
#include "persistence/LoadError.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "project/ProjectInspection.h"
#include "render/Model.h"
#include "tests/support/MissingFileProjects.h"
#include "tests/support/TestSupport.h"

namespace velloran {
namespace {

namespace fs = std::filesystem;

// Builds small projects and glTF models on disk and checks what loading makes of the file names in
// them. The fixture makes a project folder the working directory and keeps two files one level
// above it, so a name can point inside or outside. Project names are tested through
// loadJsonProject, which reports by throwing LoadError. glTF names are tested through Model, where
// a path outside leaves parsed false with a message on stderr, while a missing file throws. The
// last tests check how missing files are named, both when the load refuses the project and when it
// keeps it for a report.
constexpr const char* Sentinel = "SENTINEL-BYTES-FROM-OUTSIDE";

// A scratch folder with the project folder "project" (the working directory) and, beside it,
// a file the project must not reach.
class ProjectFolder : public ::testing::Test {
protected:
    // The order matters: the two outside files are written through the scratch path, then the
    // working directory changes, and from then on relative names such as resources/ok.vert land in
    // the project folder.
    void SetUp() override {
        fs::create_directories(scratch.path() / "project" / "resources");
        test::writeFile(scratch.file("secret.txt"), Sentinel);
        test::writeFile(scratch.file("secret.bin"), Sentinel);
        inside = std::make_unique<test::WorkingDirectory>(scratch.path() / "project");
        test::writeFile("resources/ok.vert",
                        "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n");
    }

    test::ScratchDir scratch;
    // Declared after scratch, so it is destroyed first, while the scratch folder object still
    // exists.
    std::unique_ptr<test::WorkingDirectory> inside;
};

// Makes a JSON string literal by escaping backslashes and quotes only, so C:\secret.txt is written
// with two backslashes and reads back with one. Control characters would pass through unescaped,
// so names must not hold any.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

TEST_F(ProjectFolder, NoResourceNameReadsOutsideTheFolder) {
    const std::string absolute = (scratch.path() / "secret.txt").string();
    // Covers an absolute path, a plain step up, a path that enters resources and then climbs two
    // levels, and drive and backslash spellings. There is no platform condition, so the Windows
    // forms must be refused on every system.
    const std::string names[] = {absolute,         "../secret.txt",  "resources/../../secret.txt",   "C:secret.txt",
                                 "C:\\secret.txt", "..\\secret.txt", "resources\\..\\..\\secret.txt"};
    struct Kind {
        const char* collection;
        // A plain function pointer is enough because the lambdas capture nothing; quoted is a free
        // function.
        std::string (*object)(const std::string& name);
    } kinds[] = {
        {"datas", [](const std::string& n) { return "{\"name\": " + quoted(n) + "}"; }},
        {"textures", [](const std::string& n) { return "{\"name\": " + quoted(n) + "}"; }},
        {"audio_samples", [](const std::string& n) { return "{\"name\": " + quoted(n) + "}"; }},
        {"fonts",
         [](const std::string& n) { return "{\"name\": \"f\", \"ptsize\": 12, \"filename\": " + quoted(n) + "}"; }},
        {"models", [](const std::string& n) { return "{\"filename\": " + quoted(n) + "}"; }},
        {"shaders",
         [](const std::string& n) {
             // The vertex file exists, so only the fragment name can be the reason for the
             // refusal.
             return "{\"vertex_shader_filename\": \"resources/ok.vert\", \"fragment_shader_filename\": " + quoted(n) +
                    "}";
         }},
        {"shaders",
         [](const std::string& n) {
             // Here the vertex name is the bad one. The test does not create resources/x.frag, yet
             // the message must still be about the folder and not about a missing file.
             return "{\"vertex_shader_filename\": " + quoted(n) +
                    ", \"fragment_shader_filename\": \"resources/x.frag\"}";
         }},
    };
    // Seven kinds times seven names give 49 loads, each from a freshly written content.dat.json.
    for (const Kind& kind : kinds) {
        for (const std::string& name : names) {
            test::writeFile("content.dat.json", test::singleObjectProject(kind.collection, kind.object(name)));
            try {
                loadJsonProject("content.dat.json");
                ADD_FAILURE() << kind.collection << " named " << name << " loaded";
            } catch (const LoadError& error) {
                const std::string message = error.what();
                EXPECT_NE(message.find("outside the project folder"), std::string::npos) << message;
                // The name is looked for as the program holds it, with single backslashes, not in
                // its escaped JSON form.
                EXPECT_NE(message.find(name), std::string::npos) << "the message names the file: " << message;
            }
        }
    }
}

// The counterpart of the test above, which a loader that refused every name would also pass.
TEST_F(ProjectFolder, NamesInsideTheFolderStillLoad) {
    test::writeFile("resources/blob.bin", "inside");
    test::writeFile("content.dat.json", test::singleObjectProject("datas", "{\"name\": \"resources/blob.bin\"}"));
    EXPECT_EQ(loadJsonProject("content.dat.json")->datas.size(), 1u);
}

// The triangle of the test models, with its buffer in a file of its own.
std::string triangleWithBuffer(const std::string& bufferUri, const std::string& imageUri = "") {
    std::string text = test::readFile(test::testDataPath("models/Triangle.gltf"));
    const std::string dataUri = "data:application/octet-stream;base64,";
    // The model must hold an embedded buffer with exactly this prefix. Otherwise at is npos and
    // the replace below throws std::out_of_range.
    const size_t at = text.find(dataUri);
    const size_t end = text.find('"', at);
    // Only the text between the quotes is replaced, and bufferUri goes in unescaped, so it must
    // hold no quote or backslash.
    text.replace(at, end - at, bufferUri);
    if (!imageUri.empty()) {
        const size_t asset = text.find("\"asset\"");
        // The new array goes in front of the "asset" key and ends with a comma, which keeps the
        // JSON valid. The image name is quoted because an absolute Windows path holds backslashes.
        text.insert(asset, "\"images\" : [ { \"uri\" : " + quoted(imageUri) + " } ],\n  ");
    }
    return text;
}

// Decodes the base64 text between the data URI prefix and its closing quote, giving the same bytes
// the embedded model uses, ready to be written as a separate buffer file.
std::string triangleBufferBytes() {
    const std::string text = test::readFile(test::testDataPath("models/Triangle.gltf"));
    const std::string dataUri = "data:application/octet-stream;base64,";
    const size_t at = text.find(dataUri) + dataUri.size();
    const auto bytes = base64Decode(text.substr(at, text.find('"', at) - at));
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ProjectFolder, GltfFilesBesideTheModelLoadAndFilesOutsideAreRefused) {
    test::writeFile("resources/triangle.bin", triangleBufferBytes());
    // The URI has no folder part, so it must be resolved against resources, where the model lies,
    // and not against the working directory.
    test::writeFile("resources/beside.gltf", triangleWithBuffer("triangle.bin"));
    Model beside("resources/beside.gltf");
    EXPECT_TRUE(beside.parsed) << "a buffer file next to the model";

    // From resources this goes up to the project folder and back down, so the resolved path never
    // leaves it.
    test::writeFile("resources/parent.gltf", triangleWithBuffer("../resources/triangle.bin"));
    Model parent("resources/parent.gltf");
    EXPECT_TRUE(parent.parsed) << "\"..\" that stays inside the folder";

    // Replaces the sentinel with a valid buffer, so the model can't fail to parse merely because
    // the bytes are wrong.
    test::writeFile(scratch.file("secret.bin"), triangleBufferBytes());
    test::writeFile("resources/escape.gltf", triangleWithBuffer("../../secret.bin"));
    testing::internal::CaptureStderr();
    Model escape("resources/escape.gltf");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(escape.parsed);
    EXPECT_NE(said.find("outside the project folder"), std::string::npos) << said;

    const std::string absoluteImage = (scratch.path() / "secret.txt").string();
    // With /tmp/x/secret.txt as the absolute name, the path looked up is
    // resources//tmp/x/secret.txt, and the message must show exactly that.
    test::writeFile("resources/image.gltf", triangleWithBuffer("triangle.bin", absoluteImage));
    // Looked up beside the model, the absolute name is a file that does not exist there.
    testing::internal::CaptureStderr();
    try {
        Model image("resources/image.gltf");
        ADD_FAILURE() << "an image file that does not exist was not reported";
    } catch (const LoadError& error) {
        EXPECT_STREQ(error.what(), ("File not found: resources/" + absoluteImage).c_str());
    }
    // Ends the capture whichever way the try block went; GoogleTest allows only one stderr capture
    // at a time.
    testing::internal::GetCapturedStderr();

    test::writeFile("resources/home.gltf", triangleWithBuffer("~/secret.bin"));
    testing::internal::CaptureStderr();
    try {
        Model home("resources/home.gltf");
        ADD_FAILURE() << "a buffer file that does not exist was not reported";
    } catch (const LoadError& error) {
        EXPECT_STREQ(error.what(), "File not found: resources/~/secret.bin") << "no expansion of \"~\"";
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(ProjectFolder, EmbeddedModelsWithExternalFilesOutsideAreRefusedToo) {
    // A complete JSON project carries the .gltf text; its external buffer is still a file.
    const std::string gltf = triangleWithBuffer("../../secret.bin");
    const std::string embedded = base64Encode(gltf);
    // The test writes no resources/m.gltf: the text comes from "buffer", and the filename supplies
    // the folder from which ../../secret.bin is resolved.
    test::writeFile(
        "content.dat.json",
        test::singleObjectProject("models", "{\"filename\": \"resources/m.gltf\", \"buffer\": \"" + embedded + "\"}"));
    testing::internal::CaptureStderr();
    auto demo = loadJsonProject("content.dat.json");
    testing::internal::GetCapturedStderr();
    // Unlike a missing file, this does not stop the load: the model stays in the project,
    // unparsed.
    ASSERT_EQ(demo->models.size(), 1u);
    EXPECT_FALSE(demo->models[0]->parsed);
}

// Every kind of file a project names, missing in turn: the load refuses the project and names
// the file (start-up writes that to crash.txt, Load JSON shows it and keeps the open project);
// taken as it is for a report, the project lists the file and the report counts it.
TEST_F(ProjectFolder, AMissingFileOfAnyKindIsNamedAndTheProjectRefused) {
    test::writeFile("resources/ok.frag", "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    test::writeFile("resources/tri.bin", triangleBufferBytes());
    test::writeFile("resources/needs-buffer.gltf", triangleWithBuffer("gone.bin"));
    // Its buffer, tri.bin, exists, so gone.jpg is the only file this model lacks.
    test::writeFile("resources/needs-image.gltf", triangleWithBuffer("tri.bin", "gone.jpg"));
    const std::string embeddedNeedsBuffer = base64Encode(triangleWithBuffer("gone.bin"));
    std::vector<test::MissingFileProject> cases = test::missingFileProjects();
    // The missing path is resources/gone.bin because the buffer is looked up beside the filename
    // the embedded model carries.
    cases.push_back({"glTF buffer of an embedded model",
                     test::singleObjectProject(
                         "models", R"({"filename": "resources/m.gltf", "buffer": ")" + embeddedNeedsBuffer + "\"}"),
                     "resources/gone.bin"});
    for (const test::MissingFileProject& c : cases) {
        SCOPED_TRACE(c.kind);
        test::writeFile("content.dat.json", c.json);
        testing::internal::CaptureStderr();
        try {
            loadJsonProject("content.dat.json");
            ADD_FAILURE() << "loaded";
        } catch (const LoadError& error) {
            EXPECT_EQ(std::string(error.what()), "content.dat.json: File not found: " + c.missing);
        }
        // The same project loads when missing files are kept, and must list exactly one.
        std::unique_ptr<Demo> kept = loadJsonProject("content.dat.json", MissingFiles::Keep);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(kept->missingFiles, std::vector<std::string>{c.missing});
        const ProjectReport report = inspectProject(*kept);
        // The report's text lacks the "content.dat.json: " prefix that the exception carries.
        EXPECT_NE(std::find(report.problems.begin(), report.problems.end(), "File not found: " + c.missing),
                  report.problems.end())
            << formatReport(report);
    }
}

TEST_F(ProjectFolder, EveryMissingFileIsNamedAtOnce) {
    // a.png is named by a texture and a data entry but must be listed once. The project names no
    // music, yet resources/music.mp3 is expected as the last missing file.
    test::writeFile("content.dat.json",
                    "{\"textures\": [{\"name\": \"resources/a.png\"}, {\"name\": \"resources/b.png\"}], "
                    "\"datas\": [{\"name\": \"resources/a.png\"}], \"end_beat\": 8.0}");
    try {
        loadJsonProject("content.dat.json");
        ADD_FAILURE() << "loaded";
    } catch (const LoadError& error) {
        EXPECT_STREQ(error.what(),
                     "content.dat.json: Files not found: resources/a.png, resources/b.png, resources/music.mp3");
    }
}

}  // namespace
}  // namespace velloran

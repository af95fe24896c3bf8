/*
 * Loads the same project file twice, in full and data-only, and compares what the two results save
 * and report. The first test does this with the showcase and then looks at the GL handles of the
 * data-only project, which must all be unset. The second uses a project whose fragment shader
 * cannot compile, where the two loads have to report different things. The full loads need a
 * current GL context.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "audio/AudioSample.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "project/ProjectInspection.h"
#include "render/Effect.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "tests/support/TestSupport.h"

using namespace velloran;
using test::WorkingDirectory;

namespace {

// The policy for missing files is spelled out because the load options come after it in the
// parameter list.
std::unique_ptr<Demo> loadDataOnly(const std::string& path) {
    return loadJsonProject(path, MissingFiles::Refuse, {.dataOnly = true});
}

}  // namespace

// The showcase holds every kind of object. Loaded data-only it makes no GL object at all, yet
// saves exactly what a load with a context saves and reports the same problems (none).
TEST(DataOnlyLoad, MakesNoGlObjectsAndSavesWhatAFullLoadSaves) {
    // The project is opened by its bare file name, so the working directory has to be the showcase
    // folder first.
    WorkingDirectory cd(std::string(VELLORAN_SOURCE_DIR) + "/examples/showcase");
    auto full = loadJsonProject("content.dat.json");
    // Reads away an error the full load may have left, so that the check after the data-only load
    // speaks for that load alone.
    glGetError();
    auto dataOnly = loadDataOnly("content.dat.json");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_TRUE(binaryProjectBytes(*dataOnly) == binaryProjectBytes(*full)) << "binary records differ";
    EXPECT_EQ(test::difference(jsonProjectText(*dataOnly, false), jsonProjectText(*full, false)), "");
    EXPECT_EQ(formatReport(inspectProject(*dataOnly)), formatReport(inspectProject(*full)));

    // GL does not give out 0 as the name of a texture, shader, program or vertex array, so 0 in
    // these fields means that none was made.
    EXPECT_EQ(dataOnly->soundTexture->glTexture, 0u);
    for (const auto& texture : dataOnly->textures) EXPECT_EQ(texture->glTexture, 0u) << texture->name;
    for (const auto& program : dataOnly->shaders) {
        EXPECT_FALSE(program->wasBuilt()) << program->fragmentFilename;
        EXPECT_EQ(program->programId, 0u) << program->fragmentFilename;
        EXPECT_EQ(program->vertexShader, 0u) << program->fragmentFilename;
    }
    for (const auto& effect : dataOnly->effects) EXPECT_EQ(effect->quadVertexArray, 0u) << effect->name;
    for (const auto& model : dataOnly->models) EXPECT_TRUE(model->vaos.empty()) << model->filename;
    for (const auto& font : dataOnly->fonts) EXPECT_EQ(font->atlasTexture, 0u) << font->name;
    for (const auto& fontTexture : dataOnly->fontTextures) EXPECT_EQ(fontTexture->glTexture, 0u) << fontTexture->name;
    // Guards the index below, and shows that the loop over the shaders had something to check.
    ASSERT_FALSE(dataOnly->shaders.empty());
    // The counterpart: the same shader is built by a full load, so wasBuilt() does tell the two
    // loads apart.
    EXPECT_TRUE(full->shaders[0]->wasBuilt());
}

// A program that does not build is a problem only when it was given to a driver.
TEST(DataOnlyLoad, ABrokenShaderIsReportedOnlyWhenItWasBuilt) {
    test::ScratchDir dir;
    WorkingDirectory cd(dir.path());
    test::writeFile(dir.file("broken.json"), R"({
  "shaders" : [{"vertex_shader_filename" : "v.vert", "fragment_shader_filename" : "broken.frag",
      "vertex_shader_source" : "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n",
      "fragment_shader_source" : "#version 150\nvoid main() { this does not compile }\n", "uniform_defs" : []}],
  "effects" : [], "events" : [], "music" : "", "bpm" : 120.0, "beat_offset" : 0.0, "end_beat" : 8.0
})");
    // Captures what the full load prints about the broken shader and throws it away. The test
    // looks at the inspection's report instead.
    testing::internal::CaptureStderr();
    auto full = loadJsonProject("broken.json");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(inspectProject(*full).problems, std::vector<std::string>{"shader \"broken.frag\" does not build"});
    auto dataOnly = loadDataOnly("broken.json");
    EXPECT_TRUE(inspectProject(*dataOnly).problems.empty());
}

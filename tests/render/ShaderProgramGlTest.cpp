/*
 * Builds shader programs from source strings inside the fixture's GL context and checks them from
 * two sides. One side is the program's own state: link flag, compile log, and uniform and
 * attribute locations. The other is the picture, where a test clears the area, draws through
 * drawWith and reads single pixels back. Changes to a program's sources or definitions are
 * followed by an explicit recompile, link or lookup before the results are checked. The last test
 * also reads the shared message log, which it clears when done.
 */
#include <memory>
#include <vector>

#include "platform/Messages.h"
#include "render/Effect.h"
#include "tests/render/RenderGlTest.h"

using namespace velloran;
using namespace velloran::test;

using ShaderProgramGl = RenderGlTest;

namespace {

// Draws the program over the render area with a throw-away effect.
void drawWith(ShaderProgram& program, float beat = 0.0f) {
    // The effect gets only the address of the caller's program and is gone when this function
    // returns, so the same program can be drawn again or rebuilt afterwards.
    Effect effect("probe", &program);
    RenderContext context;
    context.beat = beat;
    effect.render(context, false);
}

}  // namespace

// Covers a mainImage body behind the header from compile to pixel, then checks that the default
// fragment source links too.
TEST_F(ShaderProgramGl, ShaderToyStyleSourceCompilesWithTheHeader) {
    const std::string body =
        "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
        "{\n"
        "    vec2 uv = fragCoord / iResolution.xy;\n"
        "    fragColor = vec4(uv.x < 0.5 ? 1.0 : 0.0, iTime / 4.0, texture(iChannel0, uv).r, 1.0);\n"
        "}\n";
    ShaderProgram program(std::string(DefaultVertexSource), withShaderToyHeader(body));
    EXPECT_TRUE(program.isLinked()) << program.compileLog;
    EXPECT_EQ(program.compileLog, CompileSuccessMessage);
    drawWith(program, 2.0f);
    // The beat of 2 reaches the shader as iTime, so green is 2 / 4 = 0.5, or 128. Red is 255 at x
    // = 5, left of the middle, and 0 at x = 40, right of it. No texture is given to the effect,
    // and channel 0 is expected to read as black.
    EXPECT_TRUE(colourNear(readPixel(5, 5), {255, 128, 0, 255})) << describe(readPixel(5, 5));
    EXPECT_TRUE(colourNear(readPixel(40, 5), {0, 128, 0, 255})) << describe(readPixel(40, 5));

    ShaderProgram standard(std::string(DefaultVertexSource), defaultFragmentSource());
    EXPECT_TRUE(standard.isLinked()) << standard.compileLog;
}

// A failed build must leave a readable log and an object that can still be handed to an effect.
// The clear colour surviving the draw proves that nothing was painted.
TEST_F(ShaderProgramGl, FailedBuildsKeepTheirMessageAndDrawNothing) {
    const std::string goodFragment = "#version 150\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n";
    struct Case {
        const char* label;
        std::string vertex;
        std::string fragment;
        bool vertexFails;
    };
    // The first fragment lacks a semicolon, the second has no text, and the vertex shader assigns
    // a vec3 to the vec4 gl_Position. Each case breaks one stage and keeps the other valid, so the
    // log can be tied to that stage.
    const Case cases[] = {
        {"broken fragment", std::string(DefaultVertexSource),
         "#version 150\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0) }\n", false},
        {"empty fragment", std::string(DefaultVertexSource), "", false},
        {"broken vertex", "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vp; }\n", goodFragment, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Blue differs from the white that goodFragment would paint, so a draw that went through
        // by mistake would show in the pixel.
        clear(0, 0, 1);
        ShaderProgram program(c.vertex, c.fragment);
        EXPECT_FALSE(program.isLinked());
        // The two failures look different in the log. With a broken vertex stage the log starts
        // with the fragment stage's success message followed by the linker error; rfind with
        // position 0 tests for just that prefix.
        if (c.vertexFails) {
            // The fragment stage compiled last and cleanly; the vertex failure shows through the link.
            EXPECT_EQ(program.compileLog.rfind("Compilation successful.\nLINKER ERROR: ", 0), 0u) << program.compileLog;
        } else {
            EXPECT_NE(program.compileLog, CompileSuccessMessage);
            EXPECT_FALSE(program.compileLog.empty());
        }
        drawWith(program);
        EXPECT_TRUE(colourNear(readPixel(10, 10), {0, 0, 255, 255})) << describe(readPixel(10, 10));
    }

    // A default program fails until it gets a fragment source and is rebuilt.
    ShaderProgram program;
    // The file names below are defaults of a program built without arguments; the logging test
    // further down relies on the fragment name as its message prefix.
    EXPECT_FALSE(program.isLinked());
    EXPECT_EQ(program.vertexFilename, "resources/default.vert");
    EXPECT_EQ(program.fragmentFilename, "resources/untitled.frag");
    program.fragmentSource = goodFragment;
    program.recompile();
    EXPECT_TRUE(program.isLinked());
    EXPECT_EQ(program.compileLog, CompileSuccessMessage);
    drawWith(program);
    EXPECT_TRUE(colourNear(readPixel(10, 10), {255, 255, 255, 255}));
}

// A location of -1 means that the linked program has no active uniform of that name. The shader
// uses each uniform it declares, since a driver may drop unused ones and report -1 for them as
// well.
TEST_F(ShaderProgramGl, LocationsFollowTheReservedNamesAndDefinitions) {
    auto program = fragmentProgram(
        "uniform sampler2D tex0;\nuniform sampler2D tex1;\nuniform float gain;\n"
        "uniform float other;\n"
        "void main() { fragColor = texture(tex0, vec2(0.0)) + texture(tex1, vec2(0.0)) * gain"
        " * other; }\n");
    program->uniformDefs.push_back(std::make_unique<UniformDef>("gain", 0.0f, 1.0f, 0.5f));
    program->uniformDefs.push_back(std::make_unique<UniformDef>("missing", 0.0f, 1.0f, 0.5f));
    // Definitions added after the build have no location yet; linking again looks them up. "gain"
    // is in the shader and gets one, "missing" is not and stays at -1.
    program->link();
    EXPECT_EQ(program->texLocations[0], -1) << "tex0 is not the name of unit 0";
    EXPECT_NE(program->texLocations[1], -1);
    EXPECT_EQ(program->beatLocation, -1);
    EXPECT_EQ(program->vpAttribLocation, PositionAttribute);
    EXPECT_NE(program->uniformDefs[0]->location, -1);
    EXPECT_EQ(program->uniformDefs[1]->location, -1);

    // Renaming a definition needs only a new lookup.
    program->uniformDefs[1]->name = "other";
    program->lookupLocations();
    EXPECT_NE(program->uniformDefs[1]->location, -1);
    // Unit 0 has no number in its sampler name, which is why the "tex0" declared above gets no
    // location while "tex1" does.
    EXPECT_EQ(textureSamplerName(0), "tex");
    EXPECT_EQ(textureSamplerName(15), "tex15");
}

// The shader declares vt, vn and vp in the reverse of the expected order, so indices handed out by
// declaration order would not pass. Each input also feeds an output, because an unused attribute
// could be removed and report -1.
TEST_F(ShaderProgramGl, SceneAttributesHaveFixedIndices) {
    ShaderProgram program(
        "#version 150\nin vec3 vt;\nin vec3 vn;\nin vec3 vp;\n"
        "out vec3 v;\nvoid main() { v = vn + vt; gl_Position = vec4(vp, 1.0); }\n",
        "#version 150\nin vec3 v;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(v, 1.0); }\n");
    ASSERT_TRUE(program.isLinked()) << program.compileLog;
    EXPECT_EQ(glGetAttribLocation(program.programId, "vp"), 0);
    EXPECT_EQ(glGetAttribLocation(program.programId, "vn"), 1);
    EXPECT_EQ(glGetAttribLocation(program.programId, "vt"), 2);

    // Explicit locations win over the names.
    ShaderProgram explicitLayout(
        "#version 150\n#extension GL_ARB_explicit_attrib_location : require\n"
        "layout(location = 1) in vec3 n;\nin vec3 vp;\nout vec3 v;\n"
        "void main() { v = n; gl_Position = vec4(vp, 1.0); }\n",
        "#version 150\nin vec3 v;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(v, 1.0); }\n");
    // The name "n" is not one of the scene's names, so index 1 can only come from its layout
    // qualifier. vp has no qualifier and still gets 0 by name.
    ASSERT_TRUE(explicitLayout.isLinked()) << explicitLayout.compileLog;
    EXPECT_EQ(glGetAttribLocation(explicitLayout.programId, "n"), 1);
    EXPECT_EQ(explicitLayout.vpAttribLocation, 0);
}

// A build's messages go to the message log under their file and line; the next build of the
// same file replaces them, so a program rebuilt at every keystroke lists its latest errors only.
TEST_F(ShaderProgramGl, BuildMessagesAreLoggedUnderTheirFileUntilTheNextBuild) {
    // Picks this program's messages out of the shared log by the default fragment file name at the
    // start of the text, so entries from other sources don't affect the counts.
    auto logged = [] {
        std::vector<Message> ours;
        for (const Message& m : messageLog().snapshot())
            if (m.text.starts_with("resources/untitled.frag")) ours.push_back(m);
        return ours;
    };
    ShaderProgram program;
    // The semicolon is absent on the third line of the source, which is where the ":3: " expected
    // below comes from.
    program.fragmentSource = "#version 150\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0) }\n";
    program.recompile();
    const std::vector<Message> first = logged();
    // Has to be fatal, because the checks below call front() on this list.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().source, MessageSource::Compile);
    EXPECT_EQ(first.front().severity, MessageSeverity::Error);
    EXPECT_TRUE(first.front().text.starts_with("resources/untitled.frag:3: ")) << first.front().text;

    program.recompile();
    EXPECT_EQ(logged().size(), first.size()) << "the same errors once, not twice";

    program.fragmentSource = "#version 150\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n";
    program.recompile();
    ASSERT_TRUE(program.isLinked()) << program.compileLog;
    EXPECT_TRUE(logged().empty()) << "a clean build takes the file's errors back";
    // The log outlives this test, so it is emptied for the tests that run after it.
    messageLog().clear();
}

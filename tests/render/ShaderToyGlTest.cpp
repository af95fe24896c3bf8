// Shaders in the mainImage convention, read from files as a project reads them and drawn with
// and without the ShaderToy header in front.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "persistence/JsonValue.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "render/Effect.h"
#include "render/ShaderErrors.h"
#include "render/ShaderStageLogs.h"
#include "render/ShaderToySource.h"
#include "render/Texture.h"
#include "tests/render/RenderGlTest.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"

using namespace velloran;
using namespace velloran::test;

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

class ShaderToyGl : public RenderGlTest {
protected:
    // A blank texture of the given size filled with one colour.
    static std::unique_ptr<Texture> solidTexture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
        auto texture = std::make_unique<Texture>(width, height);
        std::vector<uint8_t> pixels;
        for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
        glBindTexture(GL_TEXTURE_2D, texture->glTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return texture;
    }

    // A program whose fragment text comes from `fragmentFile`, the way a project saved with
    // its files loads it.
    static std::unique_ptr<ShaderProgram> programFromFiles(const std::string& fragmentFile) {
        writeFile("resources/default.vert", std::string(DefaultVertexSource));
        JsonValue json = JsonValue::parse(R"({"vertex_shader_filename": "resources/default.vert",
                                              "fragment_shader_filename": ")" +
                                          fragmentFile + R"("})");
        return std::make_unique<ShaderProgram>(json);
    }
};

// The file as an artist would put the header in front of it: after the byte-order mark an
// editor keeps at the start of the file.
std::string withHeaderInFront(const std::string& bytes) {
    if (bytes.starts_with(ByteOrderMark))
        return std::string(ByteOrderMark) + withShaderToyHeader(bytes.substr(ByteOrderMark.size()));
    return withShaderToyHeader(bytes);
}

}  // namespace

// One shader per way pasted shaders used to fail; each must compile, link and draw its colour
// both as it stands and behind the header.
TEST_F(ShaderToyGl, PastedShadersCompileAndDraw) {
    struct Case {
        const char* file;
        Rgba expected;
    };
    const Case cases[] = {
        {"renamed_parameters.frag", {255, 128, 0, 255}},
        {"second_channel.frag", {0, 255, 0, 255}},
        {"time_delta.frag", {128, 0, 0, 255}},
        {"frame_counter.frag", {128, 0, 255, 255}},
        {"date.frag", {255, 255, 255, 255}},
        {"channel_resolution.frag", {128, 64, 255, 255}},
        {"mouse.frag", {255, 128, 0, 255}},
        {"resolution3.frag", {255, 128, 64, 255}},
        {"global_time.frag", {128, 64, 32, 255}},
        {"rates.frag", {128, 64, 0, 255}},
        {"bit_constants.frag", {255, 0, 128, 255}},
        {"array_initialiser.frag", {64, 128, 255, 255}},
        {"byte_order_mark.frag", {0, 255, 0, 255}},
        {"time_delta_loop.frag", {255, 0, 0, 255}},
    };
    ScratchDir dir;
    WorkingDirectory cd(dir.path());
    std::filesystem::create_directory("resources");
    auto first = solidTexture(8, 4, 255, 0, 0);
    auto second = solidTexture(4, 4, 0, 255, 0);

    int drawn = 0;
    int tried = 0;
    for (const Case& c : cases) {
        const std::string bytes = readFile(testDataPath(std::string("shadertoy/") + c.file));
        for (const bool header : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (header ? " behind the header" : " as it stands"));
            writeFile("resources/pasted.frag", header ? withHeaderInFront(bytes) : bytes);
            auto program = programFromFiles("resources/pasted.frag");
            EXPECT_TRUE(program->isLinked()) << program->compileLog;

            clear(0, 0, 0);
            Effect effect("pasted", program.get(), first.get());
            effect.textures.push_back(second.get());
            RenderContext context;
            context.beat = 2.0f;
            context.beatDelta = 0.5f;
            context.frame = 5;
            context.frameRate = 60.0f;
            effect.render(context, false);
            const Rgba pixel = readPixel(5, 5);
            EXPECT_TRUE(colourNear(pixel, c.expected)) << describe(pixel);
            ++tried;
            if (program->isLinked() && colourNear(pixel, c.expected)) ++drawn;
        }
    }
    std::printf("%d of %d test shaders compile and draw\n", drawn, tried);
}

// Sources written behind the header against the header's own meaning (iResolution and iMouse
// are vec2, fragCoord a name usable anywhere, beat, resolution and tex declared) compile as
// written, at the first try, and draw a picture that changes across the screen.
TEST_F(ShaderToyGl, SourcesBehindTheHeaderCompileAsWritten) {
    const std::string open = "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n";
    struct Case {
        const char* label;
        std::string source;
    };
    const Case cases[] = {
        {"fragCoord over a vec2 iResolution",
         withShaderToyHeader(open + "    vec2 uv = fragCoord/iResolution;\n    fragColor = vec4(uv, 0.0, 1.0);\n}\n")},
        {"iMouse as a vec2",
         withShaderToyHeader(open + "    vec2 m = iMouse;\n"
                                    "    fragColor = vec4(fragCoord.x / iResolution.x + m.x, m.y, 0.0, 1.0);\n}\n")},
        {"fragCoord in a helper", withShaderToyHeader("vec2 uv() { return fragCoord / resolution; }\n\n" + open +
                                                      "    fragColor = vec4(uv(), 1.0, 1.0);\n}\n")},
        {"the header's own names",
         withShaderToyHeader(open + "    vec2 uv = fragCoord / resolution;\n"
                                    "    fragColor = vec4(uv.x * beat / 2.0, uv.y, texture(tex, uv).r, 1.0);\n}\n")},
        {"its own main",
         withShaderToyHeader("void main()\n{\n    fragColor = vec4(fragCoord / resolution, float(sound), 1.0);\n}\n")},
        {"the default source", defaultFragmentSource()},
    };
    auto texture = solidTexture(4, 4, 255, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ShaderProgram program(std::string(DefaultVertexSource), c.source);
        EXPECT_TRUE(program.isLinked()) << program.compileLog;
        EXPECT_EQ(program.compileLog, CompileSuccessMessage);
        EXPECT_EQ(program.fragmentCompileCount(), 1) << "compiled as written";

        clear(0, 0, 0);
        Effect effect("header", &program, texture.get());
        RenderContext context;
        context.beat = 2.0f;
        effect.render(context, false);
        const Rgba low = readPixel(4, 4);
        const Rgba high = readPixel(AreaSize - 4, AreaSize - 4);
        EXPECT_FALSE(colourNear(low, high)) << describe(low) << " and " << describe(high);
    }

    // The project a new session starts with draws the same way.
    auto demo = Demo::makeDefault();
    ASSERT_EQ(demo->shaders.size(), 1u);
    EXPECT_EQ(demo->shaders.front()->fragmentCompileCount(), 1);
    clear(0, 0, 0);
    ASSERT_NE(demo->renderAtBeat(1.0f), nullptr);
    glFinish();
    EXPECT_FALSE(colourNear(readPixel(4, 4), readPixel(AreaSize - 4, AreaSize - 4)))
        << describe(readPixel(4, 4)) << " and " << describe(readPixel(AreaSize - 4, AreaSize - 4));
}

// A pasted shader that keeps its author's main behind a guard ShaderToy never enables runs as
// ShaderToy runs it, parameters renamed or not, with or without the header in front.
TEST_F(ShaderToyGl, AMainBehindAGuardLeavesTheShaderToyMain) {
    const std::string source =
        "void mainImage(out vec4 RGBA, in vec2 XY)\n"
        "{\n"
        "    RGBA = vec4(XY.x < 24.0 ? 1.0 : 0.0, iTime / 4.0, iResolution.z, 1.0);\n"
        "}\n"
        "\n"
        "#ifdef SOME_LOCAL_BUILD\n"
        "uniform vec2 u_resolution;\n"
        "void main() { mainImage(gl_FragColor, gl_FragCoord.xy); }\n"
        "#endif\n";
    struct Case {
        const char* label;
        std::string source;
        int compiles;
    };
    const Case cases[] = {
        {"as pasted", source, 1},
        {"behind the header", withShaderToyHeader(source), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ShaderProgram program(std::string(DefaultVertexSource), c.source);
        EXPECT_TRUE(program.isLinked()) << program.compileLog;
        EXPECT_EQ(program.compileLog, CompileSuccessMessage);
        EXPECT_EQ(program.fragmentCompileCount(), c.compiles);
        clear(0, 0, 0);
        Effect effect("guarded", &program);
        RenderContext context;
        context.beat = 2.0f;
        effect.render(context, false);
        EXPECT_TRUE(colourNear(readPixel(5, 5), {255, 128, 255, 255})) << describe(readPixel(5, 5));
        EXPECT_TRUE(colourNear(readPixel(40, 5), {0, 128, 255, 255})) << describe(readPixel(40, 5));
    }
}

// Every source is compiled once or twice, and twice only when it is behind the header, is in
// the mainImage convention and failed as written.
TEST_F(ShaderToyGl, EachSourceIsCompiledAtMostTwice) {
    const std::string mainImage = "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n";
    struct Case {
        const char* label;
        std::string source;
        int compiles;
        bool links;
    };
    const Case cases[] = {
        {"bare mainImage", mainImage + "    fragColor = vec4(iTimeDelta);\n}\n", 1, true},
        {"plain main", "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", 1, true},
        {"broken plain main", "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0) }\n", 1, false},
        {"header, builds as written", defaultFragmentSource(), 1, true},
        {"header, needs the ShaderToy inputs",
         withShaderToyHeader(mainImage + "    fragColor = vec4(iTimeDelta);\n}\n"), 2, true},
        {"header, broken either way", withShaderToyHeader(mainImage + "    fragColor = vec4(nothing);\n}\n"), 2, false},
        {"header and its own main, broken", withShaderToyHeader("void main() { fragColor = vec4(nothing); }\n"), 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ShaderProgram program(std::string(DefaultVertexSource), c.source);
        EXPECT_EQ(program.isLinked(), c.links) << program.compileLog;
        EXPECT_EQ(program.fragmentCompileCount(), c.compiles);
        // A rebuild and a compile alone count the same.
        program.recompile();
        EXPECT_EQ(program.fragmentCompileCount(), c.compiles);
        program.compileShaders();
        EXPECT_EQ(program.fragmentCompileCount(), c.compiles);
        EXPECT_EQ(program.isLinked(), c.links);
    }
}

// Each input is set only where the linked program has it: a shader reading one input has a
// location for that one alone.
TEST_F(ShaderToyGl, OnlyTheInputsAShaderReadsAreLookedUp) {
    ShaderProgram program(std::string(DefaultVertexSource),
                          "void mainImage(out vec4 c, in vec2 p) { c = vec4(iTime, 0.0, 0.0, 1.0); }\n");
    ASSERT_TRUE(program.isLinked()) << program.compileLog;
    for (int input = 0; input < ShaderToyInputCount; ++input) {
        const bool read = input == static_cast<int>(ShaderToyInput::Time);
        EXPECT_EQ(program.shaderToyLocations[static_cast<std::size_t>(input)] != -1, read)
            << ShaderToyInputNames[static_cast<std::size_t>(input)];
    }
}

// A compile error is reported on the line the user sees, whatever the driver was handed.
TEST_F(ShaderToyGl, CompileMessagesPointAtTheUsersLine) {
    const std::string body =
        "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
        "{\n"
        "    fragColor = vec4(undeclaredThing, 1.0);\n"
        "}\n";
    struct Case {
        const char* label;
        std::string source;
        int line;
    };
    const int headerLines = static_cast<int>(std::count(ShaderToyHeader.begin(), ShaderToyHeader.end(), '\n'));
    const Case cases[] = {
        {"bare", body, 3},
        {"with its own version line", "#version 300 es\n" + body, 4},
        {"behind the header", withShaderToyHeader(body), headerLines + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ShaderProgram program(std::string(DefaultVertexSource), c.source);
        EXPECT_FALSE(program.isLinked());
        const std::vector<ShaderMessage> messages = parseShaderLog(readStageLogs(program).fragment);
        ASSERT_FALSE(messages.empty()) << program.compileLog;
        EXPECT_EQ(messages.front().line, c.line) << program.compileLog;
    }

    // Behind the header, a source that fails both ways shows what the text as written got (here
    // the renamed output, which only the header's own main lacks), from the shader object kept.
    ShaderProgram both(std::string(DefaultVertexSource),
                       withShaderToyHeader("void mainImage(out vec4 RGBA, in vec2 XY)\n{\n"
                                           "    RGBA = vec4(undeclaredThing);\n}\n"));
    EXPECT_FALSE(both.isLinked());
    EXPECT_EQ(both.fragmentCompileCount(), 2);
    EXPECT_NE(both.compileLog.find("RGBA"), std::string::npos) << both.compileLog;
    EXPECT_TRUE(both.compileLog.starts_with(readStageLogs(both).fragment)) << readStageLogs(both).fragment;
    const std::vector<ShaderMessage> asWritten = parseShaderLog(both.compileLog);
    ASSERT_FALSE(asWritten.empty()) << both.compileLog;
    EXPECT_EQ(asWritten.front().line, headerLines + 3) << both.compileLog;

    // Both counting rules of "#line": each GLSL version the prologue may use.
    for (const int version : {150, 330}) {
        SCOPED_TRACE("GLSL " + std::to_string(version));
        const std::string text = driverFragmentSource(body, GlslTarget{version, {}});
        const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
        const char* pointer = text.c_str();
        glShaderSource(shader, 1, &pointer, nullptr);
        glCompileShader(shader);
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        const std::vector<ShaderMessage> messages = parseShaderLog(log);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front().line, 3) << log;
    }
}

// The first frame a project draws has no previous beat; a loop stepped by iTimeDelta must
// still end.
TEST_F(ShaderToyGl, ALoopSteppedByTheTimeDeltaFinishesTheFirstFrame) {
    auto demo = std::make_unique<Demo>();
    const std::string loop = readFile(testDataPath("shadertoy/time_delta_loop.frag"));
    auto program = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), loop);
    ASSERT_TRUE(program->isLinked()) << program->compileLog;
    auto effect = std::make_unique<Effect>("loop", program.get());
    demo->events.push_back(std::make_unique<Event>("loop", effect.get(), 0.0f, 8.0f));
    demo->shaders.push_back(std::move(program));
    demo->effects.push_back(std::move(effect));

    for (const float beat : {1.0f, 1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE("beat " + std::to_string(beat));
        clear(0, 0, 0);
        demo->renderAtBeat(beat);
        glFinish();
        EXPECT_TRUE(colourNear(readPixel(5, 5), {255, 0, 0, 255})) << describe(readPixel(5, 5));
    }
}

// The example project's shaders were written behind the header; they build without a message
// and its frame draws without a GL error.
TEST_F(ShaderToyGl, TheShowcaseStillBuildsAndDraws) {
    ScratchDir project;
    copyShowcase(project.path());
    WorkingDirectory cd(project.path());
    auto demo = loadJsonProject("content.dat.json");
    ASSERT_FALSE(demo->shaders.empty());
    for (const auto& program : demo->shaders) {
        EXPECT_TRUE(program->isLinked()) << program->fragmentFilename << ": " << program->compileLog;
        EXPECT_EQ(program->compileLog, CompileSuccessMessage) << program->fragmentFilename;
        EXPECT_EQ(program->fragmentCompileCount(), 1) << program->fragmentFilename << " builds as written";
    }
    clear(0, 0, 0);
    EXPECT_NE(demo->renderAtBeat(8.5f), nullptr);
}

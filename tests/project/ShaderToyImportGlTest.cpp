// ShaderToy shaders imported whole and drawn: buffers in float targets in ShaderToy's order, the
// channels' sampler settings, the keyboard, Common code, and the round trip of what is new.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/ShaderToyDocument.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "project/ShaderToyImport.h"
#include "project/ShaderToySound.h"
#include "persistence/Data.h"
#include "render/Effect.h"
#include "render/PassTarget.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "render/ShaderToyKeyboard.h"
#include "render/Texture.h"
#include "tests/render/RenderGlTest.h"
#include "tests/support/GlTest.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"

using namespace velloran;
namespace fs = std::filesystem;

namespace {

// Imports ShaderToy documents into a Demo, draws them with OpenGL and compares pixels, float
// texels and sound samples with values worked out beforehand. A document usually goes through
// parseShaderToyDocument, buildShaderToyImport and addShaderToyImport, and renderAtBeat then draws
// the events it produced. Buffers read their own earlier frames, so the number and order of
// renderAtBeat calls decide the expected values. Other tests use the same imports to check saving
// and loading, shared Common code, soundtracks, and removal with undo.
constexpr int Size = 16;

// Gives each test a small square render area and an empty scratch folder as the working directory,
// so the relative file names of imports and saved projects stay apart from other tests.
class ShaderToyImportGl : public testing::Test {
protected:
    void SetUp() override {
        test::useRenderArea(Size);
        // Must come before the folder is created, since "resources" is a relative path.
        inside = std::make_unique<test::WorkingDirectory>(scratch.path());
        fs::create_directories("resources");
    }
    // OpenGL keeps an error until it is asked for, so a bad call anywhere in the test body shows
    // up here, though not which call made it.
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    static std::unique_ptr<Demo> imported(const std::string& fixture) {
        auto demo = std::make_unique<Demo>();
        const auto shaders =
            parseShaderToyDocument(test::readFile(std::string(VELLORAN_TEST_DATA) + "/shadertoy/" + fixture));
        // The import is built completely from the demo's current state before it is added, so
        // anything the build depends on, such as the tempo, must be set beforehand.
        addShaderToyImport(*demo, buildShaderToyImport(*demo, shaders, 60.0f, {}));
        return demo;
    }

    static Effect& effectNamed(Demo& demo, const std::string& name) { return test::named(demo.effects, name); }

    // The float value of the buffer's last finished frame at the centre.
    static std::array<float, 4> bufferValue(const Effect& effect) {
        const PassTarget* target = effect.passTarget();
        // An effect without a pass target gives -1 in every component, a value that no test
        // expects, so the comparison fails instead of reading a missing texture.
        if (!target) return {-1, -1, -1, -1};
        // Four floats per texel, for the whole of level 0, because glGetTexImage can't read a
        // single texel.
        std::vector<float> texels(static_cast<std::size_t>(target->width() * target->height() * 4));
        glBindTexture(GL_TEXTURE_2D, target->current());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // The offset of the centre texel's red value: for a 16 x 16 target it is (8 * 16 + 8) * 4
        // = 544.
        const std::size_t at =
            static_cast<std::size_t>(((target->height() / 2) * target->width() + target->width() / 2) * 4);
        return {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
    }

    // Frames at 60 per beat, going on from the frames drawn so far.
    static void renderFrames(Demo& demo, int frames) {
        // The beat comes from the demo's own frame counter and not from i, so successive calls
        // continue one sequence: after two frames the next is drawn at beat 2/60.
        for (int i = 0; i < frames; ++i) demo.renderAtBeat(static_cast<float>(demo.renderedFrames) / 60.0f);
    }

    test::ScratchDir scratch;
    std::unique_ptr<test::WorkingDirectory> inside;
};

TEST_F(ShaderToyImportGl, ABufferThatAddsOneEachFrameReadsNAfterNFrames) {
    auto demo = imported("counter_api.json");
    // The shared source is text that the passes include and not a pass of its own, so its link
    // state is not checked.
    for (auto& program : demo->shaders)
        if (!program->sharedSource) ASSERT_TRUE(program->isLinked()) << program->compileLog;
    Effect& buffer = effectNamed(*demo, "Frame Counter Buf A");
    EXPECT_TRUE(buffer.floatTarget);
    for (const int frames : {1, 2, 200}) {
        // The list holds totals, so only the difference is drawn: 1 frame, then 1 more, then 198
        // more.
        renderFrames(*demo, frames - static_cast<int>(demo->renderedFrames));
        EXPECT_EQ(bufferValue(buffer)[0], static_cast<float>(frames));
    }
    // Past what 8 bits or half floats count exactly.
    renderFrames(*demo, 2100 - static_cast<int>(demo->renderedFrames));
    // Half floats hold every whole number only up to 2048, so a count of 2100 shows that the
    // target keeps full floats.
    EXPECT_EQ(bufferValue(buffer)[0], 2100.0f);

    // A new render size starts the buffer again, as does the first frame.
    shell().resolution.renderWidth = Size / 2;
    demo->renderAtBeat(0.0f);
    // The count is 1 and not 2101: the frame read an empty buffer and added one.
    EXPECT_EQ(bufferValue(buffer)[0], 1.0f);
    EXPECT_EQ(buffer.passTarget()->width(), Size / 2);
}

// ShaderToy shows the Image pass's colour whatever alpha it writes; blending over what is
// behind would leave a shader that writes alpha 0 invisible.
TEST_F(ShaderToyImportGl, TheImagePassReplacesWhatIsBehindWhateverAlphaItWrites) {
    // The Image writes pure red with alpha 0, the case in which blending and replacing differ
    // most.
    const std::string document =
        R"({"Shader": {"ver": "0.1", "info": {"id": "tAlpha", "name": "Alpha"}, "renderpass": [)"
        R"({"inputs": [], "outputs": [{"id": 37, "channel": 0}], "name": "Image", "type": "image",)"
        R"( "code": "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0, 0.0, 0.0, 0.0); }"}]}})";
    auto demo = std::make_unique<Demo>();
    addShaderToyImport(*demo, buildShaderToyImport(*demo, parseShaderToyDocument(document), 60.0f, {}));
    Effect& image = effectNamed(*demo, "Alpha Image");
    EXPECT_TRUE(image.opaque);
    EXPECT_NE(image.toJson(false).find("opaque"), nullptr);

    // With this blend function and a blue background, an alpha of 0 would give 0 * red + 1 * blue,
    // a blue pixel. Red 255 and blue 0 are possible only if the pass is drawn without blending.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    demo->renderAtBeat(1.0f);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "blending is left as it was";
    unsigned char pixel[4] = {};
    glReadPixels(Size / 2, Size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 0) << "the background shows through";
    // Blending is global GL state, so it is turned off again for the tests that follow.
    glDisable(GL_BLEND);
}

TEST_F(ShaderToyImportGl, SelfAndLaterBuffersAreReadOneFrameLateEarlierOnesCurrent) {
    auto demo = imported("passes_export.json");
    for (auto& program : demo->shaders) ASSERT_TRUE(program->isLinked()) << program->compileLog;
    // The events draw Buf A, B, C, then the Image.
    ASSERT_EQ(demo->events.size(), 4u);
    // Event order is drawing order, and it decides which buffers a pass sees from this frame and
    // which from the last.
    EXPECT_EQ(demo->events[0]->effect->name, "Pass Order Buf A");
    EXPECT_EQ(demo->events[3]->effect->name, "Pass Order Image");
    // In frame 5, A adds one to its own 4 and reads the 4 that B kept from frame 4. B then copies
    // A's new 5 and reads C's old 4, and C copies A's 5. A wrong order or an early swap shifts one
    // of these values by one.
    constexpr int N = 5;
    renderFrames(*demo, N);
    // A = (own previous + 1, B's previous); B = (A now, C's previous); C = A now.
    const auto a = bufferValue(effectNamed(*demo, "Pass Order Buf A"));
    const auto b = bufferValue(effectNamed(*demo, "Pass Order Buf B"));
    const auto c = bufferValue(effectNamed(*demo, "Pass Order Buf C"));
    EXPECT_EQ(a[0], N);
    EXPECT_EQ(a[1], N - 1);  // B is later: last frame's
    EXPECT_EQ(b[0], N);      // A is earlier: this frame's
    EXPECT_EQ(b[1], N - 1);  // C is later
    EXPECT_EQ(c[0], N);
}

// A buffer placed later on the timeline starts as ShaderToy starts it: from nothing, at iFrame 0.
// Going back starts it again; paused on one beat it holds its frame.
TEST_F(ShaderToyImportGl, BuffersCountFromTheirEventsStartStartAgainGoingBackAndHoldWhilePaused) {
    // The buffer's input has the same id, 257, as its output, which makes it read itself. Red
    // counts the frames drawn and green records iFrame, so a restart must reset both.
    const auto shaders = parseShaderToyDocument(R"({"Shader": {"info": {"name": "Count"}, "renderpass": [
        {"type": "buffer", "outputs": [{"id": 257, "channel": 0}], "inputs": [{"ctype": "buffer", "id": 257, "channel": 0}],
         "code": "void mainImage(out vec4 o, in vec2 p) { o = texture(iChannel0, p / iResolution.xy); o.x += 1.0; o.y = float(iFrame); }"},
        {"type": "image", "code": "void mainImage(out vec4 o, in vec2 p) { o = vec4(0.0); }"}]}})");
    Demo demo;
    addShaderToyImport(demo, buildShaderToyImport(demo, shaders, 10.0f, {}));
    // Moves the events away from beat 0, so there is a stretch in which frames are drawn but the
    // buffer is not active.
    for (auto& event : demo.events) event->startBeat = 1.0f;
    Effect& buffer = effectNamed(demo, "Count Buf A");
    auto frameAt = [&](float beat) { demo.renderAtBeat(beat); };
    // These 30 frames end at beat 29/60, before the start at beat 1, and must add nothing to the
    // count.
    for (int i = 0; i < 30; ++i) frameAt(static_cast<float>(i) / 60.0f);  // before the event
    // Ten frames from the event's start: the count reaches 10, and iFrame, which begins at 0,
    // reaches 9.
    for (int i = 0; i < 10; ++i) frameAt(1.0f + static_cast<float>(i) / 60.0f);
    auto value = bufferValue(buffer);
    EXPECT_EQ(value[0], 10.0f);
    EXPECT_EQ(value[1], 9.0f);

    demo.tempo.paused = true;
    // The same beat as the last frame, five times while paused; neither the count nor iFrame may
    // move.
    for (int i = 0; i < 5; ++i) frameAt(1.0f + 9.0f / 60.0f);
    value = bufferValue(buffer);
    EXPECT_EQ(value[0], 10.0f);
    EXPECT_EQ(value[1], 9.0f);
    frameAt(1.0f + 10.0f / 60.0f);  // a step while paused (a scrub) draws a frame
    buffer.program->recompile();    // so does an edit of the pass, once
    frameAt(1.0f + 10.0f / 60.0f);
    // Repeats the beat without a new edit. The recompile has already had its one extra frame, so
    // this call must not add another.
    frameAt(1.0f + 10.0f / 60.0f);
    demo.tempo.paused = false;
    frameAt(1.0f + 11.0f / 60.0f);
    value = bufferValue(buffer);
    // 10 before the pause, plus one for the step, one for the recompile and one after resuming
    // makes 13, with iFrame one behind at 12.
    EXPECT_EQ(value[0], 13.0f);
    EXPECT_EQ(value[1], 12.0f);

    // An earlier beat than the last one drawn empties the buffer, so the count is 0 + 1 and iFrame
    // is 0 again.
    frameAt(1.0f);  // back to the start
    value = bufferValue(buffer);
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(value[1], 0.0f);
}

// Draws one small texture through a single channel, changing the filter, wrap or flip from case to
// case, so that each setting has a result its opposite would not give.
TEST_F(ShaderToyImportGl, EachSamplerSettingChangesWhatAChannelReads) {
    // 2 x 2 texels, uploaded top row first: red, green / blue, white.
    Texture texture(2, 2);
    // The first row given to glTexSubImage2D lies at v = 0, so v = 0.25 is the middle of the red
    // and green row and v = 0.75 the middle of the blue and white one.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, texture.glTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);

    // One setting and the colour it must give. At u = 0.45 the position is 0.9 texels: nearest
    // takes red, while linear mixes 60% red with 40% green, giving 153 and 102. At u = 1.25 clamp
    // stays on green and repeat returns to red. Level 1 of the mipmaps averages all four texels to
    // 127.5 per channel; without mipmaps the same lookup gets red from level 0.
    struct Case {
        const char* what;
        ChannelFilter filter;
        ChannelWrap wrap;
        bool vflip;
        const char* read;  // GLSL expression
        test::Rgba expected;
    };
    // clang-format off
    const Case cases[] = {
        {"nearest", ChannelFilter::Nearest, ChannelWrap::Clamp, false, "texture(iChannel0, vec2(0.45, 0.25))", {255, 0, 0, 255}},
        {"linear", ChannelFilter::Linear, ChannelWrap::Clamp, false, "texture(iChannel0, vec2(0.45, 0.25))", {153, 102, 0, 255}},
        {"clamp", ChannelFilter::Nearest, ChannelWrap::Clamp, false, "texture(iChannel0, vec2(1.25, 0.25))", {0, 255, 0, 255}},
        {"repeat", ChannelFilter::Nearest, ChannelWrap::Repeat, false, "texture(iChannel0, vec2(1.25, 0.25))", {255, 0, 0, 255}},
        {"vflip", ChannelFilter::Nearest, ChannelWrap::Clamp, true, "texture(iChannel0, vec2(0.25, 0.25))", {0, 0, 255, 255}},
        {"mipmap", ChannelFilter::Mipmap, ChannelWrap::Clamp, false, "textureLod(iChannel0, vec2(0.25), 1.0)", {128, 128, 128, 255}},
        {"no mipmap", ChannelFilter::Linear, ChannelWrap::Clamp, false, "textureLod(iChannel0, vec2(0.25), 1.0)", {255, 0, 0, 255}},
    };
    // clang-format on
    for (const Case& c : cases) {
        ShaderProgram program(std::string(DefaultVertexSource),
                              std::string("void mainImage(out vec4 o, in vec2 p) { o = ") + c.read + "; }\n");
        ASSERT_TRUE(program.isLinked()) << c.what << ": " << program.compileLog;
        Effect effect("sampler", &program, &texture);
        // Index 0 refers to the one texture given to the effect, and the other fields are the
        // settings under test.
        effect.channels = {{ChannelSource::Texture, 0, c.filter, c.wrap, c.vflip}};
        RenderContext context;
        // Draws the effect directly, with no Demo or event, so nothing but the channel settings
        // affects the pixel.
        effect.drawForEvent(context);
        const test::Rgba pixel = test::readPixel(Size / 2, Size / 2);
        // The tolerance allows for rounding, such as 127.5 becoming 127 or 128.
        EXPECT_TRUE(test::colourNear(pixel, c.expected, 4))
            << c.what << ": " << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b);
    }
}

TEST_F(ShaderToyImportGl, TheKeyboardChannelShowsKeysDownPressedThisFrameAndToggled) {
    auto demo = imported("counter_api.json");
    Effect& image = effectNamed(*demo, "Frame Counter Image");
    // at() throws if the import made fewer than three channels, instead of reading past the end.
    ASSERT_EQ(image.channels.at(2).source, ChannelSource::Keyboard);
    // The Image shows the keyboard's row 0 at the space bar (32) in blue.
    demo->renderAtBeat(0.0f);
    // The three frames show the key up, down and up again: row 0 follows the key's present state
    // and remembers nothing.
    EXPECT_LT(test::readPixel(Size / 2, Size / 2).b, 10);
    demo->keyboard.press(shaderToyKeyCode(' '));
    demo->renderAtBeat(0.1f);
    EXPECT_GT(test::readPixel(Size / 2, Size / 2).b, 245);
    demo->keyboard.release(shaderToyKeyCode(' '));
    demo->renderAtBeat(0.2f);
    EXPECT_LT(test::readPixel(Size / 2, Size / 2).b, 10);

    // A keyboard on its own, without drawing, so that each row can be read between single calls.
    ShaderToyKeyboard keys;
    const int a = shaderToyKeyCode('a');
    ASSERT_EQ(a, 65);
    // Each row has 256 texels, one per key code: row 0 is keys held, row 1 keys pressed this frame
    // and row 2 the toggle. Key 65 in row 2 is texel 2 * 256 + 65 = 577.
    auto texel = [&](int row) { return keys.texels()[static_cast<std::size_t>(row * 256 + a)]; };
    keys.press(a);
    EXPECT_EQ(texel(0), 255);
    EXPECT_EQ(texel(1), 255);
    EXPECT_EQ(texel(2), 255);
    // Ends the frame, which clears the "pressed" row but keeps the held and toggled rows.
    keys.endFrame();
    // A press without a release in between is no new press: row 1 stays 0, and the toggle does not
    // flip back.
    keys.press(a);  // a held key repeats
    EXPECT_EQ(texel(1), 0);
    EXPECT_EQ(texel(2), 255);
    keys.release(a);
    // After a release this is a second real press, so the toggle goes from 255 back to 0.
    keys.press(a);
    EXPECT_EQ(texel(2), 0);
}

// The Common code is one program that every pass includes: the passes' own texts hold none of
// it, and messages of either text name the lines of that text.
TEST_F(ShaderToyImportGl, CommonIsOneSharedSourceEveryPassIncludesAndMessagesKeepTheirLines) {
    // The #line directives give Common source string 1 with lines numbered from 1000001, and the
    // pass string 0 with its own numbering. A compiler message therefore tells which of the two
    // texts it concerns.
    EXPECT_EQ(
        withCommonSource("float f() { return 1.0; }", "void mainImage(out vec4 o, in vec2 p) { o = vec4(f()); }"),
        "#line 1000001 1\nfloat f() { return 1.0; }\n#line 1 0\nvoid mainImage(out vec4 o, in vec2 p) { o = vec4(f()); }");
    EXPECT_EQ(withCommonSource("float f();", "#version 330\nvoid main() {}"),
              "#version 330\n#line 1000001 1\nfloat f();\n#line 2 0\nvoid main() {}");

    const std::string goodCommon = "float a() { return 1.0; }\nfloat b() { return 2.0; }\nfloat c() { return 3.0; }\n";
    const std::string goodImage = "void mainImage(out vec4 o, in vec2 p)\n{\n    o = vec4(a() + c());\n}\n";
    struct Case {
        const char* label;
        std::string common, buffer, image;
        const char* failing;  // the part of the failing programs' names ("" for every pass)
        const char* where;    // in their logs: the file and line
    };
    const Case cases[] = {
        {"an error on the pass's third line", goodCommon, "void mainImage(out vec4 o, in vec2 p) { o = vec4(b()); }",
         "void mainImage(out vec4 o, in vec2 p)\n{\n    o = vec4(a() + undefinedName);\n}\n", "image",
         "resources/shared_image.frag:3: "},
        {"an error on Common's second line", "float a() { return 1.0; }\nfloat b() { return nothing; }\n",
         "void mainImage(out vec4 o, in vec2 p) { o = vec4(b()); }", goodImage, "", "resources/shared_common.frag:2: "},
        {"an error on the buffer's second line, behind its cube map declaration", goodCommon,
         "void mainImage(out vec4 o, in vec2 p) {\n o = texture(iChannel0, vec3(1.0)) + missing; }", goodImage, "buf_a",
         "resources/shared_buf_a.frag:3: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JsonValue passes = JsonValue::array();
        // Adds one entry to the "renderpass" array. Buffers also get an output id and a cube map
        // input, which is what puts the extra declaration line into their source.
        auto pass = [&](const char* type, const std::string& code) {
            JsonValue entry = JsonValue::object();
            entry.member("type") = JsonValue(std::string(type));
            entry.member("code") = JsonValue(code);
            if (std::string(type) == "buffer") {
                entry.member("outputs") = JsonValue::parse(R"([{"id": 257, "channel": 0}])", nullptr);
                entry.member("inputs") = JsonValue::parse(
                    R"([{"ctype": "cubemap", "id": 41, "channel": 0, "src": "/media/previz/cubemap00.png"}])", nullptr);
            }
            passes.append(std::move(entry));
        };
        pass("common", c.common);
        pass("buffer", c.buffer);
        pass("image", c.image);
        const std::string document =
            R"({"Shader": {"info": {"name": "Shared"}, "renderpass": )" + passes.dump(0, "") + "}}";
        Demo demo;
        addShaderToyImport(demo, buildShaderToyImport(demo, parseShaderToyDocument(document), 10.0f, {}));
        ASSERT_EQ(demo.shaders.size(), 3u);
        // Common comes first in the program list, and the passes that include it follow from index
        // 1.
        const ShaderProgram& common = *demo.shaders[0];
        EXPECT_EQ(common.fragmentFilename, "resources/shared_common.frag");
        EXPECT_TRUE(common.sharedSource);
        EXPECT_EQ(common.fragmentSource, c.common);
        for (std::size_t i = 1; i < demo.shaders.size(); ++i) {
            const ShaderProgram& included = *demo.shaders[i];
            // The passes must point at this very object and not at an equal copy, so that an edit
            // of Common reaches them all.
            EXPECT_EQ(included.common, &common);
            EXPECT_EQ(included.fragmentSource.find(c.common), std::string::npos)
                << "no copy of Common in " << included.fragmentFilename;
            // An empty failing text is found at position 0 of every name, so an error in Common
            // counts as a failure of every pass that includes it.
            const bool failing = included.fragmentFilename.find(c.failing) != std::string::npos;
            EXPECT_EQ(included.isLinked(), !failing) << included.fragmentFilename << "\n" << included.compileLog;
            if (failing) EXPECT_NE(included.compileLog.find(c.where), std::string::npos) << included.compileLog;
        }
    }
}

TEST_F(ShaderToyImportGl, NewKeysRoundTripThroughJsonBinaryAndThePlayerAndOldProjectsStayByteForByte) {
    auto demo = imported("counter_api.json");
    // JSON -> JSON, JSON -> binary -> JSON, binary -> binary.
    const std::string json = jsonProjectText(*demo, false);
    // This text is the reference for the whole test; every later form must give it back unchanged.
    test::writeFile("a.json", json);
    auto fromJson = loadJsonProject("a.json");
    EXPECT_EQ(jsonProjectText(*fromJson, false), json);
    // Made from the project already loaded from JSON, so the data has gone through both formats by
    // the time it is compared.
    const std::vector<uint8_t> binary = binaryProjectBytes(*fromJson);
    BinaryReader in(binary.data(), binary.size());
    Demo fromBinary(in);
    EXPECT_EQ(jsonProjectText(fromBinary, false), json);
    // Compares bytes as well as JSON text, so a difference that the JSON form does not show is
    // still caught.
    EXPECT_EQ(binaryProjectBytes(fromBinary), binary);
    EXPECT_TRUE(fromBinary.effects[0]->floatTarget);
    EXPECT_EQ(fromBinary.effects[1]->channels, demo->effects[1]->channels);
    EXPECT_TRUE(fromBinary.effects[1]->timeInSeconds);  // imported at 130 BPM

    // The record of an exported player ends with the footer, which is not mistaken for settings.
    std::vector<uint8_t> player = binary;
    const auto length = static_cast<uint32_t>(binary.size());
    // Writes the record's length as four bytes, lowest first: a length of 0x1234 becomes 34 12 00
    // 00. Together with the four letters after it this is the footer by which the record is found
    // from the end of the file.
    for (int i = 0; i < 4; ++i) player.push_back(static_cast<uint8_t>(length >> (8 * i)));
    player.insert(player.end(), {'D', 'E', 'M', 'O'});
    test::writeFile("player", std::string(player.begin(), player.end()));
    auto played = loadAppendedProject("player");
    ASSERT_TRUE(played);
    EXPECT_EQ(jsonProjectText(*played, false), json);
    // Each form gives back the one Common program, included by both passes, which build with it.
    for (Demo* loaded : {fromJson.get(), &fromBinary, played.get()}) {
        // All three loaded forms must hold Common once, followed by the two passes, with the
        // references joined up again to the loaded demo's own object.
        ASSERT_EQ(loaded->shaders.size(), 3u);
        const ShaderProgram* common = loaded->shaders[0].get();
        EXPECT_TRUE(common->sharedSource);
        for (std::size_t i = 1; i < loaded->shaders.size(); ++i) {
            EXPECT_EQ(loaded->shaders[i]->common, common);
            EXPECT_TRUE(loaded->shaders[i]->isLinked()) << loaded->shaders[i]->compileLog;
        }
    }

    // Live control settings and the effects' keys both follow the record; each reads back.
    fromBinary.live.osc = OscInSettings{9000, std::nullopt};
    const std::vector<uint8_t> both = binaryProjectBytes(fromBinary);
    BinaryReader bothIn(both.data(), both.size());
    Demo fromBoth(bothIn);
    // Nothing may be left unread: remaining bytes would mean that the reader missed one of the two
    // optional blocks behind the record.
    EXPECT_EQ(bothIn.remaining(), 0u);
    EXPECT_TRUE(fromBoth.live == fromBinary.live);
    EXPECT_TRUE(fromBoth.effects[0]->floatTarget);
    EXPECT_EQ(binaryProjectBytes(fromBoth), both);
    // Takes the live settings out again, so they add nothing to the plain project compared below.
    fromBinary.live = LiveSettings{};

    // Without the new keys nothing is added, in either form.
    for (auto& program : fromBinary.shaders) {
        // Clears the reference along with the shared flag, since either of them would still put a
        // key into the saved project.
        program->common = nullptr;
        program->sharedSource = false;
    }
    for (auto& effect : fromBinary.effects) {
        effect->floatTarget = false;
        effect->opaque = false;
        effect->timeInSeconds = false;
        effect->channels.clear();
    }
    const std::string plain = jsonProjectText(fromBinary, false);
    EXPECT_EQ(plain.find("float_target"), std::string::npos);
    EXPECT_EQ(plain.find("channels"), std::string::npos);
    EXPECT_EQ(plain.find("opaque"), std::string::npos);
    EXPECT_EQ(plain.find("time_in_seconds"), std::string::npos);
    EXPECT_EQ(plain.find("shared_source"), std::string::npos);
    EXPECT_EQ(plain.find("common_shader"), std::string::npos);
    const std::vector<uint8_t> plainBinary = binaryProjectBytes(fromBinary);
    // The record ends with the three tempo floats, as it always did.
    ASSERT_GE(plainBinary.size(), 12u);
    // Three floats of four bytes make up the last 12 bytes. They are copied with memcpy because an
    // offset into a byte vector need not be aligned for floats. Extra data behind the record would
    // shift them, and the first and last would no longer match.
    float tail[3];
    std::memcpy(tail, plainBinary.data() + plainBinary.size() - 12, 12);
    EXPECT_EQ(tail[0], fromBinary.tempo.endBeat);
    EXPECT_EQ(tail[2], fromBinary.tempo.beatOffset);
}

// ShaderToy's clock counts seconds. At 60 BPM beats are seconds and nothing changes; at another
// tempo the import reads iTime, iTimeDelta and iChannelTime in seconds of music time and says so.
TEST_F(ShaderToyImportGl, TheShaderToyClockRunsInSecondsOfMusicTimeAtAnotherTempo) {
    // The three clocks are written as colours, scaled to stay between 0 and 1 for the times used:
    // 6.5 becomes 0.325, and a step of 1/60 becomes about 0.167.
    const auto shaders = parseShaderToyDocument(R"({"Shader": {"info": {"name": "Clock"}, "renderpass": [
        {"type": "image", "code": "void mainImage(out vec4 o, in vec2 p) { o = vec4(iTime / 20.0, iTimeDelta * 10.0, iChannelTime[2] / 20.0, 1.0); }"}]}})");
    // The expected time is (beat + offset) * 60 / bpm when the effect runs in seconds: at 130 BPM
    // with offset 0.5, beat 6.5 gives 7 * 60 / 130, about 3.23. At 60 BPM the effect keeps
    // counting beats, so the offset has no influence and the time stays 6.5.
    struct Case {
        float bpm;
        float beatOffset;
        bool seconds;
        float time;  // iTime at beat 6.5, one frame of 1/60 beat after beat 6.5 - 1/60
        float delta;
    };
    const Case cases[] = {
        {60.0f, 0.0f, false, 6.5f, 1.0f / 60.0f},
        {60.0f, 0.5f, false, 6.5f, 1.0f / 60.0f},
        {130.0f, 0.5f, true, 7.0f * 60.0f / 130.0f, 60.0f / 130.0f / 60.0f},
        {130.0f, 0.0f, true, 6.5f * 60.0f / 130.0f, 60.0f / 130.0f / 60.0f},
        {30.0f, 0.0f, true, 13.0f, 2.0f / 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " BPM, offset " << c.beatOffset);
        Demo demo;
        demo.tempo.bpm = c.bpm;
        demo.tempo.beatOffset = c.beatOffset;
        // The tempo has to be set before this call, because the build decides from it whether the
        // effect counts in seconds.
        ShaderToyImport import = buildShaderToyImport(demo, shaders, 10.0f, {});
        const bool noted = std::any_of(import.notes.begin(), import.notes.end(), [](const std::string& note) {
            return note.find("iTime in seconds") != std::string::npos;
        });
        EXPECT_EQ(noted, c.seconds);
        addShaderToyImport(demo, std::move(import));
        ASSERT_EQ(demo.effects.size(), 1u);
        EXPECT_EQ(demo.effects[0]->timeInSeconds, c.seconds);
        // A first frame exactly 1/60 beat earlier, so that the second has a known iTimeDelta.
        demo.renderAtBeat(6.5f - 1.0f / 60.0f);
        demo.renderAtBeat(6.5f);
        const test::Rgba pixel = test::readPixel(Size / 2, Size / 2);
        // Turns an expected value into the byte read back from the screen. For 30 BPM, 13 / 20 =
        // 0.65 becomes 166.
        const auto level = [](float value) {
            return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
        };
        EXPECT_TRUE(
            test::colourNear(pixel, {level(c.time / 20.0f), level(c.delta * 10.0f), level(c.time / 20.0f), 255}, 3));
    }
}

TEST_F(ShaderToyImportGl, ASoundPassPlayedOutOnTheGpuMatchesTheSameFunctionOnTheCpu) {
    // Past one block of samples, in both forms of mainSound.
    const double seconds = 6.5;
    // The same two signals as the GLSL below: a 220 Hz sine on the left and a sawtooth on the
    // right. For times from 0 on, fmod(x, 1.0) equals GLSL's fract(x).
    const auto cpu = [](double time) {
        return std::array<double, 2>{0.5 * std::sin(6.2831853 * 220.0 * time), std::fmod(time * 3.0, 1.0) - 0.5};
    };
    const char* forms[] = {
        "vec2 mainSound(int samp, float time)\n{\n    return vec2(0.5 * sin(6.2831853 * 220.0 * time), fract(time * 3.0) - 0.5);\n}\n",
        "vec2 mainSound(float time) { return vec2(0.5 * sin(6.2831853 * 220.0 * time), fract(time * 3.0) - 0.5); }\n",
    };
    for (const char* code : forms) {
        const SoundPassResult sound = renderSoundPass("", code, seconds);
        // The samples are interleaved, left then right, so there are two for every step of the
        // sound rate.
        ASSERT_EQ(sound.pcm.size(), static_cast<std::size_t>(seconds * ShaderToySoundRate) * 2) << sound.log;
        int worst = 0;
        // Checks every 97th stereo frame over the whole length, which includes the later blocks
        // and so a wrong time offset at their start.
        for (std::size_t i = 0; i < sound.pcm.size() / 2; i += 97) {
            const auto expected = cpu(static_cast<double>(i) / ShaderToySoundRate);
            for (std::size_t c = 0; c < 2; ++c) {
                // The sawtooth jumps: a sample right at a jump may land on either side.
                if (c == 1 && std::abs(expected[1]) > 0.49) continue;
                const int want = static_cast<int>(std::lround(expected[c] * 32767.0));
                worst = std::max(worst, std::abs(sound.pcm[i * 2 + c] - want));
            }
        }
        // Single-precision time on the GPU: within a thousandth of full scale.
        EXPECT_LT(worst, 33) << code;
    }

    // An imported Sound pass, which reads the Common code, becomes the project's soundtrack and
    // its own WAV file.
    const auto shaders = parseShaderToyDocument(std::string(R"({"Shader": {"info": {"name": "Tone"}, "renderpass": [
        {"type": "common", "code": "float level() { return 0.25; }"},
        {"type": "image", "code": "void mainImage(out vec4 o, in vec2 p) { o = vec4(1.0); }"},
        {"type": "sound", "code": ")") + "vec2 mainSound(int s, float t) { return vec2(level()); }" +
                                                R"("}]}})");
    Demo demo;
    ShaderToyImport import = buildShaderToyImport(demo, shaders, 2.0f, {});
    // Has to run before the import is moved into the demo, which takes over the finished
    // soundtrack.
    renderShaderToySoundtrack(import, 2.0);
    addShaderToyImport(demo, std::move(import));
    ASSERT_EQ(demo.datas.size(), 1u);
    EXPECT_EQ(demo.datas[0]->name, "resources/tone.wav");
    const std::vector<uint8_t>& wav = demo.music.data;
    // A 44-byte header, then two seconds at the sound rate with four bytes per frame: two channels
    // of 16 bits.
    ASSERT_EQ(wav.size(), 44u + 2u * ShaderToySoundRate * 4u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav[22], 2);  // stereo
    EXPECT_EQ(wav[24] | (wav[25] << 8) | (wav[26] << 16), 44100);
    // The first sample follows the header, low byte first. 0.25 * 32767 = 8191.75, which rounds to
    // 8192, so the Sound pass did read level() from Common.
    EXPECT_EQ(static_cast<int16_t>(wav[44] | (wav[45] << 8)), 8192);  // 0.25 of full scale
    EXPECT_EQ(demo.events.size(), 1u);                                // the Image alone is drawn

    // The Sound program edited and rendered again, still reading Common: the soundtrack and its
    // file follow, over the project's length; a text that does not build changes nothing.
    ShaderProgram* program = nullptr;
    for (auto& candidate : demo.shaders)
        if (namesMainSound(candidate->fragmentSource)) program = candidate.get();
    ASSERT_NE(program, nullptr);
    // The name must match as a whole word: mainSounds contains mainSound but does not make a
    // program a Sound pass.
    EXPECT_FALSE(namesMainSound("void mainImage(out vec4 o, in vec2 p) { o = vec4(1.0); } // mainSounds"));
    demo.tempo.bpm = 120.0f;
    // Two beats at 120 BPM last one second, so the new soundtrack must be half as long as the
    // first.
    demo.tempo.endBeat = 2.0f;  // one second
    EXPECT_TRUE(program->isLinked()) << program->compileLog;
    const std::size_t at = program->fragmentSource.find("vec2(level())");
    ASSERT_NE(at, std::string::npos);
    // Replaces the 13 characters of vec2(level()). With level() at 0.25 the new expression gives
    // -0.5 on the left and 0.5 on the right, which are -16384 and 16384 as samples.
    program->fragmentSource.replace(at, 13, "vec2(-0.5, 0.5) * level() * 4.0");
    // The function returns a message when it can't render, so an empty optional means success.
    EXPECT_EQ(renderProgramSoundtrack(demo, *program), std::nullopt);
    const std::vector<uint8_t>& again = demo.music.data;
    ASSERT_EQ(again.size(), 44u + 1u * ShaderToySoundRate * 4u);
    EXPECT_EQ(static_cast<int16_t>(again[44] | (again[45] << 8)), -16384);
    EXPECT_EQ(static_cast<int16_t>(again[46] | (again[47] << 8)), 16384);
    // The WAV file entry and the music must hold the same bytes, or a saved project would bring
    // back the old sound.
    EXPECT_EQ(demo.datas[0]->buffer.data, again);
    program->fragmentSource += "\nnot glsl";
    const auto refused = renderProgramSoundtrack(demo, *program);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("does not build"), std::string::npos) << *refused;
    // Still the size of the one-second soundtrack: a failed build must not clear or shorten it.
    EXPECT_EQ(demo.music.data.size(), 44u + 1u * ShaderToySoundRate * 4u);

    // A project far longer than a Sound pass may play is refused before any sample is made,
    // saying the limit; the soundtrack stays.
    for (const float endBeat : {2401.0f, 1e7f}) {
        // At 120 BPM, 2401 beats are 1200.5 seconds, just over the limit; the second value is far
        // beyond it.
        demo.tempo.endBeat = endBeat;
        // Takes the broken line off again so that the length is the only reason to refuse. The end
        // of the loop puts it back, because the next round removes it once more.
        program->fragmentSource.resize(program->fragmentSource.size() - std::string("\nnot glsl").size());
        const auto tooLong = renderProgramSoundtrack(demo, *program);
        ASSERT_TRUE(tooLong.has_value()) << endBeat;
        EXPECT_NE(tooLong->find("a Sound pass plays at most 1200 seconds (20 minutes)"), std::string::npos) << *tooLong;
        EXPECT_EQ(demo.music.data.size(), 44u + 1u * ShaderToySoundRate * 4u);
        program->fragmentSource += "\nnot glsl";
    }
    // A negative length, one just over the limit, a huge one and NaN must all give no samples. NaN
    // needs its own case because every ordering comparison with it is false, so a plain "greater
    // than the limit" test would let it through.
    for (const double seconds : {-1.0, 1200.001, 1e9, std::nan("")})
        EXPECT_TRUE(renderSoundPass("", "vec2 mainSound(float t) { return vec2(0.0); }", seconds).pcm.empty())
            << seconds;
    // The limit itself is allowed: exactly 1200 seconds is no problem.
    EXPECT_FALSE(soundPassLengthProblem(1200.0));
}

// The Image's input carries the same id, 41, as the Cubemap pass's output, and this must link it
// to the pass even though the input also names a picture file.
TEST_F(ShaderToyImportGl, ACubemapPassDrawsEveryFaceOfAFloatCubeMapThatOthersRead) {
    // The cube holds its own direction; the Image looks it up along +X on the left, -Z on the right.
    // ShaderToy writes the reading input as a cube map showing the pass's picture.
    const auto shaders = parseShaderToyDocument(R"({"Shader": {"info": {"name": "Sky"}, "renderpass": [
        {"type": "cubemap", "outputs": [{"id": 41, "channel": 0}],
         "code": "void mainCubemap(out vec4 o, in vec2 p, in vec3 ro, in vec3 rd) { o = vec4(rd * 0.5 + 0.5, 1.0); }"},
        {"type": "image", "inputs": [{"ctype": "cubemap", "id": 41, "channel": 2, "src": "/media/previz/cubemap00.png"}],
         "code": "void mainImage(out vec4 o, in vec2 p) { o = texture(iChannel2, p.x < 8.0 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 0.0, -1.0)); }"}]}})");
    Demo demo;
    addShaderToyImport(demo, buildShaderToyImport(demo, shaders, 10.0f, {}));
    for (auto& program : demo.shaders) ASSERT_TRUE(program->isLinked()) << program->compileLog;
    ASSERT_EQ(demo.events.size(), 2u);
    EXPECT_TRUE(demo.events[0]->effect->cubeTarget);
    demo.renderAtBeat(0.0f);
    // Pixel 2 lies left of 8 and looks along +X: (1, 0, 0) * 0.5 + 0.5 is (1, 0.5, 0.5), or 255,
    // 128, 128. The pixel at 14 looks along -Z and gets (0.5, 0.5, 0). A swapped or undrawn face
    // would change one of the two.
    EXPECT_TRUE(test::colourNear(test::readPixel(2, Size / 2), {255, 128, 128, 255}, 4));
    EXPECT_TRUE(test::colourNear(test::readPixel(Size - 2, Size / 2), {128, 128, 0, 255}, 4));
    // The faces have their own fixed size and do not follow the render size.
    EXPECT_EQ(demo.events[0]->effect->passTarget()->width(), Effect::CubeFaceSize);
}

// Golfed and exported shapes: mainImage as a macro (in the pass or in Common, with or without a
// final line feed), passes whose code is in a file beside the document, a Cubemap pass from a
// file and one written as a macro. Every program builds and the Image draws its colour.
TEST_F(ShaderToyImportGl, GolfedMacrosAndPassesFromFilesBuildAndDraw) {
    // Reads the cube along +X, where a cube holding its own directions gives 255, 128, 128. The
    // case with a Cubemap file adds its own pass in front of this one.
    const std::string cubeImage =
        R"J({"type": "image", "inputs": [{"ctype": "cubemap", "id": 41, "channel": 0, "src": "/media/previz/cubemap00.png"}],
            "code": "void mainImage(out vec4 o, in vec2 p) { o = texture(iChannel0, vec3(1.0, 0.0, 0.0)); }"})J";
    struct Case {
        const char* label;
        std::string passes;                                      // the document's "renderpass" entries
        std::vector<std::pair<std::string, std::string>> files;  // beside the document
        test::Rgba colour;
    };
    // The raw strings use the delimiter J because the shader code contains a closing bracket
    // followed by a quote, which would end a plain raw string. In the macro cases without a final
    // line feed, text added directly behind the code would become part of the macro. In the last
    // case the Image must undefine Common's mainImage macro before it can define a function of
    // that name.
    const Case cases[] = {
        {"a macro mainImage without a final line feed",
         R"J({"type": "image", "code": "#define mainImage(O,u) O = vec4(1.0, 0.0, 0.0, 1.0)"})J",
         {},
         {255, 0, 0, 255}},
        {"a macro mainImage with a final line feed",
         R"J({"type": "image", "code": "#define mainImage(O,u) O = vec4(0.0, 1.0, 0.0, 1.0)\n"})J",
         {},
         {0, 255, 0, 255}},
        {"Common macros used by a macro mainImage",
         R"J({"type": "common", "code": "#define G 1.0\n#define C vec4(0.0, 0.0, G, 1.0)"},
            {"type": "image", "code": "#define mainImage(O,u) O = C"})J",
         {},
         {0, 0, 255, 255}},
        {"mainImage defined by the Common code alone",
         R"J({"type": "common", "code": "#define mainImage(O,u) O = vec4(1.0, 1.0, 0.0, 1.0)"},
            {"type": "image", "code": "// all in Common"})J",
         {},
         {255, 255, 0, 255}},
        {"the Image in a file, no code",
         R"J({"type": "image", "filename": "image.glsl"})J",
         {{"image.glsl", "void mainImage(out vec4 o, in vec2 p) { o = vec4(1.0, 0.0, 1.0, 1.0); }"}},
         {255, 0, 255, 255}},
        {"the Image in a file, empty code, a macro without a line feed",
         R"J({"type": "image", "code": "", "filename": "image.glsl"})J",
         {{"image.glsl", "#define mainImage(O,u) O = vec4(0.0, 1.0, 1.0, 1.0)"}},
         {0, 255, 255, 255}},
        {"a Cubemap pass in a file",
         R"J({"type": "cubemap", "outputs": [{"id": 41, "channel": 0}], "filename": "cube.glsl"}, )J" + cubeImage,
         {{"cube.glsl",
           "void mainCubemap(out vec4 fragColor, in vec2 fragCoord, in vec3 rayOri, in vec3 rayDir)\n"
           "{\n    fragColor = vec4(rayDir * 0.5 + 0.5, 1.0);\n}"}},
         {255, 128, 128, 255}},
        {"a Cubemap pass written as a macro, Common defining mainImage",
         R"J({"type": "common", "code": "#define mainImage(O,u) O = vec4(0.0)"},
            {"type": "cubemap", "outputs": [{"id": 41, "channel": 0}], "code": "#define mainCubemap(O,u,o,d) O = vec4(d * 0.5 + 0.5, 1.0)"},
            {"type": "image", "inputs": [{"ctype": "cubemap", "id": 41, "channel": 0, "src": "/media/previz/cubemap00.png"}],
             "code": "#undef mainImage\nvoid mainImage(out vec4 o, in vec2 p) { o = texture(iChannel0, vec3(1.0, 0.0, 0.0)); }"})J",
         {},
         {255, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::create_directories("doc");
        for (const auto& [name, text] : c.files) test::writeFile("doc/" + name, text);
        auto shaders =
            parseShaderToyDocument(R"J({"Shader": {"info": {"name": "Golf"}, "renderpass": [)J" + c.passes + "]}}");
        // Fills in the code of passes that only name a file, so it has to run between parsing and
        // building.
        readShaderToyPassFiles(shaders, "doc");
        Demo demo;
        addShaderToyImport(demo, buildShaderToyImport(demo, shaders, 10.0f, {}));
        for (auto& program : demo.shaders)
            if (!program->sharedSource)
                EXPECT_TRUE(program->isLinked()) << program->fragmentSource << "\n" << program->compileLog;
        demo.renderAtBeat(0.0f);
        EXPECT_TRUE(test::colourNear(test::readPixel(Size / 2, Size / 2), c.colour, 4));
        // Removes the folder so that a file of one case, such as image.glsl, can't be picked up by
        // the next.
        fs::remove_all("doc");
    }
}

TEST_F(ShaderToyImportGl, ChannelsFollowTheEntriesARemovalTakesOutAndAnUndoPutsBack) {
    auto demo = imported("passes_export.json");
    Effect& b = effectNamed(*demo, "Pass Order Buf B");  // reads A on channel 0, C on channel 1
    Effect* a = &effectNamed(*demo, "Pass Order Buf A");
    // A copy taken before the removal, since removing an effect changes these channels in place.
    const std::vector<EffectChannel> before = b.channels;
    ASSERT_EQ(b.inputEffects.size(), 2u);

    RemovedObject removed = removeObject(*demo, ObjectKind::Effect, 0);
    // The removed effect is handed over and not destroyed, so the pointer a stays valid until the
    // undo.
    ASSERT_EQ(removed.object.get(), static_cast<ISerializable*>(a));
    ASSERT_EQ(b.inputEffects.size(), 1u);
    EXPECT_LT(b.channels[0].index, 0);  // A's channel reads nothing
    // A channel refers to its effect by position in inputEffects. With A gone, C moves from
    // position 1 to 0, and the channel's index must move with it or it would point past the end.
    EXPECT_EQ(b.inputEffects[static_cast<std::size_t>(b.channels[1].index)], &effectNamed(*demo, "Pass Order Buf C"));
    renderFrames(*demo, 2);  // and draws without it

    restoreObject(*demo, std::move(removed));
    EXPECT_EQ(b.channels, before);
    // The undo puts A back in its old position as well, so the old indices are right again.
    EXPECT_EQ(b.inputEffects[0], a);
}

}  // namespace

TEST_F(ShaderToyImportGl, RemovingTheCommonProgramClearsEveryPassesReferenceAndAnUndoPutsItBack) {
    auto demo = imported("counter_api.json");
    // A plain pointer that owns nothing. It remains usable after the removal because the removed
    // object is kept in removed.
    ShaderProgram* common = demo->shaders[0].get();
    ASSERT_TRUE(common->sharedSource);
    RemovedObject removed = removeObject(*demo, ObjectKind::ShaderProgram, 0);
    // Each pass drops its reference, so none points at a program that the demo no longer holds.
    for (auto& program : demo->shaders) EXPECT_EQ(program->common, nullptr) << program->fragmentFilename;
    EXPECT_EQ(jsonProjectText(*demo, false).find("common_shader"), std::string::npos);
    restoreObject(*demo, std::move(removed));
    // The undo brings back the same object at the same position, not a copy, so the references
    // restored below can be compared by address.
    ASSERT_EQ(demo->shaders[0].get(), common);
    for (std::size_t i = 1; i < demo->shaders.size(); ++i) EXPECT_EQ(demo->shaders[i]->common, common);
}

/*
 * Draws small GLSL programs through Effect objects into the render area and reads pixels back to
 * check which inputs, uniforms and captures reached the shader. Effects get plain pointers to
 * their programs, textures and input effects, so the tests declare those owners first and they
 * outlive the effects. Colours are chosen so that a wrong unit, a stale capture or a lost uniform
 * shows up as a different pixel. The tests also change the GL state and the shell's resolution,
 * both shared by the whole process, so anything the fixture does not reset has to be put back by
 * the test itself.
 */
#include <SDL.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "render/Effect.h"
#include "render/Texture.h"
#include "tests/render/RenderGlTest.h"

using namespace velloran;
using namespace velloran::test;

namespace {

class EffectGl : public RenderGlTest {
protected:
    // A blank texture filled with one colour.
    static std::unique_ptr<Texture> solidTexture(uint8_t r, uint8_t g, uint8_t b) {
        auto texture = std::make_unique<Texture>(4, 4);
        std::vector<uint8_t> pixels;
        // Sixteen RGBA pixels make 64 bytes, exactly what the 4 x 4 upload below reads; a shorter
        // vector would be read past its end.
        for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
        glBindTexture(GL_TEXTURE_2D, texture->glTexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return texture;
    }
    // Goes through colourNear rather than equality because shader results rarely land on whole
    // bytes: 0.5 becomes 127.5 before rounding.
    static void expectPixel(int x, int y, Rgba expected, const char* what) {
        const Rgba actual = readPixel(x, y);
        EXPECT_TRUE(colourNear(actual, expected)) << what << ": " << describe(actual);
    }
};

}  // namespace

TEST_F(EffectGl, ReservedUniformsReachTheShader) {
    auto program = fragmentProgram(
        "uniform float beat;\nuniform vec2 iTime2;\nuniform int sound;\nuniform vec2 resolution;\n"
        "uniform vec3 camera_position;\n"
        "void main() {\n"
        "  if (gl_FragCoord.x < 24.0) fragColor = vec4(beat / 8.0, iTime2.y, resolution.x / 192.0, 1.0);\n"
        "  else fragColor = vec4(float(sound) / 255.0, iTime2.x / 8.0, camera_position.y / 4.0, 1.0);\n"
        "}\n");
    ASSERT_TRUE(program->isLinked()) << program->compileLog;
    Effect effect("uniforms", program.get());
    RenderContext context;
    context.beat = 2.5f;
    context.soundLevel = 200;
    context.cameraPosition = {0.0f, 1.0f, 0.0f};
    // Pixel 5 takes the first branch: 2.5 / 8 * 255 is about 80, the beat's fraction 0.5 gives
    // 128, and 48 / 192 gives 64. Pixel 40 takes the second: 200 / 255 comes back as 200, iTime2.x
    // is the whole beat and gives 80 again, and 1 / 4 gives 64.
    effect.render(context, false);
    expectPixel(5, 5, {80, 128, 64, 255}, "beat, fraction of the beat, width");
    expectPixel(40, 5, {200, 80, 64, 255}, "sound, beat, camera");
}

TEST_F(EffectGl, InputsTakeUnitsInOrder) {
    auto program = fragmentProgram(
        "uniform sampler2D tex;\nuniform sampler2D tex1;\nuniform sampler2D tex2;\n"
        "uniform vec2 resolution;\n"
        "void main() {\n"
        "  vec2 uv = gl_FragCoord.xy / resolution;\n"
        "  if (gl_FragCoord.x < 16.0) fragColor = texture(tex, uv);\n"
        "  else if (gl_FragCoord.x < 32.0) fragColor = texture(tex1, uv);\n"
        "  else fragColor = texture(tex2, uv);\n"
        "}\n");
    ASSERT_TRUE(program->isLinked()) << program->compileLog;
    auto green = solidTexture(0, 255, 0);
    Effect effect("inputs", program.get());
    effect.feedback = true;
    effect.textures = {nullptr, green.get()};  // a missing texture keeps its unit, empty
    RenderContext context;

    clear(1, 0, 0);
    effect.captureScreen();
    // The screen turns blue after the red capture, so red on unit 0 can come only from the capture
    // and not from what is on the screen at the time of drawing.
    clear(0, 0, 1);
    effect.render(context, false);
    expectPixel(8, 8, {255, 0, 0, 255}, "unit 0: own capture");
    expectPixel(24, 8, {0, 0, 0, 255}, "unit 1: missing texture");
    expectPixel(40, 8, {0, 255, 0, 255}, "unit 2: texture");

    // With a screen copy, the copy made during binding is what the feedback unit shows too.
    effect.textures = {green.get()};
    effect.screenTexture = true;
    clear(1, 1, 0);
    // Three units are taken: feedback, the one texture and the screen copy. The same count goes to
    // unbindUnits below, so that none stays bound.
    EXPECT_EQ(effect.bindInputs(context, false), 3);
    effect.setStandardUniforms(context);
    effect.draw();
    effect.unbindUnits(3);
    expectPixel(8, 8, {255, 255, 0, 255}, "unit 0: own capture, now the screen copy");
    expectPixel(24, 8, {0, 255, 0, 255}, "unit 1: texture");
    expectPixel(40, 8, {255, 255, 0, 255}, "unit 2: screen copy");
}

TEST_F(EffectGl, InputEffectCaptureFeedsTheNextEffect) {
    auto red = solidProgram("vec4(1.0, 0.0, 0.0, 1.0)");
    // The swizzle grba exchanges red and green, so each pass through this program leaves a visible
    // trace: red becomes green, and green becomes red.
    auto swap = fragmentProgram(
        "uniform sampler2D tex;\nuniform vec2 resolution;\n"
        "void main() { vec4 c = texture(tex, gl_FragCoord.xy / resolution); fragColor = c.grba; }\n");
    Effect source("source", red.get());
    Effect user("user", swap.get(), nullptr, &source);

    RenderContext frame;
    user.prerenderInputs(frame);
    expectPixel(10, 10, {255, 0, 0, 255}, "the input drawn during preparation");
    // The inputs must have been prepared first, because this call reads the capture that
    // prerenderInputs left in the source effect.
    user.drawForEvent(frame);
    expectPixel(10, 10, {0, 255, 0, 255}, "the user reads the input's capture");

    // render with pre-rendering does the same through the recursive path.
    clear(0, 0, 0);
    Effect chained("chained", swap.get(), nullptr, &user);
    RenderContext next;
    // The chain runs source, user, chained, which gives red, green, red. The clear to black above
    // keeps the green of the earlier draw from being taken for a result.
    chained.render(next, true);
    expectPixel(10, 10, {255, 0, 0, 255}, "swap of the swap of red");
}

TEST_F(EffectGl, InputCyclesEndAndAreReportedOnce) {
    auto red = solidProgram("vec4(1.0, 0.0, 0.0, 1.0)");
    Effect a("a", red.get());
    Effect b("b", red.get(), nullptr, &a);
    // Two loops are built here: a and b feed each other, and a also feeds itself. The pointers can
    // be added only now, since b did not exist when a was constructed.
    a.inputEffects.push_back(&b);
    a.inputEffects.push_back(&a);

    testing::internal::CaptureStderr();
    // Three rounds with three calls each walk the same loops again and again, so a report made per
    // walk or per frame would push the count far above two.
    for (int frame = 0; frame < 3; ++frame) {
        RenderContext context;
        a.prerenderInputs(context);
        a.drawForEvent(context);
        a.render(context, true);
    }
    // Text still buffered in stderr would be missing from the captured output, so it is flushed
    // before the capture ends.
    std::fflush(stderr);
    const std::string output = testing::internal::GetCapturedStderr();
    std::size_t reports = 0;
    for (std::size_t at = output.find("form a cycle"); at != std::string::npos;
         at = output.find("form a cycle", at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u) << output;  // once for each effect whose input closes a cycle
    expectPixel(10, 10, {255, 0, 0, 255}, "drawn despite the cycle");
}

TEST_F(EffectGl, PassesBlendOverEarlierOnes) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    clear(0, 0, 1);
    auto halfRed = solidProgram("vec4(1.0, 0.0, 0.0, 0.5)");
    Effect effect("half", halfRed.get());
    RenderContext context;
    // Source alpha 0.5 gives red 1.0 * 0.5 and blue 1.0 * 0.5, about 128 each. Full red would mean
    // that the effect had switched blending off.
    effect.render(context, false);
    expectPixel(10, 10, {128, 0, 128, 255}, "half red over blue");
}

TEST_F(EffectGl, EventDrawBindsTheSoundTextureAndTakesEventUniforms) {
    auto program = fragmentProgram(
        "uniform sampler2D sound_texture;\nuniform float gain;\n"
        "void main() { fragColor = vec4(texture(sound_texture, vec2(0.5)).r, gain, 0.0, 1.0); }\n");
    program->uniformDefs.push_back(std::make_unique<UniformDef>("gain", 0.0f, 1.0f, 0.5f));
    // The definition was added after the program was built, so its location has to be looked up
    // before anything can set the uniform.
    program->lookupLocations();
    auto sound = solidTexture(255, 0, 0);
    Effect effect("sound", program.get());
    RenderContext context;
    context.soundTexture = sound->glTexture;

    // Uniform calls in GL write to the program in use, so it is made current before the defaults
    // are applied.
    glUseProgram(program->programId);
    effect.applyUniformDefaults();
    effect.render(context, false);
    expectPixel(10, 10, {0, 128, 0, 255}, "plain render: default gain, no sound texture");

    // The callback sets gain to 1.0 for this draw, replacing the default 0.5 that gave 128 above.
    effect.drawForEvent(context, [](ShaderProgram& p) { glUniform1f(p.uniformDefs[0]->location, 1.0f); });
    expectPixel(10, 10, {255, 255, 0, 255}, "event draw: sound texture and the event's gain");
    // Starting at -1 keeps a query that wrote nothing from passing as "no texture bound".
    GLint bound = -1;
    glActiveTexture(GL_TEXTURE0 + SoundTextureUnit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The binding query looks at the active unit, so the test had to switch units; unit 0 is made
    // active again for later code that binds textures.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(bound, 0);
}

TEST_F(EffectGl, CaptureFollowsTheRenderSize) {
    auto red = solidProgram("vec4(1.0, 0.0, 0.0, 1.0)");
    Effect effect("resized", red.get());
    effect.captureScreen();
    ASSERT_TRUE(effect.captureBuffer);
    EXPECT_EQ(effect.captureBuffer->width, AreaSize);
    shell().resolution.renderWidth = 20;
    shell().resolution.renderHeight = 10;
    effect.captureScreen();
    EXPECT_EQ(effect.captureBuffer->width, 20);
    EXPECT_EQ(effect.captureBuffer->size, 20 * 10 * 4);
    // The buffer and the GL texture are separate storage, so the texture's own width is queried as
    // well.
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, effect.captureTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 20);
}

TEST_F(EffectGl, PrimeDrawsEveryEffectAndSkipsOnesWithoutProgram) {
    auto green = solidProgram("vec4(0.0, 1.0, 0.0, 1.0)");
    std::vector<std::unique_ptr<Effect>> effects;
    // The effect without a program comes first, so skipping it must not end the loop before the
    // green one is drawn.
    effects.push_back(std::make_unique<Effect>("no program yet"));
    effects.push_back(std::make_unique<Effect>("green", green.get()));
    RenderContext context;
    primeEffectList(effects, context);
    expectPixel(10, 10, {0, 255, 0, 255}, "primed");
}

TEST_F(EffectGl, GrabFrameIsUprightAtAnOddWidth) {
    const Resolution saved = shell().resolution;
    // At 37 pixels a row of RGB takes 111 bytes, which is no multiple of 4. GL's default pack
    // alignment would pad it to 112 and skew the rows if the reader did not allow for it.
    shell().resolution.windowWidth = 37;
    shell().resolution.windowHeight = 20;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 37, 20);
    clear(0, 0, 0);
    // GL counts rows from the bottom, so rows 15 to 19 are the top of the window and must become
    // rows 0 to 4 of the surface.
    glScissor(0, 15, 37, 5);  // the top five rows
    clear(1, 0, 0);
    glScissor(0, 0, 3, 20);  // the three leftmost columns
    clear(0, 1, 0);
    glDisable(GL_SCISSOR_TEST);

    SurfacePtr frame = Effect::grabFrame();
    // Restored before the assertions, since a failing ASSERT leaves the function at once and the
    // fixture resets only the render size, not the window size.
    shell().resolution = saved;
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->w, 37);
    ASSERT_EQ(frame->h, 20);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = static_cast<const uint8_t*>(frame->pixels) + y * frame->pitch + x * 3;
        return Rgba{p[0], p[1], p[2], 255};
    };
    EXPECT_TRUE(colourNear(pixel(20, 0), {255, 0, 0, 255})) << describe(pixel(20, 0));
    EXPECT_TRUE(colourNear(pixel(20, 19), {0, 0, 0, 255})) << describe(pixel(20, 19));
    EXPECT_TRUE(colourNear(pixel(1, 19), {0, 255, 0, 255})) << describe(pixel(1, 19));
    // The last column of the fifth row lies at the corner of the red band, where a flip or a skew
    // that adds up from row to row would show.
    EXPECT_TRUE(colourNear(pixel(36, 4), {255, 0, 0, 255})) << describe(pixel(36, 4));
}

// Captures copy the render area inside the GPU. They must give the very bytes the read-back
// path gave (glReadPixels into memory, then an upload into the texture): same pixels, same
// orientation (row 0 = bottom row), in the window's back buffer and in an offscreen framebuffer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/Effect.h"
#include "render/FrameTarget.h"
#include "render/TextureMaker.h"
#include "tests/render/RenderGlTest.h"

using namespace velloran;
using namespace velloran::test;

namespace {

// An odd size catches row-length and orientation mistakes.
constexpr int Width = 45;
constexpr int Height = 31;

std::vector<uint8_t> textureBytes(GLuint texture) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(Width * Height * 4));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The capture as it used to be made: the render area read into memory and uploaded.
std::vector<uint8_t> readBackCapture() {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(Width * Height * 4));
    selectReadBuffer();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const GLuint texture = makeClampedTexture(Width, Height, pixels.data());
    std::vector<uint8_t> uploaded = textureBytes(texture);
    glDeleteTextures(1, &texture);
    return uploaded;
}

// An RGBA8 framebuffer object of the render size, as the offline render draws into.
class Offscreen {
public:
    Offscreen() {
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    }
    ~Offscreen() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &colour_);
    }
    bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

private:
    GLuint colour_ = 0;
    GLuint framebuffer_ = 0;
};

class EffectCaptureGl : public RenderGlTest {
public:
    void SetUp() override {
        RenderGlTest::SetUp();
        shell().resolution.renderWidth = Width;
        shell().resolution.renderHeight = Height;
        glViewport(0, 0, Width, Height);
        // Colours vary along both axes and carry alpha, blended over what is there.
        gradient = fragmentProgram(
            "uniform float beat;\n"
            "void main() { fragColor = vec4(gl_FragCoord.x / 45.0, gl_FragCoord.y / 31.0,"
            " fract(beat * 0.37 + gl_FragCoord.x * gl_FragCoord.y / 97.0), 0.6); }\n");
        sampler = fragmentProgram(
            "uniform sampler2D tex;\nuniform vec2 resolution;\n"
            "void main() { vec2 uv = gl_FragCoord.xy / resolution;\n"
            "  fragColor = vec4(texture(tex, uv.yx).bgr, 0.8); }\n");
        ASSERT_TRUE(gradient->isLinked()) << gradient->compileLog;
        ASSERT_TRUE(sampler->isLinked()) << sampler->compileLog;
    }

    // Runs `capture`, which makes `effect` capture the current target, and compares its capture
    // texture with what the read-back path would have put there at that moment.
    void expectSameAsReadBack(Effect& effect, const std::function<void()>& capture, const std::string& what) {
        const std::vector<uint8_t> expected = readBackCapture();
        capture();
        ASSERT_NE(effect.captureTexture, 0u) << what;
        EXPECT_TRUE(textureBytes(effect.captureTexture) == expected) << what;
    }

    std::unique_ptr<ShaderProgram> gradient;
    std::unique_ptr<ShaderProgram> sampler;
};

}  // namespace

TEST_F(EffectCaptureGl, GpuCopyEqualsTheReadBackOnReferenceFrames) {
    struct Case {
        const char* name;
        std::function<void(EffectCaptureGl&)> frames;
    };
    const Case cases[] = {
        {"input effect captured while pre-rendered",
         [](EffectCaptureGl& t) {
             Effect input("input", t.gradient.get());
             Effect user("user", t.sampler.get(), nullptr, &input);
             for (float beat : {1.0f, 2.5f}) {
                 RenderContext context;
                 context.beat = beat;
                 // What the frame pass's preparation does for each input, with the capture split out.
                 glUseProgram(t.gradient->programId);
                 input.applyUniformDefaults();
                 input.render(context, true);
                 t.expectSameAsReadBack(
                     input, [&] { input.captureScreen(); }, "input capture");
                 user.drawForEvent(context);
             }
         }},
        {"feedback over two frames",
         [](EffectCaptureGl& t) {
             Effect looped("looped", t.sampler.get());
             looped.feedback = true;
             Effect background("background", t.gradient.get());
             for (float beat : {0.0f, 1.0f, 2.0f}) {
                 RenderContext context;
                 context.beat = beat;
                 background.drawForEvent(context);
                 looped.drawForEvent(context);
                 // The viewport's capture after the frame is what feedback sees next frame.
                 t.expectSameAsReadBack(
                     looped, [&] { looped.captureScreen(); }, "capture after the frame");
             }
         }},
        {"screen texture copied while binding",
         [](EffectCaptureGl& t) {
             Effect background("background", t.gradient.get());
             Effect screen("screen", t.sampler.get());
             screen.screenTexture = true;
             RenderContext context;
             context.beat = 3.0f;
             background.drawForEvent(context);
             t.expectSameAsReadBack(
                 screen, [&] { screen.drawForEvent(context); }, "screen copy");
         }},
    };
    for (const bool offscreen : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (offscreen ? " (framebuffer object)" : " (back buffer)"));
            std::unique_ptr<Offscreen> target;
            if (offscreen) {
                target = std::make_unique<Offscreen>();
                ASSERT_TRUE(target->complete());
            }
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            clear(0.1f, 0.2f, 0.3f);
            c.frames(*this);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
}

namespace {

// The window's pixels of the render area, RGB.
std::vector<uint8_t> windowBytes() {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(Width * Height * 3));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

}  // namespace

// The player draws into a frame target and blits the frame to the window. The window must show
// what drawing straight into its back buffer showed, frame after frame: the target's alpha must
// behave as the window's missing alpha does (blending over it, captures of it fed back).
TEST_F(EffectCaptureGl, FrameTargetShowsWhatTheBackBufferShowed) {
    const float background[3] = {0.1f, 0.2f, 0.3f};
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Captured alpha shows in the colour: a back buffer without alpha reads 1 there.
    const auto alphaSampler = fragmentProgram(
        "uniform sampler2D tex;\nuniform vec2 resolution;\n"
        "void main() { vec4 t = texture(tex, gl_FragCoord.yx / resolution.yx);\n"
        "  fragColor = vec4(t.bgr * t.a, 0.8); }\n");
    ASSERT_TRUE(alphaSampler->isLinked()) << alphaSampler->compileLog;
    // Two sets of the same effects, so each path keeps its own feedback history.
    auto run = [&](FrameTarget* target) {
        Effect input("input", gradient.get());
        Effect user("user", alphaSampler.get(), nullptr, &input);
        Effect looped("looped", alphaSampler.get());
        looped.feedback = true;
        Effect screen("screen", alphaSampler.get());
        screen.screenTexture = true;
        std::vector<std::vector<uint8_t>> frames;
        for (float beat : {0.0f, 1.0f, 2.5f}) {
            if (target) {
                EXPECT_TRUE(target->begin(Width, Height, background));
            } else {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                clear(background[0], background[1], background[2]);
            }
            RenderContext context;
            context.beat = beat;
            user.prerenderInputs(context);
            user.drawForEvent(context);
            looped.drawForEvent(context);
            screen.drawForEvent(context);
            looped.captureScreen();
            if (target) {
                target->end();
                clear(0, 0, 0);
                target->blitToWindow(Width, Height);
            }
            frames.push_back(windowBytes());
        }
        return frames;
    };
    const auto direct = run(nullptr);
    FrameTarget target;
    const auto targeted = run(&target);
    ASSERT_EQ(direct.size(), targeted.size());
    for (std::size_t i = 0; i < direct.size(); ++i) EXPECT_TRUE(direct[i] == targeted[i]) << "frame " << i;
    EXPECT_NE(direct[0], direct[2]) << "the frames should differ, or the comparison shows little";
}

TEST_F(EffectCaptureGl, FrameTargetGrowsOnlyAndRefusesAnEmptySize) {
    FrameTarget target;
    const float background[3] = {0, 0, 0};
    EXPECT_FALSE(target.begin(0, 10, background));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "a failed begin leaves the window's framebuffer bound";

    ASSERT_TRUE(target.reserve(64, 32));
    const GLuint first = target.framebuffer();
    ASSERT_TRUE(target.reserve(40, 20));
    EXPECT_EQ(target.framebuffer(), first) << "a smaller frame fits the storage it has";
    ASSERT_TRUE(target.reserve(50, 48));
    EXPECT_EQ(target.width(), 64);
    EXPECT_EQ(target.height(), 48);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

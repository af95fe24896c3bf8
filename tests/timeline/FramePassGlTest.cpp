/*
 * Plays small hand-built event lists through renderEventsAtBeat and reads back what they drew. The
 * fixture owns the programs, effects and events, and its frame call clears the target to black,
 * renders one beat and returns the effect the renderer reports. Most programs fill the target with
 * a colour whose red is the uniform "level" and whose green is fixed per program, so one pixel
 * tells which event drew and with what value. Other tests look at texts, the scene's camera and
 * the audio mixer instead.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioSample.h"
#include "render/Camera.h"
#include "render/Effect.h"
#include "render/FontTexture.h"
#include "render/LiveValues.h"
#include "render/RenderContext.h"
#include "render/Scene.h"
#include "render/UniformDef.h"
#include "tests/audio/MixerEnvironment.h"
#include "tests/support/WavFile.h"
#include "tests/render/RenderGlTest.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"
#include "timeline/FramePass.h"

using namespace velloran;
using namespace velloran::test;

namespace {

const Rgba Black{0, 0, 0, 255};
const Rgba Red{255, 0, 0, 255};
const Rgba Green{0, 255, 0, 255};

// A frame of a small project: the events own nothing but are listed in order like a Demo's.
class FramePassGl : public RenderGlTest {
protected:
    // A program drawing (level, green, 0) with a user uniform "level" defaulting to `level`.
    ShaderProgram* levelProgram(float green, float level) {
        // Red carries the value the uniform had while drawing and green is built into the source,
        // so effects that share the uniform name can still be told apart.
        auto program = fragmentProgram("uniform float level;\nvoid main() { fragColor = vec4(level, " +
                                       std::to_string(green) + ", 0.0, 1.0); }\n");
        program->uniformDefs.push_back(std::make_unique<UniformDef>("level", 0.0f, 1.0f, level));
        // The definition has to be in the list before this call, which fills in its location. A
        // location of -1 would mean that GL knows no such uniform, for example because the program
        // failed to compile.
        program->lookupLocations();
        EXPECT_NE(program->uniformDefs.back()->location, -1) << program->compileLog;
        programs_.push_back(std::move(program));
        // The pointer stays valid when more programs are added: the vector may move its
        // unique_ptrs, but not the objects they own.
        return programs_.back().get();
    }
    Effect* effect(const std::string& name, ShaderProgram* program) {
        effects_.push_back(std::make_unique<Effect>(name, program));
        return effects_.back().get();
    }
    Event* add(std::unique_ptr<Event> event) {
        // The order of the add calls is the drawing order, so a later event covers an earlier one.
        events.push_back(std::move(event));
        return events.back().get();
    }
    Effect* frame(float beat, bool paused = false, const LiveValues* live = nullptr) {
        // Clearing first means a beat at which nothing draws reads as black and not as the
        // previous frame.
        clear(0, 0, 0);
        RenderContext context;
        context.beat = beat;
        context.live = live;
        // Returns the effect of the last event that drew, or null if none did.
        return renderEventsAtBeat(events, context, beat, paused);
    }
    static ControlPointList constant(float value) {
        ControlPointList list;
        // One point at beat 0 is enough for a constant, because the last value holds until the end
        // of the span.
        list.points = {{0, value, ""}};
        return list;
    }

    std::vector<std::unique_ptr<Event>> events;

private:
    std::vector<std::unique_ptr<ShaderProgram>> programs_;
    std::vector<std::unique_ptr<Effect>> effects_;
};

}  // namespace

TEST_F(FramePassGl, ListOrderSpansAndCurves) {
    Effect* red = effect("red", levelProgram(0.0f, 1.0f));
    Effect* green = effect("green", levelProgram(1.0f, 0.0f));
    Event* first = add(std::make_unique<Event>("first", red, 0.0f, 10.0f));
    Event* second = add(std::make_unique<Event>("second", green, 4.0f, 8.0f));
    // "level" of the green event ramps from 0 to 1 over its four beats.
    second->controlPoints["level"].points = {{0, 0, ""}, {4, 1, ""}};

    // At beat 6 the second event is 2 of its 4 beats in, so level is 0.5 and red reads 128 over
    // the full green. At beat 8 that event has ended for drawing, although curves still count the
    // end beat as inside, and the first event shows again.
    struct Case {
        const char* name;
        float beat;
        Rgba expected;
        Effect* result;
    } cases[] = {
        {"only the first", 2, Red, red},
        {"the later event draws over the earlier one", 4, Green, green},
        {"the curve drives the uniform", 6, {128, 255, 0, 255}, green},
        {"at its end beat an event no longer draws", 8, Red, red},
        {"nothing active", 10, Black, nullptr},
    };
    for (const auto& c : cases) {
        Effect* result = frame(c.beat);
        const Rgba pixel = readPixel(10, 10);
        EXPECT_TRUE(colourNear(pixel, c.expected)) << c.name << ": " << describe(pixel);
        EXPECT_EQ(result, c.result) << c.name;
    }
    // Drawing adds no variable for the uniform the first event has none for: what a save
    // writes is what the user made.
    EXPECT_EQ(first->findVariable("level"), nullptr);

    // At beat 6 both events are in their span, so red can only show if the hidden second one is
    // skipped.
    second->visible = false;
    frame(6);
    EXPECT_TRUE(colourNear(readPixel(10, 10), Red)) << "a hidden event draws nothing";
}

// A live value stands in for the curve: held, for as long as it is set; otherwise until the
// curve passes its next key, or the play position goes back before the value came.
TEST_F(FramePassGl, LiveValuesStandInForTheCurve) {
    Effect* fx = effect("fx", levelProgram(0.0f, 0.0f));
    Event* intro = add(std::make_unique<Event>("intro", fx, 0.0f, 16.0f));
    // Without a live value the stepped curve gives only 0 before beat 8 and 1 from there on, so
    // the readings 128 and 64 can only come from live values.
    intro->controlPoints["level"].mode = InterpolationMode::LastValue;
    intro->controlPoints["level"].points = {{0, 0, ""}, {8, 1, ""}};

    struct Case {
        const char* name;
        // The initialiser gives the value, the beat at which it came, and whether it is held.
        // {0.5f, 2.0f, false} thus applies from beat 2 up to the key at 8, and red reads 0.5 *
        // 255, about 128.
        LiveValue uniform;                  // for "fx" . level
        std::optional<LiveValue> variable;  // for "intro" . level
        float beat;
        uint8_t red;
    } cases[] = {
        {"the value stands until the next key", {0.5f, 2.0f, false}, std::nullopt, 4, 128},
        {"past the next key the curve is back", {0.5f, 2.0f, false}, std::nullopt, 9, 255},
        {"before it came the curve plays", {0.5f, 2.0f, false}, std::nullopt, 1, 0},
        {"held, it stands past the key", {0.5f, 2.0f, true}, std::nullopt, 9, 128},
        {"the event's variable comes before the effect's uniform",
         {0.5f, 2.0f, true},
         LiveValue{0.25f, 2.0f, true},
         4,
         64},
    };
    for (const auto& c : cases) {
        // A new table for each row, so no value carries over from the row before.
        LiveValues live;
        live.setUniform("fx", "level", c.uniform);
        if (c.variable) live.setVariable("intro", "level", *c.variable);
        frame(c.beat, false, &live);
        const Rgba pixel = readPixel(10, 10);
        EXPECT_NEAR(pixel.r, c.red, 2) << c.name << ": " << describe(pixel);
    }
    // Values of other effects and an empty table leave the curve alone.
    LiveValues other;
    // At beat 9 the curve gives 1, so a value wrongly taken from the other effect would show as
    // 128.
    other.setUniform("another", "level", {0.5f, 0.0f, true});
    frame(9, false, &other);
    EXPECT_NEAR(readPixel(10, 10).r, 255, 2);

    // Through a group event, the group event's "member.variable" is the variable that applies,
    // also when the group event has no override curve for it.
    intro->visible = false;
    // The member starts at beat 0 and the group event at 100, so beat 104 plays the member's beat
    // 4 and beat 109 its beat 9.
    EventGroup group("set", {intro});
    add(std::make_unique<Event>("placed", &group, 100.0f, 116.0f));
    LiveValues placed;
    placed.setVariable("placed", "intro.level", {0.25f, 100.0f, false});
    // Held, so it is still there once the group event's value has ended at the member's key; 0.75
    // * 255 is about 191.
    placed.setVariable("intro", "level", {0.75f, 100.0f, true});
    frame(104, false, &placed);
    EXPECT_NEAR(readPixel(10, 10).r, 64, 2);
    frame(109, false, &placed);  // the member's own curve passed its key at 8
    EXPECT_NEAR(readPixel(10, 10).r, 191, 2) << "then the member's own live variable";
}

TEST_F(FramePassGl, HiddenEventIsStillPrepared) {
    Effect* input = effect("input", levelProgram(1.0f, 0.0f));
    Effect* user = effect("user", levelProgram(0.0f, 1.0f));
    // The input effect has no event of its own, so only the preparation of the hidden event can
    // render it.
    user->inputEffects = {input};
    FontTexture caption("caption", 16, 16, nullptr);
    user->fontTextures = {&caption};
    Event* hidden = add(std::make_unique<Event>("hidden", user, 0.0f, 8.0f));
    hidden->visible = false;
    hidden->controlPoints["caption"].points = {{0, 0, "Hello"}};

    frame(1);
    EXPECT_EQ(caption.currentText, "Hello");
    ASSERT_NE(input->captureTexture, 0u) << "the input effect was rendered and captured";
    // Green is the input's own colour. The user effect would give red, so this also shows that the
    // right effect was captured.
    const Rgba captured = texturePixel(input->captureTexture, AreaSize, AreaSize, 4, 4);
    EXPECT_TRUE(colourNear(captured, Green)) << describe(captured);

    // Beat 9 is past the event's end at 8, so the event is not prepared and the texture keeps its
    // text.
    frame(9);
    EXPECT_EQ(caption.currentText, "Hello") << "an inactive event leaves the last text";
    // The variable itself remains but has no points. That counts as an empty text to be set,
    // unlike an inactive event, which sets nothing.
    hidden->controlPoints["caption"].points.clear();
    frame(1);
    EXPECT_EQ(caption.currentText, "") << "an empty text variable shows nothing";
}

TEST_F(FramePassGl, GroupEventsPlayMembersOnTheirTimeBase) {
    Effect* red = effect("red", levelProgram(0.0f, 1.0f));
    Effect* green = effect("green", levelProgram(1.0f, 0.0f));
    Event* early = add(std::make_unique<Event>("early", red, 8.0f, 12.0f));
    Event* late = add(std::make_unique<Event>("late", green, 16.0f, 24.0f));
    // Hidden, the members do not draw at their own beats 8 to 24, yet the group event still plays
    // them.
    early->visible = late->visible = false;
    EventGroup group("sequence", {early, late});
    Event* placed = add(std::make_unique<Event>("placed", &group, 0.0f, 64.0f));
    // The members span beats 8 to 24, which gives a length of 16. Moved to 100, the group event
    // plays the first member from 100 to 104 and the second from 108 to 116.
    group.assignSpan(*placed);
    ASSERT_FLOAT_EQ(placed->endBeat, 16.0f);
    placed->startBeat = 100.0f;
    placed->endBeat = 116.0f;

    // A group event inside another group: its own members follow its own time base.
    EventGroup outer("outer", {placed});
    // Beats are mapped once per level: 209 is 9 beats into this event, which is beat 109 for the
    // inner group event and beat 17 for the members, inside the second one's 16 to 24.
    add(std::make_unique<Event>("nested", &outer, 200.0f, 216.0f));

    struct Case {
        const char* name;
        float beat;
        Rgba expected;
    } cases[] = {
        {"before the group event", 99.5f, Black},    {"the member that starts at 8 plays from 100", 100, Red},
        {"a gap between the members", 105, Black},   {"the second member", 108, Green},
        {"the group event's end", 116, Black},       {"nested group", 200, Red},
        {"nested group, second member", 209, Green},
    };
    for (const auto& c : cases) {
        frame(c.beat);
        const Rgba pixel = readPixel(10, 10);
        EXPECT_TRUE(colourNear(pixel, c.expected)) << c.name << ": " << describe(pixel);
    }

    // The group event's "early.level" overrides the member's own variable, on the group's beats.
    early->controlPoints["level"] = constant(1.0f);
    // At beat 102 the override is 2 of its 4 beats in and gives 0.5, so red reads 128; the
    // member's own constant of 1 would give 255.
    placed->controlPoints["early.level"].points = {{0, 0.0f, ""}, {4, 1.0f, ""}};
    frame(102);
    Rgba pixel = readPixel(10, 10);
    EXPECT_TRUE(colourNear(pixel, {128, 0, 0, 255})) << "override: " << describe(pixel);
    // An empty curve would evaluate to 0 and draw black. The expected full red shows that the
    // uniform's default of 1 is used instead.
    placed->controlPoints["early.level"].points.clear();
    frame(102);
    pixel = readPixel(10, 10);
    EXPECT_TRUE(colourNear(pixel, {255, 0, 0, 255})) << "an empty override gives the default: " << describe(pixel);
    // The own value becomes 0, which differs from the default of 1, so black proves that the
    // member's variable is in use again.
    early->controlPoints["level"] = constant(0.0f);
    placed->controlPoints.erase("early.level");
    frame(102);
    pixel = readPixel(10, 10);
    EXPECT_TRUE(colourNear(pixel, Black)) << "without an override the member's own variable: " << describe(pixel);
}

TEST_F(FramePassGl, GroupOverridesTextsOfMembers) {
    Effect* user = effect("user", levelProgram(0.0f, 1.0f));
    FontTexture caption("caption", 16, 16, nullptr);
    user->fontTextures = {&caption};
    Event* member = add(std::make_unique<Event>("member", user, 0.0f, 4.0f));
    // The group event plays the hidden member from beat 10 on, so frame(11) is the member's beat
    // 1.
    member->visible = false;
    member->controlPoints["caption"].points = {{0, 0, "own"}};
    EventGroup group("g", {member});
    Event* placed = add(std::make_unique<Event>("placed", &group, 10.0f, 14.0f));

    frame(11);
    EXPECT_EQ(caption.currentText, "own");
    // The member's own text stays set, so the change to "group" shows that the override is
    // preferred.
    placed->controlPoints["member.caption"].points = {{0, 0, "group"}};
    frame(11);
    EXPECT_EQ(caption.currentText, "group");
}

TEST_F(FramePassGl, SelfContainingGroupDrawsItsOtherMembers) {
    Effect* red = effect("red", levelProgram(0.0f, 1.0f));
    Event* member = add(std::make_unique<Event>("member", red, 0.0f, 4.0f));
    member->visible = false;
    EventGroup loop("loop", {member});
    Event* inner = add(std::make_unique<Event>("inner", &loop, 0.0f, 4.0f));
    inner->visible = false;
    // The group needs to exist before an event can refer to it, so the loop is closed afterwards
    // by adding that event as a member.
    loop.events.push_back(inner);
    add(std::make_unique<Event>("outer", &loop, 0.0f, 4.0f));

    // Playing "outer" reaches the same group again through "inner". The renderer has to stop there
    // and still draw the ordinary member, so red comes back as the drawn effect.
    EXPECT_EQ(frame(1), red);
    EXPECT_TRUE(colourNear(readPixel(10, 10), Red));
    // The flag is set by rendering here, as no cycle check ran beforehand.
    EXPECT_TRUE(loop.cycleReported);
}

TEST_F(FramePassGl, CameraVariablesDriveTheScenesOwnDrawingCameraNotTheSavedOne) {
    auto camera = std::make_unique<Camera>();
    camera->position = {1, 2, 3};
    camera->up = {0, 1, 0};
    Scene scene(std::move(camera), "scene");
    Effect* user = effect("user", levelProgram(0.0f, 1.0f));
    user->scene = &scene;
    Event event("cam", user, 10.0f, 20.0f);
    // Beat 15 is 5 beats after the event's start at 10, so the ramp gives x = 5.
    event.controlPoints["camera_position_x"].points = {{0, 0, ""}, {10, 10, ""}};
    // Indexing the map creates the variable with an empty list, and nothing more is needed for it
    // to count.
    event.controlPoints["camera_position_y"];  // a camera variable without points writes 0
    EventGroup group("g", {&event});
    Event placed("placed", &group, 0.0f, 10.0f);
    placed.controlPoints["cam.camera_position_z"] = constant(7.0f);  // never taken from a group

    // GL sets uniforms on the program in use, so it has to be bound before applyUniforms, which is
    // called directly here and not through a frame.
    glUseProgram(user->program->programId);
    event.applyUniforms(15, &placed);
    glUseProgram(0);
    EXPECT_EQ(scene.camera->position, glm::vec3(1, 2, 3)) << "the saved camera keeps what the user set";
    const Camera written = *scene.drawingCamera();
    EXPECT_FLOAT_EQ(written.position.x, 5.0f);
    EXPECT_FLOAT_EQ(written.position.y, 0.0f);
    // The event has no variable for z, so the saved camera's 3 is used; the 7 from the group event
    // must not appear.
    EXPECT_FLOAT_EQ(written.position.z, 3.0f);
    EXPECT_FLOAT_EQ(written.up.y, 1.0f);
}

TEST_F(FramePassGl, AudioSampleEventPlaysWhileRunning) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
    AudioSpec& mixerFormat = shell().audioSpec;
    // The device may open with other settings than those requested, so the shell's format is taken
    // from the mixer after opening and before the sample is created.
    Mix_QuerySpec(&mixerFormat.frequency, &mixerFormat.format, &mixerFormat.channels);
    {
        // The inner block ends the sample's life while the mixer is still open.
        const auto wav = makeWav(22050, 2, 44100, [](std::size_t, int) { return int16_t(1000); });
        AudioSample sample("kick.wav", wav.data(), wav.size());
        ASSERT_NE(sample.chunk(), nullptr);
        Event* kick = add(std::make_unique<Event>("kick", &sample, 4.0f));
        // A sample event lasts one beat, so beats 4.2 and 4.5 lie inside it.
        ASSERT_FLOAT_EQ(kick->endBeat, 5.0f);

        // The frames that must not start the sample come first, while nothing is playing yet; each
        // one breaks a single condition: not paused, visible, beat reached.
        frame(4.5f, true);
        EXPECT_FALSE(sample.playing()) << "paused";
        kick->visible = false;
        frame(4.5f);
        EXPECT_FALSE(sample.playing()) << "hidden";
        kick->visible = true;
        frame(3.9f);
        EXPECT_FALSE(sample.playing()) << "before its beat";
        // The start beat itself belongs to the event.
        frame(4.0f);
        EXPECT_TRUE(sample.playing());
        frame(4.2f);
        // With -1 the mixer counts the playing channels, so a second start on another channel
        // would give 2.
        EXPECT_EQ(Mix_Playing(-1), 1) << "a playing sample is not started again";

        Mix_HaltChannel(-1);
        EXPECT_TRUE(waitUntil([&] { return !sample.playing(); }));
        // The event points at the local sample, so it is dropped before the sample goes out of
        // scope.
        events.clear();
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

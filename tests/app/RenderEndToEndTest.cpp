// velloran-tool render as a user runs it: a project folder, the command, and the files it leaves.
// The project shows the sound texture itself (a 1024 x 2 render is the sound picture, one texel
// per pixel), so the frames can be checked against the analyser run on the soundtrack's PCM.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/SpectrumAnalyser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"

using namespace velloran;
using namespace velloran::test;

namespace fs = std::filesystem;

namespace {

// Sound frames per second. It divides evenly by the frame rates whose WAV sizes are checked: 4410
// sound frames per picture at 10 fps, 735 at 60 fps, so those sizes are exact.
constexpr int Rate = 44100;
constexpr int64_t SoundtrackFrames = Rate;  // one second
// Must agree with the literal "beat" : 1.5 of the hit event in writeProject. The onset test
// derives sound frame 33075 from it.
constexpr double SampleBeat = 1.5;          // 0.75 s at 120 bpm
constexpr int64_t SampleFrames = 2205;      // 50 ms

// A pure function of frame and channel, so a test can compute again the very values that
// writeProject stored. The tone rises through the second and the two channels differ in level, so
// a shifted block or swapped channels give other values. The left channel stays within 9000 +
// 1500, well inside int16_t.
int16_t soundtrackValue(std::size_t frame, int channel) {
    const double t = static_cast<double>(frame) / Rate;
    const double tone = std::sin(2.0 * 3.14159265358979 * (220.0 + 400.0 * t) * t);
    // Repeatable noise from -0.5 up to just under 0.5, without a random generator. Frame 0 gives
    // -0.5, and as the tone is 0 there, the first value is -1500; frame 1 gives 1919 / 2000 - 0.5
    // = 0.4595.
    const double buzz = static_cast<double>((frame * 7919u) % 2000u) / 2000.0 - 0.5;
    return static_cast<int16_t>((channel == 0 ? 9000.0 : 6000.0) * tone + 3000.0 * buzz);
}

// A project at 120 bpm whose one effect copies the sound texture to the screen, with a sample
// event at SampleBeat, a one-second soundtrack and an end beat of 2.
void writeProject(const ScratchDir& dir) {
    fs::create_directories(dir.path() / "resources");
    writeFile(dir.file("resources/default.vert"),
              "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n");
    // gl_FragCoord lies on pixel centres and ivec2 truncates, so pixel (x, y) reads exactly texel
    // (x, y) with no filtering between neighbours.
    writeFile(dir.file("resources/sound.frag"),
              "#version 150\nuniform sampler2D sound_texture;\nout vec4 c;\n"
              "void main() { c = vec4(texelFetch(sound_texture, ivec2(gl_FragCoord.xy), 0).rgb, 1.0); }\n");
    const std::vector<uint8_t> music = makeWav(SoundtrackFrames, 2, Rate, soundtrackValue);
    // WAV bytes under an .mp3 name: PCM comes back from the decoder unchanged, which the exact
    // comparisons with soundtrackValue rely on. The project's JSON does not mention this file.
    writeFile(dir.file("resources/music.mp3"), std::string(music.begin(), music.end()));
    // A constant level rather than a tone: it jumps from nothing to 12000 on its first frame, so
    // the start of the hit is a sharp edge in the mix.
    const std::vector<uint8_t> hit = makeWav(SampleFrames, 2, Rate, [](std::size_t, int) { return int16_t{12000}; });
    writeFile(dir.file("resources/hit.wav"), std::string(hit.begin(), hit.end()));
    // The effect event runs to beat 8, past the end beat of 2, so the picture is still there on
    // the last frame, which lies on the end beat itself.
    writeFile(dir.file("project.json"), R"({
  "shaders" : [{"vertex_shader_filename" : "resources/default.vert", "fragment_shader_filename" : "resources/sound.frag",
      "uniform_defs" : []}],
  "effects" : [{"name" : "sound", "program" : "resources/sound.frag", "textures" : [], "effects" : [],
      "font_textures" : [], "feedback" : false, "screen_texture" : false}],
  "audio_samples" : [{"name" : "resources/hit.wav"}],
  "events" : [{"type" : 1, "name" : "sound", "effect" : "sound", "start_beat" : 0.0, "end_beat" : 8.0, "visible" : "true"},
              {"type" : 2, "name" : "hit", "audio_sample" : "resources/hit.wav", "beat" : 1.5, "visible" : "true"}],
  "bpm" : 120.0, "beat_offset" : 0.0, "end_beat" : 2.0
})");
}

// The exit code starts at -1, which no test expects, so a run that reports no code cannot pass for
// a success or for one of the expected failures.
struct Outcome {
    int exitCode = -1;
    std::string err;
};

// The command goes through a shell: args is inserted unquoted and may hold several arguments, and
// env is a command prefix such as "env NAME=value" or "taskset -c 0". As timeout is the outer
// command, it is still found when the prefix replaces PATH. A render that hangs is ended after 120
// s and shows as a non-zero exit code.
Outcome runRender(const fs::path& dir, const std::string& args, const std::string& env = "") {
    const fs::path errFile = dir / "render-stderr.txt";
    Outcome outcome;
    runCommand("cd '" + dir.string() + "' && timeout 120 " + env + " " + binaryPath("velloran-tool") + " render " +
                   args + " 2>'" + errFile.string() + "'",
               &outcome.exitCode);
    outcome.err = readFile(errFile.string());
    // Removed once read, so that the project folder holds just the project and what the render
    // left.
    fs::remove(errFile);
    return outcome;
}

// Lists whatever the frames folder holds, partial files included, so a leftover .part file upsets
// the counts and names the tests check. A missing folder gives an empty list. Directory order is
// unspecified, hence the sort; text order is frame order because the names of a render have
// equally many digits.
std::vector<fs::path> framesIn(const fs::path& folder) {
    std::vector<fs::path> frames;
    if (!fs::is_directory(folder / "frames")) return frames;
    for (const auto& entry : fs::directory_iterator(folder / "frames")) frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    return frames;
}

// Left channel values of a 16-bit stereo WAV written by the render (44-byte header).
std::vector<int16_t> wavLeft(const std::string& bytes) {
    std::vector<int16_t> left;
    // Four bytes make one stereo frame, and an incomplete one at the end is ignored. Samples are
    // little-endian: 0x24 0xFA becomes 0xFA24, which is -1500 as int16_t. Without the casts to
    // uint8_t a low byte of 0x80 or more could be sign-extended and overwrite the high byte.
    for (std::size_t at = 44; at + 4 <= bytes.size(); at += 4)
        left.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8));
    return left;
}

// Asks the shell to look the program up in PATH; the answer is the exit status alone, as the
// output is thrown away.
bool haveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// Renders one project into two folders and compares pictures and sound byte for byte, then renders
// a later span and matches it against the full render.
TEST(RenderEndToEnd, TwoRendersOfASpanAreIdenticalAndHoldEveryFrame) {
    ScratchDir dir;
    writeProject(dir);
    for (const char* out : {"a", "b"}) {
        const Outcome outcome =
            runRender(dir.path(), std::string("project.json --out ") + out + " --size 96x54 --fps 10");
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        // The progress text counts from 1 while the files count from 0, so frame 11 is 00010.png.
        EXPECT_NE(outcome.err.find("frame 11 of 11"), std::string::npos) << outcome.err;
    }
    // 2 beats at 120 bpm (1 s) and 10 fps: 10 frames, plus the one on the end beat.
    const std::vector<fs::path> a = framesIn(dir.path() / "a"), b = framesIn(dir.path() / "b");
    ASSERT_EQ(a.size(), 11u);
    ASSERT_EQ(b.size(), 11u);
    EXPECT_EQ(a.front().filename(), "00000.png");
    EXPECT_EQ(a.back().filename(), "00010.png");
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(readFile(a[i].string()) == readFile(b[i].string())) << a[i].filename() << " differs between runs";
    const std::string wav = readFile(dir.file("a/audio.wav"));
    EXPECT_TRUE(wav == readFile(dir.file("b/audio.wav"))) << "the sound differs between runs";
    // The frame on the end beat brings a full tenth of a second of sound as well: 44 + 11 * 4410 *
    // 4 = 194084 bytes, 1.1 s for a project of 1 s.
    EXPECT_EQ(wav.size(), 44u + 11u * 4410u * 4u) << "11 frames of sound at 10 fps";

    // A span that starts later: --from and --to in beats, frames numbered from 0 again.
    const Outcome later = runRender(dir.path(), "project.json --out c --size 96x54 --fps 10 --from 1 --to 1.5");
    ASSERT_EQ(later.exitCode, 0) << later.err;
    // Beats 1 to 1.5 are 0.5 s to 0.75 s, which holds the frames at 0.5, 0.6 and 0.7 s. The first
    // shows the sound just before beat 1, so the match below also needs the soundtrack from before
    // the span.
    EXPECT_EQ(framesIn(dir.path() / "c").size(), 3u);
    EXPECT_TRUE(readFile(dir.file("c/frames/00000.png")) == readFile(dir.file("a/frames/00005.png")))
        << "frame 0 from beat 1 is frame 5 from beat 0";
}

// ShaderToy's frame inputs follow the render's frame rate, not how fast the machine draws; the
// date counts from SOURCE_DATE_EPOCH when it is set.
TEST(RenderEndToEnd, ShaderToyFrameInputsAreTheSameOnEveryRun) {
    ScratchDir dir;
    writeProject(dir);
    // Replaces the shader under the name the project already uses, so project.json stays as it is.
    // Each channel carries other inputs: red the time step, green the frame rate, blue the frame
    // number and the date.
    writeFile(dir.file("resources/sound.frag"),
              "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
              "    fragColor = vec4(fract(iTimeDelta * 3.0), fract(iFrameRate * 0.37),\n"
              "                     fract(float(iFrame) / 40.0 + iDate.w * 0.37), 1.0);\n}\n");
    const std::string at = "env TZ=UTC SOURCE_DATE_EPOCH=1700000000";
    // The third run appends a digit to the number rather than adding a second: 17000000001. In UTC
    // the two dates are 80000 and 22401 seconds into their day; times 0.37 these end in .0 and
    // .37, so the blue channel differs clearly.
    for (const auto& [out, env] : {std::pair{"a", at}, std::pair{"b", at}, std::pair{"c", at + "1"}}) {
        const Outcome outcome =
            runRender(dir.path(), std::string("project.json --out ") + out + " --size 32x18 --fps 10", env);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    }
    const std::vector<fs::path> a = framesIn(dir.path() / "a"), b = framesIn(dir.path() / "b"),
                                c = framesIn(dir.path() / "c");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(readFile(a[i].string()) == readFile(b[i].string())) << a[i].filename() << " differs between runs";
    EXPECT_FALSE(readFile(a[0].string()) == readFile(c[0].string())) << "another start date shows another iDate";
}

// Converts and exports the JSON project with the tool itself, then renders the three forms and
// expects the same picture and sound from each.
TEST(RenderEndToEnd, BinaryProjectsAndExportedPlayersRenderAsTheirJson) {
    ScratchDir dir;
    writeProject(dir);
    int code = -1;
    runCommand("cd '" + dir.path().string() + "' && " + binaryPath("velloran-tool") +
                   " convert project.json content.dat && " + binaryPath("velloran-tool") +
                   " export project.json player",
               &code);
    ASSERT_EQ(code, 0);
    struct Case {
        const char* name;
        const char* project;
    };
    // JSON has to come first: its frame becomes the reference, and the other cases compare their
    // sound with project.json-out, which exists once that case has run.
    const Case cases[] = {{"JSON", "project.json"}, {"binary", "content.dat"}, {"exported player", "player"}};
    std::string reference;
    for (const Case& c : cases) {
        // A span that starts and ends on beat 1.5 yields a single frame, 00000.png, at the moment
        // the sample event starts.
        const Outcome outcome = runRender(
            dir.path(), std::string(c.project) + " --out " + c.project + "-out --size 64x36 --from 1.5 --to 1.5");
        ASSERT_EQ(outcome.exitCode, 0) << c.name << ": " << outcome.err;
        const std::string frame = readFile(dir.file(std::string(c.project) + "-out/frames/00000.png"));
        if (reference.empty()) reference = frame;
        EXPECT_TRUE(frame == reference) << c.name << " renders differently";
        EXPECT_TRUE(readFile(dir.file(std::string(c.project) + "-out/audio.wav")) ==
                    readFile(dir.file("project.json-out/audio.wav")))
            << c.name << " sounds differently";
    }
}

// Recomputes the sound picture of each frame up to the sample from the soundtrack's own values and
// compares it with the rendered PNG, then looks in audio.wav for the point where the sample
// begins.
TEST(RenderEndToEnd, SoundPictureAndSampleOnsetMatchTheSoundtrack) {
    ScratchDir dir;
    writeProject(dir);
    const Outcome outcome = runRender(dir.path(), "project.json --out out --size 1024x2 --fps 10");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;

    std::vector<int16_t> soundtrack;  // interleaved, as decoded
    for (std::size_t f = 0; f < SoundtrackFrames; ++f) {
        soundtrack.push_back(soundtrackValue(f, 0));
        soundtrack.push_back(soundtrackValue(f, 1));
    }
    // Frame i at 10 fps sits at mix frame i * 4410; the frames up to the sample see the soundtrack alone.
    const int64_t onset = static_cast<int64_t>(SampleBeat * 60.0 / 120.0 * Rate);
    // The onset is 1.5 * 60 / 120 * 44100 = 33075, between frame 7 (30870) and frame 8 (35280), so
    // frames 0 to 7 are checked.
    for (int frame = 0; frame * 4410 <= onset; ++frame) {
        std::vector<int16_t> block(2048, 0);
        for (int64_t f = 0; f < 1024; ++f) {
            // The picture shows the 1024 sound frames that end just before the frame's own
            // position: frame 1 reads 3386 to 4409. Frame 0 would read -1024 to -1, so its block
            // keeps the zeros it was filled with.
            const int64_t n = frame * 4410 - 1024 + f;
            if (n < 0) continue;
            block[static_cast<std::size_t>(f) * 2] = soundtrack[static_cast<std::size_t>(n) * 2];
            block[static_cast<std::size_t>(f) * 2 + 1] = soundtrack[static_cast<std::size_t>(n) * 2 + 1];
        }
        // A new analyser for each frame, so the expected picture comes from this block alone and
        // carries nothing over from the one before.
        SpectrumAnalyser analyser;
        // The length is in bytes: 2048 interleaved values of two bytes each, 4096 in all.
        analyser.analyseBlock(reinterpret_cast<uint8_t*>(block.data()), block.size() * 2, FullVolume);
        const auto& expected = analyser.picture().spectrum;

        char name[32];
        std::snprintf(name, sizeof name, "out/frames/%05d.png", frame);
        SDL_Surface* png = IMG_Load(dir.file(name).c_str());
        ASSERT_NE(png, nullptr) << name;
        // Fixes the layout at three bytes per pixel whatever format the PNG was loaded in; the x *
        // 3 offsets below depend on it.
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(png);
        ASSERT_NE(rgb, nullptr);
        // The loop below reads raw pixel memory for 1024 columns and two rows, so a wrong size has
        // to stop the test here.
        ASSERT_EQ(rgb->w, 1024);
        ASSERT_EQ(rgb->h, 2);
        int mismatches = 0;
        for (int x = 0; x < 1024; ++x) {
            // The image's top row is the texture's row 1 (waveform), its bottom row row 0 (spectrum).
            const auto* top = static_cast<const uint8_t*>(rgb->pixels) + x * 3;
            // The second row starts at pitch, not at width * 3, since SDL may pad its rows.
            const auto* bottom = static_cast<const uint8_t*>(rgb->pixels) + rgb->pitch + x * 3;
            // The spectrum buffer has four bytes per texel, with row 0 in its first half and row 1
            // in its second. The first byte of a texel is compared with the pixel's red.
            if (top[0] != expected[SpectrumBufferBytes / 2 + static_cast<std::size_t>(x) * 4]) ++mismatches;
            if (bottom[0] != expected[static_cast<std::size_t>(x) * 4]) ++mismatches;
        }
        SDL_FreeSurface(rgb);
        EXPECT_EQ(mismatches, 0) << name;
    }

    // The sample starts where its beat falls: the first value that is not the soundtrack's.
    const std::vector<int16_t> left = wavLeft(readFile(dir.file("out/audio.wav")));
    // The recording has to reach past the end of the hit, 33075 + 2205 = 35280 frames, or the
    // search below could run out of sound.
    ASSERT_GT(left.size(), static_cast<std::size_t>(onset + SampleFrames));
    int64_t first = -1;
    for (std::size_t n = 0; n < left.size() && first < 0; ++n) {
        // The render's sound is longer than the soundtrack, 48510 frames against 44100; beyond its
        // end silence is expected.
        const int16_t track = n < static_cast<std::size_t>(SoundtrackFrames) ? soundtrack[n * 2] : 0;
        if (left[n] != track) first = static_cast<int64_t>(n);
    }
    // The tolerance is 1024 sound frames, about 23 ms. If no value differs, first stays -1 and is
    // 33076 away from the onset, so a missing sample fails here too.
    EXPECT_LE(std::abs(first - onset), 1024) << "onset at " << first << ", beat " << SampleBeat << " is " << onset;
}

// Runs the tool on one kind of bad input after another. Each has to exit non-zero, print a single
// line that names the culprit, and leave no file that could be taken for a finished result.
TEST(RenderEndToEnd, BadInputIsOneLineAndLeavesNothingThatLooksComplete) {
    ScratchDir dir;
    writeProject(dir);
    writeFile(dir.file("damaged.json"), "{ \"events\" : [ ");
    // The length is given because the text contains zero bytes; without it the string would end at
    // the first one.
    writeFile(dir.file("damaged.dat"), std::string("\x05\x00\x00\x00garbage", 11));
    writeFile(dir.file("blocker"), "a file where a folder should go");
    struct Case {
        const char* name;
        std::string args;
        std::string env;
        const char* mentions;
    };
    // Beat 2 is 1 s, so at the default 60 fps the frames run from 0 to 60, and a chunk from frame
    // 61 starts just past the last.
    const Case cases[] = {
        {"a missing project", "missing.json --out out", "", "missing.json"},
        {"a damaged JSON project", "damaged.json --out out", "", "damaged.json"},
        {"a damaged binary project", "damaged.dat --out out", "", "damaged.dat"},
        {"no content.dat.json in the folder", "--out out", "", "content.dat.json"},
        {"a size of 0", "project.json --out out --size 0x100", "", "--size"},
        {"a size beyond the GL limits", "project.json --out out --size 1000000x100", "", "limit"},
        {"fps of 0", "project.json --out out --fps 0", "", "--fps"},
        {"an output folder that cannot be created", "project.json --out blocker/out", "", "blocker"},
        {"a span with no frames", "project.json --out out --from 2 --to 1", "", "no frames"},
        {"a video without ffmpeg", "project.json --out out --video v.mp4", "env PATH=/nonexistent", "ffmpeg"},
        {"a malformed SOURCE_DATE_EPOCH", "project.json --out out", "env SOURCE_DATE_EPOCH=soon", "SOURCE_DATE_EPOCH"},
        // Checked before any frame is drawn: the loop below finds no frame left behind.
        {"a video into a folder that does not exist", "project.json --out out --video nowhere/v.mp4", "", "nowhere"},
        {"a start past the end beat", "project.json --out out --from 2.5 --to 4", "", "past the end beat 2"},
        {"a chunk past the end", "project.json --out out --first-frame 61 --frame-count 5", "", "past the last frame"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runRender(dir.path(), c.args, c.env);
        EXPECT_NE(outcome.exitCode, 0) << c.name;
        // Exactly one newline means the message stands alone, with no progress line before it.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << c.name << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(c.mentions), std::string::npos) << c.name << ": " << outcome.err;
        // The walk covers the whole project folder, since v.mp4 would land beside the project and
        // not in out. Sound is matched by the name audio.wav, because the project has a .wav of
        // its own.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            const std::string file = entry.path().filename().string();
            const bool looksComplete = entry.path().extension() == ".png" || file == "audio.wav" || file == "v.mp4";
            EXPECT_FALSE(looksComplete) << c.name << " left " << entry.path();
        }
        // Clears the output so that one case's leftovers are not blamed on the next.
        fs::remove_all(dir.path() / "out");
    }
}

// A disk that fills up: a small frame's bytes stay in the stream's buffer until the file is
// closed, so the failure shows only then. It must be reported, and the partial file must not be
// renamed to a name that looks complete.
TEST(RenderEndToEnd, AFileThatFailsWhenClosedIsReportedAndNotKept) {
    ScratchDir dir;
    writeProject(dir);
    fs::create_directories(dir.path() / "out" / "frames");
    // The link sits at the temporary name of the first frame, so the render's writes go to
    // /dev/full, which refuses them with "No space left on device".
    fs::create_symlink("/dev/full", dir.path() / "out" / "frames" / "00000.png.part");
    const Outcome outcome = runRender(dir.path(), "project.json --out out --size 8x8 --fps 1 --to 1");
    EXPECT_EQ(outcome.exitCode, 75) << "a full disk is worth another try: " << outcome.err;
    // The progress line, then one line that says what failed.
    const std::string lastLine = "velloran-tool: cannot write out/frames/00000.png.part: No space left on device\n";
    ASSERT_GE(outcome.err.size(), lastLine.size()) << outcome.err;
    EXPECT_EQ(outcome.err.substr(outcome.err.size() - lastLine.size()), lastLine) << outcome.err;
    // The first "velloran-tool:" in the output has to be the one that starts the last line, so the
    // failure is reported once and not again by a later step.
    EXPECT_EQ(outcome.err.find("velloran-tool:"), outcome.err.size() - lastLine.size()) << outcome.err;
    // symlink_status looks at the link itself, so a link that was merely renamed to 00000.png
    // would be found.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "out" / "frames" / "00000.png")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "out" / "frames" / "00000.png.part")));
}

// Interrupts a long render once some frames are on disk, then checks that the frames kept are
// whole and consecutive and that the WAV is exactly as long as they are.
TEST(RenderEndToEnd, CtrlCStopsAndKeepsTheFramesWrittenWithTheirSound) {
    ScratchDir dir;
    writeProject(dir);
    const std::string log = dir.file("render.log");
    // 400 beats at 60 fps: far more frames than the test waits for.
    ChildProcess render(binaryPath("velloran-tool"),
                        {"render", "project.json", "--out", "out", "--size", "96x54", "--to", "400"}, dir.path(), log);
    // Once frame 3 has its final name, frames 0 to 3 are there, which is where the minimum of 4
    // below comes from. The signal therefore arrives in the middle of the drawing.
    ASSERT_TRUE(waitFor([&] { return fs::exists(dir.file("out/frames/00003.png")); }, std::chrono::seconds(60)))
        << readFile(log);
    ::kill(render.pid(), SIGINT);
    // 130 is the shell convention for a program stopped by SIGINT: 128 + 2.
    ASSERT_EQ(render.wait(std::chrono::seconds(60)), 130) << readFile(log);
    EXPECT_NE(readFile(log).find("interrupted"), std::string::npos) << readFile(log);

    const std::vector<fs::path> frames = framesIn(dir.path() / "out");
    ASSERT_GE(frames.size(), 4u);
    ASSERT_LT(frames.size(), 24001u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%05zu.png", i);
        ASSERT_EQ(frames[i].filename(), name) << "the frames kept run from 0 without a gap or a partial file";
        SDL_Surface* png = IMG_Load(frames[i].c_str());
        EXPECT_NE(png, nullptr) << frames[i] << " is not a whole PNG";
        SDL_FreeSurface(png);
    }
    // 44100 / 60 = 735 sound frames of four bytes go with each picture, so sound mixed ahead of
    // the last kept frame would show as extra length.
    EXPECT_EQ(readFile(dir.file("out/audio.wav")).size(), 44u + frames.size() * 735u * 4u)
        << "sound for the frames kept";
}

// Encodes a render with the real ffmpeg and reads the streams back with ffprobe. The test is
// skipped when either program is missing.
TEST(RenderEndToEnd, VideoHoldsEveryFrameAndTheSound) {
    if (!haveProgram("ffmpeg") || !haveProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh installs it)";
    ScratchDir dir;
    writeProject(dir);
    // The width and height are odd on purpose: H.264 in the common 4:2:0 format needs even sizes,
    // and the render has to cope with that.
    const Outcome outcome = runRender(dir.path(), "project.json --out out --size 95x53 --fps 10 --video demo.mp4");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    ASSERT_TRUE(fs::exists(dir.file("demo.mp4")));
    EXPECT_FALSE(fs::exists(dir.file("demo.mp4.part")));
    // csv=p=0 prints the bare value without a section name, so the answer can go straight to stoi
    // or stod, or be compared with its newline.
    auto probe = [&](const std::string& what) {
        return runCommand("ffprobe -v error " + what + " -of csv=p=0 '" + dir.file("demo.mp4") + "'");
    };
    EXPECT_EQ(std::stoi(probe("-count_frames -select_streams v:0 -show_entries stream=nb_read_frames")), 11);
    EXPECT_EQ(probe("-select_streams v:0 -show_entries stream=codec_name"), "h264\n");
    EXPECT_EQ(probe("-select_streams a:0 -show_entries stream=codec_name"), "aac\n");
    // The sound stream itself lasts as long as audio.wav (11 frames at 10 fps: 1.1 s), not only
    // the container.
    const double wavSeconds = static_cast<double>(readFile(dir.file("out/audio.wav")).size() - 44) / 4.0 / Rate;
    EXPECT_NEAR(wavSeconds, 1.1, 1e-9);
    // AAC stores sound in blocks of 1024 samples, about 23 ms at 44100 Hz; the tolerance leaves
    // room for one such block.
    EXPECT_NEAR(std::stod(probe("-select_streams a:0 -show_entries stream=duration")), wavSeconds, 0.03);
    EXPECT_NEAR(std::stod(probe("-select_streams v:0 -show_entries stream=duration")), 1.1, 0.01);

    // The same file whatever the number of processors the encoder finds.
    const Outcome oneCpu =
        runRender(dir.path(), "project.json --out out1 --size 95x53 --fps 10 --video one.mp4", "taskset -c 0");
    // Processes started by the render inherit the binding to processor 0, so it holds for ffmpeg
    // as well.
    ASSERT_EQ(oneCpu.exitCode, 0) << oneCpu.err;
    EXPECT_TRUE(readFile(dir.file("one.mp4")) == readFile(dir.file("demo.mp4"))) << "the MP4 depends on the machine";
}

// Ctrl+C or SIGTERM while ffmpeg encodes: the render stops as during the frames, the frames and
// sound stay, and no video (partial or not) is left. A stand-in ffmpeg that only waits makes
// the encode last as long as the test needs.
TEST(RenderEndToEnd, InterruptedEncodeStopsWithTheFramesKept) {
    ScratchDir dir;
    writeProject(dir);
    fs::create_directories(dir.path() / "bin");
    // The script answers -version with success and otherwise creates the file named by its last
    // argument, the output. The exec makes sleep take over the shell's process, so a signal to
    // that process ends the wait and leaves no child behind.
    writeFile(dir.file("bin/ffmpeg"),
              "#!/bin/sh\n[ \"$1\" = -version ] && exit 0\nfor last; do :; done\n: > \"$last\"\nexec sleep 60\n");
    fs::permissions(dir.path() / "bin/ffmpeg", fs::perms::owner_all);
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::string log = dir.file("render.log");
        // env replaces itself with the tool, so render.pid() is the tool's own process and the
        // signal reaches it. The system folders stay in PATH because the script needs sleep.
        ChildProcess render("/usr/bin/env",
                            {"PATH=" + dir.file("bin") + ":/usr/bin:/bin", binaryPath("velloran-tool"), "render",
                             "project.json", "--out", "out", "--size", "32x18", "--fps", "10", "--video", "v.mp4"},
                            dir.path(), log);
        // The script creates the .part file, so its presence shows that drawing is over and
        // encoding has begun. The second pass depends on the first having removed it.
        ASSERT_TRUE(waitFor([&] { return fs::exists(dir.file("v.mp4.part")); }, std::chrono::seconds(60)))
            << readFile(log);
        ::kill(render.pid(), signal);
        EXPECT_EQ(render.wait(std::chrono::seconds(30)), 130) << "signal " << signal << ": " << readFile(log);
        const std::string err = readFile(log);
        EXPECT_NE(err.find("interrupted while encoding v.mp4"), std::string::npos) << err;
        EXPECT_NE(err.find("out"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir.file("v.mp4.part"))) << "signal " << signal;
        EXPECT_FALSE(fs::exists(dir.file("v.mp4"))) << "signal " << signal;
        // Encoding starts after the last frame, so the complete set of 11 has to survive the
        // interruption.
        EXPECT_EQ(framesIn(dir.path() / "out").size(), 11u) << "signal " << signal;
        EXPECT_TRUE(fs::exists(dir.file("out/audio.wav"))) << "signal " << signal;
    }
}

// Renders the same broken shader twice: by default that is a project failure with no frames, and
// with --ignore-build-errors the same message is a warning and the render completes.
TEST(RenderEndToEnd, ProgramsThatDoNotBuildStopTheRenderUnlessAskedToGoOn) {
    ScratchDir dir;
    writeProject(dir);
    // The undeclared name is on the shader's fourth line, the line number both messages below have
    // to give.
    writeFile(dir.file("resources/sound.frag"),
              "#version 150\nout vec4 c;\nvoid main() {\n  c = vec4(undeclared);\n}\n");
    const Outcome stopped = runRender(dir.path(), "project.json --out out --size 16x16 --fps 10");
    EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
    EXPECT_NE(stopped.err.find("velloran-tool: resources/sound.frag:4: error: "), std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find("undeclared"), std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find("--ignore-build-errors"), std::string::npos) << stopped.err;
    EXPECT_TRUE(framesIn(dir.path() / "out").empty());

    const Outcome anyway = runRender(dir.path(), "project.json --out out --size 16x16 --fps 10 --ignore-build-errors");
    EXPECT_EQ(anyway.exitCode, 0) << anyway.err;
    EXPECT_NE(anyway.err.find("velloran-tool: warning: resources/sound.frag:4: error: "), std::string::npos)
        << anyway.err;
    // The first run left no frames, so these 11 come from the second.
    EXPECT_EQ(framesIn(dir.path() / "out").size(), 11u);
}

// What a scheduler reads from the exit code: 75 for a failure of the machine, worth another try
// (here: no GL can be had), 1 for one of the project.
TEST(RenderEndToEnd, ExitCodesTellMachineFailuresFromProjectFailures) {
    ScratchDir dir;
    writeProject(dir);
    writeFile(dir.file("damaged.json"), "{ \"events\" : [ ");
    // SDL has no video driver of this name, so setting up its video fails although the project
    // itself is good.
    const Outcome noGl = runRender(dir.path(), "project.json --out out --size 16x16", "env SDL_VIDEODRIVER=none-such");
    EXPECT_EQ(noGl.exitCode, 75) << noGl.err;
    const Outcome damaged = runRender(dir.path(), "damaged.json --out out --size 16x16");
    EXPECT_EQ(damaged.exitCode, 1) << damaged.err;
}

// Without any display the render goes straight to EGL and says nothing but its progress.
TEST(RenderEndToEnd, ARenderWithoutADisplayShowsNoDriverComplaints) {
    ScratchDir dir;
    writeProject(dir);
    // Messages that drivers and libraries print go to the same stderr as the tool's own, so they
    // would turn up in outcome.err.
    const Outcome outcome = runRender(dir.path(), "project.json --out out --size 16x16 --fps 10",
                                      "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("error"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("XDG_RUNTIME_DIR"), std::string::npos) << outcome.err;
}

// Past frame 99,999 the names get another digit, and all names of a render have as many.
TEST(RenderEndToEnd, FrameNamesWidenPastFiveDigits) {
    ScratchDir dir;
    writeProject(dir);
    // 1 s at 100,000 fps: frames 0 to 100,000.
    const Outcome outcome =
        runRender(dir.path(), "project.json --out out --size 8x8 --fps 100000 --first-frame 99998 --frame-count 5");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<fs::path> frames = framesIn(dir.path() / "out");
    // Five frames from 99998 would reach 100002, but the render ends at 100000, which leaves
    // three.
    ASSERT_EQ(frames.size(), 3u) << "the chunk stops at the last frame";
    // The padding follows the largest frame number of the whole render, so 99998 gets a leading
    // zero. Text order then stays frame order, also across chunks rendered separately.
    EXPECT_EQ(frames[0].filename(), "099998.png");
    EXPECT_EQ(frames[2].filename(), "100000.png");
}

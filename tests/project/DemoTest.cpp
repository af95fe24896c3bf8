/*
 * Saves whole projects and loads them back through each form they can take: JSON text, JSON with
 * resource files, the binary record, and a player with the record appended. Most tests start from
 * makeFullProject(), save it, load the result and compare the text or bytes of the two, so a lost
 * field or reference shows up as a difference. Others damage the saved data and expect a LoadError
 * that names the problem, or give a save values it has to refuse. Projects with fonts, textures
 * and shaders need a current GL context, and tests that save resource files first move into a
 * scratch directory.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>

#include "assets/BuiltinAssets.h"
#include "audio/AudioSample.h"
#include "persistence/BinaryStream.h"
#include "persistence/Data.h"
#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "persistence/SaveError.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/LiveSettings.h"
#include "project/ProjectEdits.h"
#include "project/RocketTracks.h"
#include "project/ProjectFiles.h"
#include "project/ProjectInspection.h"
#include "render/Effect.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "render/Texture.h"
#include "session/CurrentProject.h"
#include "session/Status.h"
#include "tests/support/GlTest.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

using namespace velloran;
using test::ScratchDir;
using test::WorkingDirectory;

namespace {

// A font installed on the system, not part of the test data. makeFullProject() gives the font a
// name under "resources/" afterwards, so this path is not the one the project is saved with.
const char* const DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// With false the resource contents stay inside the text and no files are written. Two equal dumps
// therefore mean equal contents too, and the text can be loaded without any folder beside it.
std::string dumpOf(Demo& demo) { return demo.toJson(false).dump(1, "  "); }

using test::difference;

// Goes through a string; each char becomes the byte of the same value, so zeros and bytes above
// 127 survive.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::string text = test::readFile(path);
    return {text.begin(), text.end()};
}

// A project that holds at least one object of every kind, with references between them all.
// Resource names live under "resources/" of the working directory.
std::unique_ptr<Demo> makeFullProject() {
    // The tempo differs from a new project's 130, 0.5 and 480 in all three values, so a field that
    // is not saved or not read shows up as a difference.
    auto demo = std::make_unique<Demo>();
    demo->tempo.bpm = 140.0f;
    demo->tempo.beatOffset = 0.25f;
    demo->tempo.endBeat = 96.0f;
    demo->music = ByteBuffer(std::vector<uint8_t>(LoaderSound.data, LoaderSound.data + LoaderSound.size));

    auto texture = std::make_unique<Texture>("resources/icon.png", AppIconImage.data, AppIconImage.size);
    auto program = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), defaultFragmentSource());
    program->fragmentFilename = "resources/full.frag";
    program->vertexFilename = "resources/full.vert";
    auto font = std::make_unique<Font>(DejaVu, 24);
    font->name = "resources/DejaVuSans.ttf";
    font->filename = "resources/DejaVuSans.ttf";
    auto fontTexture = std::make_unique<FontTexture>("title", 256, 64, font.get());
    auto data = std::make_unique<Data>();
    data->name = "resources/notes.bin";
    data->buffer = ByteBuffer(std::vector<uint8_t>{0, 1, 2, 3, 0, 255});
    // A ".gltf" model comes back from a binary record as ".glb"; start from the GLB form so the
    // text stays the same through every encoding.
    Model gltf(test::testDataPath("models/Box.gltf"));
    // Writing the model to a record and reading it back adds the new ending to the whole name:
    // "resources/Box.gltf" becomes "resources/Box.gltf.glb", the file the save test looks for.
    gltf.filename = "resources/Box.gltf";
    BinaryWriter glbRecord;
    gltf.writeBinary(glbRecord);
    BinaryReader glbReader(glbRecord.bytes().data(), glbRecord.bytes().size());
    auto model = std::make_unique<Model>(glbReader);
    auto scene = Scene::makeUntitled(16.0f / 9.0f);
    scene->root_node->model = model.get();
    auto sample = std::make_unique<AudioSample>("resources/hit.mp3", LoaderSound.data, LoaderSound.size);

    auto input = std::make_unique<Effect>("input", program.get(), texture.get());
    // This effect refers to the program, texture, input effect and scene by plain pointers. The
    // project owns them; the effect only points at them.
    auto main = std::make_unique<Effect>("main", program.get(), texture.get(), input.get(), true, true, scene.get());
    main->fontTextures.push_back(fontTexture.get());

    auto first = std::make_unique<Event>("first", main.get(), 8.0f, 24.0f);
    first->visible = false;
    first->variable("iTime2").points = {{0.0f, 1.0f, ""}, {4.0f, 2.0f, ""}};
    first->variable("title").points = {{0.0f, 0.0f, "Hello"}, {2.0f, 0.0f, "World"}};
    first->variable("camera_position_x").mode = InterpolationMode::Smooth;
    auto hit = std::make_unique<Event>("hit", sample.get(), 10.0f);
    // "first" is listed twice on purpose, with "hit" between, so a form that drops repeated
    // members or reorders them fails the comparison.
    auto group = std::make_unique<EventGroup>("group", std::vector<Event*>{first.get(), hit.get(), first.get()});
    auto replay = std::make_unique<Event>("replay", group.get(), 100.0f, 116.0f);
    // A group event's variable names the member event and then that event's variable, joined by a
    // dot.
    replay->variable("first.iTime2").repeat = true;

    // Moving a unique_ptr hands over ownership but leaves the object where it is, so the pointers
    // taken above with get() stay valid once the project owns everything.
    demo->events.push_back(std::move(first));
    demo->events.push_back(std::move(hit));
    demo->events.push_back(std::move(replay));
    demo->effects.push_back(std::move(input));
    demo->effects.push_back(std::move(main));
    demo->shaders.push_back(std::move(program));
    demo->textures.push_back(std::move(texture));
    demo->audioSamples.push_back(std::move(sample));
    demo->eventGroups.push_back(std::move(group));
    demo->fonts.push_back(std::move(font));
    demo->fontTextures.push_back(std::move(fontTexture));
    demo->datas.push_back(std::move(data));
    demo->models.push_back(std::move(model));
    demo->scenes.push_back(std::move(scene));
    return demo;
}

}  // namespace

TEST(Demo, EmptyProjectRecordIs116Bytes) {
    Demo demo;
    const std::vector<uint8_t> bytes = binaryProjectBytes(demo);
    ASSERT_EQ(bytes.size(), 116u);
    // The record is 104 zero bytes and then the three 4-byte floats of the tempo: 104 + 12 = 116.
    // A change of this size means the format of every saved record has changed.
    for (size_t i = 0; i < 104; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    BinaryReader in(bytes.data(), bytes.size());
    // Reading zero bytes into a null pointer must be harmless and must not move the position,
    // because the project is read from the start right after it.
    in.readBytes(nullptr, 0);
    Demo back(in);
    EXPECT_EQ(back.tempo.endBeat, 480.0f);
    EXPECT_EQ(back.tempo.bpm, 130.0f);
    EXPECT_EQ(back.tempo.beatOffset, 0.5f);
    EXPECT_EQ(back.totalObjects(), 0u);
}

TEST(Demo, EveryClassRoundTripsThroughBothEncodings) {
    auto demo = makeFullProject();
    const std::string json = dumpOf(*demo);
    const std::vector<uint8_t> binary = binaryProjectBytes(*demo);
    // Saving must not alter the project. If the first save changed any state, the second would
    // give other bytes.
    EXPECT_EQ(binaryProjectBytes(*demo), binary) << "saving twice gives the same bytes";

    BinaryReader in(binary.data(), binary.size());
    Demo fromBinary(in);
    // Nothing may be left over: the reader has to consume just what the writer wrote.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_TRUE(fromBinary.problems.empty()) << (fromBinary.problems.empty() ? "" : fromBinary.problems.front());
    EXPECT_EQ(difference(dumpOf(fromBinary), json), "");
    EXPECT_EQ(binaryProjectBytes(fromBinary), binary);
    // Three events, two effects and one each of shader, texture, audio sample, event group, font,
    // font texture, data, model and scene: 3 + 2 + 9 = 14.
    EXPECT_EQ(fromBinary.objectCount, 14u);

    JsonValue parsed = JsonValue::parse(json);
    Demo fromJson(parsed);
    EXPECT_EQ(difference(dumpOf(fromJson), json), "");
    // JSON keeps six decimals, so JSON -> binary -> JSON is compared as text.
    const std::vector<uint8_t> viaJson = binaryProjectBytes(fromJson);
    BinaryReader again(viaJson.data(), viaJson.size());
    Demo backAgain(again);
    EXPECT_EQ(difference(dumpOf(backAgain), json), "");

    // References and order survive.
    ASSERT_EQ(fromJson.events.size(), 3u);
    // The size was asserted first because the next lines index into the list. The order is that of
    // the push_back calls: "first", "hit", "replay".
    EXPECT_EQ(fromJson.events[0]->name, "first");
    EXPECT_EQ(fromJson.events[2]->group, fromJson.eventGroups[0].get());
    ASSERT_EQ(fromJson.eventGroups[0]->events.size(), 3u);
    // Index 2 is the second mention of "first" in the group, so repeated members come back as the
    // same object and not as a copy.
    EXPECT_EQ(fromJson.eventGroups[0]->events[2], fromJson.events[0].get());
    EXPECT_EQ(fromJson.effects[1]->inputEffects[0], fromJson.effects[0].get());
    EXPECT_EQ(fromJson.effects[1]->scene, fromJson.scenes[0].get());
    EXPECT_EQ(fromJson.scenes[0]->root_node->model, fromJson.models[0].get());
    EXPECT_EQ(fromJson.fontTextures[0]->font, fromJson.fonts[0].get());
    EXPECT_TRUE(inspectProject(fromJson).problems.empty());
}

// Names holding control characters (an imported title "A\u0000B") or bytes that are not UTF-8
// save as a JSON file the program loads back with the same names and references.
TEST(Demo, NamesWithControlCharactersSaveAndLoadBack) {
    ScratchDir dir;
    auto demo = makeFullProject();
    // The length 6 is needed because the name holds a zero byte; without it the string would end
    // after "A". The six bytes are A, 0, B, 1, 0x1F and 0x7F.
    const std::string effectName("A\0B\x01\x1F\x7F", 6);
    const std::string eventName = "line\nbreak \xFF\xFE";
    demo->effects[0]->name = effectName;
    demo->events[0]->name = eventName;
    saveJsonProject(*demo, dir.file("content.dat.json"), false);
    auto loaded = loadJsonProject(dir.file("content.dat.json"));
    EXPECT_TRUE(loaded->problems.empty()) << loaded->problems.front();
    EXPECT_EQ(loaded->effects[0]->name, effectName);
    EXPECT_EQ(loaded->events[0]->name, eventName);
    // JSON refers to an effect by its name, so this pointer is found only if the name reads the
    // same in both places after escaping.
    EXPECT_EQ(loaded->effects[1]->inputEffects[0], loaded->effects[0].get());
    EXPECT_EQ(jsonProjectText(*loaded, false), jsonProjectText(*demo, false));
}

TEST(Demo, ProjectFilesSaveWritesResourcesAndLoadsBack) {
    ScratchDir dir;
    // The resource names are relative, so the save below puts them under the scratch directory
    // only because the working directory is there.
    WorkingDirectory cd(dir.path());
    auto demo = makeFullProject();
    const std::string complete = dumpOf(*demo);

    // With true the resources go to files of their own, and the JSON leaves their contents out;
    // that is why "music" is missing from it below.
    saveJsonProject(*demo, "content.dat.json", true);
    for (const char* file :
         {"resources/music.mp3", "resources/icon.png", "resources/full.frag", "resources/full.vert",
          "resources/DejaVuSans.ttf", "resources/notes.bin", "resources/Box.gltf.glb", "resources/hit.mp3"}) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
    const std::string projectJson = test::readFile("content.dat.json");
    EXPECT_EQ(projectJson.find("\"music\""), std::string::npos);
    EXPECT_NE(projectJson.back(), '\n');

    auto loaded = loadJsonProject("content.dat.json");
    // Compared with the text taken before the save, contents included, so the bytes read back from
    // the resource files are checked as well.
    EXPECT_EQ(difference(dumpOf(*loaded), complete), "");

    // Removed only after the good load, so the failure below can only come from the missing music.
    // Called without a policy for missing files, loadJsonProject() refuses the project.
    std::filesystem::remove("resources/music.mp3");
    EXPECT_THROW(loadJsonProject("content.dat.json"), LoadError);
}

TEST(Demo, DefaultProject) {
    auto demo = Demo::makeDefault();
    ASSERT_EQ(demo->shaders.size(), 1u);
    ASSERT_EQ(demo->effects.size(), 1u);
    ASSERT_EQ(demo->events.size(), 1u);
    // Linking needs a current GL context. When it fails, the compile log is printed with the
    // failure.
    EXPECT_TRUE(demo->shaders[0]->isLinked()) << demo->shaders[0]->compileLog;
    EXPECT_EQ(demo->effects[0]->name, "untitled");
    EXPECT_EQ(demo->effects[0]->program, demo->shaders[0].get());
    EXPECT_EQ(demo->events[0]->name, "untitled");
    EXPECT_EQ(demo->events[0]->effect, demo->effects[0].get());
    EXPECT_EQ(demo->events[0]->startBeat, 0.0f);
    EXPECT_EQ(demo->events[0]->endBeat, 64.0f);
}

// A file with numbers its fields cannot hold loads as it always did, and says which ones: a
// null (how a value that was infinite gets saved) and a number beyond a float's range, in JSON;
// infinities and not-a-numbers in a binary record.
TEST(Demo, NullAndNonFiniteNumbersLoadWithAWarningNamingTheField) {
    // The largest float is about 3.4e38, so the beat 1e39 fits a double but not the field it is
    // read into.
    const char* text = R"({"effects": [{"name": "a", "program": ""}],
        "events": [{"type": 1, "name": "cube", "effect": "a", "start_beat": 2.0, "end_beat": null,
                    "control_points": {"hue": {"mode": 1, "repeat": false,
                                               "control_points": [{"beat": 1e39, "value": 0.5}]}}}],
        "music": "", "bpm": null, "end_beat": 64.0, "beat_offset": 0.5})";
    JsonValue json = JsonValue::parse(text);
    Demo demo(json);
    EXPECT_EQ(demo.events[0]->endBeat, 0.0f) << "loaded as before";
    EXPECT_EQ(demo.tempo.bpm, 0.0f);
    const std::vector<std::string> expected{
        "events[0] \"cube\": control_points.hue.control_points[0].beat is 1e+39, too large for a float (read as infinity)",
        "events[0] \"cube\": end_beat is null (read as 0)",
        "bpm is null (read as 0)",
    };
    // Each warning is searched for in the whole list, so neither their order nor further problems
    // matter here.
    for (const std::string& warning : expected)
        EXPECT_NE(std::find(demo.problems.begin(), demo.problems.end(), warning), demo.problems.end()) << warning;

    // JSON has no way to write a not-a-number, so this case goes through the binary record, which
    // keeps the float as it is.
    demo.events[0]->startBeat = std::numeric_limits<float>::quiet_NaN();
    // The null left bpm at 0, and a save refuses such a tempo. It is set to a usable value so that
    // the record can be written at all.
    demo.tempo.bpm = 120.0f;
    BinaryWriter writer;
    demo.writeBinary(writer);
    BinaryReader reader(writer.bytes().data(), writer.bytes().size());
    Demo fromBinary(reader);
    EXPECT_TRUE(std::isnan(fromBinary.events[0]->startBeat)) << "loaded as it was saved";
    const std::string warning = "events[0] \"cube\": start_beat is nan";
    EXPECT_NE(std::find(fromBinary.problems.begin(), fromBinary.problems.end(), warning), fromBinary.problems.end())
        << warning;
}

// A binary record whose tempo no clock or render could use is refused, naming the field; the
// same values are never written by a save.
TEST(Demo, HostileTempoInABinaryRecordIsRefusedNamingTheField) {
    // The cases include finite values at the edge of the type: 1e-45f is the smallest positive
    // float and 3.4e38f is close to the largest. A check for zero, infinity and not-a-number alone
    // would let them pass.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* field;
        float endBeat, bpm, beatOffset;
    } cases[] = {
        {"bpm", 64.0f, 1e-45f, 0.0f},        {"bpm", 64.0f, 0.0f, 0.0f},
        {"bpm", 64.0f, -120.0f, 0.0f},       {"bpm", 64.0f, nan, 0.0f},
        {"bpm", 64.0f, 3.4e38f, 0.0f},       {"beat_offset", 64.0f, 120.0f, nan},
        {"beat_offset", 64.0f, 120.0f, inf}, {"beat_offset", 64.0f, 120.0f, -3.4e38f},
        {"end_beat", 0.0f, 120.0f, 0.0f},    {"end_beat", -inf, 120.0f, 0.0f},
        {"end_beat", 3.4e38f, 120.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Demo demo;
        std::vector<uint8_t> bytes = binaryProjectBytes(demo);
        // The tempo is the last 12 bytes of a record without trailing blocks.
        const float tempo[3] = {c.endBeat, c.bpm, c.beatOffset};
        // The record keeps the tempo as end beat, bpm, beat offset. The Tempo struct further down
        // takes bpm, beat offset, end beat, so the two lists must not be swapped.
        std::memcpy(bytes.data() + bytes.size() - 12, tempo, 12);
        BinaryReader in(bytes.data(), bytes.size(), "content.dat");
        try {
            Demo loaded(in);
            // Reached only when the constructor did not throw, which for these values is the
            // failure.
            ADD_FAILURE() << c.field << " loaded: " << c.endBeat << " " << c.bpm << " " << c.beatOffset;
        } catch (const LoadError& error) {
            // rfind with position 0 tests whether the message starts with the text, here for
            // instance "content.dat: bpm is ". The reader got its name "content.dat" as the third
            // argument above.
            EXPECT_EQ(std::string(error.what()).rfind(std::string("content.dat: ") + c.field + " is ", 0), 0u)
                << error.what();
        }
        // The same three values now go through the saving side, which has to refuse them before a
        // record exists.
        demo.tempo = Tempo{c.bpm, c.beatOffset, c.endBeat, false};
        EXPECT_THROW(binaryProjectBytes(demo), SaveError) << c.field;
    }
    Demo edge;
    // The limits are inclusive: the lowest bpm, the most negative offset and the largest end beat
    // must both save and load.
    edge.tempo = Tempo{MinBpm, -MaxBeatOffset, MaxEndBeat, false};
    std::vector<uint8_t> bytes = binaryProjectBytes(edge);
    BinaryReader in(bytes.data(), bytes.size());
    EXPECT_EQ(Demo(in).tempo.bpm, MinBpm) << "the limits themselves load";
}

TEST(Demo, LoadingClearsTheLoopEventAndDuplicateNamesReachTheLaterObject) {
    Event loop;
    // shell() is shared by the whole process and now points at a local variable, so the pointer
    // has to be cleared before this test ends. replaceCurrentDemo() below does that.
    shell().loopEvent = &loop;
    const char* text = R"({"effects": [{"name": "a", "program": ""}, {"name": "a", "program": ""}],
        "events": [{"type": 1, "name": "e", "effect": "a", "start_beat": 0.0, "end_beat": 4.0}],
        "music": "", "bpm": 120.0, "end_beat": 8.0, "beat_offset": 0.0})";
    JsonValue json = JsonValue::parse(text);
    auto demo = std::make_unique<Demo>(json);
    EXPECT_EQ(shell().loopEvent, &loop) << "only a project becoming current clears the loop";
    // Both effects are called "a". The event gets index 1, so the later object wins a duplicate
    // name.
    EXPECT_EQ(demo->events[0]->effect, demo->effects[1].get());
    ASSERT_FALSE(demo->problems.empty());
    EXPECT_NE(demo->problems[0].find("Duplicate effect name \"a\""), std::string::npos);
    // The user sees it in the program, not only on the terminal.
    ASSERT_EQ(demo->duplicateNameWarnings.size(), 1u);
    // The status line is made from the same list of problems, so what loading noted has to reach
    // the user's text in a readable form.
    const std::string status = loadedStatus("content.dat.json", demo->problems);
    EXPECT_EQ(status.rfind("Loaded content.dat.json; ", 0), 0u) << status;
    EXPECT_NE(status.find("effect name \"a\""), std::string::npos) << status;
    replaceCurrentDemo(std::move(demo));
    EXPECT_EQ(shell().loopEvent, nullptr);
    // Drops the project made current above, so that later tests do not start with it.
    replaceCurrentDemo(nullptr);
}

TEST(ProjectFiles, ExportedPlayerCarriesTheRecordAndItsFooter) {
    ScratchDir dir;
    auto demo = makeFullProject();
    const std::string program = dir.file("program");
    test::writeFile(program, "#!program bytes\n");
    exportExecutable(*demo, program, dir.file("demo.exe"));
    const std::vector<uint8_t> exported = fileBytes(dir.file("demo.exe"));
    const std::vector<uint8_t> record = binaryProjectBytes(*demo);
    // The layout is program, record, footer: 16 bytes, then the record, then 8 bytes that end in
    // "DEMO".
    ASSERT_EQ(exported.size(), 16 + record.size() + 8);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), exported.begin() + 16));
    EXPECT_EQ(std::string(exported.end() - 4, exported.end()), "DEMO");

    auto appended = loadAppendedProject(dir.file("demo.exe"));
    ASSERT_TRUE(appended);
    EXPECT_EQ(difference(dumpOf(*appended), dumpOf(*demo)), "");
    // A plain program is no error: the result is null. A LoadError is kept for files that seem to
    // carry a project but are damaged.
    EXPECT_EQ(loadAppendedProject(program), nullptr) << "no footer, no project";

    // Exporting from the exported program: the footer written last counts.
    demo->tempo.bpm = 99.0f;
    exportExecutable(*demo, dir.file("demo.exe"), dir.file("twice.exe"));
    // The first export had a bpm of 140, so 99 shows that the project found is the one appended by
    // the second export.
    EXPECT_EQ(loadAppendedProject(dir.file("twice.exe"))->tempo.bpm, 99.0f);
}

// Live control settings are optional members: a project without them saves exactly what it
// saved before they existed (no member in JSON, nothing after the tempo in the binary record),
// and a project with them keeps them through every form.
TEST(ProjectFiles, LiveControlSettingsAreOptionalInEveryForm) {
    ScratchDir dir;
    auto demo = makeFullProject();
    const std::string json = dumpOf(*demo);
    for (const char* key : {"\"osc\"", "\"osc_out\"", "\"live_control\""})
        EXPECT_EQ(json.find(key), std::string::npos) << key;
    const std::vector<uint8_t> plain = binaryProjectBytes(*demo);
    float tail[3];
    // Copies the last three floats of the record: end beat 96, bpm 140 and beat offset 0.25. If a
    // settings block were written for a project without any, other bytes would stand here.
    std::memcpy(tail, plain.data() + plain.size() - 12, 12);
    EXPECT_EQ(tail[0], 96.0f);
    EXPECT_EQ(tail[1], 140.0f);
    EXPECT_EQ(tail[2], 0.25f) << "the record still ends with the tempo";

    // The missing address has to stay missing; the text check below expects "osc" to hold the port
    // and nothing else.
    demo->live.osc = OscInSettings{9000, std::nullopt};
    demo->live.oscOut = OscOutSettings{"127.0.0.1", 9001};
    LiveBinding knob;
    knob.source = {LiveSourceKind::MidiControl, "", "nanoKONTROL2", 1, 16};
    knob.target = {LiveTargetKind::EventVariable, "first", "speed"};
    knob.hold = true;
    LiveBinding fader;
    fader.source = {LiveSourceKind::Osc, "/1/fader1", "", 0, 0};
    fader.target = {LiveTargetKind::EffectUniform, "fx", "level"};
    demo->live.bindings = {knob, fader};
    demo->live.midiPorts = {"nanoKONTROL2"};
    demo->live.midiTransport = true;
    const std::string withLive = dumpOf(*demo);
    EXPECT_NE(withLive.find("\"osc\" : {\n    \"port\" : 9000\n  }"), std::string::npos)
        << "no address unless the user gave one";

    JsonValue parsed = JsonValue::parse(withLive);
    Demo fromJson(parsed);
    EXPECT_TRUE(fromJson.live == demo->live);
    EXPECT_EQ(difference(dumpOf(fromJson), withLive), "");

    const std::vector<uint8_t> binary = binaryProjectBytes(*demo);
    // This must be an ASSERT: the comparison after it reads plain.size() bytes from binary and
    // would run past the end of a shorter one.
    ASSERT_GT(binary.size(), plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), binary.begin())) << "the trailer only follows the record";
    BinaryReader in(binary.data(), binary.size());
    Demo fromBinary(in);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_TRUE(fromBinary.live == demo->live);
    // Saving the loaded project again gives the same bytes, so the order of the bindings and the
    // form of the settings are stable.
    EXPECT_EQ(binaryProjectBytes(fromBinary), binary);

    const std::string program = dir.file("program");
    test::writeFile(program, "#!program bytes\n");
    exportExecutable(*demo, program, dir.file("demo.exe"));
    // The exported player must find the settings too, although they lie between the record and the
    // footer.
    auto appended = loadAppendedProject(dir.file("demo.exe"));
    ASSERT_TRUE(appended);
    EXPECT_TRUE(appended->live == demo->live);

    // Cleared again, the project saves as it did before.
    demo->live = LiveSettings{};
    EXPECT_EQ(binaryProjectBytes(*demo), plain);
    EXPECT_EQ(dumpOf(*demo), json);
}

// The sync tracker's settings and tracks: nothing written until set, kept through every form.
TEST(ProjectFiles, RocketSettingsAndTracksAreKeptInEveryForm) {
    ScratchDir dir;
    auto demo = makeFullProject();
    const std::string json = dumpOf(*demo);
    EXPECT_EQ(json.find("\"rocket\""), std::string::npos);
    EXPECT_EQ(json.find("\"interpolation\""), std::string::npos);
    const std::vector<uint8_t> plain = binaryProjectBytes(*demo);

    // A default-made serve setting is still written, port included, because being present is
    // itself the setting. The check below finds 1338 without anyone having set it.
    demo->live.rocket.serve = RocketServeSettings{};
    demo->live.rocket.rowsPerBeat = 6;
    demo->live.rocket.connect = RocketConnectSettings{"10.0.0.2", 1400};
    demo->live.rocket.bindings = {{"first", "speed", "cam:speed"}};
    // Track keys are given in rows and stored as points of a variable in an event. At 6 rows to
    // the beat, row 7 lies at beat 7/6, about 1.167.
    setListKeys(ensureRocketTrack(*demo, "cam:x"), {{0, 1.0f, 2}, {7, 2.0f, 3}}, 6);
    const std::string withRocket = dumpOf(*demo);
    EXPECT_NE(withRocket.find("\"serve\" : {\n      \"port\" : 1338\n    }"), std::string::npos) << withRocket;
    JsonValue parsed = JsonValue::parse(withRocket);
    Demo fromJson(parsed);
    EXPECT_TRUE(fromJson.live == demo->live);
    EXPECT_EQ(difference(dumpOf(fromJson), withRocket), "");
    const std::vector<uint8_t> binary = binaryProjectBytes(*demo);
    BinaryReader in(binary.data(), binary.size());
    Demo fromBinary(in);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_TRUE(fromBinary.live == demo->live);
    EXPECT_EQ(binaryProjectBytes(fromBinary), binary);
    // The 6 must match the one used when the keys were set. Row 7 has to come back as 7 although
    // its beat is not an exact float.
    EXPECT_EQ(keysOfList(*findRocketTracks(fromBinary)->findVariable("cam:x"), 6),
              (std::vector<TrackKey>{{0, 1.0f, 2}, {7, 2.0f, 3}}));
    const std::string program = dir.file("program");
    test::writeFile(program, "#!program bytes\n");
    exportExecutable(*demo, program, dir.file("demo.exe"));
    auto appended = loadAppendedProject(dir.file("demo.exe"));
    ASSERT_TRUE(appended);
    EXPECT_TRUE(appended->live.rocket == demo->live.rocket);

    // Clearing the settings does not remove the tracks. They live in an event of the project,
    // which the next statement finds and removes; both steps are needed to get back to the first
    // save.
    demo->live = LiveSettings{};
    removeObject(*demo, ObjectKind::Event,
                 static_cast<std::size_t>(indexOfObject(demo->events, findRocketTracks(*demo))));
    EXPECT_EQ(binaryProjectBytes(*demo), plain);
    EXPECT_EQ(dumpOf(*demo), json);
}

// Members of the wrong kind read as absent and are named; a damaged trailer is a load error.
TEST(ProjectFiles, BrokenLiveControlSettings) {
    JsonValue project = JsonValue::parse(
        "{\"osc\" : 9000, \"live_control\" : {\"bindings\" : [1, {\"source\" : \"dmx\"}, "
        "{\"source\" : \"osc\", \"address\" : \"/a\", \"target\" : \"uniform\", \"owner\" : \"fx\", "
        "\"name\" : \"u\"}]}}");
    // Three members are bad: "osc" is a number, the first binding is not an object, and the second
    // has the source "dmx". Each adds one problem, and the one good binding is kept.
    std::vector<std::string> problems;
    const LiveSettings settings = readLiveSettings(project, problems);
    EXPECT_FALSE(settings.osc);
    ASSERT_EQ(settings.bindings.size(), 1u);
    EXPECT_EQ(settings.bindings[0].source.address, "/a");
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("\"osc\" is not an object"), std::string::npos) << problems[0];

    Demo demo;
    // An empty project has no block after its record. This setting makes one, so the three bytes
    // cut off below come from the block and not from the tempo.
    demo.live.midiTransport = true;
    std::vector<uint8_t> bytes = binaryProjectBytes(demo);
    bytes.resize(bytes.size() - 3);
    BinaryReader in(bytes.data(), bytes.size());
    EXPECT_THROW(Demo broken(in), LoadError);
}

// Both optional blocks after the record follow one rule: a block with our tag that cannot be
// read refuses the project, and the message names the block.
TEST(ProjectFiles, DamagedTrailingBlocksRefuseTheProjectNamingTheBlock) {
    Demo demo;
    // One effect gives index 0 something to refer to, while index 7 in the cases below points past
    // the end of the list. Nothing on it is set, so the record has no block of its own yet.
    demo.effects.push_back(std::make_unique<Effect>("fx"));
    const std::vector<uint8_t> record = binaryProjectBytes(demo);
    // Builds a file as a save would lay it out: the intact record, a 4-byte tag, then whatever the
    // case writes. Since the record is good, an error can only come from the block.
    auto block = [&](const char tag[4], const std::function<void(BinaryWriter&)>& body) {
        BinaryWriter out;
        out.writeBytes(record.data(), record.size());
        out.writeBytes(tag, 4);
        body(out);
        return out.bytes();
    };
    // One entry of the effects block: the number of entries, the index of the effect, and its
    // settings as JSON text. The inner lambda copies index and text because it runs after this
    // call has returned.
    auto effectEntry = [](uint64_t index, const std::string& text) {
        return [=](BinaryWriter& out) {
            out.writeCount(1);
            out.writeCount(index);
            out.writeString(text);
        };
    };
    auto liveText = [](const std::string& text) { return [=](BinaryWriter& out) { out.writeString(text); }; };
    // Takes two bytes off the end, so the text is shorter than the length written in front of it.
    auto cut = [](std::vector<uint8_t> bytes) {
        bytes.resize(bytes.size() - 2);
        return bytes;
    };
    const char* live = LiveTrailerTag;
    // Four characters without a closing zero. The tag is passed on with its length of 4 and must
    // not be used as a C string.
    const char effects[4] = {'V', 'L', 'X', '1'};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* block;
    } cases[] = {
        {"live: not JSON", block(live, liveText("{\"osc\" : ")), "live control block"},
        {"live: not an object", block(live, liveText("[1]")), "live control block"},
        {"live: cut short", cut(block(live, liveText("{\"midi_transport\" : true}"))), "live control block"},
        {"effects: not JSON", block(effects, effectEntry(0, "{\"opaque\" : tru")), "effect settings block"},
        {"effects: unknown effect", block(effects, effectEntry(7, "{\"opaque\" : true}")), "effect settings block"},
        {"effects: cut short", cut(block(effects, effectEntry(0, "{\"opaque\" : true}"))), "effect settings block"},
        {"effects: count too large", block(effects, [](BinaryWriter& out) { out.writeCount(1u << 30); }),
         "effect settings block"},
    };
    for (const auto& c : cases) {
        BinaryReader in(c.bytes.data(), c.bytes.size(), "content.dat");
        try {
            Demo loaded(in);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const LoadError& error) {
            const std::string expected =
                std::string("content.dat: the ") + c.block + " after the project record is damaged: ";
            // The message has to start with the file name and the block's name; what follows "is
            // damaged: " differs from case to case and is left open.
            EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << c.name << ": " << error.what();
        }
    }
    // Unknown bytes behind the record (an exported player's footer) are not ours and stay unread.
    std::vector<uint8_t> footer = record;
    // Eight bytes with neither of the two tags in front, shaped like a footer. The reader has to
    // stop at the end of the record without an error.
    footer.insert(footer.end(), {'x', 'y', 'z', 'w', 'D', 'E', 'M', 'O'});
    BinaryReader in(footer.data(), footer.size(), "content.dat");
    EXPECT_NO_THROW(Demo loaded(in));
}

// A real program with bytes after its image: whatever is cut off, zeroed or appended, the
// player is refused as damaged rather than playing the default project; the program alone has no
// project, and the whole export loads.
TEST(ProjectFiles, DamagedPlayersAreRefusedWhereverTheyAreCut) {
    if (!std::filesystem::exists("/bin/true")) GTEST_SKIP() << "no /bin/true to stand for the program";
    ScratchDir dir;
    // A real program is used because the loader must tell where the program's own image ends. Only
    // then can it notice bytes behind it once the footer is cut off.
    const std::string program = test::readFile("/bin/true");
    test::writeFile(dir.file("program"), program);
    auto demo = makeFullProject();
    exportExecutable(*demo, dir.file("program"), dir.file("demo.exe"));
    const std::string exported = test::readFile(dir.file("demo.exe"));
    // What remains of the export without the program and the 8-byte footer is the length of the
    // record.
    const std::size_t record = exported.size() - program.size() - 8;
    // Turns the three possible results into text: "loaded", "no project" or the error's message.
    // It writes the same file again for each call.
    auto refusal = [&](const std::string& bytes) -> std::string {
        test::writeFile(dir.file("damaged.exe"), bytes);
        try {
            return loadAppendedProject(dir.file("damaged.exe")) ? "loaded" : "no project";
        } catch (const LoadError& error) {
            return error.what();
        }
    };
    const std::string damaged = dir.file("damaged.exe") + ": damaged player: ";
    EXPECT_EQ(refusal(program), "no project");
    EXPECT_EQ(refusal(exported), "loaded");
    // Spreads about 97 cuts over record and footer. With 9700 bytes the step is 100; the lower
    // bound of 1 keeps the loop moving when the division gives 0.
    const std::size_t step = std::max<std::size_t>(1, (record + 8) / 97);
    // Starts at 1 because with 0 bytes kept the file is the plain program, and stops before the
    // full length, which is the whole export. Both of these were checked above.
    for (std::size_t kept = 1; kept < record + 8; kept += step) {
        const std::string message = refusal(exported.substr(0, program.size() + kept));
        EXPECT_EQ(message.rfind(damaged, 0), 0u) << "cut after " << kept << " bytes: " << message;
    }
    std::string footer(8, '\0');
    std::memcpy(footer.data(), exported.data() + exported.size() - 8, 8);
    // The first case keeps a correct footer over a zeroed record, so the length is right and the
    // tempo gives it away: its end beat reads 0. The last case puts the footer straight behind the
    // program, so its length claims bytes that belong to the program.
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"project bytes all zero", program + std::string(record, '\0') + footer, "end_beat is 0"},
        {"bytes without a footer", program + "appended", "8 bytes follow the program without a project footer"},
        {"footer claiming the program", program + footer, "the appended project claims"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.bytes);
        EXPECT_EQ(message.rfind(damaged, 0), 0u) << c.name << ": " << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    }
}

TEST(ProjectFiles, BrokenFootersAreLoadErrors) {
    ScratchDir dir;
    // Each file ends in "DEMO", so it claims to carry a project and must give an error, not null.
    // The explicit length 4 keeps the zero bytes of the length field, which a plain literal would
    // cut off.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"length larger than the file", std::string("abc") + std::string("\xff\xff\x00\x00", 4) + "DEMO"},
        {"length of an empty project", std::string("program") + std::string("\x00\x00\x00\x00", 4) + "DEMO"},
        {"length pointing into the program", std::string(200, 'x') + std::string("\x40\x00\x00\x00", 4) + "DEMO"},
    };
    for (const auto& c : cases) {
        test::writeFile(dir.file("broken"), c.bytes);
        EXPECT_THROW(loadAppendedProject(dir.file("broken")), LoadError) << c.name;
    }
}

// Mutated and truncated project files either load or fail with a LoadError naming the problem;
// nothing else may happen (the sanitizer build turns any bad read into a failure).
TEST(ProjectFiles, DamagedFilesNeverCrash) {
    auto demo = makeFullProject();
    const std::vector<uint8_t> binary = binaryProjectBytes(*demo);
    const std::string json = dumpOf(*demo);
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    int loaded = 0, refused = 0;
    // Only a LoadError counts as a refusal. Any other exception leaves the lambda and fails the
    // test.
    auto attempt = [&](auto&& load) {
        try {
            load();
            ++loaded;
        } catch (const LoadError& error) {
            EXPECT_GT(std::strlen(error.what()), 0u);
            ++refused;
        }
    };
    // The step grows with the length: 0, 1, 2 up to 16, then 18, 20 and so on. Cuts near the start
    // are tried one by one, and the rest is covered without a load for each byte.
    for (size_t length = 0; length < binary.size(); length += 1 + length / 16) {
        attempt([&] {
            BinaryReader in(binary.data(), length, "truncated");
            Demo d(in);
        });
    }
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = binary;
        // Changes one to four bytes. The value for the XOR lies between 1 and 255 and is never 0,
        // so each step really alters the byte it picks.
        for (int flips = 1 + round % 4; flips > 0; --flips)
            bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
        attempt([&] {
            BinaryReader in(bytes.data(), bytes.size(), "mutated");
            Demo d(in);
        });
    }
    for (int round = 0; round < 150; ++round) {
        // Every third round cuts at a random place and changes no characters. The others lose at
        // most 7 characters at the end and get one or two replaced, so most of the text still
        // reaches the loader.
        std::string text = json.substr(0, json.size() - random() % (round % 3 == 0 ? json.size() : 8));
        for (int flips = round % 3; flips > 0 && !text.empty(); --flips)
            text[random() % text.size()] = char(random() % 128);
        attempt([&] {
            std::vector<std::string> messages;
            JsonValue value = JsonValue::parse(text, &messages);
            Demo d(value);
        });
    }
    // Both results have to occur. Otherwise the test would also pass if each damaged file were
    // refused early, or if none were.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

// The frame pass uploads the analyser's picture into the sound texture and binds it where the
// shader reads "sound_texture": before any sound, the waveform row is silence (128).
TEST(Demo, RenderAtBeatFeedsTheSoundTexture) {
    auto demo = std::make_unique<Demo>();
    auto program = std::make_unique<ShaderProgram>(
        std::string(DefaultVertexSource),
        "#version 150\nuniform sampler2D sound_texture;\nout vec4 fragColor;\n"
        "void main() { fragColor = vec4(texture(sound_texture, vec2(0.5, 0.75)).rgb, 1.0); }\n");
    ASSERT_TRUE(program->isLinked()) << program->compileLog;
    auto effect = std::make_unique<Effect>("sound", program.get());
    demo->events.push_back(std::make_unique<Event>("sound", effect.get(), 0.0f, 8.0f));
    // The event and the effect keep plain pointers to the effect and program, so the project takes
    // ownership of both before anything is drawn.
    demo->shaders.push_back(std::move(program));
    demo->effects.push_back(std::move(effect));

    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(demo->renderAtBeat(1.0f), demo->effects[0].get());
    // The shader reads one point of the sound texture for the whole picture, so any pixel would
    // do. The middle of the 64 by 64 view is taken, with a tolerance of 2 for rounding.
    EXPECT_TRUE(test::colourNear(test::readPixel(32, 32), {128, 128, 128, 255}, 2));
    // Without this clear the grey of the first frame would still be there, and the black expected
    // below could not show that nothing was drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(demo->renderAtBeat(8.0f), nullptr) << "the end beat is outside the event";
    EXPECT_TRUE(test::colourNear(test::readPixel(32, 32), {0, 0, 0, 255}, 2));
}

TEST(ProjectFiles, SavesNeverWriteOutsideTheWorkingDirectory) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "work");
    // Working one level below the scratch directory means that "../escape.bin" would land inside
    // it, where the test can look for it. "resources/../../escape.bin" leads to the same place by
    // a detour.
    WorkingDirectory cd(dir.path() / "work");
    for (const char* name : {"../escape.bin", "/tmp/velloran-escape.bin", "resources/../../escape.bin"}) {
        Data data;
        data.name = name;
        data.buffer = ByteBuffer(std::vector<uint8_t>{1, 2, 3});
        // True asks for the resource to be written to its own file, the step that has to refuse
        // these names. The checks after the loop make sure that no file was written before the
        // error.
        EXPECT_THROW(data.toJson(true), SaveError) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "escape.bin"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/velloran-escape.bin"));
}

TEST(ProjectFiles, AnEventTypeBeyondOneByteSavesARecordThatReadsBack) {
    // 257 does not fit in a byte; its low byte is 1, the number used for an effect event elsewhere
    // in these tests.
    JsonValue json = JsonValue::parse(R"({"type": 257, "name": "odd", "start_beat": 1.0, "end_beat": 2.0})");
    Event odd(json);
    BinaryWriter out;
    odd.writeBinary(out);
    BinaryReader in(out.bytes().data(), out.bytes().size());
    Event back(in);
    // The fields written must be those the reader expects for the type it finds. If the two
    // disagreed, bytes would be left over or missing here.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back.type, EventType::Effect);
    EXPECT_EQ(back.name, "odd");
}

TEST(Demo, AnEmptyReferenceNameNeverReachesAnObjectWithAnEmptyName) {
    JsonValue json = JsonValue::parse(R"({"effects": [{"name": "", "program": ""},
        {"name": "b", "program": "", "effects": [""], "textures": [], "font_textures": []}], "music": ""})");
    Demo demo(json);
    ASSERT_EQ(demo.effects.size(), 2u);
    ASSERT_EQ(demo.effects[1]->inputEffects.size(), 1u);
    // The first effect really is called "", so a plain lookup by name would find it. The empty
    // reference has to stay null, and it keeps its place in the list, which still has one entry.
    EXPECT_EQ(demo.effects[1]->inputEffects[0], nullptr);
}

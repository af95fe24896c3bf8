/*
 * Saves programs, textures, fonts, font textures and effects and loads them again, through JSON,
 * through the binary stream and, for those with files of their own, through project files. An
 * object is built from its saved form first, and references to other objects are filled in by a
 * second call: by name for JSON, by identity for binary. The argument of toJson chooses between
 * embedding the contents (false) and writing them to files below the working directory (true). The
 * tests that write project files therefore create a ProjectFolder before saving.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/SaveError.h"
#include "render/Effect.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Texture.h"
#include "tests/render/RenderGlTest.h"
#include "tests/support/TestSupport.h"

using namespace velloran;
using namespace velloran::test;

namespace {

constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string RedFragment =
    "#version 150\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// SDL_image encodes into a scratch file here, and the bytes are read back while the scratch
// directory still exists.
std::string pngOf(int width, int height) {
    SurfacePtr image = makeRgbaSurface(width, height);
    SDL_FillRect(image.get(), nullptr, SDL_MapRGBA(image->format, 0, 0, 255, 255));
    ScratchDir dir;
    EXPECT_EQ(IMG_SavePNG(image.get(), dir.file("i.png").c_str()), 0);
    return readFile(dir.file("i.png"));
}

// The value as a saved file would hold it: written and parsed again.
JsonValue reparsed(const JsonValue& value) { return JsonValue::parse(value.dump()); }

// Works for types that have writeBinary and a constructor taking a BinaryReader. The reader gets a
// pointer into the writer's bytes, so the writer stays alive until the copy is built. Nothing may
// remain afterwards: a type that reads less than it wrote would shift whatever follows it in a
// real stream.
template <class T>
std::unique_ptr<T> binaryCopy(T& original) {
    BinaryWriter out;
    original.writeBinary(out);
    BinaryReader in(out.bytes().data(), out.bytes().size());
    auto copy = std::make_unique<T>(in);
    EXPECT_EQ(in.remaining(), 0u);
    return copy;
}

// A scratch working directory with a "resources" folder, for the project-files mode.
class ProjectFolder {
public:
    ProjectFolder() : cwd_(dir_.path()) { std::filesystem::create_directory(dir_.path() / "resources"); }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    // Must be declared before cwd_, since members are constructed in this order and cwd_ needs the
    // path. Destruction runs the other way, so cwd_ goes while the directory still exists.
    ScratchDir dir_;
    WorkingDirectory cwd_;
};

class SerializationGl : public RenderGlTest {};

}  // namespace

TEST_F(SerializationGl, ShaderProgramRoundTrips) {
    ShaderProgram original(std::string(DefaultVertexSource), RedFragment);
    original.fragmentFilename = "resources/red.frag";
    original.uniformDefs.push_back(std::make_unique<UniformDef>("gain", 0.0f, 2.0f, 1.0f));

    JsonValue json = reparsed(original.toJson(false));
    // The test names only the fragment file, so this is the name the program supplies for its
    // vertex source.
    EXPECT_EQ(json.member("vertex_shader_filename").toText(), "resources/default.vert");
    ShaderProgram fromJson(json);
    auto fromBinary = binaryCopy(original);
    for (ShaderProgram* copy : {&fromJson, fromBinary.get()}) {
        EXPECT_EQ(copy->vertexSource, original.vertexSource);
        EXPECT_EQ(copy->fragmentSource, RedFragment);
        EXPECT_EQ(copy->vertexFilename, "resources/default.vert");
        EXPECT_EQ(copy->fragmentFilename, "resources/red.frag");
        ASSERT_EQ(copy->uniformDefs.size(), 1u);
        EXPECT_EQ(copy->uniformDefs[0]->maxValue, 2.0f);
        // A link has to succeed in each copy, which shows that the loaded sources were built again
        // and not just stored.
        EXPECT_TRUE(copy->isLinked()) << copy->compileLog;
    }
}

TEST_F(SerializationGl, ShaderProgramSourcesComeFromJsonOrFromFiles) {
    ProjectFolder folder;
    writeFile(folder.file("resources/f.vert"), std::string(DefaultVertexSource));
    writeFile(folder.file("resources/f.frag"), RedFragment);

    // A fragment source in the JSON means no file is read, even for a missing vertex source.
    JsonValue embedded = JsonValue::parse(
        R"({"vertex_shader_filename": "resources/f.vert", "fragment_shader_filename": "resources/f.frag",)"
        R"( "fragment_shader_source": "x"})");
    // The vertex text stays empty although resources/f.vert exists, because the embedded fragment
    // source alone decides that files are left unread.
    ShaderProgram fromEmbedded(embedded);
    EXPECT_EQ(fromEmbedded.vertexSource, "");
    EXPECT_EQ(fromEmbedded.fragmentSource, "x");
    EXPECT_TRUE(fromEmbedded.uniformDefs.empty());

    // Without one, both texts come from the files, whatever else the JSON holds.
    JsonValue named = JsonValue::parse(
        R"({"vertex_shader_filename": "resources/f.vert", "fragment_shader_filename": "resources/f.frag",)"
        R"( "vertex_shader_source": "ignored", "uniform_defs": []})");
    // The "ignored" vertex text loses to the file, since without a fragment source the JSON does
    // not count as holding the sources.
    ShaderProgram fromFiles(named);
    EXPECT_EQ(fromFiles.vertexSource, DefaultVertexSource);
    EXPECT_EQ(fromFiles.fragmentSource, RedFragment);
    EXPECT_TRUE(fromFiles.isLinked());
}

TEST_F(SerializationGl, ShaderProgramProjectFilesWriteTheSourcesButNotOverAChangeMadeElsewhere) {
    ProjectFolder folder;
    ShaderProgram program(std::string(DefaultVertexSource), RedFragment);
    program.fragmentFilename = "resources/p.frag";
    // Saving in project mode writes both sources to their files and leaves only the names in the
    // JSON. This value is kept for the reload further down.
    JsonValue json = reparsed(program.toJson(true));
    EXPECT_FALSE(json.hasKey("vertex_shader_source"));
    EXPECT_FALSE(json.hasKey("fragment_shader_source"));
    EXPECT_EQ(readFile(folder.file("resources/default.vert")), DefaultVertexSource);
    EXPECT_EQ(readFile(folder.file("resources/p.frag")), RedFragment);

    // Only the file has changed at this point. The program's text is still what it last wrote, so
    // the next save has nothing to write and leaves the edit alone.
    writeFile(folder.file("resources/p.frag"), "edited elsewhere");
    program.toJson(true);
    EXPECT_EQ(readFile(folder.file("resources/p.frag")), "edited elsewhere") << "nothing of the program's to save";
    // Now both sides have changed. The save holds the file back and lists its name instead of
    // choosing one of the texts.
    program.fragmentSource = RedFragment + "// mine\n";
    program.toJson(true);
    EXPECT_EQ(readFile(folder.file("resources/p.frag")), "edited elsewhere") << "written over a change unseen";
    EXPECT_EQ(program.heldBackFiles(), std::vector<std::string>{"resources/p.frag"});
    // Settles the conflict in favour of the program's text, so the following save may replace the
    // edit.
    keepProgramText(program.fragmentOnDisk);
    program.toJson(true);
    EXPECT_EQ(readFile(folder.file("resources/p.frag")), RedFragment + "// mine\n");

    writeFile(folder.file("resources/p.frag"), RedFragment + "// changed\n");
    // The JSON of the first save holds just file names, so the reload picks up the text as it is
    // on disk now.
    ShaderProgram reloaded(json);
    EXPECT_EQ(reloaded.fragmentSource, RedFragment + "// changed\n");

    // One path climbs out of the working directory and the other is absolute. Both must throw
    // before a file is created, which the existence check confirms.
    for (const char* outside : {"../outside.frag", "/tmp/velloran-outside.frag"}) {
        program.fragmentFilename = outside;
        EXPECT_THROW(program.toJson(true), SaveError) << outside;
        EXPECT_FALSE(std::filesystem::exists(outside)) << outside;
    }
}

TEST_F(SerializationGl, TextureRoundTripsAndReadsItsFile) {
    ProjectFolder folder;
    const std::string png = pngOf(5, 3);
    Texture original("resources/blue.png", png.data(), png.size());
    ASSERT_EQ(original.width, 5);

    JsonValue complete = reparsed(original.toJson(false));
    EXPECT_TRUE(complete.hasKey("image_buffer"));
    Texture fromJson(complete);
    auto fromBinary = binaryCopy(original);
    for (Texture* copy : {&fromJson, fromBinary.get()}) {
        EXPECT_EQ(copy->name, "resources/blue.png");
        // The encoded PNG bytes are compared, not decoded pixels, so the image has to be stored as
        // it was loaded and not encoded anew.
        EXPECT_EQ(copy->imageBytes->data, original.imageBytes->data);
        EXPECT_EQ(copy->width, 5);
        // Each copy needs a GL texture of its own making, since a texture name is not something
        // that can be saved.
        EXPECT_NE(copy->glTexture, 0u);
    }

    JsonValue project = reparsed(original.toJson(true));
    EXPECT_FALSE(project.hasKey("image_buffer"));
    EXPECT_EQ(readFile(folder.file("resources/blue.png")), png);
    // The replacement is 7 x 2 instead of 5 x 3, so the sizes checked below can come only from the
    // file.
    writeFile(folder.file("resources/blue.png"), pngOf(7, 2));  // changed between save and load
    Texture fromFile(project);
    EXPECT_EQ(fromFile.width, 7);
    EXPECT_EQ(fromFile.height, 2);

    // A texture made from a size alone has no image bytes behind it, and its binary form is empty.
    Texture blank(1024, 2);
    BinaryWriter out;
    blank.writeBinary(out);
    EXPECT_TRUE(out.bytes().empty());
}

TEST_F(SerializationGl, FontRoundTrips) {
    ProjectFolder folder;
    Font original(FontPath, 14);
    EXPECT_EQ(original.name, std::string(FontPath) + " (14 pt)");
    // The font was opened from an absolute system path; a relative name gives the project save a
    // place inside the folder. The display name was formed at construction and does not follow
    // this change, as the loop below checks.
    original.filename = "resources/sans.ttf";

    JsonValue complete = reparsed(original.toJson(false));
    Font fromJson(complete);
    auto fromBinary = binaryCopy(original);
    JsonValue project = reparsed(original.toJson(true));
    EXPECT_FALSE(project.hasKey("font_buffer"));
    EXPECT_EQ(readFile(folder.file("resources/sans.ttf")).size(), original.fontBytes.length());
    Font fromFile(project);
    // All three routes must give the same bytes and also an opened font, so each constructor has
    // to open the font from its bytes again.
    for (Font* copy : {&fromJson, fromBinary.get(), &fromFile}) {
        EXPECT_EQ(copy->name, original.name);
        EXPECT_EQ(copy->filename, "resources/sans.ttf");
        EXPECT_EQ(copy->pointSize, 14);
        EXPECT_EQ(copy->fontBytes, original.fontBytes);
        EXPECT_NE(copy->ttfFont, nullptr);
    }
}

TEST_F(SerializationGl, FontTextureRoundTripsAndFindsItsFont) {
    Font font(FontPath, 12);
    FontTexture original("title", 128, 32, &font);
    original.centered = true;
    original.charsPerBeat = 4;

    JsonValue json = reparsed(original.toJson(false));
    // The font is saved as a name and not as data, so loading needs a second step that finds it
    // among the loaded fonts.
    EXPECT_EQ(json, JsonValue::parse(R"({"center": true, "chars_per_beat": 4, "font": ")" + font.name +
                                     R"(", "height": 32, "name": "title", "width": 128})"));
    FontTexture fromJson(json);
    fromJson.attachFont(json, NameMap<Font>{{font.name, &font}});
    auto fromBinary = binaryCopy(original);
    // Binary data refers to the font by the identity it had when saved. The map leads from that
    // identity to the font now loaded, which in this test is the same object.
    fromBinary->attachFontByIdentity(IdentityMap<Font>{{identityOf(&font), &font}});
    for (FontTexture* copy : {&fromJson, fromBinary.get()}) {
        EXPECT_EQ(copy->name, "title");
        EXPECT_EQ(copy->width, 128);
        EXPECT_EQ(copy->height, 32);
        EXPECT_EQ(copy->font, &font);
        EXPECT_TRUE(copy->centered);
        EXPECT_EQ(copy->charsPerBeat, 4);
        EXPECT_NE(copy->glTexture, 0u);
        ASSERT_TRUE(copy->surface);
        EXPECT_EQ(copy->surface->w, 128);
    }

    struct Case {
        const char* json;
        int charsPerBeat;
    };
    // A missing key gives -1, a number that is not whole, such as 1.5, gives 0, and a whole number
    // is taken as it is.
    const Case speeds[] = {
        {R"({"name": "t"})", -1}, {R"({"chars_per_beat": 1.5})", 0}, {R"({"chars_per_beat": 2})", 2}};
    for (const Case& c : speeds) {
        JsonValue value = JsonValue::parse(c.json);
        EXPECT_EQ(FontTexture(value).charsPerBeat, c.charsPerBeat) << c.json;
    }

    // Without a font: an empty canvas, saved with an empty name and identity 0.
    JsonValue orphanJson = JsonValue::parse(R"({"name": "t", "width": 8, "height": 8, "font": "gone"})");
    FontTexture orphan(orphanJson);
    orphan.attachFont(orphanJson, NameMap<Font>{});
    EXPECT_EQ(orphan.font, nullptr);
    EXPECT_NE(orphan.glTexture, 0u);
    EXPECT_EQ(orphan.toJson(false).member("font").toText(), "");
    BinaryWriter out;
    orphan.writeBinary(out);
    BinaryReader in(out.bytes().data(), out.bytes().size());
    FontTexture orphanCopy(in);
    // The map does hold a font, so a null result shows that the saved identity 0 matched no entry,
    // not that there was nothing to find.
    orphanCopy.attachFontByIdentity(IdentityMap<Font>{{identityOf(&font), &font}});
    EXPECT_EQ(orphanCopy.font, nullptr);
}

TEST_F(SerializationGl, EffectRoundTripsItsReferences) {
    auto program = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), RedFragment);
    program->fragmentFilename = "resources/red.frag";
    const std::string png = pngOf(2, 2);
    Texture texture("resources/t.png", png.data(), png.size());
    FontTexture title("title", 16, 16, nullptr);
    Effect input("input", program.get());
    // Feedback is on and the screen texture off, so a mix-up of the two flags on the way through a
    // file would be noticed.
    Effect original("main", program.get(), &texture, &input, true, false);
    original.fontTextures.push_back(&title);

    JsonValue json = reparsed(original.toJson(false));
    EXPECT_EQ(json, JsonValue::parse(R"({"effects": ["input"], "feedback": true, "font_textures": ["title"],)"
                                     R"( "name": "main", "program": "resources/red.frag", "screen_texture": false,)"
                                     R"( "textures": ["resources/t.png"]})"));

    // Only plain values such as the name and the flags are available after construction; the
    // pointers are filled in by resolveReferences, once all the objects they name exist.
    Effect fromJson(json);
    EXPECT_EQ(fromJson.name, "main");
    EXPECT_TRUE(fromJson.feedback);
    Effect shadowed("input", program.get());  // a later effect of the same name wins
    fromJson.resolveReferences(json, {{"input", &shadowed}, {"main", &fromJson}}, {{"resources/t.png", &texture}},
                               {{"resources/red.frag", program.get()}}, {{"title", &title}}, {});

    // The binary route matches by identity, so it finds the original input even though another
    // effect has the same name.
    auto fromBinary = binaryCopy(original);
    fromBinary->remapReferences({{identityOf(&input), &input}}, {{identityOf(&texture), &texture}},
                                {{identityOf(program.get()), program.get()}}, {{identityOf(&title), &title}}, {});

    // Here the routes differ: the name "input" leads to shadowed, while the identity leads to
    // input itself.
    EXPECT_EQ(fromJson.inputEffects, std::vector<Effect*>{&shadowed});
    EXPECT_EQ(fromBinary->inputEffects, std::vector<Effect*>{&input});
    for (Effect* copy : {&fromJson, fromBinary.get()}) {
        EXPECT_EQ(copy->name, "main");
        EXPECT_EQ(copy->textures, std::vector<Texture*>{&texture});
        EXPECT_EQ(copy->fontTextures, std::vector<FontTexture*>{&title});
        EXPECT_EQ(copy->program, program.get());
        EXPECT_TRUE(copy->feedback);
        EXPECT_FALSE(copy->screenTexture);
        EXPECT_EQ(copy->scene, nullptr);
        EXPECT_NE(copy->quadVertexArray, 0u);
    }

    // Missing keys give empty lists; unknown names keep their slot empty and are reported.
    JsonValue sparse =
        JsonValue::parse(R"({"name": "sparse", "textures": ["nowhere.png", "resources/t.png"], "program": "none.frag",)"
                         R"( "scene": "no scene", "feedback": 1})");
    Effect partial(sparse);
    testing::internal::CaptureStderr();
    partial.resolveReferences(sparse, {}, {{"resources/t.png", &texture}}, {}, {}, {});
    std::fflush(stderr);
    const std::string report = testing::internal::GetCapturedStderr();
    // The JSON holds the number 1, and only a real true switches feedback on.
    EXPECT_FALSE(partial.feedback);
    // The unknown texture leaves a null in slot 0, so that the texture after it keeps its place
    // and with it its texture unit.
    EXPECT_EQ(partial.textures, (std::vector<Texture*>{nullptr, &texture}));
    EXPECT_TRUE(partial.inputEffects.empty());
    EXPECT_TRUE(partial.fontTextures.empty());
    EXPECT_EQ(partial.program, nullptr);
    EXPECT_EQ(partial.scene, nullptr);
    EXPECT_NE(report.find("Effect \"sparse\": texture \"nowhere.png\" not found"), std::string::npos) << report;
    EXPECT_NE(report.find("program \"none.frag\" not found"), std::string::npos) << report;
    RenderContext context;
    partial.render(context, false);  // no program: draws nothing, does not crash
}

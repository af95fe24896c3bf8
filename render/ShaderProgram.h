#pragma once
// A pair of GLSL texts (vertex and fragment) built into one OpenGL program, with the user
// uniform definitions and the message of the last build.
//
// Building never throws: a compile or link failure leaves the driver's message in `compileLog`
// (and on standard error) and the program simply draws nothing until it builds again. Loaded
// data-only (LoadOptions) nothing is built and no GL object is made.
//
// Reserved names every draw sets (see Effect::setStandardUniforms):
//   float beat, vec2 iTime2, int sound, sampler2D sound_texture (unit 16),
//   sampler2D tex (unit 0), tex1 .. tex15 (units 1 .. 15), vec2 resolution,
//   vec3 camera_position, vec3 camera_rotation.
// A fragment source in the mainImage convention is compiled with the ShaderToy inputs declared
// in front of it (see ShaderToySource.h); their locations are kept in `shaderToyLocations`. A
// source behind the ShaderToy header is compiled as written first and gets that form only when
// it does not compile as written.
// Vertex attributes are bound before linking: "vp" (position) to 0, "vn" (normal) to 1 and
// "vt" (texture coordinate) to 2, the indices scene geometry feeds. A shader may instead
// declare explicit `layout(location = n)` inputs; those take precedence.
//
// A program may include a shared source, another program's fragment text (ShaderToy's Common
// code) that every build puts in front of its own fragment text (withCommonSource): messages of
// the shared lines name that text's lines, source string 1. The shared program itself is never
// built; the Shader Editor rebuilds the programs that include it when it is edited.
//
// JSON: "vertex_shader_filename", "fragment_shader_filename", "uniform_defs" and, unless the
// project is saved with its files, "vertex_shader_source" and "fragment_shader_source". The
// presence of "fragment_shader_source" decides whether the texts come from the JSON or from
// the two files. Written only when used: "shared_source" (true) on a shared program, and
// "common_shader" (the shared program's fragment file name) on one that includes it.
// Binary: vertex file name, vertex source, fragment file name, fragment source (string
// records), u64 definition count, the definitions; the two keys of a shared source travel in
// the project's extension block (Demo) as extensionJson.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "persistence/ISerializable.h"
#include "render/LoadOptions.h"
#include "render/References.h"
#include "render/ShaderToySource.h"
#include "render/SourceFileGuard.h"
#include "render/UniformDef.h"

namespace velloran {

inline constexpr int TextureUnitCount = 16;  // units with a sampler name: tex, tex1 .. tex15
inline constexpr int SoundTextureUnit = 16;  // where "sound_texture" is bound
inline constexpr int PositionAttribute = 0;  // "vp"
inline constexpr int NormalAttribute = 1;    // "vn"
inline constexpr int TexCoordAttribute = 2;  // "vt"
inline constexpr const char* CompileSuccessMessage = "Compilation successful.";
inline constexpr const char* LinkerErrorPrefix = "LINKER ERROR: ";
inline constexpr const char* DefaultVertexFilename = "resources/default.vert";
inline constexpr const char* DefaultFragmentFilename = "resources/untitled.frag";
inline constexpr const char* SharedSourceLog = "Shared source: built in front of the programs that include it.";

class ShaderProgram : public ISerializable {
public:
    // The default vertex shader and an empty fragment shader, built at once. The empty
    // fragment shader fails to compile; assign a fragment source and `recompile`.
    ShaderProgram();
    explicit ShaderProgram(LoadOptions options);
    // Both texts given, built at once (with `common` in front of the fragment text); the file
    // names are the defaults.
    ShaderProgram(std::string vertexSource, std::string fragmentSource, const ShaderProgram* common = nullptr,
                  LoadOptions options = {});
    // Empty fields, then fromJson / readBinary (each ends with a build). An object naming a
    // "common_shader" is built by resolveCommon, once the program it names exists.
    explicit ShaderProgram(JsonValue& value, LoadOptions options = {});
    explicit ShaderProgram(BinaryReader& in, LoadOptions options = {});
    // Read without the build: a project reads its programs' extension keys after the record
    // and then calls `recompile`.
    struct DeferBuild {};
    ShaderProgram(BinaryReader& in, DeferBuild, LoadOptions options = {});
    ~ShaderProgram() override;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Re-sends both texts to the existing shader objects and compiles them; does not link,
    // so the program that draws stays the previous one until `link` or `recompile`.
    void compileShaders();
    // A new program object from both shaders, then `lookupLocations`.
    void link();
    // Locations of the reserved names, of "vp" and of every uniform definition.
    void lookupLocations();
    // Deletes the program and both shaders and builds everything again (the editor's Compile).
    void recompile();

    // Notes "Loading file <path>" on standard error and reads each text from its file (a missing
    // file goes to fileNotFound, persistence/MissingFiles.h: noted with an empty text while a
    // MissingFileLog is open, else LoadError and neither text changes). Does not compile.
    void loadSourcesFromFiles();
    // After the texts came from the project itself: each source file beside it that holds
    // another text is marked (render/SourceFileGuard.h), so no save writes over it unasked.
    void noteSourceFilesBesideEmbedded();
    // Writes both texts to their files, except a file another program changed that this
    // program has not taken in (render/SourceFileGuard.h): its save is held back and its record
    // marked. Returns the files held back. Throws SaveError when a name points outside the
    // working directory or a file cannot be written.
    std::vector<std::string> saveSourcesToFiles();
    // The source files whose save is held back until the user chooses their text or the disk's.
    std::vector<std::string> heldBackFiles() const;

    // With `projectFiles` the texts are written to their files first and left out of the JSON.
    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    // "shared_source" and "common_shader" when used; an empty object otherwise.
    JsonValue extensionJson() const;
    // Takes the two keys (absent ones clear them); the common program is found by resolveCommon.
    void readExtensionJson(const JsonValue& value);
    // Finds the program the last JSON read named as its common source among `programs` (by
    // fragment file name) and builds, when it named one; a name not found is noted and the
    // program builds without it.
    void resolveCommon(const NameMap<ShaderProgram>& programs);
    // The fragment file name of the program named as the common source, as last read.
    const std::string& commonKey() const { return commonKey_; }

    // True when the current program object linked; an unlinked program is never drawn.
    bool isLinked() const { return linked_; }
    // False while the texts were never given to a driver (objects loaded data-only): whether they
    // build is then unknown, not false.
    bool wasBuilt() const { return built_; }
    // How many texts the last compile of the fragment stage handed the driver: 1, or 2 when a
    // source behind the ShaderToy header failed as written and was tried in the ShaderToy form.
    int fragmentCompileCount() const { return fragmentCompileCount_; }
    // How many times a program object was linked: it changes with every rebuild, while the
    // object's GL name may come back the same.
    uint32_t linkCount() const { return linkCount_; }

    LoadOptions loadOptions;
    std::string vertexSource;
    std::string fragmentSource;
    std::string vertexFilename;
    std::string fragmentFilename;  // also the program's key in JSON references
    UniformDefList uniformDefs;
    const ShaderProgram* common = nullptr;  // shared source in front of the fragment text; not owned
    bool sharedSource = false;              // this text is included by others and never built alone
    std::string compileLog;                 // message of the last build, shown by the editor
    SourceFileRecord vertexOnDisk;          // what the program knows of its source files
    SourceFileRecord fragmentOnDisk;

    uint32_t vertexShader = 0;
    uint32_t fragmentShader = 0;
    uint32_t programId = 0;
    int32_t beatLocation = -1;
    int32_t iTime2Location = -1;
    int32_t soundLocation = -1;
    std::array<int32_t, TextureUnitCount> texLocations{};
    int32_t resolutionLocation = -1;
    int32_t cameraPositionLocation = -1;
    int32_t cameraRotationLocation = -1;
    int32_t soundTextureLocation = -1;
    int32_t vpAttribLocation = -1;
    // Indexed by ShaderToyInput; -1 for an input the program does not use.
    std::array<int32_t, ShaderToyInputCount> shaderToyLocations{};
    int32_t shaderToyLocation(ShaderToyInput input) const {
        return shaderToyLocations[static_cast<std::size_t>(input)];
    }

private:
    struct Unbuilt {};
    ShaderProgram(Unbuilt, LoadOptions options);
    void build();
    void readRecord(BinaryReader& in);
    void createShaders();
    void compileFragmentShader();
    void recordCompileLog(const std::string& log, const std::string& fileName, bool fragment);
    void deleteGlObjects();

    std::string commonKey_;
    bool linked_ = false;
    bool built_ = false;
    int fragmentCompileCount_ = 0;
    uint32_t linkCount_ = 0;
};

// The sampler name of texture unit `unit`: "tex" for 0, "tex1" .. "tex15" after it.
std::string textureSamplerName(int unit);

// A program of its own outside the project (`stage` GL_VERTEX_SHADER or GL_FRAGMENT_SHADER):
// the compiled stage, or 0 with the driver's message added to `log`.
uint32_t compileShaderStage(uint32_t stage, const std::string& text, std::string& log);
// The two stages linked (both are deleted either way), or 0 with the message added to `log`.
uint32_t linkShaderStages(uint32_t vertex, uint32_t fragment, std::string& log);

}  // namespace velloran

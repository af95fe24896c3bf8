#include "render/ShaderProgram.h"

#include <GL/glew.h>

#include <cstdio>
#include <optional>

#include "platform/Diagnostics.h"
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "persistence/SaveError.h"
#include "persistence/MissingFiles.h"
#include "persistence/WholeFile.h"
#include "persistence/ResourcePath.h"
#include "render/ShaderErrors.h"
#include "render/ShaderSources.h"
#include "render/ShaderToySource.h"

namespace velloran {

namespace {

// Info logs are fetched into a buffer of this size (at most 1023 characters are kept).
constexpr GLsizei InfoLogCapacity = 1024;

// The length GL returns leaves out the terminating null, so an empty log gives an empty string,
// which recordCompileLog takes as nothing to report.
std::string shaderInfoLog(GLuint shader) {
    char buffer[InfoLogCapacity] = {};
    GLsizei length = 0;
    glGetShaderInfoLog(shader, InfoLogCapacity, &length, buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string programInfoLog(GLuint program) {
    char buffer[InfoLogCapacity] = {};
    GLsizei length = 0;
    glGetProgramInfoLog(program, InfoLogCapacity, &length, buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

// A build log on standard error, as the driver wrote it.
void printBuildLog(const std::string& log) {
    std::string text = log;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::fprintf(stderr, "%s\n", text.c_str());
}

// The build messages of one shader file take the place of that file's earlier ones in the
// message log: a program rebuilt at every keystroke lists the errors of its latest build, and a
// fixed file none. Each message is "file:line: text" (the line as the driver counts it).
// Messages of source string 1 are on the lines of the shared source `commonName`.
void logBuildMessages(const std::string& topic, const std::string& fileName, std::string_view log,
                      const std::string& commonName = {}) {
    std::vector<Message> messages;
    for (ShaderMessage found : parseShaderLog(log)) {
        std::string place = !commonName.empty() && takeSharedSourceLine(found) ? commonName : fileName;
        if (found.line > 0) place += (place.empty() ? "" : ":") + std::to_string(found.line);
        Message message;
        message.time = std::chrono::system_clock::now();
        message.severity = found.warning ? MessageSeverity::Warning : MessageSeverity::Error;
        message.source = MessageSource::Compile;
        message.text = place.empty() ? found.text : place + ": " + found.text;
        messages.push_back(std::move(message));
    }
    messageLog().replaceTopic(topic + fileName, std::move(messages));
}

// The messages of `log` one a line, each as "file:line: text", on the lines of the shared source
// `commonName` or of `fileName`.
std::string placedMessages(std::string_view log, const std::string& fileName, const std::string& commonName) {
    std::string text;
    for (ShaderMessage found : parseShaderLog(log)) {
        if (found.line > 0) {
            text += takeSharedSourceLine(found) ? commonName : fileName;
            text += ":" + std::to_string(found.line) + ": ";
        }
        text += found.text + "\n";
    }
    return text;
}

// What the context offers mainImage sources; every context of the process comes from the same
// driver, so it is asked once.
const GlslTarget& driverGlslTarget() {
    // The static is filled on the first call, which therefore needs a current GL context; later
    // calls make no GL calls.
    static const GlslTarget target = [] {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
        std::vector<std::string> extensions;
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i)
            if (const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))))
                extensions.emplace_back(name);
        return chooseGlslTarget(version ? version : "", extensions);
    }();
    return target;
}

}  // namespace

std::string textureSamplerName(int unit) {
    // Unit 0 is plain "tex" and unit 3 is "tex3"; there is no "tex0".
    if (unit == 0) return "tex";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "tex%d", unit);
    return buffer;
}

ShaderProgram::ShaderProgram(Unbuilt, LoadOptions options) : loadOptions(options) {
    texLocations.fill(-1);
    shaderToyLocations.fill(-1);
}

ShaderProgram::ShaderProgram() : ShaderProgram(LoadOptions{}) {}

ShaderProgram::ShaderProgram(LoadOptions options)
    : ShaderProgram(std::string(DefaultVertexSource), std::string(), nullptr, options) {}

ShaderProgram::ShaderProgram(std::string vertex, std::string fragment, const ShaderProgram* includes,
                             LoadOptions options)
    : ShaderProgram(Unbuilt{}, options) {
    vertexSource = std::move(vertex);
    fragmentSource = std::move(fragment);
    vertexFilename = DefaultVertexFilename;
    fragmentFilename = DefaultFragmentFilename;
    common = includes;
    build();
}

ShaderProgram::ShaderProgram(JsonValue& value, LoadOptions options) : ShaderProgram(Unbuilt{}, options) {
    fromJson(value);
}

ShaderProgram::ShaderProgram(BinaryReader& in, LoadOptions options) : ShaderProgram(Unbuilt{}, options) {
    readBinary(in);
}

ShaderProgram::ShaderProgram(BinaryReader& in, DeferBuild, LoadOptions options) : ShaderProgram(Unbuilt{}, options) {
    readRecord(in);
}

ShaderProgram::~ShaderProgram() { deleteGlObjects(); }

void ShaderProgram::loadSourcesFromFiles() {
    requireReadableResourcePath(vertexFilename);
    requireReadableResourcePath(fragmentFilename);
    auto read = [](const std::string& path) -> std::optional<std::string> {
        progressNotice("Loading file %s", path.c_str());
        auto bytes = readFileIfPresent(path);
        if (!bytes) {
            fileNotFound(path);
            return std::nullopt;
        }
        return withoutByteOrderMark(std::string(bytes->begin(), bytes->end()));
    };
    // Both files are read before either text changes: a missing one may end the read.
    std::optional<std::string> vertex = read(vertexFilename);
    std::optional<std::string> fragment = read(fragmentFilename);
    vertexSource = vertex.value_or(std::string());
    fragmentSource = fragment.value_or(std::string());
    // A missing file leaves its record unknown: the program's empty text is not the file's.
    vertexOnDisk = {};
    fragmentOnDisk = {};
    if (vertex) noteSourceWritten(vertexOnDisk, vertexSource);
    if (fragment) noteSourceWritten(fragmentOnDisk, fragmentSource);
}

namespace {

std::optional<std::string> readSourceFileText(const std::string& path) {
    try {
        auto bytes = readFileIfPresent(path);
        if (!bytes) return std::nullopt;
        // The byte order mark is dropped as in loadSourcesFromFiles, so a file that has one still
        // compares equal to the text loaded from it.
        return withoutByteOrderMark(std::string(bytes->begin(), bytes->end()));
    } catch (const LoadError& error) {
        // The caller is saving at this point, so a failed read is passed on as a SaveError that
        // names the file.
        throw SaveError(std::string("Cannot read ") + path + " to compare it before saving: " + error.what());
    }
}

// The file's text for a comparison at load; none when it is missing, unreadable or outside the
// project folder (which a binary project may name and nothing ever reads).
std::optional<std::string> sourceFileTextIfReadable(const std::string& path) {
    if (!isInsideProjectFolder(path)) return std::nullopt;
    try {
        auto bytes = readFileIfPresent(path);
        if (!bytes) return std::nullopt;
        return withoutByteOrderMark(std::string(bytes->begin(), bytes->end()));
    } catch (const LoadError&) {
        return std::nullopt;
    }
}

}  // namespace

void ShaderProgram::noteSourceFilesBesideEmbedded() {
    noteEmbeddedText(vertexOnDisk, vertexSource, sourceFileTextIfReadable(vertexFilename));
    noteEmbeddedText(fragmentOnDisk, fragmentSource, sourceFileTextIfReadable(fragmentFilename));
}

std::vector<std::string> ShaderProgram::saveSourcesToFiles() {
    requireWritableResourcePath(vertexFilename);
    requireWritableResourcePath(fragmentFilename);
    std::vector<std::string> heldBack;
    auto save = [&](const std::string& path, const std::string& text, SourceFileRecord& record) {
        switch (decideSourceWrite(record, text, readSourceFileText(path))) {
            case SourceWrite::Write:
                writeResourceFile(path, text.data(), text.size(), OutsideChanges::Checked);
                noteSourceWritten(record, text);
                break;
            case SourceWrite::Skip: break;
            case SourceWrite::HoldBack: heldBack.push_back(path); break;
        }
    };
    save(vertexFilename, vertexSource, vertexOnDisk);
    // Both stages may name one file; the second look sees what the first wrote.
    save(fragmentFilename, fragmentSource, fragmentOnDisk);
    return heldBack;
}

std::vector<std::string> ShaderProgram::heldBackFiles() const {
    std::vector<std::string> files;
    if (vertexOnDisk.marked()) files.push_back(vertexFilename);
    if (fragmentOnDisk.marked()) files.push_back(fragmentFilename);
    return files;
}

JsonValue ShaderProgram::toJson(bool projectFiles) {
    JsonValue json = JsonValue::object();
    json.member("vertex_shader_filename") = JsonValue(vertexFilename);
    json.member("fragment_shader_filename") = JsonValue(fragmentFilename);
    if (projectFiles) {
        saveSourcesToFiles();
    } else {
        json.member("vertex_shader_source") = JsonValue(vertexSource);
        json.member("fragment_shader_source") = JsonValue(fragmentSource);
    }
    JsonValue& defs = json.member("uniform_defs");
    defs = JsonValue::array();
    for (auto& def : uniformDefs) defs.append(def->toJson(projectFiles));
    JsonValue extension = extensionJson();
    for (const auto& [key, member] : extension.members()) json.member(key) = member;
    return json;
}

JsonValue ShaderProgram::extensionJson() const {
    JsonValue json = JsonValue::object();
    if (sharedSource) json.member("shared_source") = JsonValue(true);
    if (common) json.member("common_shader") = JsonValue(common->fragmentFilename);
    return json;
}

void ShaderProgram::readExtensionJson(const JsonValue& value) {
    const JsonValue* shared = value.find("shared_source");
    sharedSource = shared && shared->toBool();
    const JsonValue* includes = value.find("common_shader");
    commonKey_ = includes ? includes->toText() : std::string();
    common = nullptr;
}

void ShaderProgram::resolveCommon(const NameMap<ShaderProgram>& programs) {
    if (commonKey_.empty()) return;
    common = lookUpReference(programs, commonKey_);
    if (common == this) common = nullptr;
    if (!common) notice("Shader %s: common source %s not found", fragmentFilename.c_str(), commonKey_.c_str());
    recompile();
}

void ShaderProgram::writeBinary(BinaryWriter& out) {
    // readBinary reads the fields in exactly this order, so a change here has to be made there
    // too.
    out.writeString(vertexFilename);
    out.writeString(vertexSource);
    out.writeString(fragmentFilename);
    out.writeString(fragmentSource);
    out.writeCount(uniformDefs.size());
    for (auto& def : uniformDefs) def->writeBinary(out);
}

void ShaderProgram::fromJson(JsonValue& value) {
    vertexFilename = value.member("vertex_shader_filename").toText();
    fragmentFilename = value.member("fragment_shader_filename").toText();
    if (value.hasKey("fragment_shader_source")) {
        vertexSource = value.member("vertex_shader_source").toText();
        fragmentSource = value.member("fragment_shader_source").toText();
        noteSourceFilesBesideEmbedded();
    } else {
        loadSourcesFromFiles();
    }
    uniformDefs.clear();
    if (value.hasKey("uniform_defs"))
        for (JsonValue& element : value.member("uniform_defs").elements())
            uniformDefs.push_back(std::make_unique<UniformDef>(element));
    readExtensionJson(value);
    // A program that includes a shared source builds once it is found (resolveCommon).
    if (commonKey_.empty()) recompile();
}

void ShaderProgram::readBinary(BinaryReader& in) {
    readRecord(in);
    recompile();
}

void ShaderProgram::readRecord(BinaryReader& in) {
    vertexFilename = in.readString();
    vertexSource = in.readString();
    fragmentFilename = in.readString();
    fragmentSource = in.readString();
    noteSourceFilesBesideEmbedded();
    const uint64_t count = in.readCheckedCount(MinUniformDefRecordSize);
    uniformDefs.clear();
    for (uint64_t i = 0; i < count; ++i) uniformDefs.push_back(std::make_unique<UniformDef>(in));
}

void ShaderProgram::build() {
    if (sharedSource) compileLog = SharedSourceLog;
    if (loadOptions.dataOnly || sharedSource) return;
    built_ = true;
    createShaders();
    compileShaders();
    link();
}

void ShaderProgram::createShaders() {
    vertexShader = glCreateShader(GL_VERTEX_SHADER);
    fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
}

namespace {

struct CompileResult {
    bool compiled;
    std::string log;
};

CompileResult compileText(uint32_t shader, const std::string& text) {
    const GLchar* data = text.data();
    const GLint length = static_cast<GLint>(text.size());
    // The length is passed along, so GL does not look for a terminating null. The text is sent as
    // one string, which is why drivers name source 0.
    glShaderSource(shader, 1, &data, &length);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return {status == GL_TRUE, shaderInfoLog(shader)};
}

}  // namespace

// Makes a shader outside of any ShaderProgram. The caller owns the returned shader; on failure it
// gets 0 and the messages are appended to log, which keeps what earlier stages put there. Messages
// of a successful compile are not passed on.
uint32_t compileShaderStage(uint32_t stage, const std::string& text, std::string& log) {
    const GLuint shader = glCreateShader(stage);
    const CompileResult result = compileText(shader, text);
    if (result.compiled) return shader;
    log += result.log;
    glDeleteShader(shader);
    return 0;
}

// Takes over both shaders, whether or not linking succeeds. GL keeps an attached shader until its
// program is deleted, so flagging them right after the link ties their life to the program's.
uint32_t linkShaderStages(uint32_t vertex, uint32_t fragment, std::string& log) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return program;
    log += programInfoLog(program);
    glDeleteProgram(program);
    return 0;
}

void ShaderProgram::recordCompileLog(const std::string& driverLog, const std::string& fileName, bool fragment) {
    const std::string commonName = fragment && common ? common->fragmentFilename : std::string();
    logBuildMessages("compile ", fileName, driverLog, commonName);
    // With a shared source in front, each message names its file and line there.
    const std::string log = commonName.empty() ? driverLog : placedMessages(driverLog, fileName, commonName);
    if (log.empty()) {
        compileLog = CompileSuccessMessage;
    } else {
        printBuildLog(log);
        compileLog = log;
    }
}

void ShaderProgram::compileShaders() {
    // A shared source, or a program loaded data-only, has no shader objects to compile.
    if (vertexShader == 0 || fragmentShader == 0) return;
    recordCompileLog(compileText(vertexShader, vertexSource).log, vertexFilename, false);
    compileFragmentShader();
}

void ShaderProgram::compileFragmentShader() {
    // A source behind the ShaderToy header may have a second form to try. The first form is
    // compiled in the program's own shader object; a later one in a fresh object, which replaces
    // it only when it compiles, so a failure keeps the first form's messages on the user's lines.
    const std::vector<std::string> texts = fragmentCompileTexts(
        common ? withCommonSource(common->fragmentSource, fragmentSource) : fragmentSource, driverGlslTarget());
    const CompileResult first = compileText(fragmentShader, texts.front());
    fragmentCompileCount_ = 1;
    if (!first.compiled) {
        for (std::size_t i = 1; i < texts.size(); ++i) {
            const GLuint candidate = glCreateShader(GL_FRAGMENT_SHADER);
            const CompileResult result = compileText(candidate, texts[i]);
            ++fragmentCompileCount_;
            if (result.compiled) {
                // A program still linked with the old object keeps it until the next link.
                glDeleteShader(fragmentShader);
                fragmentShader = candidate;
                recordCompileLog(result.log, fragmentFilename, true);
                return;
            }
            glDeleteShader(candidate);
        }
    }
    recordCompileLog(first.log, fragmentFilename, true);
}

void ShaderProgram::link() {
    ++linkCount_;
    // Each link starts from a new program object, so uniform values set on the old one are gone
    // and locations must be looked up again.
    if (programId != 0) glDeleteProgram(programId);
    programId = glCreateProgram();
    glAttachShader(programId, vertexShader);
    glAttachShader(programId, fragmentShader);
    // Attribute bindings take effect only at the next glLinkProgram, so they come before it. Fixed
    // numbers let vertex data be set up the same way for each program linked here.
    glBindAttribLocation(programId, PositionAttribute, "vp");
    glBindAttribLocation(programId, NormalAttribute, "vn");
    glBindAttribLocation(programId, TexCoordAttribute, "vt");
    glLinkProgram(programId);
    std::string log = programInfoLog(programId);
    // An empty log is passed on without the prefix; with it, the parser would see a line and log a
    // message on every clean link.
    logBuildMessages("link ", fragmentFilename, log.empty() ? log : LinkerErrorPrefix + log);
    if (!log.empty()) {
        printBuildLog(LinkerErrorPrefix + log);
        compileLog += "\n";
        compileLog += LinkerErrorPrefix;
        compileLog += log;
    }
    GLint status = GL_FALSE;
    glGetProgramiv(programId, GL_LINK_STATUS, &status);
    // Has to be set before lookupLocations, which skips the GL queries when it is false.
    linked_ = status == GL_TRUE;
    lookupLocations();
}

void ShaderProgram::lookupLocations() {
    // Querying an unlinked program only raises GL errors; every name is absent from it.
    auto uniform = [this](const char* name) -> int32_t { return linked_ ? glGetUniformLocation(programId, name) : -1; };
    beatLocation = uniform("beat");
    iTime2Location = uniform("iTime2");
    soundLocation = uniform("sound");
    soundTextureLocation = uniform("sound_texture");
    for (int unit = 0; unit < TextureUnitCount; ++unit)
        texLocations[static_cast<std::size_t>(unit)] = uniform(textureSamplerName(unit).c_str());
    resolutionLocation = uniform("resolution");
    cameraPositionLocation = uniform("camera_position");
    cameraRotationLocation = uniform("camera_rotation");
    for (int input = 0; input < ShaderToyInputCount; ++input)
        shaderToyLocations[static_cast<std::size_t>(input)] =
            uniform(ShaderToyInputNames[static_cast<std::size_t>(input)]);
    vpAttribLocation = linked_ ? glGetAttribLocation(programId, "vp") : -1;
    for (auto& def : uniformDefs) def->location = uniform(def->name.c_str());
}

void ShaderProgram::recompile() {
    // createShaders overwrites the shader ids, so the old objects have to be freed first or they
    // would leak.
    deleteGlObjects();
    build();
}

void ShaderProgram::deleteGlObjects() {
    // The tests keep a program that was never built from making GL calls, which matters without a
    // context. Zeroing the ids afterwards makes a second call do nothing in GL.
    if (programId != 0) glDeleteProgram(programId);
    if (vertexShader != 0) glDeleteShader(vertexShader);
    if (fragmentShader != 0) glDeleteShader(fragmentShader);
    programId = vertexShader = fragmentShader = 0;
    linked_ = false;
}

}  // namespace velloran

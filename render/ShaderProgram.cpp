#include "render/ShaderProgram.h"

#include <GL/glew.h>

#include <cstdio>

#include "render/ShaderSources.h"

namespace velloran {

namespace {

// Info logs are fetched into a buffer of this size (at most 1023 characters are kept).
constexpr GLsizei InfoLogCapacity = 1024;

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

}  // namespace

std::string textureSamplerName(int unit) {
    if (unit == 0) return "tex";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "tex%d", unit);
    return buffer;
}

ShaderProgram::ShaderProgram(Unbuilt) { texLocations.fill(-1); }

ShaderProgram::ShaderProgram()
    : ShaderProgram(std::string(DefaultVertexSource), std::string()) {}

ShaderProgram::ShaderProgram(std::string vertex, std::string fragment) : ShaderProgram(Unbuilt{}) {
    vertexSource = std::move(vertex);
    fragmentSource = std::move(fragment);
    vertexFilename = DefaultVertexFilename;
    fragmentFilename = DefaultFragmentFilename;
    build();
}

ShaderProgram::~ShaderProgram() { deleteGlObjects(); }

void ShaderProgram::build() {
    createShaders();
    compileShaders();
    link();
}

void ShaderProgram::createShaders() {
    vertexShader = glCreateShader(GL_VERTEX_SHADER);
    fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
}

void ShaderProgram::compileShader(uint32_t shader, const std::string& source) {
    const GLchar* text = source.data();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    std::string log = shaderInfoLog(shader);
    if (log.empty()) {
        compileLog = CompileSuccessMessage;
    } else {
        std::printf("%s\n", log.c_str());
        compileLog = log;
    }
}

void ShaderProgram::compileShaders() {
    compileShader(vertexShader, vertexSource);
    compileShader(fragmentShader, fragmentSource);
}

void ShaderProgram::link() {
    if (programId != 0) glDeleteProgram(programId);
    programId = glCreateProgram();
    glAttachShader(programId, vertexShader);
    glAttachShader(programId, fragmentShader);
    glBindAttribLocation(programId, PositionAttribute, "vp");
    glBindAttribLocation(programId, NormalAttribute, "vn");
    glBindAttribLocation(programId, TexCoordAttribute, "vt");
    glLinkProgram(programId);
    std::string log = programInfoLog(programId);
    if (!log.empty()) {
        std::printf("%s%s\n", LinkerErrorPrefix, log.c_str());
        compileLog += "\n";
        compileLog += LinkerErrorPrefix;
        compileLog += log;
    }
    GLint status = GL_FALSE;
    glGetProgramiv(programId, GL_LINK_STATUS, &status);
    linked_ = status == GL_TRUE;
    lookupLocations();
}

void ShaderProgram::lookupLocations() {
    // Querying an unlinked program only raises GL errors; every name is absent from it.
    auto uniform = [this](const char* name) -> int32_t {
        return linked_ ? glGetUniformLocation(programId, name) : -1;
    };
    beatLocation = uniform("beat");
    iTime2Location = uniform("iTime2");
    soundLocation = uniform("sound");
    soundTextureLocation = uniform("sound_texture");
    for (int unit = 0; unit < TextureUnitCount; ++unit)
        texLocations[static_cast<std::size_t>(unit)] = uniform(textureSamplerName(unit).c_str());
    resolutionLocation = uniform("resolution");
    cameraPositionLocation = uniform("camera_position");
    cameraRotationLocation = uniform("camera_rotation");
    vpAttribLocation = linked_ ? glGetAttribLocation(programId, "vp") : -1;
    for (auto& def : uniformDefs) def->location = uniform(def->name.c_str());
}

void ShaderProgram::recompile() {
    deleteGlObjects();
    build();
}

void ShaderProgram::deleteGlObjects() {
    if (programId != 0) glDeleteProgram(programId);
    if (vertexShader != 0) glDeleteShader(vertexShader);
    if (fragmentShader != 0) glDeleteShader(fragmentShader);
    programId = vertexShader = fragmentShader = 0;
    linked_ = false;
}

}  // namespace velloran

/*
 * Reads back the info logs OpenGL keeps for a program's vertex and fragment shader objects, one
 * text per stage.
 */
#include "render/ShaderStageLogs.h"

#include <GL/glew.h>

#include "render/ShaderProgram.h"

namespace velloran {

namespace {

std::string infoLog(uint32_t shader) {
    if (shader == 0) return {};
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in this length, so 1 means an empty log.
    if (length <= 1) return {};
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    return log;
}

}  // namespace

ShaderStageLogs readStageLogs(const ShaderProgram& program) {
    return {infoLog(program.vertexShader), infoLog(program.fragmentShader)};
}

}  // namespace velloran

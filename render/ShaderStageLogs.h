#pragma once
// The driver's messages of a program's last build, one per stage. `compileLog` keeps only the
// last compile (the fragment stage) and the link message; an editor that marks lines needs
// both stages apart. The driver keeps each shader's log until its next compile.

#include <string>

namespace velloran {

class ShaderProgram;

struct ShaderStageLogs {
    std::string vertex;
    std::string fragment;
};

// Needs the program's GL context current; a program without shader objects gives empty logs.
ShaderStageLogs readStageLogs(const ShaderProgram& program);

}  // namespace velloran

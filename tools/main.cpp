// velloran-tool: the project-file work of the editor for scripts and build pipelines.
//   velloran-tool convert IN OUT     JSON <-> binary by the names' extensions
//   velloran-tool export PROJECT OUT a player executable playing PROJECT
//   velloran-tool info PROJECT       counts, tempo and every problem found
// Run it from the project's folder: JSON projects name their resource files relative to it.

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "project/Demo.h"
#include "persistence/LoadError.h"
#include "project/ProjectFiles.h"
#include "project/ProjectInspection.h"
#include "persistence/SaveError.h"
#include "platform/Platform.h"

using namespace velloran;

namespace {

constexpr const char* Usage =
    "Usage: velloran-tool COMMAND ...\n"
    "Works on Velloran projects without opening the editor.\n"
    "\n"
    "  convert IN OUT       convert a project between JSON and binary; a name ending in \".json\"\n"
    "                       is a complete JSON project, any other name the binary project record\n"
    "  export PROJECT OUT   write a stand-alone player executable that plays PROJECT once\n"
    "                       (the velloran program beside this tool with the project appended)\n"
    "  info PROJECT         print the object counts, end beat, tempo and beat offset, and every\n"
    "                       problem found (references matching nothing, group cycles, duplicate\n"
    "                       names); exits 1 when the project cannot be read\n"
    "  --help               show this text\n"
    "\n"
    "Run it from the project's folder: JSON projects name their resource files relative to it.\n"
    "Exit code 0 on success; otherwise a one-line message on standard error.\n";

bool isJsonName(std::string_view name) { return name.size() >= 5 && name.substr(name.size() - 5) == ".json"; }

std::unique_ptr<Demo> loadProject(const std::string& path) {
    return isJsonName(path) ? loadJsonProject(path) : loadBinaryProject(path);
}

// Project objects upload textures and compile shaders as they load: they need a GL context,
// which a hidden window gives. Sound is decoded but never played.
bool startGraphics() {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "velloran-tool: SDL_Init failed: %s\n", SDL_GetError());
        return false;
    }
    Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024);
    TTF_Init();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_Window* window = SDL_CreateWindow("velloran-tool", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !SDL_GL_CreateContext(window)) {
        std::fprintf(stderr, "velloran-tool: cannot create an OpenGL context: %s\n", SDL_GetError());
        return false;
    }
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::fprintf(stderr, "velloran-tool: cannot load the OpenGL functions\n");
        return false;
    }
    glGetError();
    return true;
}

std::string playerBesideTool() {
    std::string tool = platform::executablePath();
    const auto slash = tool.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : tool.substr(0, slash);
#ifdef _WIN32
    return platform::joinPath(folder, "velloran.exe");
#else
    return platform::joinPath(folder, "velloran");
#endif
}

int run(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(Usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    const int wanted = command == "info" ? 3 : 4;
    if ((command != "convert" && command != "export" && command != "info") || argc != wanted) {
        std::fprintf(stderr, "velloran-tool: unknown command or wrong arguments (see velloran-tool --help)\n");
        return 2;
    }
    if (!startGraphics()) return 1;

    std::unique_ptr<Demo> demo = loadProject(argv[2]);
    if (command == "info") {
        std::fputs(formatReport(inspectProject(*demo)).c_str(), stdout);
    } else if (command == "convert") {
        const std::string out = argv[3];
        if (isJsonName(out)) saveJsonProject(*demo, out, false);
        else saveBinaryProject(*demo, out);
    } else {
        exportExecutable(*demo, playerBesideTool(), argv[3]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int code = 1;
    try {
        code = run(argc, argv);
    } catch (const LoadError& error) {
        std::fprintf(stderr, "velloran-tool: cannot read %s: %s\n", argc > 2 ? argv[2] : "", error.what());
    } catch (const SaveError& error) {
        std::fprintf(stderr, "velloran-tool: cannot write: %s\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velloran-tool: %s\n", error.what());
    }
    std::fflush(stdout);
    // Project objects hold GL and mixer resources; the process ends without releasing them.
    std::_Exit(code);
}

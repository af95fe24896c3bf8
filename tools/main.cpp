// velloran-tool: the project-file work of the editor for scripts and build pipelines.
//   velloran-tool convert IN OUT     JSON <-> binary by the names' extensions
//   velloran-tool export PROJECT OUT a player executable playing PROJECT
//   velloran-tool info PROJECT       counts, tempo and every problem found
//   velloran-tool render [PROJECT] --out DIR ...  frames, sound and video of the project
//   velloran-tool join CHUNK_DIR... --out DIR [--video FILE]  chunks rendered apart made one render
//   velloran-tool import-shadertoy SHADER.json --out DIR [--end SECONDS]  a new project from ShaderToy
// Run it from the project's folder: JSON projects name their resource files relative to it.
//
// Pipelines run where there is no display, and convert, export and info only read and write
// files: the project is loaded data-only (LoadOptions), so no window, GL context, mixer or
// font engine is ever opened. render draws, so it opens a GL context on a hidden window (see
// output/OfflineRender.h). Standard output carries the result alone; notices go to standard error.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "output/ChunkJoin.h"
#include "output/OfflineRender.h"
#include "output/RenderPlan.h"
#include "persistence/LoadError.h"
#include "persistence/SaveError.h"
#include "audio/AudioState.h"
#include "platform/Installed.h"
#include "platform/Platform.h"
#include "platform/PlatformState.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "project/ProjectInspection.h"
#include "project/ProjectState.h"
#include "project/ShaderToyImport.h"
#include "project/ShaderToySound.h"
#include "output/OfflineContext.h"
#include "output/RenderFailure.h"
#include "persistence/ShaderToyDocument.h"
#include "timeline/Event.h"

using namespace velloran;

namespace {

// Set by Ctrl+C and SIGTERM while a render or a join catches them (output/RenderInterrupt.h).
std::atomic<bool> interruptRequested{false};

extern "C" void onInterrupt(int) { interruptRequested.store(true); }

constexpr RenderInterrupt Interrupt{interruptRequested, onInterrupt};

constexpr const char* Usage =
    "Usage: velloran-tool [--verbose] COMMAND ...\n"
    "Works on Velloran projects without opening the editor; only render needs a display or EGL.\n"
    "\n"
    "  convert IN OUT       convert a project between JSON and binary; a name ending in \".json\"\n"
    "                       is a complete JSON project, any other name the binary project record\n"
    "  export [--windows] PROJECT OUT\n"
    "                       write a stand-alone player executable that plays PROJECT once\n"
    "                       (the velloran program beside this tool with the project appended);\n"
    "                       --windows writes a Windows player (velloran.exe beside this tool,\n"
    "                       which tools/build-windows.sh puts there) as one .exe file\n"
    "  info PROJECT         print the object counts, end beat, tempo and beat offset, and every\n"
    "                       problem found (resource files not found, references matching\n"
    "                       nothing, group cycles, duplicate names); exits 1 when the project\n"
    "                       cannot be read. Shaders are not compiled: that needs a GL\n"
    "                       driver, which the editor has\n"
    "  render [PROJECT] --out DIR [--fps N] [--size WxH] [--from BEAT] [--to BEAT] [--video FILE]\n"
    "                       render PROJECT (default content.dat.json) offscreen into\n"
    "                       DIR/frames/00000.png onward (default 60 fps, 1920x1080, the whole\n"
    "                       demo) and its sound into DIR/audio.wav; --video also encodes FILE\n"
    "                       (H.264 + AAC) with ffmpeg. Needs a GL driver; no window is shown\n"
    "  import-shadertoy SHADER.json --out DIR [--end SECONDS]\n"
    "                       make a new project in DIR (which must not exist or be empty) from\n"
    "                       a ShaderToy JSON file (the API's {\"Shader\": ...} or the site's\n"
    "                       export, a list of shaders): a program, effect and event per pass at\n"
    "                       60 BPM (a beat is a second), ending at SECONDS (default 60). Media\n"
    "                       the file only names get generated stand-ins, listed on standard error\n"
    "  --verbose            also show loading progress (\"Loading file ...\") on standard error\n"
    "  --version            print the version\n"
    "  --help               show this text\n"
    "\n"
    "Run it from the project's folder: JSON projects name their resource files relative to it.\n"
    "Standard output carries only the result (the report of info); notices go to standard error.\n"
    "Exit code 0 on success; otherwise a one-line message on standard error.\n";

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

// The arguments after the program name, without "--verbose" (accepted anywhere), which sets
// `verbose` instead.
std::vector<std::string> argumentsOf(int argc, char** argv, bool& verbose) {
    std::vector<std::string> all = platform::commandLineArguments(argc, argv);
    std::vector<std::string> args;
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (all[i] == "--verbose") verbose = true;
        else args.push_back(std::move(all[i]));
    }
    return args;
}

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes the imported project into a fresh folder beside `out` and renames it to `out` only when
// every file is written, so a failure (a full disk) leaves no half-written project behind and the
// same command can simply be run again. `out` is absent or an empty folder. Why it failed, or
// nothing.
std::optional<std::string> writeImportedProject(Demo& demo, const std::string& out) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = fs::absolute(platform::utf8Path(out), error);
    if (error) return error.message();
    const fs::path parent = target.parent_path();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path staging = parent / ("." + target.filename().string() + ".importing-" + std::to_string(stamp));
    fs::remove_all(staging, error);
    if (!fs::create_directories(staging / "resources", error))
        return "cannot create " + staging.string() + ": " + error.message();
    std::optional<std::string> failure;
    const fs::path before = fs::current_path();
    try {
        // The project names its files relative to its own folder.
        fs::current_path(staging);
        saveJsonProject(demo, "content.dat.json", true);
    } catch (const SaveError& saveError) {
        failure = saveError.what();
    } catch (const LoadError& loadError) {
        failure = loadError.what();
    }
    fs::current_path(before, error);
    if (!failure) {
        // `out` may be an empty folder, which the finished one replaces.
        if (fs::is_directory(target, error) && fs::is_empty(target, error)) fs::remove(target, error);
        fs::rename(staging, target, error);
        if (error) failure = "cannot move the finished project into place: " + error.message();
    }
    if (failure) fs::remove_all(staging, error);
    return failure;
}

// import-shadertoy: everything is read and checked before anything is written, so a refused
// document leaves no folder behind.
int importShaderToy(const std::vector<std::string>& args) {
    std::string input, out;
    float endSeconds = 60.0f;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--end" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            char* end = nullptr;
            endSeconds = std::strtof(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !(endSeconds > 0.0f) || !std::isfinite(endSeconds))
                throw UsageError("--end takes a number of seconds above 0, not \"" + text + "\"");
        } else if (input.empty() && !args[i].starts_with("--")) {
            input = args[i];
        } else {
            throw UsageError("import-shadertoy: unexpected argument \"" + args[i] + "\"");
        }
    }
    if (input.empty() || out.empty()) throw UsageError("import-shadertoy needs SHADER.json and --out DIR");

    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "velloran-tool: cannot read %s\n", input.c_str());
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<ShaderToyShader> shaders;
    try {
        shaders = parseShaderToyDocument(text.str());
        readShaderToyPassFiles(shaders, std::filesystem::path(input).parent_path().string());
    } catch (const LoadError& error) {
        std::fprintf(stderr, "velloran-tool: cannot import %s: %s\n", input.c_str(), error.what());
        return 1;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path outFolder = platform::utf8Path(out);
    if (fs::exists(outFolder, error) && !(fs::is_directory(outFolder, error) && fs::is_empty(outFolder, error))) {
        std::fprintf(stderr, "velloran-tool: %s already exists and is not an empty folder\n", out.c_str());
        return 1;
    }

    Demo demo({.dataOnly = true});
    demo.tempo.bpm = 60.0f;
    demo.tempo.endBeat = endSeconds;
    demo.tempo.beatOffset = 0.0f;
    ShaderToyImport import = buildShaderToyImport(demo, shaders, endSeconds, {});
    if (!import.soundCode.empty()) {
        if (auto problem = soundPassLengthProblem(endSeconds)) {
            std::fprintf(stderr, "velloran-tool: cannot import %s with --end %g: %s\n", input.c_str(),
                         static_cast<double>(endSeconds), problem->c_str());
            return 1;
        }
    }
    std::unique_ptr<OfflineContext> context;
    if (!import.soundCode.empty()) {
        // The Sound pass is played out on the GPU.
        try {
            context = std::make_unique<OfflineContext>();
        } catch (const RenderFailure& failure) {
            std::fprintf(stderr, "velloran-tool: cannot evaluate the Sound pass: %s\n", failure.what());
            return 1;
        }
        renderShaderToySoundtrack(import, endSeconds);
    }
    for (const std::string& line : import.standIns) std::fprintf(stderr, "velloran-tool: stand-in: %s\n", line.c_str());
    for (const std::string& line : import.notes) std::fprintf(stderr, "velloran-tool: %s\n", line.c_str());
    const std::size_t passes = import.effects.size();
    const std::size_t standIns = import.standIns.size();
    addShaderToyImport(demo, std::move(import));

    if (const auto failure = writeImportedProject(demo, out)) {
        std::fprintf(stderr, "velloran-tool: cannot import into %s: %s\n", out.c_str(), failure->c_str());
        return 1;
    }
    std::printf("%s: %zu passes, %zu events, %zu stand-ins\n", out.c_str(), passes, demo.events.size(), standIns);
    return 0;
}

int run(std::vector<std::string> args) {
    if (args.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (command == "--version" && args.size() == 1) {
        std::puts(VELLORAN_VERSION);
        return 0;
    }
    if (command == "render") {
        try {
            return runOfflineRender(parseRenderOptions({args.begin() + 1, args.end()}), Interrupt, true,
                                    VELLORAN_VERSION);
        } catch (const RenderUsageError& error) {
            std::fprintf(stderr, "velloran-tool: %s\n", error.what());
            return 2;
        }
    }
    if (command == "join") {
        try {
            return runChunkJoin(parseJoinOptions({args.begin() + 1, args.end()}), Interrupt);
        } catch (const RenderUsageError& error) {
            std::fprintf(stderr, "velloran-tool: %s\n", error.what());
            return 2;
        }
    }
    if (command == "import-shadertoy") {
        try {
            return importShaderToy(args);
        } catch (const UsageError& error) {
            std::fprintf(stderr, "velloran-tool: %s\n", error.what());
            return 2;
        }
    }
    std::string player;
    if (command == "export") {
        player = playerBesideTool();
        if (args.size() > 1 && args[1] == "--windows") {
            args.erase(args.begin() + 1);
            player = platform::windowsPlayerBeside(platform::executablePath());
            if (!std::filesystem::exists(platform::utf8Path(player))) {
                std::fprintf(stderr, "velloran-tool: no Windows player at %s; build it with tools/build-windows.sh\n",
                             player.c_str());
                return 1;
            }
        }
    }
    const size_t wanted = command == "info" ? 2 : 3;
    if ((command != "convert" && command != "export" && command != "info") || args.size() != wanted) {
        std::fprintf(stderr, "velloran-tool: unknown command or wrong arguments (see velloran-tool --help)\n");
        return 2;
    }
    // info reports missing resource files as problems; convert and export refuse them, since the
    // result would silently lack the files' contents.
    std::unique_ptr<Demo> demo =
        loadProjectFile(args[1], command == "info" ? MissingFiles::Keep : MissingFiles::Refuse, {.dataOnly = true});
    if (command == "info") {
        std::fputs(formatReport(inspectProject(*demo)).c_str(), stdout);
    } else if (command == "convert") {
        if (isJsonProjectName(args[2])) {
            std::error_code error;
            const bool inPlace =
                std::filesystem::equivalent(platform::utf8Path(args[1]), platform::utf8Path(args[2]), error);
            saveJsonProject(*demo, args[2], false);
            // The editor then loads everything from this file, no longer from resources/.
            if (inPlace)
                std::fprintf(stderr,
                             "velloran-tool: %s now holds every resource and shader source itself; the files in "
                             "resources/ are left as they are\n",
                             args[2].c_str());
        } else {
            saveBinaryProject(*demo, args[2]);
        }
    } else {
        exportExecutable(*demo, player, args[2]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The floors' run state, for the whole run: the process ends below without destroying it.
    PlatformState platformState;
    const Installation<PlatformState> platformInstalled(platformState);
    AudioState audioState;
    const Installation<AudioState> audioInstalled(audioState);
    ProjectState projectState;
    const Installation<ProjectState> projectInstalled(projectState);

    bool verbose = false;
    const std::vector<std::string> args = argumentsOf(argc, argv, verbose);
    shell().progressNotices = verbose;
    int code = 1;
    try {
        code = run(args);
    } catch (const LoadError& error) {
        std::fprintf(stderr, "velloran-tool: cannot read %s: %s\n", args.size() > 1 ? args[1].c_str() : "",
                     error.what());
    } catch (const SaveError& error) {
        std::fprintf(stderr, "velloran-tool: %s\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velloran-tool: %s\n", error.what());
    }
    // A result that never reached its reader is a failure the script must see.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "velloran-tool: cannot write to standard output\n");
        if (code == 0) code = 1;
    }
    // Freeing the project object by object would only cost time; the process ends here.
    std::_Exit(code);
}

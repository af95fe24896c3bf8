#pragma once
// The File menu's commands on the current project. Each reports through setStatus; a load that
// fails keeps the current project. What the editor keeps about the project (history,
// selections, backups) follows through the hooks it installs.

#include <functional>
#include <string>

namespace velloran {

class Demo;

void loadBinaryCommand();                 // "Load BIN": projectFileName
void loadJsonCommand();                   // "Load JSON": projectFileName + ".json"
void saveBinaryCommand();                 // "Save BIN"
void saveJsonCommand(bool projectFiles);  // "Save JSON (complete)" / "Save JSON (project)"
void exportExecutableCommand();           // "Export Executable": "demo.exe"
void exportWindowsExecutableCommand();    // "Export Executable (Windows)": "demo.exe" for Windows
// Where "Export Executable (Windows)" takes the Windows player from, and whether it is there.
std::string windowsPlayerPath();
bool windowsPlayerAvailable();
// What to do when it is not there.
constexpr const char* WindowsPlayerHint = "build the Windows player with tools/build-windows.sh";
void importMusicCommand();  // "Import resources/music.mp3": the soundtrack

// After a project became current: music from its start, effects primed, clock restarted.
void startCurrentProject();
// After the current project's soundtrack was replaced in place (an import brought one): the new
// one plays from the current beat, paused while playback is.
void playReplacedSoundtrack(Demo& demo);

// Notices from the commands above to the editor, which sets them in the session state
// (session/SessionState.h) when it first draws. An empty member is skipped.
struct ProjectCommandHooks {
    // A load made another project current; the previous one is still alive and it has not
    // started yet.
    std::function<void()> projectReplaced;
    // A save wrote the current project as it stands.
    std::function<void()> projectSaved;
    // A JSON save held back changed files of the project's programs: the project stays unsaved.
    std::function<void()> sourceHeldBack;
};
void setProjectCommandHooks(ProjectCommandHooks hooks);

}  // namespace velloran

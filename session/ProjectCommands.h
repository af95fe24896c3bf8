#pragma once
// The File menu's commands on the current project. Each reports through setStatus; a load that
// fails keeps the current project.

#include <string>

namespace velloran {

class Demo;

void loadBinaryCommand();                   // "Load BIN": projectFileName
void loadJsonCommand();                     // "Load JSON": projectFileName + ".json"
void saveBinaryCommand();                   // "Save BIN"
void saveJsonCommand(bool projectFiles);    // "Save JSON (complete)" / "Save JSON (project)"
void exportExecutableCommand();             // "Export Executable": "demo.exe"
void importMusicCommand();                  // "Import resources/music.mp3": the soundtrack

// After a project became current: music from its start, effects primed, clock restarted.
void startCurrentProject();

}  // namespace velloran

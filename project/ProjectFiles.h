#pragma once
// Project files on disk: the binary project ("content.dat"), the JSON project
// ("content.dat.json", complete or with its resources in their own files) and the exported
// player executable ("demo.exe": the program, the binary project, its length and "DEMO").
//
// Loads build a whole new Demo and throw LoadError for anything they cannot read, so the caller
// keeps its current project on failure. Saves throw SaveError when a file cannot be written.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/LoadOptions.h"

namespace velloran {

class Demo;

// The four bytes that end an executable carrying a project.
inline constexpr char FooterMagic[4] = {'D', 'E', 'M', 'O'};

// What a load does with a project that names resource files that cannot be opened: refuse it
// (LoadError "<project>: File not found: <path>", naming every missing file), which start-up
// turns into crash.txt and the editor into a status message while it keeps the open project;
// or take it as it is with the files listed in Demo::missingFiles (a report on the project).
enum class MissingFiles { Refuse, Keep };

// Every load makes the project's objects with `options` (data-only: no GL, font or sound state).
std::unique_ptr<Demo> loadBinaryProject(const std::string& path, MissingFiles missing = MissingFiles::Refuse,
                                        LoadOptions options = {});
// A JSON project; syntax errors are load errors (the first parser message names the problem).
std::unique_ptr<Demo> loadJsonProject(const std::string& path, MissingFiles missing = MissingFiles::Refuse,
                                      LoadOptions options = {});
// The project appended to an executable, or null when its last four bytes are not "DEMO".
std::unique_ptr<Demo> loadAppendedProject(const std::string& executablePath,
                                          MissingFiles missing = MissingFiles::Refuse, LoadOptions options = {});

// A project file name ending in ".json" names a JSON project; any other a binary one.
bool isJsonProjectName(std::string_view name);

// Any of the three kinds by its name and content: a name ending in ".json" is a JSON project;
// any other file is an exported player when it ends in "DEMO", else a binary project. The one
// loader of the command-line tools, so every command takes all three.
std::unique_ptr<Demo> loadProjectFile(const std::string& path, MissingFiles missing = MissingFiles::Refuse,
                                      LoadOptions options = {});

std::vector<uint8_t> binaryProjectBytes(Demo& demo);
void saveBinaryProject(Demo& demo, const std::string& path);
// The JSON text a save writes. With `projectFiles`, building it writes the resources, shader
// sources and the soundtrack (soundtrackFileName, project/Demo.h) to their own files; without,
// it touches no file.
std::string jsonProjectText(Demo& demo, bool projectFiles);
// With `projectFiles`, resources, shader sources and the soundtrack go to their own files; a
// file that already holds its bytes is not touched. A shader source file that another program
// changed while the project holds other edits of it is not written (render/SourceFileGuard.h),
// nor a resource file whose bytes on disk the project has not seen (Demo::resourceFiles, until
// a save finds the same bytes there again): the result lists such files, shader sources first;
// the rest of the project is saved.
std::vector<std::string> saveJsonProject(Demo& demo, const std::string& path, bool projectFiles);
// Shader source files whose save is held back, in program order.
std::vector<std::string> heldBackSourceFiles(const Demo& demo);
// The bytes of `executablePath` followed by the project, its length (u32) and "DEMO". The
// executable is read completely before `outputPath` is created; the result is executable.
void exportExecutable(Demo& demo, const std::string& executablePath, const std::string& outputPath);

}  // namespace velloran

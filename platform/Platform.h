#pragma once
// The few operating-system services that differ between Linux and Windows.

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::platform {

// Full path of the running executable (Linux: /proc/self/exe; Windows: the module file name, in
// UTF-8).
// Empty when it cannot be determined.
std::string executablePath();

// The program's arguments in UTF-8, the program name first. On Windows they are read from the
// wide-character command line (argc and argv are then ignored), so non-ASCII names survive
// whatever the system's code page.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The broken-down local time of `seconds` (localtime_r / localtime_s).
std::tm localTime(std::time_t seconds);

// A filesystem path from a UTF-8 name. Every std::string that becomes a path goes through it:
// on Windows the implicit conversion reads the bytes in the C library's code page, not as UTF-8,
// while path::string() gives UTF-8 back.
inline std::filesystem::path utf8Path(std::string_view name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// Joins two path parts with the platform's separator, without doubling separators.
std::string joinPath(std::string_view base, std::string_view name);

// The platform's preferred directory separator.
char pathSeparator();

// Creates a directory (one level) if it does not exist; true when it exists afterwards.
bool ensureDirectory(const std::string& path);

// Moves `from` over `to`, replacing `to` in one step where the system allows it.
bool replaceFile(const std::string& from, const std::string& to);
// Pushes a written stdio file's bytes through to the disk (fflush, then fsync or _commit);
// false with errno set when that fails (a full disk may only show here).
bool flushToDisk(std::FILE* file);
// Makes a rename or creation inside the folder holding `path` durable (fsync of the folder; on
// Windows the rename itself writes through); false with errno set on failure.
bool syncFolderOf(const std::string& path);

// Asks the system to back the 2 MiB-aligned inside of a freshly allocated, not yet touched
// buffer with huge pages, so filling it faults once per 2 MiB instead of once per 4 KiB. A hint:
// nothing happens where the system does not offer it, or for buffers under 4 MiB.
void adviseHugePages(void* data, std::size_t size);

// A string or byte vector of `size` zero bytes whose pages were advised before being touched.
template <class Container>
Container zeroedBuffer(std::size_t size) {
    Container buffer;
    buffer.reserve(size);
    adviseHugePages(buffer.data(), size);
    buffer.resize(size);
    return buffer;
}

// A proportional system font file that has typographic punctuation (the ellipsis of menu
// labels), or empty when none is installed where it is expected.
std::string systemUiFontPath();

// The Windows player beside `executable` ("velloran.exe" in its folder): the program that
// Windows exports append their project to. tools/build-windows.sh puts it beside the Linux builds.
std::string windowsPlayerBeside(const std::string& executable);

// Gives a file execute permission for its owner, group and others (no-op on Windows).
bool makeExecutable(const std::string& path);

}  // namespace velloran::platform

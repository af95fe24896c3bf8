#pragma once
// The few operating-system services that differ between Linux and Windows.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace velloran::platform {

// Full path of the running executable (Linux: /proc/self/exe; Windows: the module file name).
// Empty when it cannot be determined.
std::string executablePath();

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

// Gives a file execute permission for its owner, group and others (no-op on Windows).
bool makeExecutable(const std::string& path);

}  // namespace velloran::platform

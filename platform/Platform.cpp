/*
 * Hides the differences between Linux and Windows in paths, text encoding, arguments, local time
 * and file handling, mostly by choosing a branch at compile time. For a save that survives a crash
 * the file calls build on each other: flushToDisk on the new file, replaceFile over the old one,
 * then syncFolderOf for the folder entry. The functions keep no state between calls. Most report
 * failure by a false or empty result.
 */
#include "platform/Platform.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/Unicode.h"
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace velloran::platform {

std::string executablePath() {
#ifdef _WIN32
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A path that does not fit is cut and the call returns the full buffer size, so only a
        // smaller length proves the path is whole.
        if (length < buffer.size()) return narrow(std::wstring_view(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
#else
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        // readlink cuts a long path without an error and adds no terminator. A full buffer may
        // therefore hold a cut path, and the buffer grows from 4096 to 8192 and on until there is
        // room to spare.
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
#endif
}

#ifdef _WIN32
// Converts in two calls: the first only measures, the second fills. Empty text returns early
// because Windows treats a length of 0 as an error. Lengths are passed explicitly, so no
// terminator is counted: the two UTF-8 bytes of "é" become one wide character.
std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}
#endif

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    // The list is one block that LocalFree releases as a whole, after the texts have been copied
    // out. If Windows cannot split the line, the result is empty, without even the program name.
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) args.push_back(narrow(wide[i]));
        LocalFree(wide);
    }
#else
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

std::tm localTime(std::time_t seconds) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    // The two systems take these arguments in opposite order. Both fill the caller's struct
    // instead of a shared one, so threads do not disturb each other.
    localtime_r(&seconds, &local);
#endif
    return local;
}

char pathSeparator() {
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
}

// On Linux a backslash is an ordinary character in a file name, so it must not count there.
static bool isSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// An empty part yields the other unchanged. Leading separators of the name are dropped, so "a/"
// with "/b" gives "a/b" on Linux, and an absolute name ends up below the base instead of replacing
// it.
std::string joinPath(std::string_view base, std::string_view name) {
    if (base.empty()) return std::string(name);
    if (name.empty()) return std::string(base);
    std::string joined(base);
    while (!name.empty() && isSeparator(name.front())) name.remove_prefix(1);
    if (!isSeparator(joined.back())) joined.push_back(pathSeparator());
    joined.append(name);
    return joined;
}

bool ensureDirectory(const std::string& path) {
    struct stat info {};
    // Something already at the path decides the answer without creating anything: a regular file
    // there gives false.
    if (stat(path.c_str(), &info) == 0) return (info.st_mode & S_IFDIR) != 0;
#ifdef _WIN32
    return _mkdir(path.c_str()) == 0;
#else
    return mkdir(path.c_str(), 0755) == 0;
#endif
}

bool replaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return true;
    // Windows reports through GetLastError, so the cause is translated to errno, where rename
    // leaves it on Linux. Causes not listed become EACCES.
    switch (GetLastError()) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        case ERROR_WRITE_PROTECT: errno = EROFS; break;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND: errno = ENOENT; break;
        default: errno = EACCES; break;
    }
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool flushToDisk(std::FILE* file) {
    // The C library's own buffer must be emptied first: fsync sees only what has already reached
    // the system.
    if (std::fflush(file) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

bool syncFolderOf(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return true;
#else
    const std::size_t slash = path.find_last_of('/');
    // "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/", where cutting at the slash
    // would leave nothing.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    // close may change errno, so the value fsync left is kept for the caller.
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
#endif
}

std::string windowsPlayerBeside(const std::string& executable) {
    const std::string& self = executable;
#ifdef _WIN32
    const auto slash = self.find_last_of("/\\");
#else
    const auto slash = self.find_last_of('/');
#endif
    return joinPath(slash == std::string::npos ? "." : self.substr(0, slash), "velloran.exe");
}

bool makeExecutable(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return true;
#else
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    // Adds to the bits already there: 0644 becomes 0755.
    return chmod(path.c_str(), info.st_mode | S_IXUSR | S_IXGRP | S_IXOTH) == 0;
#endif
}

void adviseHugePages(void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = 2u << 20;
    if (size < 2 * HugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Rounds the start up and the end down, so memory outside the buffer is not advised. A 5 MiB
    // buffer starting at address 1 MiB covers 1 to 6 MiB, of which 2 to 6 MiB is advised.
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (start + size) & ~(HugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

std::string systemUiFontPath() {
#ifdef _WIN32
    const char* candidates[] = {"C:\\Windows\\Fonts\\segoeui.ttf", "C:\\Windows\\Fonts\\arial.ttf"};
#else
    const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
#endif
    // The first candidate that opens wins, so their order is the order of preference.
    for (const char* path : candidates)
        if (std::FILE* file = std::fopen(path, "rb")) {
            std::fclose(file);
            return path;
        }
    return {};
}

}  // namespace velloran::platform

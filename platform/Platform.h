#pragma once
// The few operating-system services that differ between Linux and Windows.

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

// Gives a file execute permission for its owner, group and others (no-op on Windows).
bool makeExecutable(const std::string& path);

}  // namespace velloran::platform

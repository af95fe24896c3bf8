#pragma once
// Resource files are written back only inside the working directory: a saved project may name
// any file to read (opening it is the job), but saving never writes through a name that
// leaves the project folder.

#include <cstddef>
#include <string_view>

namespace velloran {

// False for an empty path, an absolute path (leading "/" or "\", or a drive letter such as
// "C:") and a path with a ".." component.
bool isWritableResourcePath(std::string_view path);

// Throws SaveError naming `path` unless isWritableResourcePath(path).
void requireWritableResourcePath(std::string_view path);

// Writes `bytes` to the resource file `path`; throws SaveError when the path is refused or
// the file cannot be written.
void writeResourceFile(std::string_view path, const void* bytes, std::size_t count);

}  // namespace velloran

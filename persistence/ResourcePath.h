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

class ByteBuffer;
class JsonValue;

// The bytes of an object loaded from a resource file, in the object's JSON: with `projectFiles`
// written back to the file `path` (and left out), otherwise embedded under `key` as base64.
void resourceBytesToJson(JsonValue& json, std::string_view key, std::string_view path, ByteBuffer& bytes,
                         bool projectFiles);
// The embedded bytes under `key` when the JSON has them, else the file `path` (LoadError
// "File not found: ..." when it is missing).
ByteBuffer resourceBytesFromJson(JsonValue& json, std::string_view key, const std::string& path);

}  // namespace velloran

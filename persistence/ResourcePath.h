#pragma once
// Resource files of a project: read and written only inside the project folder
// (persistence/ProjectPath.h), embedded in the project's JSON or kept as files of their own.

#include <cstddef>
#include <string_view>

#include "persistence/ProjectPath.h"

namespace velloran {

// Throws SaveError naming `path` unless isInsideProjectFolder(path).
void requireWritableResourcePath(std::string_view path);
// Throws LoadError ("<path>: outside the project folder") unless isInsideProjectFolder(path).
void requireReadableResourcePath(std::string_view path);

// Whether the file `path` holds exactly these bytes (false when it cannot be read).
bool fileHolds(const std::string& path, const void* bytes, std::size_t count);
// Writes the file unless it already holds these bytes, so that a save leaves unchanged files
// untouched (tools that watch files see no change that is not there). False when the write
// fails.
bool writeFileIfChanged(const std::string& path, const void* bytes, std::size_t count);

// Whether a resource write looks for changes another program made to the file
// (persistence/ResourceLedger.h), or its caller has already decided (shader sources).
enum class OutsideChanges { Guard, Checked };

// Writes `bytes` to the resource file `path` unless it holds them already, or unless the file
// holds bytes the open ledger does not know (the write is then held back and listed there);
// throws SaveError when the path is refused or the file cannot be written.
void writeResourceFile(std::string_view path, const void* bytes, std::size_t count,
                       OutsideChanges outside = OutsideChanges::Guard);

class ByteBuffer;
class JsonValue;

// The bytes of an object loaded from a resource file, in the object's JSON: with `projectFiles`
// written back to the file `path` (and left out), otherwise embedded under `key` as base64.
void resourceBytesToJson(JsonValue& json, std::string_view key, std::string_view path, ByteBuffer& bytes,
                         bool projectFiles);
// The embedded bytes under `key` when the JSON has them, else the file `path` (LoadError for a
// path outside the project folder; a missing file as ByteBuffer::fromFile says), noted in the
// open ledger.
ByteBuffer resourceBytesFromJson(JsonValue& json, std::string_view key, const std::string& path);

}  // namespace velloran

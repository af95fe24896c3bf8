#include "persistence/ResourcePath.h"

#include <string>

#include "persistence/ByteBuffer.h"
#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"

namespace velloran {

void requireWritableResourcePath(std::string_view path) {
    if (!isInsideProjectFolder(path))
        throw SaveError("Refusing to write resource file outside the working directory: " +
                        std::string(path));
}

void requireReadableResourcePath(std::string_view path) {
    if (!isInsideProjectFolder(path))
        throw LoadError(std::string(path) + ": " + std::string(OutsideProjectFolder));
}

void writeResourceFile(std::string_view path, const void* bytes, std::size_t count) {
    requireWritableResourcePath(path);
    const std::string file(path);
    saveWholeFile(file, bytes, count, "resource file ");
}

void resourceBytesToJson(JsonValue& json, std::string_view key, std::string_view path, ByteBuffer& bytes,
                         bool projectFiles) {
    if (projectFiles) {
        writeResourceFile(path, bytes.data.data(), bytes.data.size());
    } else {
        json.member(key) = bytes.toJson(false);
    }
}

ByteBuffer resourceBytesFromJson(JsonValue& json, std::string_view key, const std::string& path) {
    if (json.hasKey(key)) return ByteBuffer(json.member(key));
    requireReadableResourcePath(path);
    return ByteBuffer::fromFile(path);
}

}  // namespace velloran

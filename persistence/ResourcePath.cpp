#include "persistence/ResourcePath.h"

#include <string>

#include "persistence/ByteBuffer.h"
#include "persistence/JsonValue.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"

namespace velloran {

bool isWritableResourcePath(std::string_view path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find_first_of("/\\", begin);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(begin, end - begin) == "..") return false;
        begin = end + 1;
    }
    return true;
}

void requireWritableResourcePath(std::string_view path) {
    if (!isWritableResourcePath(path))
        throw SaveError("Refusing to write resource file outside the working directory: " +
                        std::string(path));
}

void writeResourceFile(std::string_view path, const void* bytes, std::size_t count) {
    requireWritableResourcePath(path);
    const std::string file(path);
    if (!writeWholeFile(file, bytes, count)) throw SaveError("Cannot write resource file: " + file);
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
    return ByteBuffer::fromFile(path);
}

}  // namespace velloran

/*
 * Carries resource bytes between objects, their JSON and files of their own. Saving to a file
 * compares with the disk first, then consults the thread's open ledger, then writes and notes the
 * result. Loading prefers embedded bytes and otherwise reads the file and notes it, which lets a
 * later save recognise those bytes as the project's own.
 */
#include "persistence/ResourcePath.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "persistence/ByteBuffer.h"
#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "persistence/ResourceLedger.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"

namespace velloran {

void requireWritableResourcePath(std::string_view path) {
    if (!isInsideProjectFolder(path))
        throw SaveError("Refusing to write resource file outside the working directory: " + std::string(path));
}

void requireReadableResourcePath(std::string_view path) {
    if (!isInsideProjectFolder(path)) throw LoadError(std::string(path) + ": " + std::string(OutsideProjectFolder));
}

bool fileHolds(const std::string& path, const void* bytes, std::size_t count) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size != count) return false;
    try {
        const auto held = readFileIfPresent(path);
        // The size is compared again because the file may change after file_size; a count of 0
        // skips memcmp, whose pointers may then be null.
        return held && held->size() == count && (count == 0 || std::memcmp(held->data(), bytes, count) == 0);
    } catch (const std::exception&) {
        return false;
    }
}

bool writeFileIfChanged(const std::string& path, const void* bytes, std::size_t count) {
    return fileHolds(path, bytes, count) || writeWholeFile(path, bytes, count);
}

void writeResourceFile(std::string_view path, const void* bytes, std::size_t count, OutsideChanges outside) {
    requireWritableResourcePath(path);
    const std::string file(path);
    ResourceLedger* ledger = currentResourceLedger();
    std::optional<std::vector<uint8_t>> disk;
    try {
        disk = readFileIfPresent(file);
    } catch (const std::exception&) {
        // Unreadable: written over as before.
    }
    const bool same = disk && disk->size() == count && (count == 0 || std::memcmp(disk->data(), bytes, count) == 0);
    if (!same) {
        // mayWriteOver comes last because a refusal lists the file and records its bytes: absent
        // files, Checked writes and writes without a ledger must not reach it.
        if (disk && ledger && outside == OutsideChanges::Guard &&
            !ledger->mayWriteOver(file, disk->data(), disk->size()))
            return;
        saveWholeFile(file, bytes, count, "resource file ");
    }
    // Also reached when the file already held the bytes, which makes them known; a held-back write
    // has returned by now, so its told bytes stay for the next save.
    if (ledger) ledger->noteFileBytes(file, bytes, count);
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
    // hasKey goes first because member() would insert a Null for a missing key.
    if (json.hasKey(key)) return ByteBuffer(json.member(key));
    requireReadableResourcePath(path);
    ByteBuffer bytes = ByteBuffer::fromFile(path);
    std::error_code missing;
    // A missing file may come back without bytes, and noting it would record empty contents as
    // known.
    if (ResourceLedger* ledger = currentResourceLedger(); ledger && std::filesystem::exists(path, missing))
        ledger->noteFileBytes(path, bytes.data.data(), bytes.data.size());
    return bytes;
}

}  // namespace velloran

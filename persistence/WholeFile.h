#pragma once
// Whole-file helpers for resource files (shader sources, images, samples, fonts, models, data).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

// Files of this size (2 GiB) or larger are refused: sizes travel as signed 32-bit values.
inline constexpr uint64_t WholeFileLimit = 1ull << 31;

// The file's bytes, or nothing when it cannot be opened. Throws LoadError for a file of 2 GiB
// or more, or when reading it fails part way.
std::optional<std::vector<uint8_t>> readFileIfPresent(const std::string& path);

// The file's bytes. A file that cannot be opened prints
// "File <path> not found! Returning empty string, with possibly bad outcomes..." on standard
// error and gives no bytes. Throws LoadError like readFileIfPresent.
std::vector<uint8_t> readWholeFile(const std::string& path);

// The file's bytes as text, with the same rules as readWholeFile.
std::string readWholeText(const std::string& path);

// A source text as readWholeText gives it, without a leading UTF-8 byte-order mark: editors
// on some systems store one, and no compiler reads past it.
std::string readSourceText(const std::string& path);
std::string withoutByteOrderMark(std::string text);

// Writes the bytes to `path` followed by `temporarySuffix`, then renames that file over `path`
// once its bytes are flushed to the disk and it is closed without error, and flushes the folder
// after the rename, so no file under `path` is ever half-written. On failure the
// temporary file is removed and the result says which file failed and why ("<file>: <reason>");
// nothing when all went well.
std::optional<std::string> writeFileReplacing(const std::string& path, const void* data, std::size_t count,
                                              std::string_view temporarySuffix);

// Creates or replaces the file with the bytes (through "<path>.saving"); false when it cannot be
// opened or the write, close or rename fails, leaving any previous file as it was.
bool writeWholeFile(const std::string& path, const void* data, std::size_t count);
inline bool writeWholeFile(const std::string& path, std::string_view bytes) {
    return writeWholeFile(path, bytes.data(), bytes.size());
}
inline bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeWholeFile(path, bytes.data(), bytes.size());
}

// writeWholeFile for a save: throws SaveError "Cannot write <what><path>: <the system's reason>"
// ("No space left on device", "Read-only file system") when any step fails.
void saveWholeFile(const std::string& path, const void* data, std::size_t count, std::string_view what = {});
inline void saveWholeFile(const std::string& path, std::string_view bytes, std::string_view what = {}) {
    saveWholeFile(path, bytes.data(), bytes.size(), what);
}
inline void saveWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string_view what = {}) {
    saveWholeFile(path, bytes.data(), bytes.size(), what);
}

}  // namespace velloran

#include "persistence/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/Diagnostics.h"
#include "persistence/LoadError.h"
#include "persistence/SaveError.h"
#include "platform/Platform.h"

namespace velloran {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Reads a whole open file; throws LoadError when it is too large or the read comes up short.
template <typename Container>
std::optional<Container> readOpenFile(std::FILE* file, const std::string& path) {
    if (std::fseek(file, 0, SEEK_END) != 0) throw LoadError(path + ": cannot determine the file size");
    const long end = std::ftell(file);
    if (end < 0) throw LoadError(path + ": cannot determine the file size");
    if (static_cast<uint64_t>(end) >= WholeFileLimit)
        throw LoadError(path + ": file is 2 GiB or larger, which is not supported");
    std::rewind(file);
    // A project of tens of megabytes would otherwise spend most of its read in page faults.
    auto bytes = platform::zeroedBuffer<Container>(static_cast<std::size_t>(end));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) throw LoadError(path + ": read error");
    return bytes;
}

template <typename Container>
std::optional<Container> readIfPresent(const std::string& path) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    return readOpenFile<Container>(file.get(), path);
}

void reportMissing(const std::string& path) {
    notice("File %s not found! Returning empty string, with possibly bad outcomes...", path.c_str());
}

}  // namespace

std::optional<std::vector<uint8_t>> readFileIfPresent(const std::string& path) {
    return readIfPresent<std::vector<uint8_t>>(path);
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
    if (auto bytes = readIfPresent<std::vector<uint8_t>>(path)) return std::move(*bytes);
    reportMissing(path);
    return {};
}

std::string readWholeText(const std::string& path) {
    if (auto text = readIfPresent<std::string>(path)) return std::move(*text);
    reportMissing(path);
    return {};
}

std::string withoutByteOrderMark(std::string text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

std::string readSourceText(const std::string& path) { return withoutByteOrderMark(readWholeText(path)); }

namespace {

// Which file a replacing write failed on, and the system's reason.
struct WriteFailure {
    std::string file;
    std::string reason;
};

std::optional<WriteFailure> replaceWithBytes(const std::string& path, const void* data, std::size_t count,
                                             std::string_view temporarySuffix) {
    // Written beside the target, flushed to the disk and only then renamed over it, so a failed
    // write (a full disk) or a crash leaves the previous file as it was, never a short one.
    const std::string temporary = path + std::string(temporarySuffix);
    auto failure = [](const std::string& file) { return WriteFailure{file, std::strerror(errno)}; };
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return failure(temporary);
    bool written = count == 0 || std::fwrite(data, 1, count, file) == count;
    // The last bytes go out only when flushed: a full disk may show only then.
    written = written && platform::flushToDisk(file);
    std::optional<WriteFailure> failed;
    if (!written) failed = failure(temporary);
    if (std::fclose(file) != 0 && !failed) failed = failure(temporary);
    if (!failed && !platform::replaceFile(temporary, path)) failed = failure(path);
    if (failed) {
        std::remove(temporary.c_str());
        return failed;
    }
    // The rename itself is on disk only once the folder is.
    if (!platform::syncFolderOf(path)) return failure(path);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writeFileReplacing(const std::string& path, const void* data, std::size_t count,
                                              std::string_view temporarySuffix) {
    if (auto failed = replaceWithBytes(path, data, count, temporarySuffix)) return failed->file + ": " + failed->reason;
    return std::nullopt;
}

bool writeWholeFile(const std::string& path, const void* data, std::size_t count) {
    return !replaceWithBytes(path, data, count, ".saving");
}

void saveWholeFile(const std::string& path, const void* data, std::size_t count, std::string_view what) {
    if (auto failed = replaceWithBytes(path, data, count, ".saving"))
        throw SaveError("Cannot write " + std::string(what) + path + ": " + failed->reason);
}

}  // namespace velloran

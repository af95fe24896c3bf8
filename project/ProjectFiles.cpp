#include "project/ProjectFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "persistence/BinaryStream.h"
#include "project/Demo.h"
#include "render/ShaderProgram.h"
#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "persistence/MissingFiles.h"
#include "persistence/ResourceLedger.h"
#include "persistence/ResourcePath.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"
#include "platform/ExecutableImage.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

namespace velloran {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A Demo built while a ledger notes the resource files it reads; the ledger goes with it.
template <class Source>
std::unique_ptr<Demo> buildNoting(Source& source, LoadOptions options) {
    ResourceLedger ledger;
    std::unique_ptr<Demo> demo;
    {
        ResourceLedgerScope scope(ledger);
        demo = std::make_unique<Demo>(source, options);
    }
    demo->resourceFiles = std::move(ledger);
    return demo;
}

// Owns the Demo while it decides, so a throw destroys it. With Keep it comes back with
// missingFiles still filled.
std::unique_ptr<Demo> checked(std::unique_ptr<Demo> demo, const std::string& path, MissingFiles missing) {
    if (missing == MissingFiles::Refuse && !demo->missingFiles.empty())
        throw LoadError(path + ": " + describeMissingFiles(demo->missingFiles));
    return demo;
}

// Lowest byte first, whatever the machine's byte order: hex 10 02 00 00 gives 0x210, or 528. Each
// byte is widened before its shift, since shifting a byte of 0x80 or more by 24 would overflow an
// int.
uint32_t readU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

constexpr const char* NotAProject =
    "not a Velloran project (neither a JSON project, a binary project nor an exported player)";

// Whether a file that failed to read as a binary project was never one: too short for the
// record's first counts, or starting with an object count larger than the file could hold
// (text, an image, another program). A real record that is damaged further in is reported
// with its own problem instead.
bool neverABinaryProject(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    uint8_t head[16];
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    if (got < sizeof head) return true;
    uint64_t objects = 0;
    for (int i = 7; i >= 0; --i) objects = objects << 8 | head[i];
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return !error && objects > size;
}

// Writes a whole file, or throws SaveError naming the file and why it could not be written.
// A file that already holds these bytes is left untouched.
void writeOrRefuse(const std::string& path, const void* data, std::size_t count, const std::string& what) {
    if (fileHolds(path, data, count)) return;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, error)) {
        throw SaveError(what + path + ": the folder " + folder.string() +
                        (fs::exists(folder, error) ? " is not a folder" : " does not exist"));
    }
    if (fs::is_directory(path, error)) throw SaveError(what + path + ": a folder of that name is in the way");
    if (std::optional<std::string> failed = writeFileReplacing(path, data, count, ".saving")) {
        // The reason is the system's, for the temporary file beside the target.
        const std::size_t colon = failed->rfind(": ");
        throw SaveError(what + path + ": " + (colon == std::string::npos ? *failed : failed->substr(colon + 2)));
    }
}

}  // namespace

std::unique_ptr<Demo> loadBinaryProject(const std::string& path, MissingFiles missing, LoadOptions options) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw LoadError("Cannot open " + path + " for reading: " + std::strerror(errno));
    BinaryReader in(file.get(), path);
    MessageScope scope(MessageSource::Load, path);
    return checked(buildNoting(in, options), path, missing);
}

std::unique_ptr<Demo> loadJsonProject(const std::string& path, MissingFiles missing, LoadOptions options) {
    // As text the file ends at its first zero byte (cut in place: a complete project can be tens
    // of megabytes, and a copy costs as much as the read).
    if (FilePtr probe(std::fopen(path.c_str(), "rb")); !probe && errno != ENOENT)
        throw LoadError("Cannot open " + path + " for reading: " + std::strerror(errno));
    std::string text = readWholeText(path);
    text.resize(std::min(text.size(), text.find('\0')));
    if (text.empty()) throw LoadError("File \"" + path + "\" does not exist or is empty.");
    std::vector<std::string> messages;
    // The embedded resources are decoded straight from `text`, which outlives `json`.
    JsonValue json = JsonValue::parseBorrowingLongStrings(text, &messages, path);
    // The first message names the place; later ones mostly follow from it.
    if (!messages.empty()) throw LoadError(messages.front());
    if (json.kind() != JsonValue::Kind::Object) throw LoadError(path + ": a project must be a JSON object");
    MessageScope scope(MessageSource::Load, path);
    return checked(buildNoting(json, options), path, missing);
}

std::unique_ptr<Demo> loadProjectFile(const std::string& path, MissingFiles missing, LoadOptions options) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(platform::utf8Path(path), error);
    if (!fs::exists(status)) throw LoadError("no such file");
    if (fs::is_directory(status)) throw LoadError("it is a folder, not a project file");
    if (!fs::is_regular_file(status)) throw LoadError("it is not a regular file (a device, a pipe or a socket)");
    if (isJsonProjectName(path)) return loadJsonProject(path, missing, options);
    if (auto appended = loadAppendedProject(path, missing, options)) return appended;
    try {
        return loadBinaryProject(path, missing, options);
    } catch (const LoadError&) {
        if (neverABinaryProject(path))
            throw LoadError(fs::file_size(platform::utf8Path(path), error) == 0 ? std::string("the file is empty")
                                                                                : std::string(NotAProject));
        throw;
    }
}

std::unique_ptr<Demo> loadAppendedProject(const std::string& executablePath, MissingFiles missing,
                                          LoadOptions options) {
    FilePtr file(std::fopen(executablePath.c_str(), "rb"));
    if (!file) return nullptr;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    const long size = std::ftell(file.get());
    if (size < 0) return nullptr;
    // Bytes behind the program's own image were appended to it: they must end in a footer.
    // Without one the player was cut short or damaged, and playing the default project instead
    // would hide that.
    const std::optional<uint64_t> image = platform::executableImageSize(file.get());
    const uint64_t appended = image && *image < static_cast<uint64_t>(size) ? static_cast<uint64_t>(size) - *image : 0;
    auto damaged = [&](const std::string& what) { return LoadError(executablePath + ": damaged player: " + what); };
    uint8_t footer[8];
    const bool hasFooter = size >= 8 && std::fseek(file.get(), size - 8, SEEK_SET) == 0 &&
                           std::fread(footer, 1, 8, file.get()) == 8 && std::memcmp(footer + 4, FooterMagic, 4) == 0;
    if (!hasFooter) {
        if (appended == 0) return nullptr;
        throw damaged(std::to_string(appended) + " bytes follow the program without a project footer (\"DEMO\")");
    }

    const uint64_t length = readU32(footer);
    if (length + 8 > static_cast<uint64_t>(size)) {
        throw damaged("the appended project claims " + std::to_string(length) + " bytes but the file holds only " +
                      std::to_string(size - 8) + " before its footer");
    }
    if (image && length + 8 > appended) {
        throw damaged("the appended project claims " + std::to_string(length) + " bytes but only " +
                      std::to_string(appended >= 8 ? appended - 8 : 0) + " follow the program");
    }
    if (std::fseek(file.get(), static_cast<long>(size - 8 - static_cast<long>(length)), SEEK_SET) != 0) {
        throw LoadError(executablePath + ": cannot seek to the appended project");
    }
    // The reader sees the project record only, never the footer behind it.
    std::vector<uint8_t> record(length);
    if (length && std::fread(record.data(), 1, length, file.get()) != length) {
        throw LoadError(executablePath + ": the appended project could not be read");
    }
    BinaryReader in(record.data(), record.size(), executablePath);
    MessageScope scope(MessageSource::Load, executablePath);
    try {
        return checked(buildNoting(in, options), executablePath, missing);
    } catch (const LoadError& error) {
        std::string reason = error.what();
        if (reason.starts_with(executablePath + ": ")) reason.erase(0, executablePath.size() + 2);
        // Missing files are the project's, not damage to the player.
        if (reason.starts_with("File") && reason.find(" not found: ") != std::string::npos) throw;
        throw damaged(reason);
    }
}

std::vector<uint8_t> binaryProjectBytes(Demo& demo) {
    // The binary load refuses such a tempo, so it is never written.
    if (auto problem = tempoProblem(demo.tempo)) throw SaveError("Cannot write the project: " + *problem);
    BinaryWriter out;
    demo.writeBinary(out);
    return out.bytes();
}

void saveBinaryProject(Demo& demo, const std::string& path) {
    MessageScope scope(MessageSource::Save, path);
    const std::vector<uint8_t> bytes = binaryProjectBytes(demo);
    writeOrRefuse(path, bytes.data(), bytes.size(), "Cannot write ");
}

std::string jsonProjectText(Demo& demo, bool projectFiles) { return demo.toJson(projectFiles).dump(1, "  "); }

std::vector<std::string> saveJsonProject(Demo& demo, const std::string& path, bool projectFiles) {
    MessageScope scope(MessageSource::Save, path);
    ResourceLedgerScope ledger(demo.resourceFiles);
    demo.resourceFiles.startSave();
    const std::string text = jsonProjectText(demo, projectFiles);
    writeOrRefuse(path, text.data(), text.size(), "Cannot write ");
    if (!projectFiles) return {};
    std::vector<std::string> heldBack = heldBackSourceFiles(demo);
    heldBack.insert(heldBack.end(), demo.resourceFiles.heldBack().begin(), demo.resourceFiles.heldBack().end());
    return heldBack;
}

std::vector<std::string> heldBackSourceFiles(const Demo& demo) {
    std::vector<std::string> files;
    for (const auto& program : demo.shaders) {
        for (std::string& file : program->heldBackFiles()) files.push_back(std::move(file));
    }
    return files;
}

void exportExecutable(Demo& demo, const std::string& executablePath, const std::string& outputPath) {
    auto program = readFileIfPresent(executablePath);
    if (!program) throw SaveError("Cannot read the running program " + executablePath);
    const std::vector<uint8_t> project = binaryProjectBytes(demo);
    if (program->size() + project.size() + 8 > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        throw SaveError("The exported program would be 2 GiB or larger");
    }
    std::vector<uint8_t> bytes = std::move(*program);
    bytes.insert(bytes.end(), project.begin(), project.end());
    const uint32_t length = static_cast<uint32_t>(project.size());
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(length >> shift));
    bytes.insert(bytes.end(), FooterMagic, FooterMagic + 4);
    // writeWholeFile replaces the file as a whole, so a running copy of it stays intact.
    writeOrRefuse(outputPath, bytes.data(), bytes.size(), "Cannot create ");
    platform::makeExecutable(outputPath);
}

// Case counts: "a.JSON" is taken as binary. The size test comes first because size() - 5 would
// wrap around for a shorter name.
bool isJsonProjectName(std::string_view name) { return name.size() >= 5 && name.substr(name.size() - 5) == ".json"; }

}  // namespace velloran

#include "project/ProjectFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "persistence/BinaryStream.h"
#include "project/Demo.h"
#include "render/ShaderProgram.h"
#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "persistence/MissingFiles.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

namespace velloran {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::unique_ptr<Demo> checked(std::unique_ptr<Demo> demo, const std::string& path, MissingFiles missing) {
    if (missing == MissingFiles::Refuse && !demo->missingFiles.empty())
        throw LoadError(path + ": " + describeMissingFiles(demo->missingFiles));
    return demo;
}

uint32_t readU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

std::unique_ptr<Demo> loadBinaryProject(const std::string& path, MissingFiles missing) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw LoadError("Cannot open " + path + " for reading");
    BinaryReader in(file.get(), path);
    MessageScope scope(MessageSource::Load, path);
    return checked(std::make_unique<Demo>(in), path, missing);
}

std::unique_ptr<Demo> loadJsonProject(const std::string& path, MissingFiles missing) {
    // As text the file ends at its first zero byte (cut in place: a complete project can be tens
    // of megabytes, and a copy costs as much as the read).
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
    return checked(std::make_unique<Demo>(json), path, missing);
}

std::unique_ptr<Demo> loadProjectFile(const std::string& path, MissingFiles missing) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) throw LoadError("no such file");
    if (isJsonProjectName(path)) return loadJsonProject(path, missing);
    if (auto appended = loadAppendedProject(path, missing)) return appended;
    return loadBinaryProject(path, missing);
}

std::unique_ptr<Demo> loadAppendedProject(const std::string& executablePath, MissingFiles missing) {
    FilePtr file(std::fopen(executablePath.c_str(), "rb"));
    if (!file) return nullptr;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    const long size = std::ftell(file.get());
    if (size < 8) return nullptr;
    uint8_t footer[8];
    if (std::fseek(file.get(), size - 8, SEEK_SET) != 0 || std::fread(footer, 1, 8, file.get()) != 8) return nullptr;
    if (std::memcmp(footer + 4, FooterMagic, 4) != 0) return nullptr;

    const uint64_t length = readU32(footer);
    if (length + 8 > static_cast<uint64_t>(size)) {
        throw LoadError(executablePath + ": the appended project claims " + std::to_string(length) +
                        " bytes but the file holds only " + std::to_string(size - 8) + " before its footer");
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
    return checked(std::make_unique<Demo>(in), executablePath, missing);
}

std::vector<uint8_t> binaryProjectBytes(Demo& demo) {
    BinaryWriter out;
    demo.writeBinary(out);
    return out.bytes();
}

void saveBinaryProject(Demo& demo, const std::string& path) {
    MessageScope scope(MessageSource::Save, path);
    const std::vector<uint8_t> bytes = binaryProjectBytes(demo);
    if (!writeWholeFile(path, bytes)) throw SaveError("Cannot write " + path);
}

std::string jsonProjectText(Demo& demo, bool projectFiles) { return demo.toJson(projectFiles).dump(1, "  "); }

std::vector<std::string> saveJsonProject(Demo& demo, const std::string& path, bool projectFiles) {
    MessageScope scope(MessageSource::Save, path);
    const std::string text = jsonProjectText(demo, projectFiles);
    if (!writeWholeFile(path, text)) throw SaveError("Cannot write " + path);
    return projectFiles ? heldBackSourceFiles(demo) : std::vector<std::string>{};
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
    if (!writeWholeFile(outputPath, bytes)) throw SaveError("Cannot create " + outputPath);
    platform::makeExecutable(outputPath);
}

bool isJsonProjectName(std::string_view name) { return name.size() >= 5 && name.substr(name.size() - 5) == ".json"; }

}  // namespace velloran

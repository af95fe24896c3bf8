#pragma once
// The rules behind the editor's file pickers over the "resources" folder: which files are
// listed, and which typed or clicked names are accepted. No UI here.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

inline constexpr const char* ResourceFolder = "resources";

// True when `extensions` is empty or `name` ends with "." and one of them (case-sensitive:
// "wav" and "WAV" are different extensions, and "Wav" matches neither).
bool hasListedExtension(std::string_view name, std::span<const std::string_view> extensions);

// The regular files directly inside `folder` whose names pass hasListedExtension, sorted by
// byte order. Directories are skipped even when named like a file; a folder that is missing
// or cannot be read lists nothing.
std::vector<std::string> listResourceNames(const std::filesystem::path& folder,
                                           std::span<const std::string_view> extensions);

// Why a name typed or clicked in a picker is refused, or nothing when it names a file inside
// the folder: no absolute path and no ".." part, so the result stays inside "resources".
// An empty name is not refused here; the picker simply does nothing with it.
std::optional<std::string> pickedNameRefusal(std::string_view name);

// The path a picker returns for an accepted name: folder + "/" + name.
std::string pickedResourcePath(std::string_view folder, std::string_view name);

}  // namespace velloran

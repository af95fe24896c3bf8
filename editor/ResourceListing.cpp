/*
 * Turns a folder into the sorted names a file picker shows, and a picked name into either a
 * refusal or a path below that folder. Nothing here keeps state. pickedResourcePath only joins its
 * two texts, so a caller has to put the name through pickedNameRefusal first.
 */
#include "editor/ResourceListing.h"

#include <algorithm>
#include <system_error>

#include "persistence/ResourcePath.h"

namespace velloran {

bool hasListedExtension(std::string_view name, std::span<const std::string_view> extensions) {
    if (extensions.empty()) return true;
    return std::any_of(extensions.begin(), extensions.end(), [&](std::string_view extension) {
        // The strict size comparison leaves room for the dot and keeps the index below from
        // wrapping: "a.wav" has 5 characters against 3, so the dot is looked for at index 1, while
        // a bare "wav" fails.
        return name.size() > extension.size() && name.ends_with(extension) &&
               name[name.size() - extension.size() - 1] == '.';
    });
}

std::vector<std::string> listResourceNames(const std::filesystem::path& folder,
                                           std::span<const std::string_view> extensions) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return names;
    for (const auto& entry : entries) {
        std::error_code typeError;
        // With an error code passed in, an entry whose type cannot be read counts as not regular
        // and is skipped instead of throwing.
        if (!entry.is_regular_file(typeError)) continue;
        std::string name = entry.path().filename().string();
        if (hasListedExtension(name, extensions)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> pickedNameRefusal(std::string_view name) {
    if (name.empty()) return std::nullopt;
    // The working-directory rule applied to the name within "resources": no absolute path,
    // no drive letter, no ".." step, so folder + "/" + name never leaves the folder.
    if (isInsideProjectFolder(name)) return std::nullopt;
    return "Refused \"" + std::string(name) + "\": choose a file inside \"" + ResourceFolder + "\"";
}

std::string pickedResourcePath(std::string_view folder, std::string_view name) {
    return std::string(folder) + "/" + std::string(name);
}

}  // namespace velloran

#pragma once
// The rule for every file a project names, read or written: a relative path inside the project
// folder (the working directory). Projects travel between people, and a project must neither
// carry away nor write over files outside its folder.

#include <string_view>

namespace velloran {

// False for an empty path, an absolute path (leading "/" or "\", or a drive letter such as
// "C:") and a path with a ".." component, with "/" and "\" both taken as separators.
bool isInsideProjectFolder(std::string_view path);

// The reason a refused name gives.
inline constexpr std::string_view OutsideProjectFolder = "outside the project folder";

}  // namespace velloran

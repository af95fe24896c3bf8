/*
 * Judges a path by its text alone, without asking the file system.
 */
#include "persistence/ProjectPath.h"

namespace velloran {

bool isInsideProjectFolder(std::string_view path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find_first_of("/\\", begin);
        if (end == std::string_view::npos) end = path.size();
        // Whole components are compared, so "a..b/c" passes while "a/../b" is refused.
        if (path.substr(begin, end - begin) == "..") return false;
        begin = end + 1;
    }
    return true;
}

}  // namespace velloran

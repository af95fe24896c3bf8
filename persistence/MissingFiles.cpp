/*
 * Keeps a per-thread stack of open logs, linked through outer_, whose top decides whether a
 * missing path is noted or thrown.
 */
#include "persistence/MissingFiles.h"

#include <algorithm>

#include "persistence/LoadError.h"

namespace velloran {

namespace {
thread_local MissingFileLog* openLog = nullptr;
}  // namespace

MissingFileLog::MissingFileLog() : outer_(openLog) { openLog = this; }

// Logs must be destroyed in reverse order of construction, on the thread that opened them, or
// openLog would dangle.
MissingFileLog::~MissingFileLog() { openLog = outer_; }

void fileNotFound(const std::string& path) {
    if (!openLog) throw LoadError(describeMissingFiles({path}));
    std::vector<std::string>& paths = openLog->paths_;
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}

std::string describeMissingFiles(const std::vector<std::string>& paths) {
    // An empty list takes the plural prefix alone.
    std::string text = paths.size() == 1 ? "File not found: " : "Files not found: ";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) text += ", ";
        text += paths[i];
    }
    return text;
}

}  // namespace velloran

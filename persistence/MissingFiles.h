#pragma once
// Resource files that a project names but that cannot be opened.
//
// Every reader of a project's resource files (shader sources, images, samples, fonts, models
// and the files a glTF model refers to, data files, the soundtrack) reports such a file through
// fileNotFound. While a MissingFileLog is open on the thread, the path is noted there and the
// reader goes on without the file's bytes, so that a load can name every missing file at once;
// with no log open, fileNotFound throws LoadError "File not found: <path>".

#include <string>
#include <vector>

namespace velloran {

class MissingFileLog {
public:
    MissingFileLog();  // the thread's log until destroyed (logs nest: the innermost one notes)
    ~MissingFileLog();
    MissingFileLog(const MissingFileLog&) = delete;
    MissingFileLog& operator=(const MissingFileLog&) = delete;

    // The paths in the order they were met, each once.
    const std::vector<std::string>& paths() const { return paths_; }

private:
    friend void fileNotFound(const std::string& path);
    std::vector<std::string> paths_;
    MissingFileLog* outer_;
};

void fileNotFound(const std::string& path);

// "File not found: a" or "Files not found: a, b": the message every surface shows.
std::string describeMissingFiles(const std::vector<std::string>& paths);

}  // namespace velloran

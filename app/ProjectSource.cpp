#include "app/ProjectSource.h"

#include <cstdio>
#include <cstring>

#include "app/ShellState.h"
#include "persistence/Demo.h"

namespace velloran {

bool hasProjectFooter(const std::string& exePath) {
    std::FILE* file = std::fopen(exePath.c_str(), "rb");
    if (!file) return false;
    char tail[4] = {0, 0, 0, 0};
    bool found = std::fseek(file, -4, SEEK_END) == 0 && std::fread(tail, 1, 4, file) == 4 &&
                 std::memcmp(tail, "DEMO", 4) == 0;
    std::fclose(file);
    return found;
}

std::unique_ptr<Demo> loadStartupProject(ShellState&) { return std::make_unique<Demo>(); }

}  // namespace velloran

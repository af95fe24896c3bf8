// Any bytes as a binary project, its optional trailing blocks included: the load must end in a
// LoadError or give a project that saves and loads back to the same bytes. Loaded data-only, as
// the command-line tools load, so no window or GL context is involved.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/AudioState.h"
#include "fuzz/FuzzRunState.h"
#include "persistence/BinaryStream.h"
#include "persistence/LoadError.h"
#include "persistence/SaveError.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "project/ProjectState.h"

using namespace velloran;

namespace {
// Loading data-only opens no sound, but the floors' state is reached all the same.
fuzz::InstalledForTheRun<AudioState> audioRun;
fuzz::InstalledForTheRun<ProjectState> projectRun;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    BinaryReader in(copy.data(), copy.size(), "fuzz.dat");
    // Real projects hold far less text; a small bound keeps every run quick and lean.
    in.limitTexts(1u << 20);
    constexpr LoadOptions dataOnly{.dataOnly = true};
    std::unique_ptr<Demo> demo;
    try {
        demo = std::make_unique<Demo>(in, dataOnly);
    } catch (const LoadError&) {
        return 0;
    }
    std::vector<uint8_t> saved;
    try {
        saved = binaryProjectBytes(*demo);
    } catch (const SaveError&) {
        std::abort();  // whatever loads must save
    }
    BinaryReader again(saved.data(), saved.size(), "again.dat");
    try {
        Demo reloaded(again, dataOnly);
        if (binaryProjectBytes(reloaded) != saved) std::abort();
    } catch (const LoadError&) {
        std::abort();  // what was saved must load again
    }
    return 0;
}

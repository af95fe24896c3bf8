/*
 * Opens and closes the raw PCM file that the audio thread appends to, handing it over through the
 * audio state's export slot.
 */
#include "audio/AudioExport.h"

#include <cstdio>

#include "audio/AudioState.h"
#include "platform/Platform.h"

namespace velloran {

namespace {
constexpr const char* ExportFolder = "render";
}

std::string audioExportPath() { return platform::joinPath(ExportFolder, "audio.raw"); }

bool startAudioExport() {
    AudioState& state = audio();
    // A second open with "wb" would truncate the file being written and lose the handle in the
    // slot.
    if (state.exportFile.active()) return true;
    platform::ensureDirectory(ExportFolder);
    std::FILE* file = std::fopen(audioExportPath().c_str(), "wb");
    if (!file) return false;
    state.exportFile.install(file);
    return true;
}

void stopAudioExport() {
    if (std::FILE* file = audio().exportFile.remove()) std::fclose(file);
}

bool audioExportRunning() { return audio().exportFile.active(); }

}  // namespace velloran

#pragma once
// Raw audio export: every analysed block (after the volume step) is appended to
// "render/audio.raw" as interleaved signed 16-bit stereo at 44 100 Hz.

#include <string>

namespace velloran {

// The export file, relative to the working directory.
std::string audioExportPath();

// Creates the "render" folder if needed and starts appending. Returns false (and exports
// nothing) when the file cannot be opened; returns true if an export already runs.
bool startAudioExport();

// Stops appending and closes the file; waits at most for one block being written.
void stopAudioExport();

bool audioExportRunning();

}  // namespace velloran

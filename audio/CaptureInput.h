#pragma once
// The analyser's input: the soundtrack (the mixer's post-mix stage) or one audio capture
// device. The soundtrack and samples keep playing either way.

#include <string>
#include <vector>

namespace velloran {

// Names of the audio capture devices, enumerated on the first call and kept afterwards.
// With none, prints one line and returns an empty list.
const std::vector<std::string>& captureDevices();

// Index of the device feeding the analyser, or -1 for the soundtrack.
int captureSelection();

// Feeds the analyser from the soundtrack again; does nothing if it already is.
void selectSoundtrack();

// Feeds the analyser from capture device `index` (of captureDevices()); does nothing if that
// device is already selected. A device that fails to open leaves the analyser on the
// soundtrack and prints why. Returns true when the device is now in use.
bool selectCaptureDevice(int index);

}  // namespace velloran

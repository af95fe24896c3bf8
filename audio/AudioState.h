#pragma once
// The audio floor's state for one run (`audio()` reaches the installed one): the analyser and
// the hand-over of its results, the output volume, the export file, the input choice, the
// playing soundtrack, the sample ducking count and the samples waiting for their end.
//
// Threads: the audio thread (mixer post-mix stage or capture device) runs the analyser and
// appends to the export file; SDL's timer thread ends samples; everything else is main thread.
// The mixer and the capture device are handed this object as their callback's user data. The
// composition root installs it before the mixer opens; the program never destroys it (SDL's
// threads may still call in while the process exits), and a state that does end first stops
// everything that feeds from it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/ExportFileSlot.h"
#include "audio/SpectrumAnalyser.h"
#include "audio/TripleBuffer.h"

struct _Mix_Music;

namespace velloran {

struct AudioState {
    AudioState() = default;
    // Stops what feeds from or plays out of this state: the capture device, the analyser on the
    // mix, the soundtrack, the export file and the ducking.
    ~AudioState();
    AudioState(const AudioState&) = delete;
    AudioState& operator=(const AudioState&) = delete;

    // Audio thread only (whichever thread currently feeds the analyser).
    SpectrumAnalyser analyser;
    // Whole analysed blocks, audio thread to main thread.
    TripleBuffer<SoundPicture> pictures;
    // Output volume 0..128 applied by the analyser; set by the editor's volume slider.
    std::atomic<int> musicVolume{FullVolume};
    // Number of blocks analysed so far (diagnostics and tests).
    std::atomic<uint64_t> analysedBlocks{0};
    // Raw PCM export of the analysed blocks.
    ExportFileSlot exportFile;

    // Main thread: whether the analyser is registered on the mixer's post-mix stage.
    bool analyserOnMix = false;

    // Main thread: input choice. captureSelection -1 means the soundtrack feeds the analyser.
    std::vector<std::string> captureDevices;
    bool captureDevicesListed = false;
    int captureSelection = -1;
    uint32_t captureDevice = 0;  // SDL audio device id, 0 = none open

    // Main thread: the playing soundtrack and its own copy of the encoded bytes, which the
    // mixer streams from for as long as the music exists.
    _Mix_Music* music = nullptr;
    std::vector<uint8_t> musicBytes;

    // Main and timer threads: samples currently sounding; the soundtrack is ducked while > 0.
    std::mutex duckingMutex;
    int playingSamples = 0;
};

// The installed run's audio state.
AudioState& audio();

}  // namespace velloran

#pragma once
// Process-wide audio state, one instance for the whole process (`audio()`): the analyser and
// the hand-over of its results, the output volume, the export file, the input choice, the
// playing soundtrack and the sample ducking count.
//
// Threads: the audio thread (mixer post-mix stage or capture device) runs the analyser and
// appends to the export file; SDL's timer thread ends samples; everything else is main thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "audio/ExportFileSlot.h"
#include "audio/SpectrumAnalyser.h"
#include "audio/TripleBuffer.h"

struct _Mix_Music;

namespace velloran {

struct AudioState {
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

AudioState& audio();

}  // namespace velloran

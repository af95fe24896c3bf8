#pragma once
// The Rocket window's view state: the fields being typed, the track whose keys it lists, and
// the new binding being put together. The project holds everything else.

#include <string>

namespace velloran {

struct RocketView {
    std::string selectedTrack;                 // the track whose keys the window lists
    std::string newTrack;                      // the name typed for "New track"
    std::string exportFolder = ".";            // "Export track files" writes here
    std::string exportBase = "sync";           // the base the demo's client library was given
    std::string documentPath = "sync.rocket";  // the ".rocket" document imported or exported
    int bindingEvent = 0;                      // into the project's events
    std::string bindingVariable;
    std::string bindingTrack;
};

}  // namespace velloran

#pragma once
// The program's own OSC addresses, read without any socket:
//   /velloran/uniform/<effect>/<uniform> f   an effect uniform's live value
//   /velloran/variable/<event>/<variable> f  an event variable's live value
//   /velloran/play, /velloran/pause, /velloran/seek f (beat), /velloran/cue
// Names may hold "/" themselves: the last "/" separates the owner from the uniform or variable.
// Nothing here loads, saves, writes or runs anything, and no address can ask for that.

#include <string>
#include <string_view>

namespace velloran {

struct OscRoute {
    enum class Kind { Unknown, Play, Pause, Seek, Cue, Uniform, Variable };
    Kind kind = Kind::Unknown;
    std::string owner;  // effect or event name
    std::string name;   // uniform or variable name
};

OscRoute routeOscAddress(std::string_view path);

// The addresses the program sends with OSC out.
inline constexpr const char* OscBeatAddress = "/velloran/beat";
inline constexpr const char* OscPlayAddress = "/velloran/play";
inline constexpr const char* OscPauseAddress = "/velloran/pause";

}  // namespace velloran

/*
 * Sorts an OSC address into a transport command, a uniform or a variable by comparing text alone.
 * Whether the named owner exists is not checked here.
 */
#include "session/OscRouting.h"

namespace velloran {

namespace {

// "<owner>/<name>" split at its last "/"; false when either part is empty.
bool splitOwner(std::string_view rest, OscRoute& route) {
    // For "a/b/c" the owner is "a/b" and the name "c". The route is filled only after the checks,
    // so a refused address leaves it untouched.
    const std::size_t slash = rest.rfind('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == rest.size()) return false;
    route.owner = std::string(rest.substr(0, slash));
    route.name = std::string(rest.substr(slash + 1));
    return true;
}

}  // namespace

OscRoute routeOscAddress(std::string_view path) {
    OscRoute route;
    if (path == "/velloran/play") route.kind = OscRoute::Kind::Play;
    else if (path == "/velloran/pause") route.kind = OscRoute::Kind::Pause;
    else if (path == "/velloran/seek") route.kind = OscRoute::Kind::Seek;
    else if (path == "/velloran/cue") route.kind = OscRoute::Kind::Cue;
    else if (path.starts_with("/velloran/uniform/")) {
        // 18 is the length of "/velloran/uniform/", and 19 below that of the variable prefix; they
        // must change together with the text. A failed split leaves the kind Unknown.
        if (splitOwner(path.substr(18), route)) route.kind = OscRoute::Kind::Uniform;
    } else if (path.starts_with("/velloran/variable/")) {
        if (splitOwner(path.substr(19), route)) route.kind = OscRoute::Kind::Variable;
    }
    return route;
}

}  // namespace velloran

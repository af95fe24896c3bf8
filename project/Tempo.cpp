/*
 * Checks the end beat, bpm and beat offset of a tempo against the limits in the header and words
 * the first one outside as a sentence, so a tempo with several bad values names only the earliest
 * in table order.
 */
#include "project/Tempo.h"

#include <cmath>
#include <cstdio>

namespace velloran {

namespace {

std::string shown(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

std::optional<std::string> tempoProblem(const Tempo& tempo) {
    struct Field {
        const char* key;
        float value;
        float low;
        float high;
        // False for end_beat alone: a length of exactly 0 is refused, while bpm may equal MinBpm.
        bool lowIncluded;
    } fields[] = {
        {"end_beat", tempo.endBeat, 0.0f, MaxEndBeat, false},
        {"bpm", tempo.bpm, MinBpm, MaxBpm, true},
        {"beat_offset", tempo.beatOffset, -MaxBeatOffset, MaxBeatOffset, true},
    };
    for (const Field& f : fields) {
        // NaN and both infinities count as outside, whichever field holds them.
        const bool inside =
            std::isfinite(f.value) && (f.lowIncluded ? f.value >= f.low : f.value > f.low) && f.value <= f.high;
        if (inside) continue;
        const std::string range =
            f.lowIncluded ? shown(f.low) + " to " + shown(f.high) : "above " + shown(f.low) + " up to " + shown(f.high);
        return std::string(f.key) + " is " + shown(f.value) + ", outside " + range;
    }
    return std::nullopt;
}

}  // namespace velloran

/*
 * Turns a list of control points into a number or a text for one beat. Both entry points shift the
 * absolute beat by the span's start, because points store beats relative to it, and then find the
 * point in force. PerKey lists branch off early to a lookup that tolerates unsorted points; the
 * other modes scan in stored order and blend between neighbours found by index. No state is kept
 * between calls.
 */
#include "timeline/ControlPoint.h"

#include <cmath>

namespace velloran {

namespace {

struct Neighbours {
    int cur = -1, next = 0, next2 = 0, prev = 0;
};

// Finds the current point (the last one at or before r in the scan) and its neighbours.
Neighbours findNeighbours(const std::vector<ControlPoint>& p, float r, bool repeat) {
    const int n = static_cast<int>(p.size());
    Neighbours nb;
    bool stopped = false;
    for (int j = 0; j < n; ++j) {
        if (r >= p[j].beat) {
            nb.cur = j;
        } else if (nb.cur >= 0 && p[j].beat > r) {
            nb.next = j;
            stopped = true;
            break;
        }
    }
    if (!stopped) {
        nb.next = nb.cur + 1;
        // Past the last point, next wraps to index 0 or stays on the last point. With three points
        // and cur = 2, repeat gives next 0, next2 1 and prev 1; without it next and next2 are both
        // 2.
        if (nb.next == n) nb.next = repeat ? 0 : n - 1;
    }
    nb.next2 = nb.next + 1;
    if (nb.next2 == n) nb.next2 = repeat ? 0 : n - 1;
    // With no point at or before r, cur is still -1 and prev becomes -2, so the caller must test
    // cur before it indexes with any of these.
    nb.prev = nb.cur - 1;
    if (nb.cur == 0) nb.prev = repeat ? n - 1 : 0;
    return nb;
}

// Gives exactly b at t = 0 and c at t = 1; a and d only shape the slopes there, so values in
// between can overshoot both b and c.
float catmullRom(float a, float b, float c, float d, float t) {
    const float t2 = t * t;
    const float t3 = t * t * t;
    return 0.5f *
           ((2.0f * a - 5.0f * b + 4.0f * c - d) * t2 + ((c - a) * t + 2.0f * b) + (3.0f * b - a - 3.0f * c + d) * t3);
}

// A tracker's track: the points in beat order whatever their stored order, the point at or before
// the beat picking the curve to the next one.
float perKeyValueAt(const std::vector<ControlPoint>& p, double r) {
    // The list must not be empty, since first is dereferenced when no point lies at or before r.
    const ControlPoint* first = nullptr;
    const ControlPoint* cur = nullptr;
    const ControlPoint* next = nullptr;
    for (const ControlPoint& point : p) {
        if (!first || point.beat < first->beat) first = &point;
        // Of two points at one beat the later one counts, as a second key on a row replaces the first.
        if (point.beat <= r) {
            if (!cur || point.beat >= cur->beat) cur = &point;
        } else if (!next || point.beat < next->beat) {
            next = &point;
        }
    }
    if (!cur) return first->value;
    if (!next) return cur->value;
    // next lies after r and cur does not, so the divisor is positive and t stays in [0, 1).
    const double t = (r - cur->beat) / (static_cast<double>(next->beat) - cur->beat);
    return static_cast<float>(rocketSegmentValue(cur->interpolation, cur->value, next->value, t));
}

}  // namespace

double rocketSegmentValue(uint8_t interpolation, double from, double to, double t) {
    switch (interpolation) {
        case RocketLinear: break;
        case RocketSmooth: t = t * t * (3.0 - 2.0 * t); break;
        // From 10 to 20 at t = 0.5, the ramp gives t = 0.25 and so 12.5, where linear gives 15.
        case RocketRamp: t = std::pow(t, 2.0); break;
        default: return from;
    }
    return from + (to - from) * t;
}

float curveValueAt(const ControlPointList& list, float spanStart, float spanEnd, float beat) {
    // Tested ahead of the span check, because a PerKey list also has a value outside the span.
    if (list.mode == InterpolationMode::PerKey) {
        if (list.points.empty()) return 0.0f;
        return perKeyValueAt(list.points, static_cast<double>(beat) - spanStart);
    }
    if (beat < spanStart || beat > spanEnd) return 0.0f;
    const float r = beat - spanStart;
    const auto& p = list.points;
    if (p.empty()) return 0.0f;
    const Neighbours nb = findNeighbours(p, r, list.repeat);
    if (nb.cur < 0) return 0.0f;

    const ControlPoint& cur = p[nb.cur];
    const ControlPoint& next = p[nb.next];
    switch (list.mode) {
        case InterpolationMode::LastValue: return cur.value;
        case InterpolationMode::Linear:
        case InterpolationMode::Smooth: {
            const float span = next.beat - cur.beat;
            // On the last point without repeat, next is cur itself; holding its value avoids
            // dividing by zero.
            if (span == 0.0f) return cur.value;
            const float t = (r - cur.beat) / span;
            if (list.mode == InterpolationMode::Linear) return (1.0f - t) * cur.value + t * next.value;
            return catmullRom(p[nb.prev].value, cur.value, next.value, p[nb.next2].value, t);
        }
        default: return 0.0f;
    }
}

std::string curveTextAt(const ControlPointList& list, float spanStart, float spanEnd, float beat,
                        int32_t charactersPerBeat) {
    if (beat < spanStart || beat > spanEnd) return {};
    const auto& p = list.points;
    if (p.empty()) return {};
    const float r = beat - spanStart;
    int k = -1;
    for (int j = 0; j < static_cast<int>(p.size()); ++j) {
        if (r >= p[j].beat) k = j;
    }
    if (k < 0) return {};
    const std::string& s = p[k].text;
    // The last point has no successor to time the reveal against, and this return also keeps p[k +
    // 1] in range.
    if (charactersPerBeat == -1 || k == static_cast<int>(p.size()) - 1) return s;

    const float length = static_cast<float>(s.size());
    const float t =
        (beat - p[k].beat - spanStart) / (p[k + 1].beat - p[k].beat) * length * static_cast<float>(charactersPerBeat);
    // The added one shows the first character at the point itself. Ten characters, points 4 beats
    // apart, a factor of 1 and 2 beats elapsed give t = 5, so 6 are shown.
    const float shownFloat = std::floor(t) + 1.0f;
    // A zero or negative distance between the points gives an infinite or NaN count: whole text.
    if (s.empty() || !(shownFloat >= 0.0f) || shownFloat >= length) return s;
    return s.substr(0, static_cast<std::size_t>(shownFloat));
}

}  // namespace velloran

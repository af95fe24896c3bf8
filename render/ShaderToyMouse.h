#pragma once
// "iMouse" as ShaderToy defines it, from a pointer reported once per frame: while a button is
// held, xy follow the pointer and zw hold where the press began (w positive only in the frame of
// the press); after the release xy stay where they were and z turns negative. Pixels from the
// lower left of the render area. No GL and no UI here.

#include <array>
#include <cmath>

namespace velloran {

class ShaderToyMouse {
public:
    // One frame: whether a button is held and, when it is, the pointer's position.
    void update(bool held, float x, float y) {
        if (held) {
            const bool press = !held_;
            value_[0] = x;
            value_[1] = y;
            if (press) {
                value_[2] = x;
                value_[3] = y;
            } else {
                value_[3] = -std::abs(value_[3]);
            }
            value_[2] = std::abs(value_[2]);
        } else if (held_) {
            value_[2] = -std::abs(value_[2]);
            value_[3] = -std::abs(value_[3]);
        }
        held_ = held;
    }
    const std::array<float, 4>& value() const { return value_; }

private:
    std::array<float, 4> value_{};
    bool held_ = false;
};

}  // namespace velloran

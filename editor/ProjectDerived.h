#pragma once
// A value the editor derives from the project (a list for a window, a map of names), made again
// only when the project changed: another project, an edit (its revision moved), or a change of
// the caller's own key (a filter text, or a count an edit made around the project's edits
// would move). Between changes every frame reads the kept value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "project/Demo.h"

namespace velloran {

template <class T>
class ProjectDerived {
public:
    // The value for `demo` and `key`, made by `make()` when either changed since the last call.
    template <class Make>
    const T& get(const Demo& demo, std::size_t shape, std::string_view key, Make&& make) {
        if (!made_ || serial_ != demo.serial || revision_ != demo.revision || shape_ != shape || key_ != key) {
            value_ = std::forward<Make>(make)();
            made_ = true;
            serial_ = demo.serial;
            revision_ = demo.revision;
            shape_ = shape;
            key_ = key;
            ++builds_;
        }
        return value_;
    }
    template <class Make>
    const T& get(const Demo& demo, std::size_t shape, Make&& make) {
        return get(demo, shape, {}, std::forward<Make>(make));
    }

    void forget() { made_ = false; }
    // How many times the value was made (tests: a frame without a change makes none).
    uint64_t builds() const { return builds_; }

private:
    T value_{};
    bool made_ = false;
    uint64_t serial_ = 0;
    uint64_t revision_ = 0;
    std::size_t shape_ = 0;
    std::string key_;
    uint64_t builds_ = 0;
};

}  // namespace velloran

#pragma once
// What ends an offline render early, from any of its parts.

#include <stdexcept>

namespace velloran {

// Thrown for anything that ends the render early; the message is the one line the user sees.
class RenderFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velloran

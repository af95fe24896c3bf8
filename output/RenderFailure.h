#pragma once
// What ends an offline render early, from any of its parts.

#include <stdexcept>
#include <string>

namespace velloran {

// Thrown for anything that ends the render early; the message is the one line the user sees.
// A retryable failure is one of the machine, not of the project (no GL context, a GL that fails
// while drawing, a full disk): the same render may well succeed on another try or machine.
class RenderFailure : public std::runtime_error {
public:
    enum class Kind { Final, Retryable };
    explicit RenderFailure(const std::string& message, Kind kind = Kind::Final)
        : std::runtime_error(message), kind_(kind) {}
    bool retryable() const { return kind_ == Kind::Retryable; }

private:
    Kind kind_;
};

}  // namespace velloran

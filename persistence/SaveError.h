#pragma once
// Failure to write a project or one of its resource files; the save commands report it and the
// project in memory stays as it was.

#include <stdexcept>
#include <string>

namespace velloran {

class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velloran

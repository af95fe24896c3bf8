#pragma once
// The one error type for bad input while loading a project or one of its files.
// Parsers and readers throw it; start-up turns it into fatalError (crash.txt), the editor's
// commands into a status message while the current project stays as it was.

#include <stdexcept>
#include <string>

namespace velloran {

class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velloran

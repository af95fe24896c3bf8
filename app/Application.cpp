#include "app/Application.h"

namespace velloran {
int runApplication(const std::string&) { return 0; }
}  // namespace velloran

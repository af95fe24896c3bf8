#include "editor/Editor.h"

namespace velloran {

bool drawEditor(std::string&, int32_t, int32_t) { return false; }

}  // namespace velloran

#pragma once
// Where a program file's own image ends, read from its headers: an ELF file (Linux) or a PE file
// (Windows). Bytes behind that point were appended to the program after it was linked, as an
// exported player appends its project.

#include <cstdint>
#include <cstdio>
#include <optional>

namespace velloran::platform {

// The size of the program image at the start of `file` (an ELF or PE executable): the furthest
// end of its headers, segments, sections, symbol table and signature. Nothing when the file is
// not a program of either kind or its headers do not hold together.
std::optional<uint64_t> executableImageSize(std::FILE* file);

}  // namespace velloran::platform

#pragma once
// UTF-8 <-> UTF-16 for the Windows wide-character API. Every text inside the program is UTF-8.

#ifdef _WIN32

#include <string>
#include <string_view>

namespace velloran::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace velloran::platform

#endif

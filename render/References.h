#pragma once
// How project objects find each other while a project loads: JSON names an object by its key
// (a name, or a program's fragment file name), the binary record by a 64-bit identity. The
// loader builds one map per kind, so a key can only ever reach an object of the right kind.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace velloran {

template <class T>
using NameMap = std::map<std::string, T*, std::less<>>;
template <class T>
using IdentityMap = std::map<uint64_t, T*>;

// The identity under which an object is written in a binary record: its address at the time
// of saving, unique within one file; 0 stands for no object.
inline uint64_t identityOf(const void* object) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
}

// The object under `key`, or null when there is none.
template <class T>
T* lookUp(const NameMap<T>& map, std::string_view key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}
template <class T>
T* lookUp(const IdentityMap<T>& map, uint64_t identity) {
    if (identity == 0) return nullptr;
    auto it = map.find(identity);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace velloran

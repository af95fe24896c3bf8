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

// Identities of one binary save. While an IdentityScope is alive (the project root opens one
// for a save), objects are numbered 1, 2, 3, ... in the order the root registers them, so saving
// the same project twice gives the same bytes. Outside a scope an object's address serves.
class IdentityScope {
public:
    IdentityScope();
    ~IdentityScope();
    IdentityScope(const IdentityScope&) = delete;
    IdentityScope& operator=(const IdentityScope&) = delete;
    // Gives `object` the next number (keeps the one it has).
    uint64_t assign(const void* object);
    // The number of `object`, 0 when it was never assigned.
    uint64_t find(const void* object) const;
    static IdentityScope* current();

private:
    std::map<const void*, uint64_t> numbers_;
    IdentityScope* previous_;
};

// The identity under which an object is written in a binary record, unique within one file;
// 0 stands for no object (and for an object the current save does not hold).
uint64_t identityOf(const void* object);

// The object under `key`, or null when there is none.
template <class T>
T* lookUp(const NameMap<T>& map, std::string_view key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}
// A reference saved by name: the empty name is how a missing reference is written, so it never
// reaches an object (not even one whose name happens to be empty).
template <class T>
T* lookUpReference(const NameMap<T>& map, std::string_view key) {
    return key.empty() ? nullptr : lookUp(map, key);
}
template <class T>
T* lookUp(const IdentityMap<T>& map, uint64_t identity) {
    if (identity == 0) return nullptr;
    auto it = map.find(identity);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace velloran

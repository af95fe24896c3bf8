/*
 * Numbers objects through a per-thread chain of scopes: each scope remembers the one before it and
 * puts it back when destroyed, so scopes must end in reverse order.
 */
#include "render/References.h"

namespace velloran {

namespace {
thread_local IdentityScope* activeScope = nullptr;
}

IdentityScope::IdentityScope() : previous_(activeScope) { activeScope = this; }
IdentityScope::~IdentityScope() { activeScope = previous_; }

uint64_t IdentityScope::assign(const void* object) {
    // The argument is computed before insertion, so the third distinct object gets 3.
    auto [it, inserted] = numbers_.try_emplace(object, numbers_.size() + 1);
    return it->second;
}

uint64_t IdentityScope::find(const void* object) const {
    auto it = numbers_.find(object);
    return it == numbers_.end() ? 0 : it->second;
}

IdentityScope* IdentityScope::current() { return activeScope; }

uint64_t identityOf(const void* object) {
    if (!object) return 0;
    if (activeScope) return activeScope->find(object);
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
}

}  // namespace velloran

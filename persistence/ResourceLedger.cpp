/*
 * Decides whether a save may replace a file by comparing fingerprints, kept per normalized path,
 * instead of stored contents. Noting a file sets what is known, while a refused write remembers
 * what it found so that a repeat passes. Scopes chain through previous_, so they must end in
 * reverse order on the thread that opened them.
 */
#include "persistence/ResourceLedger.h"

#include <filesystem>
#include <string_view>

namespace velloran {

namespace {

thread_local ResourceLedger* current = nullptr;

uint64_t fingerprint(const void* bytes, std::size_t count) {
    // std::hash is only sure to repeat within one run, so these values must not be stored.
    const std::size_t hash = std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(bytes), count));
    return static_cast<uint64_t>(hash) ^ (static_cast<uint64_t>(count) << 1);
}

// "./resources/a.png" and "resources/a.png" are one file.
std::string key(const std::string& path) { return std::filesystem::path(path).lexically_normal().generic_string(); }

}  // namespace

void ResourceLedger::noteFileBytes(const std::string& path, const void* bytes, std::size_t count) {
    Entry& entry = files_[key(path)];
    entry.known = fingerprint(bytes, count);
    entry.told.reset();
}

bool ResourceLedger::mayWriteOver(const std::string& path, const void* disk, std::size_t count) {
    Entry& entry = files_[key(path)];
    const uint64_t now = fingerprint(disk, count);
    // With A known and B on disk, the first call returns false and keeps B as told; the next call
    // passes for B but refuses C.
    if (entry.known == now || entry.told == now) return true;
    entry.told = now;
    heldBack_.push_back(path);
    return false;
}

ResourceLedgerScope::ResourceLedgerScope(ResourceLedger& ledger) : previous_(current) { current = &ledger; }
ResourceLedgerScope::~ResourceLedgerScope() { current = previous_; }

ResourceLedger* currentResourceLedger() { return current; }

}  // namespace velloran

#pragma once
// What a project knows of the bytes its resource files hold on disk (images, samples, fonts,
// data files, models, the soundtrack), so that a save never writes over bytes another program
// put into a file unseen. Runtime state of the open project: never saved.
//
// A file is known once the project read it (a load from a project that names its files) or
// wrote it (a save). When a save would change a file whose bytes the project does not know,
// the write is held back and the file listed; the user is told, and the next save that finds
// those very bytes there writes over them (saving again is the user's word). Shader sources
// have rules of their own (render/SourceFileGuard.h).
//
// Reads and writes of resource files (persistence/ResourcePath.h) go to the ledger of the scope
// open on this thread, if any: project loads and saves open one.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velloran {

class ResourceLedger {
public:
    // The file holds these bytes: the project read them from it or wrote them to it.
    void noteFileBytes(const std::string& path, const void* bytes, std::size_t count);
    // Whether a save may write over the file that now holds `disk`. False holds the write back:
    // the file is listed in heldBack() and these bytes count as told to the user.
    bool mayWriteOver(const std::string& path, const void* disk, std::size_t count);
    // Files held back since the last startSave, in the order met.
    const std::vector<std::string>& heldBack() const { return heldBack_; }
    void startSave() { heldBack_.clear(); }

private:
    struct Entry {
        std::optional<uint64_t> known;  // what the project read or wrote
        std::optional<uint64_t> told;   // what a held-back save found there
    };
    std::map<std::string, Entry> files_;
    std::vector<std::string> heldBack_;
};

// The ledger of this thread's resource reads and writes while the scope lasts; scopes nest.
class ResourceLedgerScope {
public:
    explicit ResourceLedgerScope(ResourceLedger& ledger);
    ~ResourceLedgerScope();
    ResourceLedgerScope(const ResourceLedgerScope&) = delete;
    ResourceLedgerScope& operator=(const ResourceLedgerScope&) = delete;

private:
    ResourceLedger* previous_;
};
ResourceLedger* currentResourceLedger();

}  // namespace velloran

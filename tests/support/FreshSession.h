#pragma once
// Every floor's run state, made fresh and current for as long as one of these lives. Each test
// program's main makes one for every test (and one for the suites' set-up between tests), so no
// test sees what another left behind.

#include <memory>

namespace velloran::test {

class FreshSession {
public:
    FreshSession();
    ~FreshSession();
    FreshSession(const FreshSession&) = delete;
    FreshSession& operator=(const FreshSession&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Registers the listener that gives every test its own FreshSession. Call after
// testing::InitGoogleTest.
void giveEveryTestAFreshSession();

}  // namespace velloran::test

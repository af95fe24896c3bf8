/*
 * Surrounds each test with its own RunState, so state kept there does not pass from one test to
 * the next. A listener makes one session for the whole program and another at each test's start,
 * dropped again at its end.
 */
#include "tests/support/FreshSession.h"

#include <gtest/gtest.h>

#include "app/RunState.h"

namespace velloran::test {

struct FreshSession::Parts {
    RunState state;
};

FreshSession::FreshSession() : parts_(std::make_unique<Parts>()) {}
FreshSession::~FreshSession() = default;

namespace {

class FreshSessionPerTest : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest&) override { between_ = std::make_unique<FreshSession>(); }
    void OnTestStart(const testing::TestInfo&) override { test_ = std::make_unique<FreshSession>(); }
    void OnTestEnd(const testing::TestInfo&) override { test_.reset(); }
    void OnTestProgramEnd(const testing::UnitTest&) override { between_.reset(); }

    std::unique_ptr<FreshSession> between_;  // current for the suites' set-up and tear-down
    std::unique_ptr<FreshSession> test_;
};

}  // namespace

// GoogleTest takes ownership of the listener and deletes it. Call this before the tests are run.
void giveEveryTestAFreshSession() { testing::UnitTest::GetInstance()->listeners().Append(new FreshSessionPerTest); }

}  // namespace velloran::test

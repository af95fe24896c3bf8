// The main of the stand-alone sanitized build, which holds the model reader and the floors below
// it alone: every test gets a fresh platform state, as the suite's own test main gives each test
// a fresh session.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Installed.h"
#include "platform/PlatformState.h"

namespace {

struct FreshPlatform {
    velloran::PlatformState state;
    velloran::Installation<velloran::PlatformState> installation{state};
};

class FreshPlatformPerTest : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest&) override { between_ = std::make_unique<FreshPlatform>(); }
    void OnTestStart(const testing::TestInfo&) override { test_ = std::make_unique<FreshPlatform>(); }
    void OnTestEnd(const testing::TestInfo&) override { test_.reset(); }
    void OnTestProgramEnd(const testing::UnitTest&) override { between_.reset(); }

    std::unique_ptr<FreshPlatform> between_;
    std::unique_ptr<FreshPlatform> test_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshPlatformPerTest);
    return RUN_ALL_TESTS();
}

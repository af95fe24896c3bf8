#include "tests/support/FreshSession.h"

#include <gtest/gtest.h>

#include "audio/AudioState.h"
#include "editor/EditorRunState.h"
#include "platform/Installed.h"
#include "platform/PlatformState.h"
#include "project/ProjectState.h"
#include "session/SessionState.h"

namespace velloran::test {

// One member and one installation per floor, in the order of the floors: a higher floor's state
// may refer to a lower one's while it ends.
struct FreshSession::Parts {
    PlatformState platform;
    Installation<PlatformState> platformInstalled{platform};
    AudioState audio;
    Installation<AudioState> audioInstalled{audio};
    ProjectState project;
    Installation<ProjectState> projectInstalled{project};
    SessionState session;
    Installation<SessionState> sessionInstalled{session};
    EditorRunState editor;
    Installation<EditorRunState> editorInstalled{editor};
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

void giveEveryTestAFreshSession() { testing::UnitTest::GetInstance()->listeners().Append(new FreshSessionPerTest); }

}  // namespace velloran::test

#include <gtest/gtest.h>

#include <imgui.h>

#include <memory>
#include <optional>

#include "editor/EditorState.h"
#include "editor/TimelineView.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "session/Transport.h"
#include "tests/support/TransportFakes.h"
#include "timeline/Event.h"

namespace velloran {
namespace {

// Headless frames of the timeline in a 1280 x 720 main window, driven by the mouse.
class TimelineFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        demo.tempo.endBeat = 64;
        transport.setTempo(&demo.tempo);
        shell().currentBeat = 0;
    }
    void TearDown() override { ImGui::DestroyContext(); }

    Event& addEvent(const char* name, float start, float end, bool visible = true) {
        demo.events.push_back(std::make_unique<Event>(name, static_cast<Effect*>(nullptr), start, end));
        demo.events.back()->visible = visible;
        return *demo.events.back();
    }

    void frameAt(ImVec2 mouse, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("Main");
        drawTimeline(editorState(), demo, transport);
        ImGui::End();
        ImGui::Render();
        cursor = ImGui::GetMouseCursor();
    }

    bool overWidget(ImVec2 at) {
        frameAt(at, false);
        frameAt(at, false);
        return cursor == ImGuiMouseCursor_ResizeAll;
    }

    // Finds a row's bar by hovering: its vertical centre at `x`, then its left and right ends.
    struct Bar {
        float y, left, right;
    };
    std::optional<Bar> findBar(float x) {
        for (float y = 0; y < 400; y += 1) {
            if (!overWidget(ImVec2(x, y))) continue;
            Bar bar{y + 3, x, x};  // the bar is 6 pixels tall
            while (overWidget(ImVec2(bar.left - 1, bar.y))) bar.left -= 1;
            while (overWidget(ImVec2(bar.right + 1, bar.y))) bar.right += 1;
            return bar;
        }
        return std::nullopt;
    }

    void drag(ImVec2 from, float dx, int frames) {
        frameAt(from, false);
        frameAt(from, true);
        for (int i = 1; i <= frames; ++i) frameAt(ImVec2(from.x + dx * i / frames, from.y), true);
        frameAt(ImVec2(from.x + dx, from.y), false);
        frameAt(ImVec2(from.x + dx, from.y), false);
    }

    Demo demo;
    test::FakeTicks ticks;
    test::FakeMusic music;
    Transport transport{shell(), ticks, music};
    ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
};

TEST_F(TimelineFrames, DraggingABarSlowlyMovesOnlyThatEventByWholeBeats) {
    Event& hidden = addEvent("twin", 0, 8, false);
    Event& first = addEvent("twin", 16, 32);
    Event& second = addEvent("twin", 40, 56);  // same name, its own handles

    // Beat 24 lies in the first bar; column 1 starts near 15 % of the width, beats fill the rest.
    const auto bar = findBar(1280 * 0.15f + (1280 * 0.85f - 30) * 24 / 64);
    ASSERT_TRUE(bar) << "no bar found under beat 24";
    const TimelineGeometry& scale = lastTimelinePlacement(editorState()).geometry;
    const float pixelsPerBeat = scale.width / scale.beatsShown();

    // 5.5 beats to the right, about half a pixel per frame.
    drag(ImVec2((bar->left + bar->right) / 2, bar->y), 5.5f * pixelsPerBeat, static_cast<int>(11 * pixelsPerBeat));
    EXPECT_EQ(first.startBeat, 21.0f);
    EXPECT_EQ(first.endBeat, 37.0f);
    EXPECT_EQ(second.startBeat, 40.0f) << "the other event of the same name stays";
    EXPECT_EQ(second.endBeat, 56.0f);
    EXPECT_EQ(hidden.startBeat, 0.0f);
    EXPECT_EQ(hidden.endBeat, 8.0f);
    EXPECT_EQ(music.positions.size(), 0u) << "a drag does not seek";
}

TEST_F(TimelineFrames, AClickOnTheEmptyTimelineSeeks) {
    addEvent("intro", 0, 16);
    const ImVec2 farRight(1200, 300);  // below the only row, near the right of the beats
    frameAt(farRight, false);
    frameAt(farRight, true);
    frameAt(farRight, false);
    EXPECT_GT(shell().currentBeat, 48.0f);
    EXPECT_LE(shell().currentBeat, 64.0f);
    EXPECT_EQ(music.positions.size(), 1u);
}

}  // namespace
}  // namespace velloran

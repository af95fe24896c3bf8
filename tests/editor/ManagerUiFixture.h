#pragma once
// One manager window drawn over a scratch copy of the showcase project, with the editor state
// following the project edits as the shell sets it up.

#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <functional>
#include <memory>
#include <string>

#include "editor/EditorState.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiHarness.h"

namespace velloran::test {

class ManagerUiFixture : public ::testing::Test {
protected:
    // `title` names the window; `draw` fills it.
    void open(const char* windowTitle, std::function<void(EditorState&, Demo&)> draw) {
        title = windowTitle;
        inside = insideShowcaseCopy(scratch);
        shell().resolution = Resolution{640, 360, 640, 360};
        demo = loadJsonProject("content.dat.json");
        setProjectEditListener([this](ObjectKind kind, const void* object) { forgetObject(state, kind, object); });
        ui.setDraw([this, draw] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1100, 1060));
            ImGui::Begin(title);
            draw(state, *demo);
            ImGui::End();
        });
        ui.frames(2);
    }
    void TearDown() override {
        setProjectEditListener({});
        demo.reset();
    }

    // The point `dx` pixels left of a label drawn after its field.
    ImVec2 fieldOf(const char* label, float dx = 60) {
        const ImVec2 centre = ui.textCentre(label, title);
        return ImVec2(centre.x - dx, centre.y);
    }

    ScratchDir scratch;
    std::unique_ptr<WorkingDirectory> inside;
    std::unique_ptr<Demo> demo;
    EditorState state;
    UiHarness ui;
    const char* title = "";
};

}  // namespace velloran::test

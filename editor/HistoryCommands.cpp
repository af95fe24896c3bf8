#include "editor/HistoryCommands.h"

#include <utility>

#include "editor/EditorCommands.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "render/ShaderProgram.h"
#include "session/CurrentProject.h"
#include "session/ProjectCommands.h"
#include "session/Status.h"

namespace velloran {

namespace {

void carryOut(LeaveAction action) {
    switch (action) {
        case LeaveAction::Quit: shell().quitRequested = true; break;
        case LeaveAction::LoadJson: loadJsonCommand(); break;
        case LeaveAction::LoadBinary: loadBinaryCommand(); break;
        case LeaveAction::None: break;
    }
}

}  // namespace

void attachHistory(EditorState& state, Demo& demo) {
    state.history.reset(demo);
    noteSavedSources(state, demo);
    setProjectEditRecorder(&state.history);
}

void noteSavedSources(EditorState& state, const Demo& demo) {
    auto& saved = state.shaderEditor.savedSources;
    saved.clear();
    for (const auto& program : demo.shaders) saved[program.get()] = {program->vertexSource, program->fragmentSource};
}

bool hasUnsavedChanges(const EditorState& state, const Demo& demo) {
    if (state.history.hasUnsavedChanges()) return true;
    const auto& saved = state.shaderEditor.savedSources;
    for (const auto& program : demo.shaders) {
        const auto found = saved.find(program.get());
        // A program added since is an entry of the history.
        if (found == saved.end()) continue;
        if (found->second[0] != program->vertexSource || found->second[1] != program->fragmentSource) return true;
    }
    return false;
}

void noteCameraRecorded(EditorState& state) {
    state.cameraRecordedThisFrame = true;
    if (state.cameraGestureOpen) return;
    state.cameraGestureOpen = true;
    state.history.beginGesture();
}

void endCameraGesture(EditorState& state, Demo& demo) {
    if (!state.cameraGestureOpen) return;
    // The Event Manager holds the flight's changes while it lasts (and, closed during the
    // flight, no longer draws): what it kept from before the flight is handed over here.
    state.watches.event.after(demo, state.history, "Edit event", false);
    state.cameraGestureOpen = false;
    state.history.endGesture(demo);
}

void followCameraGesture(EditorState& state, Demo& demo, double nowSeconds) {
    if (state.cameraRecordedThisFrame) state.lastCameraRecordSeconds = nowSeconds;
    else if (nowSeconds - state.lastCameraRecordSeconds >= CameraFlightPause) endCameraGesture(state, demo);
    state.cameraRecordedThisFrame = false;
}

void undoCommand(EditorState& state, Demo& demo) {
    endCameraGesture(state, demo);
    if (!state.history.canUndo()) return;
    const std::string label = state.history.undoLabel();
    if (state.history.undo(demo)) setStatus("Undone: " + label);
    else setStatus("Undo failed; the undo history was cleared", MessageSeverity::Error);
}

void redoCommand(EditorState& state, Demo& demo) {
    endCameraGesture(state, demo);
    if (!state.history.canRedo()) return;
    const std::string label = state.history.redoLabel();
    if (state.history.redo(demo)) setStatus("Redone: " + label);
    else setStatus("Redo failed; the undo history was cleared", MessageSeverity::Error);
}

void leaveProject(EditorState& state, LeaveAction action) {
    // Like an answered question, a load waits for the start of the next frame: this frame's
    // draw lists may still show textures of the project it would free. Quitting frees nothing.
    const LeaveAction now = requestLeave(state.leaveQuestion, action, hasUnsavedChanges(state, currentDemo()));
    if (now == LeaveAction::Quit) carryOut(now);
    else if (now != LeaveAction::None) state.leaveQuestion.answered = now;
}

void answerLeaveQuestion(EditorState& state, LeaveAnswer answer) {
    if (answer == LeaveAnswer::Save) saveJsonCommand(true);
    state.leaveQuestion.answered = answerLeave(state.leaveQuestion, answer, !hasUnsavedChanges(state, currentDemo()));
}

void carryOutAnsweredLeave(EditorState& state) {
    carryOut(std::exchange(state.leaveQuestion.answered, LeaveAction::None));
}

}  // namespace velloran

#pragma once
// The Edit menu's and the leave question's commands on the current project: undo, redo, and
// quitting or loading with the unsaved-changes check in front. No UI in here.

#include "editor/EditorState.h"

namespace velloran {

class Demo;

// Makes the history hear the project edits; the editor calls it once, before its first frame.
void attachHistory(EditorState& state, Demo& demo);

// The camera-control event took the flying camera's position this frame. A flight is one
// entry: followCameraGesture, once per frame after the windows drew (`nowSeconds` the UI's
// clock), ends it once the camera has not moved for CameraFlightPause seconds; endCameraGesture
// ends it at once (another gesture begins).
inline constexpr double CameraFlightPause = 1.0;
void noteCameraRecorded(EditorState& state);

// The project was saved or loaded: its shaders' texts as they stand are the saved ones.
void noteSavedSources(EditorState& state, const Demo& demo);
// Unsaved edits: an entry or an edit the history counts, or a shader text typed away from what
// was saved (typed back, it is no change).
bool hasUnsavedChanges(const EditorState& state, const Demo& demo);
void followCameraGesture(EditorState& state, Demo& demo, double nowSeconds);
void endCameraGesture(EditorState& state, Demo& demo);

void undoCommand(EditorState& state, Demo& demo);  // Edit > Undo, Ctrl+Z
void redoCommand(EditorState& state, Demo& demo);  // Edit > Redo, Ctrl+Y, Ctrl+Shift+Z

// Quit now or load at the start of the next frame, or ask first when the project has unsaved
// changes.
void leaveProject(EditorState& state, LeaveAction action);
// Takes the modal's answer (Save saves the project files as Ctrl+S does). What it decides is
// carried out by carryOutAnsweredLeave at the start of the next frame, before any window
// draws from the project a load would free.
void answerLeaveQuestion(EditorState& state, LeaveAnswer answer);
void carryOutAnsweredLeave(EditorState& state);

}  // namespace velloran

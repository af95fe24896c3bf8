#pragma once
// The Event Manager's view state, kept across frames in the editor state. Another window selects
// an event here through `selectObject` (editor/EditorState.h).

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "editor/ProjectDerived.h"
#include "render/UniformDef.h"

namespace velloran {

class Event;
class FontTexture;

struct EventManagerState {
    Event* selectedEvent = nullptr;  // the event the properties show; none at first
    // The selected variable row, at most one: a value row (its key `selectedVariableName` and
    // its uniform) or a text row (its key `selectedTextVariableName` and its font texture).
    // Dropped when no row of the selected event shows it any more.
    UniformDef* selectedUniform = nullptr;
    FontTexture* selectedVariableFontTexture = nullptr;

    std::string eventFilter;  // "##eventfilter": at most 255 characters
    // The events the filter lets through (indices into the project's events), found again when
    // the project or the filter changes.
    ProjectDerived<std::vector<int>> shownRows;
    int drawnEventRows = 0;  // rows the list drew in the last frame
    // Variables marked for keyframe editing, by name only, so marks carry over to the
    // same-named variables of the next event selected.
    std::map<std::string, bool> keyframeSet;
    bool selectionEditable = false;        // the selected variable's row is not disabled
    std::string selectedVariableName;      // key of the selected value variable
    std::string selectedTextVariableName;  // key of the selected text variable
    float beatMultiplier = 1.0f;           // the text table's "*" and "/"
    float keyframeDestination = 0.0f;      // the keyframe tools' "Move" and "Shift"
    // The slider and plot range of the selected event's camera rows, by variable name (camera
    // variables have no uniform of the program to take it from). Emptied when another event
    // is selected; the rows and the selected uniform point into it.
    std::map<std::string, UniformDef> cameraRowDefinitions;

    // A control point being dragged on a curve plot: the row's key and the point's index.
    std::string draggedKey;
    std::ptrdiff_t draggedPoint = -1;
    float grabbedBeat = 0.0f;   // where the point was when it was grabbed: the drag moves it by
    float grabbedValue = 0.0f;  // the mouse's way, so a grab alone does not make it jump
};

}  // namespace velloran

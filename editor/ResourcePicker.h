#pragma once
// The modal file picker every resource manager shares: the files of the "resources" folder
// with the manager's extensions, and a "Filename" field (one buffer shared by all pickers, so
// a name typed in one shows up in the next).
//
// A window's import button only asks for its picker (requestResourcePicker); the picker, called
// at the window's root every frame, opens on the next frame and returns a path once, the frame
// "OK" accepted a name.

#include <span>
#include <string>
#include <string_view>

namespace velloran {

// The picker's state, shared by every manager and the ShaderToy import.
struct ResourcePickerState {
    std::string pickedFileName;
    std::string pickerRequested;  // title of the picker to open next, empty for none
    // The ShaderToy file whose Sound pass waits for the answer to "replace the soundtrack?".
    std::string soundtrackQuestionFile;
};

// Asks for the picker titled `title` to open on its next drawing.
void requestResourcePicker(ResourcePickerState& state, const char* title);

// Draws the picker while it is open. Returns folder + "/" + the chosen name in the frame
// "OK" accepted it, else an empty string. "OK" with an empty name does nothing; a name that
// would leave the folder is refused with a status message and the dialog stays open.
std::string chooseResourceFile(ResourcePickerState& state, const char* title, const char* folder,
                               std::span<const std::string_view> extensions);

// The picker's list: the folder's matching files, read afresh every frame; clicking one puts
// its name into the "Filename" field.
void listResourceFiles(ResourcePickerState& state, const char* folder, std::span<const std::string_view> extensions);

}  // namespace velloran

#include <cstddef>
#include <functional>

struct ImVec2;

namespace velloran {

// The managers' bordered "Selectables" child: one row per object, labelled `label(i)` under
// the identity i, marked when i is `selectedIndex`; a marked row becomes the selection.
void drawSelectableList(const char* childId, const ImVec2& size, std::size_t count,
                        const std::function<const char*(std::size_t)>& label, int& selectedIndex);

}  // namespace velloran

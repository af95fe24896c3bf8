#pragma once
// The main menu bar: the application icon, the product name, the File, View and Timeline menus
// and the current status text.

namespace velloran {

class Demo;
class Transport;
struct EditorState;

// `appIcon` is the GL texture of the application icon (0 draws none).
void drawMainMenu(EditorState& state, Demo& demo, Transport& transport, unsigned appIcon);

}  // namespace velloran

#pragma once
// The Messages window: the messages of this run (statuses, load, save and build problems), newest
// last, with a filter by severity, "Clear" and "Copy"; and the mark the menu bar shows while
// warnings or errors wait unseen. The functions without ImGui sit beside the window.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Messages.h"

namespace velloran {

struct MessagesView;

// Whether the filter lets `message` through.
bool messageShown(const MessagesView& view, const Message& message);
// The lines "Copy" puts on the clipboard: every message the filter shows, one line each.
std::string shownMessagesText(const MessagesView& view, const std::vector<Message>& messages);
// The menu bar's mark for `unseen` warnings and errors.
std::string messagesMarkLabel(std::size_t unseen);

// The window's contents; the list counts as seen while they are drawn.
void drawMessagesWindow(MessagesView& view);
// In the menu bar: the mark while warnings or errors are unseen. Returns true when clicked.
bool drawMessagesMark();
// Opens the Messages window (and brings it out of a collapsed state).
void showMessagesWindow(bool& showMessages);

}  // namespace velloran

#include "editor/MessagesWindow.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>

#include "editor/EditorState.h"

namespace velloran {

namespace {

// ImGui finds the window by this exact name, so it must equal the title the window is begun with.
constexpr const char* WindowTitle = "Messages";

// Red and yellow as the current style has them: the dark and light styles draw hovered plot
// lines red and histograms yellow.
ImVec4 errorColour() { return ImGui::GetStyle().Colors[ImGuiCol_PlotLinesHovered]; }
ImVec4 warningColour() { return ImGui::GetStyle().Colors[ImGuiCol_PlotHistogram]; }

// The log's messages, copied again only when the log has changed.
const std::vector<Message>& loggedMessages(MessagesView& view) {
    const uint64_t revision = messageLog().revision();
    if (revision != view.copiedRevision) {
        view.copy = messageLog().snapshot();
        view.copiedRevision = revision;
    }
    return view.copy;
}

void drawMessageRow(const Message& message) {
    const bool coloured = message.severity != MessageSeverity::Info;
    if (coloured)
        ImGui::PushStyleColor(ImGuiCol_Text,
                              message.severity == MessageSeverity::Error ? errorColour() : warningColour());
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(messageClock(message).c_str());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(severityName(message.severity));
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(sourceName(message.source));
    ImGui::TableNextColumn();
    const float cellWidth = ImGui::GetContentRegionAvail().x;
    ImGui::TextUnformatted(message.text.c_str());
    if (coloured) ImGui::PopStyleColor();
    // Rows keep one height for the list clipper: a text wider than its cell is shown whole, and
    // wrapped, while the mouse is on it.
    if (ImGui::GetItemRectSize().x > cellWidth && ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(std::max(ImGui::GetFontSize() * 40.0f, 0.5f * ImGui::GetIO().DisplaySize.x));
        ImGui::TextUnformatted(message.text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}

}  // namespace

bool messageShown(const MessagesView& view, const Message& message) {
    switch (message.severity) {
        case MessageSeverity::Info: return view.showInfo;
        case MessageSeverity::Warning: return view.showWarnings;
        case MessageSeverity::Error: return view.showErrors;
    }
    // Reached only by a value outside the three severities, which is then hidden. Without a
    // default case, compilers can warn when a severity is added.
    return false;
}

std::string shownMessagesText(const MessagesView& view, const std::vector<Message>& messages) {
    std::string text;
    for (const Message& message : messages) {
        if (!messageShown(view, message)) continue;
        text += messageLine(message);
        text += '\n';
    }
    return text;
}

std::string messagesMarkLabel(std::size_t unseen) { return "(!) " + std::to_string(unseen); }

void drawMessagesWindow(MessagesView& view) {
    messageLog().markSeen();
    const std::vector<Message>& messages = loggedMessages(view);
    ImGui::Checkbox("Info", &view.showInfo);
    ImGui::SameLine();
    ImGui::Checkbox("Warnings", &view.showWarnings);
    ImGui::SameLine();
    ImGui::Checkbox("Errors", &view.showErrors);
    ImGui::SameLine();
    if (ImGui::Button("Clear")) messageLog().clear();
    ImGui::SameLine();
    if (ImGui::Button("Copy")) ImGui::SetClipboardText(shownMessagesText(view, messages).c_str());
    ImGui::Separator();

    std::vector<int> shown;
    shown.reserve(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i)
        if (messageShown(view, messages[i])) shown.push_back(static_cast<int>(i));

    constexpr ImGuiTableFlags flags =
        ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_Resizable | ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("##messages", 4, flags)) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Time");
    ImGui::TableSetupColumn("Severity");
    ImGui::TableSetupColumn("Source");
    ImGui::TableSetupColumn("Text", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    // The newest message is at the bottom; the list follows it unless the user scrolled up.
    const bool atBottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(shown.size()));
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) drawMessageRow(messages[shown[row]]);
    if (atBottom) ImGui::SetScrollHereY(1.0f);
    ImGui::EndTable();
}

bool drawMessagesMark() {
    const std::size_t unseen = messageLog().unseenCount();
    if (unseen == 0) return false;
    ImGui::PushStyleColor(ImGuiCol_Text, warningColour());
    // The fixed id after "###" keeps the item the same between mouse press and release even if the
    // count changes.
    const bool clicked = ImGui::MenuItem((messagesMarkLabel(unseen) + "###MessagesMark").c_str());
    ImGui::PopStyleColor();
    // Refers to the last item drawn, so no other item may come between it and the mark.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Unseen warnings and errors: open Messages");
    return clicked;
}

void showMessagesWindow(bool& showMessages) {
    // A window that appears takes the focus by itself; one already open may be collapsed or
    // behind others.
    if (showMessages && ImGui::FindWindowByName(WindowTitle)) {
        ImGui::SetWindowCollapsed(WindowTitle, false);
        ImGui::SetWindowFocus(WindowTitle);
    }
    showMessages = true;
}

}  // namespace velloran

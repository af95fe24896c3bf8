/*
 * Draws the effect editing panel with ImGui and turns its widgets into calls on the project. Each
 * frame runs in a fixed order: stale pointers are dropped, the toolbar, the event dialog and the
 * image picker act, the filtered list chooses the selection, and the inspector edits the selected
 * effect. What must outlive a frame, such as the selection, the entries waiting to be added and
 * the channel an import is for, lives in EditorState's effectManager view. Row buttons are
 * gathered while a list is drawn and applied afterwards, and commands that can refuse hand back a
 * reason that goes to the status line. The inspector sits between the effect watch's before and
 * after calls, which record its edits in the history.
 */
#include "editor/EffectManager.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/EditorState.h"
#include "editor/EffectCommands.h"
#include "editor/FieldEdit.h"
#include "editor/ResourceListing.h"
#include "editor/ResourcePicker.h"
#include "editor/WindowText.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/EffectChannels.h"
#include "render/FontTexture.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "session/Status.h"

namespace velloran {

namespace {

// Serves both as the visible title and as the popup's ImGui id, so OpenPopup and BeginPopupModal
// must be given the same text.
constexpr const char* CreateEventTitle = "Create Effect Event";
// Ties a picker request made in a channel's combo to the chooseResourceFile call in
// drawEffectManager; both must pass this title.
constexpr const char* ChannelPickerTitle = "Import image for a channel";
// Lower and upper case are separate entries. The length is written out, so a further extension
// needs a larger number than 6.
constexpr std::array<std::string_view, 6> ImageExtensions{"png", "jpg", "jpeg", "PNG", "JPG", "JPEG"};
// A 16:9 box (96 / 16 = 54 / 9 = 6). Pictures of other proportions are stretched to fill it.
const ImVec2 ThumbnailSize(96, 54);

// The corners (0, 0) and (1, 1) show the whole texture, the white tint leaves its colours alone,
// and the zero alpha of the last colour hides the border.
void thumbnail(uint32_t glTexture) {
    ImGui::Image(textureId(glTexture), ThumbnailSize, ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1),
                 ImVec4(0, 0, 0, 0));
}

// What a row's buttons asked for; applied after the list is drawn so the loop never sees a
// list that changed under it.
struct RowAction {
    // SIZE_MAX means that nothing was asked; 0 cannot, because it is the first row.
    std::size_t remove = SIZE_MAX;
    // Set together or not at all, so testing swapA is enough.
    std::size_t swapA = SIZE_MAX, swapB = SIZE_MAX;
};

// Draws the buttons of row i and only notes the click. With 3 rows, row 1 offers Up as the swap
// (0, 1) and Down as (1, 2); row 0 has no Up and row 2 no Down. The caller must have pushed an id
// for the row, since the labels are the same in each row.
void upDownDelete(RowAction& action, std::size_t i, std::size_t count) {
    if (ImGui::Button("Delete")) action.remove = i;
    if (i > 0) {
        ImGui::SameLine();
        if (ImGui::Button("Up")) action.swapA = i - 1, action.swapB = i;
    }
    // Written as i + 1 < count rather than i < count - 1, which would wrap around for an unsigned
    // count of 0.
    if (i + 1 < count) {
        ImGui::SameLine();
        if (ImGui::Button("Down")) action.swapA = i, action.swapB = i + 1;
    }
}

// Called only when no row was deleted, because the noted positions refer to the list as it was
// drawn.
void applySwap(Demo& demo, Effect& effect, EffectList list, const RowAction& action) {
    if (action.swapA != SIZE_MAX) swapEffectListEntries(demo, effect, list, action.swapA, action.swapB);
}

// The inspector's button only sets a flag, and the popup is opened here on the next frame. ImGui
// finds a popup by the id stack, so OpenPopup has to run at the same level as BeginPopupModal, not
// inside the inspector's child window and id scopes.
void drawCreateEventModal(EditorState& state, Demo& demo, Effect* effect) {
    EffectManagerView& m = state.effectManager;
    if (m.createEffectEventRequested) {
        ImGui::OpenPopup(CreateEventTitle);
        m.createEffectEventRequested = false;
    }
    // EndPopup belongs only to a BeginPopupModal that returned true, hence the early return.
    if (!ImGui::BeginPopupModal(CreateEventTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::InputText("Name", &m.newEventName);
    if (ImGui::Button("OK", ImVec2(120, 0))) {
        // Without a selected effect, OK creates nothing but still clears the name and closes the
        // dialog.
        if (effect) {
            selectNewEvent(state, demo, addEffectEvent(demo, *effect, m.newEventName));
        }
        m.newEventName.clear();
        ImGui::CloseCurrentPopup();
    }
    // Applies to the last item submitted, so it must stay directly after the OK button.
    ImGui::SetItemDefaultFocus();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void drawSelectables(EditorState& state, Demo& demo) {
    EffectManagerView& s = state.effectManager;
    ImGui::BeginChild("Selectables", ImVec2(150, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    // Maps visible rows to project indices. If the filter leaves effects 3, 7 and 9, row 1 is
    // effect 7. The clipper needs this list because it counts rows without gaps.
    std::vector<int> shown;
    shown.reserve(demo.effects.size());
    for (std::size_t i = 0; i < demo.effects.size(); ++i)
        if (effectMatchesFilter(demo.effects[i]->name, state.effectManager.effectFilter))
            shown.push_back(static_cast<int>(i));
    ImGuiListClipper clipper;
    // The clipper works out the visible range from this one height, so each row must stay a single
    // line of text.
    clipper.Begin(static_cast<int>(shown.size()), ImGui::GetTextLineHeightWithSpacing());
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const int index = shown[static_cast<std::size_t>(row)];
            Effect* effect = demo.effects[static_cast<std::size_t>(index)].get();
            bool marked = effect == s.selected;
            // The project index is the id, so a row keeps its id while the filter changes, and
            // effects sharing a name, such as several new untitled ones, stay distinct.
            ImGui::PushID(index);
            // Selectable flips the flag it is given. Setting it back to true keeps a click on the
            // effect already selected from clearing its mark.
            if (ImGui::Selectable(effect->name.c_str(), &marked)) marked = true;
            ImGui::PopID();
            // Takes effect at once: rows drawn after a clicked one compare against the new
            // selection, so the formerly selected row cannot take it back.
            if (marked) s.selected = effect;
        }
    }
    ImGui::EndChild();
}

void drawShaderChoice(EditorState& state, Demo& demo, Effect& effect) {
    const char* preview = effect.program ? effect.program->fragmentFilename.c_str() : "<no shader selected>";
    if (ImGui::BeginCombo("Shader", preview)) {
        for (std::size_t i = 0; i < demo.shaders.size(); ++i) {
            ShaderProgram* program = demo.shaders[i].get();
            const bool current = program == effect.program;
            // Several programs may show the same fragment file name; the index keeps their rows
            // apart.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(program->fragmentFilename.c_str(), current)) setEffectProgram(demo, effect, program);
            if (current) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button("Edit")) requestProgramEdit(demo, effect, state);
    ImGui::Separator();
}

// Rows show the effect's own textures; the combo below chooses among the project's. Adding takes
// two steps: the choice is kept in textureToAdd across frames, and the Add button appears only
// while one is set.
void drawTextures(EffectManagerView& m, Demo& demo, Effect& effect) {
    ImGui::Text("%d Texture%s", static_cast<int>(effect.textures.size()), plural(effect.textures.size()));
    RowAction action;
    for (std::size_t i = 0; i < effect.textures.size(); ++i) {
        const Texture* texture = effect.textures[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::Text("ID %d", static_cast<int>(texture->glTexture));
        ImGui::SameLine();
        thumbnail(texture->glTexture);
        ImGui::SameLine();
        upDownDelete(action, i, effect.textures.size());
        ImGui::PopID();
    }
    // A texture that failed to decode (GL name 0) goes as well: nothing else could remove it.
    if (action.remove != SIZE_MAX) removeEffectTexture(demo, effect, effect.textures[action.remove]);
    else applySwap(demo, effect, EffectList::Textures, action);

    if (ImGui::BeginCombo("##texture", m.textureToAdd ? m.textureToAdd->name.c_str() : "Add Texture...")) {
        for (std::size_t i = 0; i < demo.textures.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(demo.textures[i]->name.c_str(), demo.textures[i].get() == m.textureToAdd))
                m.textureToAdd = demo.textures[i].get();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    if (m.textureToAdd) {
        ImGui::SameLine();
        if (ImGui::Button("Add##texture")) {
            addEffectTexture(demo, effect, m.textureToAdd);
            // Back to no choice, which restores the combo's prompt and hides the button.
            m.textureToAdd = nullptr;
        }
    }
    ImGui::Separator();
}

// Works like drawTextures, with its own pending choice in fontTextureToAdd, so choices in the two
// combos do not disturb each other.
void drawFontTextures(EffectManagerView& m, Demo& demo, Effect& effect) {
    ImGui::Text("%d Font Texture%s", static_cast<int>(effect.fontTextures.size()), plural(effect.fontTextures.size()));
    RowAction action;
    for (std::size_t i = 0; i < effect.fontTextures.size(); ++i) {
        const FontTexture* fontTexture = effect.fontTextures[i];
        ImGui::PushID(static_cast<int>(i));
        thumbnail(fontTexture->glTexture);
        ImGui::SameLine();
        upDownDelete(action, i, effect.fontTextures.size());
        ImGui::SameLine();
        ImGui::TextUnformatted(fontTexture->name.c_str());
        ImGui::PopID();
    }
    // Removal goes by object, not by row: in a list A, B, A, Delete on either A leaves only B. A
    // swap goes by position and moves just the two rows.
    if (action.remove != SIZE_MAX) removeEffectFontTexture(demo, effect, effect.fontTextures[action.remove]);
    else applySwap(demo, effect, EffectList::FontTextures, action);

    const char* preview = m.fontTextureToAdd ? m.fontTextureToAdd->name.c_str() : "Add Font Texture...";
    if (ImGui::BeginCombo("##add_font_texture", preview)) {
        for (std::size_t i = 0; i < demo.fontTextures.size(); ++i) {
            FontTexture* candidate = demo.fontTextures[i].get();
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(candidate->name.c_str(), candidate == m.fontTextureToAdd))
                m.fontTextureToAdd = candidate;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    if (m.fontTextureToAdd) {
        ImGui::SameLine();
        if (ImGui::Button("Add##font_texture")) {
            addEffectFontTexture(demo, effect, m.fontTextureToAdd);
            m.fontTextureToAdd = nullptr;
        }
    }
    ImGui::Separator();
}

// Follows the pattern of the texture lists, with two differences: a row's name is a link that
// selects that input effect, and adding can be refused.
void drawInputEffects(EditorState& state, Demo& demo, Effect& effect) {
    EffectManagerView& m = state.effectManager;
    ImGui::Text("%d Effect%s", static_cast<int>(effect.inputEffects.size()), plural(effect.inputEffects.size()));
    RowAction action;
    Effect* clicked = nullptr;
    for (std::size_t i = 0; i < effect.inputEffects.size(); ++i) {
        Effect* input = effect.inputEffects[i];
        ImGui::PushID(static_cast<int>(i));
        upDownDelete(action, i, effect.inputEffects.size());
        ImGui::SameLine();
        if (ImGui::Selectable(input->name.c_str())) clicked = input;
        ImGui::PopID();
    }
    if (action.remove != SIZE_MAX) removeInputEffect(demo, effect, effect.inputEffects[action.remove]);
    else applySwap(demo, effect, EffectList::InputEffects, action);

    if (ImGui::BeginCombo("##effect", m.effectToAdd ? m.effectToAdd->name.c_str() : "Add Effect...")) {
        for (std::size_t i = 0; i < demo.effects.size(); ++i) {
            Effect* candidate = demo.effects[i].get();
            ImGui::PushID(static_cast<int>(i));
            // The effect itself and those that would close a cycle are offered too; addInputEffect
            // turns them down when Add is pressed.
            if (ImGui::Selectable(candidate->name.c_str(), candidate == m.effectToAdd)) m.effectToAdd = candidate;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    if (m.effectToAdd) {
        ImGui::SameLine();
        if (ImGui::Button("Add##effect")) {
            if (auto refusal = addInputEffect(demo, effect, m.effectToAdd))
                setStatus(*refusal, MessageSeverity::Warning);
            // Cleared after a refusal as well, so the next attempt starts with a fresh choice.
            m.effectToAdd = nullptr;
        }
    }
    // Selecting another effect last, so the rest of this frame still shows the one drawn.
    if (clicked) state.effectManager.selected = clicked;
}

void drawSceneChoice(Demo& demo, Effect& effect) {
    if (!ImGui::BeginCombo("Scene", effect.scene ? effect.scene->name.c_str() : "<no Scene>")) return;
    if (ImGui::Selectable("<none>", effect.scene == nullptr)) setEffectScene(demo, effect, nullptr);
    for (std::size_t i = 0; i < demo.scenes.size(); ++i) {
        Scene* scene = demo.scenes[i].get();
        const bool current = scene == effect.scene;
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(scene->name.c_str(), current)) setEffectScene(demo, effect, scene);
        if (current) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

// For commands that return nothing on success and a reason when they refuse; success leaves the
// status line untouched.
void report(const std::optional<std::string>& refusal) {
    if (refusal) setStatus(*refusal, MessageSeverity::Warning);
}

// Refers to the item submitted last, so the call must directly follow its widget. The text goes
// through "%s" because channel descriptions contain names that may hold a percent sign.
void tooltip(const char* text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// The checkboxes edit local copies and the commands write the effect. When setEffectFloatTarget
// refuses, the field keeps its value and the box shows it again on the next frame.
void drawPassSettings(Demo& demo, Effect& effect) {
    bool floatTarget = effect.floatTarget;
    if (ImGui::Checkbox("Float target", &floatTarget)) report(setEffectFloatTarget(demo, effect, floatTarget));
    tooltip(
        "A buffer pass: draws into its own float target instead of the screen; readers, the effect\n"
        "itself included, take its last finished frame");
    ImGui::SameLine();
    bool opaque = effect.opaque;
    if (ImGui::Checkbox("Opaque", &opaque)) setEffectOpaque(demo, effect, opaque);
    tooltip("Replaces what is behind it whatever alpha it writes");
    ImGui::SameLine();
    bool seconds = effect.timeInSeconds;
    if (ImGui::Checkbox("iTime in seconds", &seconds)) setEffectTimeInSeconds(demo, effect, seconds);
    tooltip(
        "iTime, iTimeDelta and iChannelTime count seconds of music time, as on ShaderToy,\n"
        "instead of beats (the same only at 60 BPM)");
    if (effect.cubeTarget) {
        ImGui::SameLine();
        ImGui::TextDisabled("(draws a cube map)");
    }
}

// One entry of a channel's source combo: an entry of the effect's own lists or a generated
// input, or a texture of the project that choosing adds to the effect's textures.
struct SourceChoice {
    // For a project entry only the source counts. Its index is left over from the current channel,
    // since the command finds or appends the real list entry.
    EffectChannel channel;
    Texture* projectTexture = nullptr;  // a project texture the effect's list does not hold yet
    Effect* projectEffect = nullptr;    // a project effect its input effects do not hold yet
    std::string label;
};

// Builds the combo's rows: nothing first, then the effect's textures, font textures and input
// effects by index, the generated inputs, and last the project's textures and effects not yet
// listed. Each choice starts as a copy of the current channel, so its filter, wrap and flip
// settings carry over. With 2 textures in the effect's list, rows 1 and 2 are texture indices 0
// and 1.
std::vector<SourceChoice> sourceChoices(const Demo& demo, const Effect& effect, const EffectChannel& current) {
    std::vector<SourceChoice> choices;
    auto add = [&](ChannelSource source, int32_t index) {
        SourceChoice choice;
        choice.channel = current;
        choice.channel.source = source;
        choice.channel.index = index;
        choice.label = describeChannel(effect, choice.channel);
        choices.push_back(std::move(choice));
    };
    add(ChannelSource::None, 0);
    for (std::size_t i = 0; i < effect.textures.size(); ++i) add(ChannelSource::Texture, static_cast<int32_t>(i));
    for (std::size_t i = 0; i < effect.fontTextures.size(); ++i)
        add(ChannelSource::FontTexture, static_cast<int32_t>(i));
    for (std::size_t i = 0; i < effect.inputEffects.size(); ++i) add(ChannelSource::Effect, static_cast<int32_t>(i));
    for (ChannelSource source :
         {ChannelSource::Keyboard, ChannelSource::Sound, ChannelSource::CubeStandIn, ChannelSource::VolumeStandIn})
        add(source, 0);
    // What the project has beyond the effect's own lists joins them when chosen.
    auto addFromProject = [&](ChannelSource source, Texture* texture, Effect* other, std::string label) {
        SourceChoice choice;
        choice.channel = current;
        choice.channel.source = source;
        choice.projectTexture = texture;
        choice.projectEffect = other;
        choice.label = std::move(label);
        choices.push_back(std::move(choice));
    };
    // Compares addresses, so a project texture that merely shares its name with a listed one is
    // still offered.
    auto listed = [](const auto& list, const auto* entry) {
        return std::find(list.begin(), list.end(), entry) != list.end();
    };
    for (const auto& texture : demo.textures)
        if (!listed(effect.textures, texture.get()))
            addFromProject(ChannelSource::Texture, texture.get(), nullptr, "texture " + texture->name);
    // The effect itself is included unless it already is among its own inputs; choosing it reads
    // its previous frame.
    for (const auto& other : demo.effects)
        if (!listed(effect.inputEffects, other.get()))
            addFromProject(ChannelSource::Effect, nullptr, other.get(),
                           "effect " + other->name + (other.get() == &effect ? " (previous frame)" : ""));
    return choices;
}

// Draws one channel's source combo and applies the choice through one of three commands, depending
// on whether the row is a project texture, a project effect or something the effect already has.
// The declared sampler type only decides which rows are dimmed; the commands make the actual
// refusal.
void drawSourceCombo(EditorState& state, Demo& demo, Effect& effect, std::size_t n, const EffectChannel& current,
                     const std::string& declared) {
    // The preview says what the channel reads; a long name shows whole in the tooltip.
    const std::string words = describeChannel(effect, current);
    ImGui::SetNextItemWidth(340);
    const bool open = ImGui::BeginCombo("##source", words.c_str(), ImGuiComboFlags_HeightLargest);
    if (!open) {
        // With the combo closed, the last item is its preview box, so the tooltip belongs to that.
        tooltip(words.c_str());
        return;
    }
    // Built once before the loop, because a choice can append to the effect's lists while the rows
    // are still being drawn.
    const std::vector<SourceChoice> choices = sourceChoices(demo, effect, current);
    bool projectHeading = false;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const SourceChoice& choice = choices[i];
        const bool fromProject = choice.projectTexture || choice.projectEffect;
        if (fromProject && !projectHeading) {
            ImGui::Separator();
            ImGui::TextDisabled("Add from the project:");
            projectHeading = true;
        }
        // What the shader's declaration cannot read stays listed, dimmed: choosing it says why.
        const std::string reads = choice.projectTexture  ? std::string("sampler2D")
                                  : choice.projectEffect ? effectSampler(*choice.projectEffect)
                                                         : channelSourceSampler(effect, choice.channel);
        // An empty type on either side fits everything. With "samplerCube" declared, a project
        // texture reads as "sampler2D" and is dimmed, while the row that reads nothing is not.
        const bool fits = reads.empty() || declared.empty() || reads == declared;
        // The index is ignored for None, so a channel that reads nothing is marked even if it
        // still carries an index of 3. Project rows are never marked, as their index means
        // nothing.
        const bool selected = !fromProject && choice.channel.source == current.source &&
                              (choice.channel.source == ChannelSource::None || choice.channel.index == current.index);
        if (!fits) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(choice.label.c_str(), selected)) {
            if (choice.projectTexture) report(setChannelTexture(demo, effect, n, choice.projectTexture));
            else if (choice.projectEffect) report(setChannelEffect(demo, effect, n, choice.projectEffect));
            else report(setChannelSource(demo, effect, n, choice.channel.source, choice.channel.index));
        }
        if (selected) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
        // Relies on fits not changing within the row, so that each pushed colour is popped.
        if (!fits) ImGui::PopStyleColor();
    }
    ImGui::Separator();
    if (ImGui::Selectable("Import image file...")) {
        // The picker answers in a later frame, so the effect and channel are remembered here.
        // drawEffectManager uses the answer only if this effect is the selected one then.
        state.effectManager.channelImportEffect = &effect;
        state.effectManager.channelImportIndex = n;
        requestResourcePicker(state.picker, ChannelPickerTitle);
    }
    ImGui::EndCombo();
}

// Enum values serve directly as positions in names, so the names must follow the enum's order:
// value 1 of the filters shows "linear". A value past the end previews the first name and marks no
// row. Callers spell out E, which lets a lambda convert to the std::function parameter.
template <class E, std::size_t N>
void drawEnumCombo(const char* id, const std::array<const char*, N>& names, E value, float width,
                   const std::function<void(E)>& set) {
    ImGui::SetNextItemWidth(width);
    const auto at = static_cast<std::size_t>(value);
    if (!ImGui::BeginCombo(id, at < N ? names[at] : names[0])) return;
    for (std::size_t i = 0; i < N; ++i)
        if (ImGui::Selectable(names[i], i == at)) set(static_cast<E>(i));
    ImGui::EndCombo();
}

void drawChannels(EditorState& state, Demo& demo, Effect& effect) {
    if (!ImGui::CollapsingHeader("Channels", ImGuiTreeNodeFlags_DefaultOpen)) return;
    // An effect without channels binds its inputs in list order. After "Use channels" the function
    // still returns, so the rows appear on the next frame.
    if (effect.channels.empty()) {
        ImGui::TextUnformatted("Inputs are bound in list order.");
        ImGui::SameLine();
        if (ImGui::Button("Use channels")) report(useChannels(demo, effect));
        return;
    }
    static constexpr std::array<const char*, 3> FilterNames = {"nearest", "linear", "mipmap"};
    static constexpr std::array<const char*, 2> WrapNames = {"clamp", "repeat"};
    // Asked once for all four rows, as the answer comes from the shader source, which nothing in
    // the loop changes.
    const std::array<std::string, EffectChannelCount> declared = declaredChannelSamplers(effect);
    for (std::size_t n = 0; n < EffectChannelCount; ++n) {
        // A copy, not a reference: the setters below may add missing channels and so move the
        // vector's storage. An effect with 2 channels still gets 4 rows; the last two show a
        // default channel until one is edited.
        const EffectChannel channel = n < effect.channels.size() ? effect.channels[n] : EffectChannel{};
        ImGui::PushID(static_cast<int>(n));
        ImGui::AlignTextToFramePadding();
        ImGui::Text("iChannel%d", static_cast<int>(n));
        ImGui::SameLine();
        drawSourceCombo(state, demo, effect, n, channel, declared[n]);
        ImGui::SameLine();
        drawEnumCombo<ChannelFilter>("##filter", FilterNames, channel.filter, 90,
                                     [&](ChannelFilter f) { setChannelFilter(demo, effect, n, f); });
        ImGui::SameLine();
        drawEnumCombo<ChannelWrap>("##wrap", WrapNames, channel.wrap, 80,
                                   [&](ChannelWrap w) { setChannelWrap(demo, effect, n, w); });
        ImGui::SameLine();
        bool vflip = channel.vflip;
        if (ImGui::Checkbox("vflip", &vflip)) setChannelVflip(demo, effect, n, vflip);
        tooltip("Textures only: the image's bottom row is read at t = 0");
        // Looks at the effect again rather than at the copy, so a source chosen in this row is
        // judged in the same frame.
        if (const auto mismatch = channelMismatch(effect, n, declared[n]))
            ImGui::TextColored(ImVec4(1.0f, 0.6f, 0.2f, 1.0f), "%s", mismatch->c_str());
        ImGui::PopID();
    }
}

void drawInspector(EditorState& state, Demo& demo, Effect& effect) {
    // The typed name goes through renameEffect instead of straight into the field, because a name
    // another effect holds is refused.
    if (auto name = completedNameField("Name", effect.name, NameFieldCapacity)) {
        if (const std::string refused = renameEffect(demo, effect, *name); !refused.empty())
            setStatus(refused, MessageSeverity::Warning);
    }

    if (ImGui::Button("Create Effect Event...")) state.effectManager.createEffectEventRequested = true;
    ImGui::Separator();

    drawShaderChoice(state, demo, effect);
    // ImGui writes the field directly here, without a command, so the project has to be marked
    // changed by hand. The screen texture checkbox below does the same.
    if (ImGui::Checkbox("Input from self (feedback loop)", &effect.feedback)) markChanged(demo);
    drawPassSettings(demo, effect);
    ImGui::Separator();

    // Each list's rows are numbered from 0 with the same button labels: every list gets a scope
    // of its own, or row i of one list would share its buttons' ids with row i of another.
    ImGui::PushID("textures");
    drawTextures(state.effectManager, demo, effect);
    ImGui::PopID();
    ImGui::PushID("font_textures");
    drawFontTextures(state.effectManager, demo, effect);
    ImGui::PopID();
    ImGui::PushID("input_effects");
    drawInputEffects(state, demo, effect);
    ImGui::PopID();
    if (ImGui::Checkbox("Add entire screen as texture", &effect.screenTexture)) markChanged(demo);
    ImGui::Separator();
    drawSceneChoice(demo, effect);
    ImGui::PushID("channels");
    drawChannels(state, demo, effect);
    ImGui::PopID();
}

}  // namespace

void drawEffectManager(EditorState& state, Demo& demo) {
    // Must come first: the code below dereferences the selection and the entries waiting to be
    // added, which may have left the project since the last frame.
    dropStaleEffectManagerChoices(demo, state);
    // Both names refer to the same view, so a change through one is seen through the other.
    EffectManagerView& s = state.effectManager;
    EffectManagerView& m = state.effectManager;

    // The selection is passed by reference so that the deletion can reset it before the dialog,
    // the list and the inspector read it in this frame.
    if (ImGui::Button("Delete")) deleteSelectedEffect(demo, s.selected);
    ImGui::SameLine();
    ImGui::Text("%d Effect%s", static_cast<int>(demo.effects.size()), plural(demo.effects.size()));
    ImGui::SameLine();
    // The command does not select what it adds, so that is done here; the list and inspector below
    // show the new effect in the same frame.
    if (ImGui::Button("New")) s.selected = addUntitledEffect(demo);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(150);
    ImGui::InputTextWithHint("##effectfilter", "Filter Effects", &m.effectFilter);
    ImGui::SameLine();
    if (ImGui::Button("Show All")) m.effectFilter.clear();
    drawCreateEventModal(state, demo, s.selected);
    // Runs each frame, with or without a selection, and outside the inspector's id scope. An empty
    // result means there is no image to import.
    const std::string channelImage =
        chooseResourceFile(state.picker, ChannelPickerTitle, ResourceFolder, ImageExtensions);

    drawSelectables(state, demo);
    ImGui::SameLine();
    ImGui::BeginChild("Inspector", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    if (s.selected) {
        // The scope keeps the inspector's widget ids apart from those of other effects.
        ImGui::PushID(s.selected);
        // Everything that edits the effect in place has to happen between this call and the
        // matching after call to be recorded.
        state.watches.effect.before(demo, s.selected);
        // Bound before the inspector runs, because clicking an input effect there changes
        // s.selected. The rest of the frame keeps working on the effect the watch began with.
        Effect& effect = *s.selected;
        // Inside the inspector's watch, so that the channel's change is one entry of its own.
        if (!channelImage.empty() && m.channelImportEffect == &effect)
            report(importChannelTexture(demo, effect, m.channelImportIndex, channelImage));
        drawInspector(state, demo, effect);
        // A delete inside the inspector (none today) would leave the watch its own object.
        state.watches.effect.after(demo, state.history, "Edit effect", widgetHeld());
        ImGui::PopID();
    }
    ImGui::EndChild();
}

}  // namespace velloran

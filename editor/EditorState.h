#pragma once
// The editor's run state, in one place: which tool windows are open, the shell's modes, each
// window's own view state (declared beside the window: its selection, filters, pending dialogs)
// and the undo history. A window reads and writes its own part; what one window selects in
// another goes through `selectObject` ("edit this effect" from the Event Manager; "show program
// 3" is read by the shader editor on its next frame).
//
// Selections point into the current project. They follow the project edits through
// `forgetObject` (an object left the project) and `forgetProject` (another project was loaded),
// so no window ever holds a reference to an object that is gone.

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "editor/EffectManager.h"
#include "editor/EventGroupManager.h"
#include "editor/EventManagerState.h"
#include "editor/InspectorWatch.h"
#include "editor/ResourceManagers.h"
#include "editor/ResourcePicker.h"
#include "editor/RocketView.h"
#include "editor/ShaderEditorState.h"
#include "editor/TimelineLayout.h"
#include "editor/TimelineScratch.h"
#include "editor/TimelineSelection.h"
#include "editor/TimelineViewState.h"
#include "platform/Messages.h"
#include "project/EditHistory.h"
#include "project/LiveSettings.h"
#include "render/ShaderToyMouse.h"
#include "project/ObjectKind.h"
#include "render/RenderContext.h"

namespace velloran {

class AudioSample;
class Demo;
class Data;
class Effect;
class Event;
class EventGroup;
class Font;
class FontTexture;
class Model;
class Node;
class Scene;
class ShaderProgram;
class Texture;
struct UniformDef;

// One open flag per tool window; each window's close button clears its own flag.
struct EditorWindows {
    bool showViewport = true;
    bool showShaderEditor = true;
    bool showTextureManager = false;
    bool showEffectManager = true;
    bool showEventManager = false;
    bool showSampleManager = false;
    bool showEventGroupManager = false;
    bool showFontManager = false;
    bool showDataManager = false;
    bool showSceneManager = true;
    bool showBpmTap = false;
    bool showUiDemo = false;
    bool showMessages = false;
    bool showLiveControl = false;
    bool showRocket = false;
};

// The Messages window's filter (which severities it lists), and its copy of the log, taken
// again only when the log has changed.
struct MessagesView {
    bool showInfo = true;
    bool showWarnings = true;
    bool showErrors = true;
    std::vector<Message> copy;
    uint64_t copiedRevision = UINT64_MAX;
};

// The BPM Tap window's memory of the last taps.
struct BpmTapState {
    std::vector<uint32_t> tapIntervals;  // ms between taps, oldest first, at most 10
    uint32_t lastTapTicks = 0;           // tick count of the last tap (or of the window's first draw)
    bool started = false;                // the window has been drawn once
    float tappedBpm = 0.0f;
};

// The size of the scene the free camera flies through, measured again after each edit.
struct FlightScale {
    const void* demo = nullptr;
    uint64_t revision = UINT64_MAX;
    float sceneSize = 0.0f;
};

// The viewport's mouse look.
struct MouseLook {
    bool active = false;
    int lastMouseX = -10000;  // -10000 right after mouse look starts or stops: the first delta counts 0
    int lastMouseY = -10000;
};

// The Viewport window's view state. The free camera it flies is shared (`EditorState::camera`).
struct ViewportView {
    MouseLook mouseLook;
    FlightScale flightScale;
    ShaderToyMouse shaderToyMouse;  // "iMouse" of the project, from the mouse over the picture
};

// What the widget being edited remembered at its activation (see FieldEdit.h): one slot per kind
// of edit and value type, made on first use.
class WidgetEditSlots {
public:
    template <class Slot>
    Slot& get() {
        std::shared_ptr<void>& slot = slots_[std::type_index(typeid(Slot))];
        if (!slot) slot = std::make_shared<Slot>();
        return *static_cast<Slot*>(slot.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> slots_;
};

// The Live Control window's view state: the target chosen for Learn, and the MIDI ports found
// the last time it looked (asking the MIDI systems takes a moment, so not every frame).
struct LiveControlView {
    int targetIndex = 0;                              // into liveTargets(demo)
    ProjectDerived<std::vector<LiveTarget>> targets;  // liveTargets(demo), found again on a change
    bool midiListed = false;                          // the ports have been looked for once
    std::vector<std::string> midiPorts;               // found input ports
    std::string midiProblem;                          // why no MIDI system answered, if none did
};

// Leaving the current project: quitting, or loading another one over it.
enum class LeaveAction { None, Quit, LoadJson, LoadBinary };
// The answers to "Save changes before quitting?" (and before loading).
enum class LeaveAnswer { Save, DontSave, Cancel };

// The question asked before leaving a project with unsaved changes.
struct LeaveQuestion {
    LeaveAction pending = LeaveAction::None;   // what waits for the answer
    bool opened = false;                       // the modal has been opened for it
    LeaveAction answered = LeaveAction::None;  // to carry out at the start of the next frame
};

// What each inspector window edits in place, watched for the undo history.
struct InspectorWatches {
    InspectorWatch<Event> event;              // Event Manager: the selected event
    InspectorWatch<Effect> effect;            // Effect Manager: the selected effect
    InspectorWatch<Scene> scene;              // Scene Manager: the selected scene and its camera
    InspectorWatch<FontTexture> fontTexture;  // Font Manager: the selected font texture
    InspectorWatch<ShaderProgram> uniforms;   // Shader Editor: the selected program's uniforms
    void forget() {
        event.forget();
        effect.forget();
        scene.forget();
        fontTexture.forget();
        uniforms.forget();
    }
};

struct EditorState {
    EditorWindows windows;

    // The shell's modes.
    bool shownBefore = false;  // the editor has drawn at least one frame
    // View offers the UI library's demo window, a tool for the editor's own developers, only
    // when VELLORAN_UI_DEMO is set in the environment (read at the first draw).
    bool uiDemoOffered = false;
    bool arrangePending = false;     // apply the arrangement rectangles in the next drawn frame
    int cascadedWindows = 0;         // windows opened so far without a remembered place
    bool seeThrough = false;         // transparent main window stretched over the screen
    bool vsync = true;               // View > VSync: the editor's frames wait for the display
    int frameExportIndex = -1;       // next video frame to export; -1 when not exporting
    bool frameExportWarned = false;  // this export already said that a frame could not be written
    // The main menu's duplicate-name marker: duplicateNames(demo), found again on a change.
    ProjectDerived<std::vector<std::string>> duplicateNames;
    LeaveQuestion leaveQuestion;

    // Each window's own view state, its selection among it.
    ViewportView viewport;
    BpmTapState bpmTap;
    TimelineDrag timelineDrag;         // the timeline handle or bar being dragged
    TimelineViewState timelineView;    // zoom, scroll and snap; kept in the UI settings file
    TimelineScratch timeline;          // the timeline view's frame layout and caches
    EventSelection timelineSelection;  // the events selected on the timeline
    EventManagerState eventManager;
    EventGroupManagerView eventGroupManager;
    EffectManagerView effectManager;
    ShaderEditorState shaderEditor;
    DataManagerView dataManager;
    TextureManagerView textureManager;
    SampleManagerView sampleManager;
    FontManagerView fontManager;
    ModelManagerView modelManager;
    SceneManagerView sceneManager;
    MessagesView messagesView;
    LiveControlView liveControl;
    RocketView rocket;

    // Shared by the windows.
    ResourcePickerState picker;  // the file picker every manager shares
    // The free-flight camera ("camera_position" / "camera_rotation"): the Viewport flies it, the
    // Event Manager's camera control and the camera recording below follow it.
    FreeCamera camera;
    // Every project edit, for Edit > Undo / Redo and the unsaved-changes marker. Cleared when
    // another project becomes current.
    EditHistory history;
    bool itemGestureOpen = false;  // the history's gesture of the widget the mouse or keys hold
    // The history's gesture of a camera flight recorded into the camera-control event: open from
    // the first recorded frame until the camera has stood still for a moment (W, then D, is one
    // flight) or another gesture begins.
    bool cameraGestureOpen = false;
    bool cameraRecordedThisFrame = false;
    // The free camera as the camera-control event last left it (recorded into it or taken from
    // it): a camera that differs from it has been flown since, and only that is recorded.
    FreeCamera cameraOnPath;
    double lastCameraRecordSeconds = 0.0;
    InspectorWatches watches;     // what each inspector edits in place
    WidgetEditSlots widgetEdits;  // what the widget being edited remembered (editor/FieldEdit.h)
};

// The installed run state's (editor/EditorRunState.h).
EditorState& editorState();

// An object of `kind` left the project: every selection that pointed at it is cleared, and the
// indexes into its collection are reset, since they may now name another object.
void forgetObject(EditorState& state, ObjectKind kind, const void* object);
// Another project became current: every selection into the old one is cleared.
void forgetProject(EditorState& state);
// The one way to select an object of the project in its window, so that window's inspector
// shows it: an import, an undone removal or a redone addition, or another window's "Edit". An
// object not in the project changes nothing.
void selectObject(EditorState& state, const Demo& demo, ObjectKind kind, const void* object);
// A new event the user just made: the Event Manager and the timeline show it selected.
void selectNewEvent(EditorState& state, Demo& demo, Event* event);

}  // namespace velloran

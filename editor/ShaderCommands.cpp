/*
 * Keeps three copies of a shader's text in step: the program's source, the editor state's buffer
 * and the pane that shows it. New text arrives from typing, from the numbers panel, from files or
 * from a change on disk, and is checked against the pane capacity before it replaces anything.
 * Builds then turn their logs into the report and the error markers, and programs that include a
 * shared source are rebuilt along with it. The pointer shownProgram ties the panes to one program,
 * so settleSelection has to run before the panes are drawn or edited.
 */
#include "editor/ShaderCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <system_error>

#include "code_editor/SyntaxLanguage.h"
#include "editor/EditorState.h"
#include "editor/SoundtrackChange.h"
#include "persistence/ProjectPath.h"
#include "persistence/WholeFile.h"
#include "platform/Platform.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ShaderToySound.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "render/ShaderStageLogs.h"
#include "render/SourceConstants.h"
#include "render/UniformDef.h"
#include "session/ProjectCommands.h"
#include "session/Status.h"

namespace velloran {

namespace {

constexpr const char* GlslWords[] = {"mat2",      "mat3", "mat4", "vec2",  "vec3",    "vec4",   "sampler2D",
                                     "sampler3D", "in",   "out",  "inout", "varying", "uniform"};

// Signed, so that it compares directly with selection indexes, where -1 stands for no program.
int programCount(const Demo& demo) { return static_cast<int>(demo.shaders.size()); }

ShaderEditorState& view(EditorState& state) { return state.shaderEditor; }
int& selection(EditorState& state) { return state.shaderEditor.selectedProgramIndex; }

// This and the four pickers below treat whatever is not Fragment as Vertex, so a further stage
// would need its own branch in each of them.
std::string& bufferOf(ShaderEditorState& editor, ShaderStage stage) {
    return stage == ShaderStage::Fragment ? editor.fragmentBuffer : editor.vertexBuffer;
}
CodeEditor& paneOf(ShaderEditorState& editor, ShaderStage stage) {
    return stage == ShaderStage::Fragment ? editor.fragmentEditor : editor.vertexEditor;
}
std::string& sourceOf(ShaderProgram& program, ShaderStage stage) {
    return stage == ShaderStage::Fragment ? program.fragmentSource : program.vertexSource;
}
std::string& fileNameOf(ShaderProgram& program, ShaderStage stage) {
    return stage == ShaderStage::Fragment ? program.fragmentFilename : program.vertexFilename;
}
SourceFileRecord& recordOf(ShaderProgram& program, ShaderStage stage) {
    return stage == ShaderStage::Fragment ? program.fragmentOnDisk : program.vertexOnDisk;
}
constexpr ShaderStage BothStages[] = {ShaderStage::Vertex, ShaderStage::Fragment};

// The limit counts bytes, not characters, and a text of exactly SourceBufferCapacity bytes still
// fits. The warning is raised here, so callers only have to return without touching their state.
bool fitsPane(std::string_view text, std::string_view what) {
    if (text.size() <= SourceBufferCapacity) return true;
    setStatus(std::string(what) + " is longer than " + std::to_string(SourceBufferCapacity) +
                  " bytes; it was not taken into the editor",
              MessageSeverity::Warning);
    return false;
}

// A pane's text replaced from its buffer; the cursor stays where it was.
void setPaneText(CodeEditor& pane, const std::string& text) {
    // Read before the text is replaced. The new text may be shorter than the old one, which is why
    // the position goes through sanitize before it is set again.
    const TextPosition cursor = pane.getCursorPosition();
    pane.setText(text, false);
    pane.setCursorPosition(pane.sanitize(cursor));
}

// The panes' error markers from the report.
void showMarkers(ShaderEditorState& editor);

// The programs that include `program` as their shared source.
std::vector<ShaderProgram*> includersOf(const Demo& demo, const ShaderProgram& program) {
    // The pointers belong to demo.shaders and are good only while the programs stay in that list.
    // Includers are matched by address, so a program with the same text or file name as the shared
    // one does not count.
    std::vector<ShaderProgram*> found;
    for (const auto& other : demo.shaders)
        if (other->common == &program) found.push_back(other.get());
    return found;
}

// What the panes of `program` show of a build: its own messages, those on the lines of its
// shared source listed under that file's name and kept off its own lines. A shared source shows
// the messages on its lines from the last builds of the programs that include it, once each.
// The messages on a shared source's lines in its includers' fragment logs, once each.
std::vector<ShaderMessage> sharedSourceMessages(const std::vector<std::string>& includerLogs) {
    std::vector<ShaderMessage> list;
    for (const std::string& log : includerLogs) {
        // Taken by value because the message is altered before it is stored.
        for (ShaderMessage message : parseShaderLog(log)) {
            if (!takeSharedSourceLine(message)) continue;
            message.source = 0;
            if (std::find(list.begin(), list.end(), message) == list.end()) list.push_back(std::move(message));
        }
    }
    return list;
}

// For a shared source, `logs.fragment` is unused: its includers' last builds are read.
ShaderBuildReport buildReport(const Demo& demo, const ShaderProgram& program, const ShaderStageLogs& logs) {
    // The report starts with keptLastGood at its default; recordMessages carries the real value
    // over. For a shared source the vertex list stays empty, since only fragment logs can speak of
    // its lines.
    ShaderBuildReport report;
    if (program.sharedSource) {
        std::vector<std::string> includerLogs;
        for (const ShaderProgram* includer : includersOf(demo, program))
            includerLogs.push_back(readStageLogs(*includer).fragment);
        report.fragment = sharedSourceMessages(includerLogs);
        return report;
    }
    report.vertex = parseShaderLog(logs.vertex);
    report.fragment = parseShaderLog(logs.fragment);
    if (program.common) {
        for (ShaderMessage& message : report.fragment) {
            if (!takeSharedSourceLine(message) || message.line <= 0) continue;
            message.text = program.common->fragmentFilename + ":" + std::to_string(message.line) + ": " + message.text;
            message.line = 0;
        }
    }
    return report;
}

void recordMessages(ShaderEditorState& editor, const Demo& demo, const ShaderProgram& program,
                    const ShaderStageLogs& logs) {
    // The report is replaced as a whole, and buildReport knows nothing of this flag. Callers
    // therefore set keptLastGood before they call, and it survives the replacement.
    const bool kept = editor.report.keptLastGood;
    editor.report = buildReport(demo, program, logs);
    editor.report.keptLastGood = kept;
    showMarkers(editor);
}

void showMarkers(ShaderEditorState& editor) {
    auto markersOf = [](const std::vector<ShaderMessage>& messages) {
        CodeEditorModel::ErrorMarkers markers;
        for (const ShaderMessage& message : messages) {
            if (message.line <= 0) continue;
            std::string& text = markers[message.line - 1];
            if (!text.empty()) text += '\n';
            text += message.text;
        }
        return markers;
    };
    // Both panes are given a map even when it is empty, so that markers from an earlier build do
    // not stay behind.
    editor.vertexEditor.setErrorMarkers(markersOf(editor.report.vertex));
    editor.fragmentEditor.setErrorMarkers(markersOf(editor.report.fragment));
}

struct DiskState {
    // Empty when the time could not be read, for example because the file does not exist;
    // checkExternalChanges then passes over the file.
    std::optional<std::filesystem::file_time_type> stamp;
    std::uintmax_t size = 0;
};

DiskState diskState(const std::string& path) {
    // The overloads that take an error code report a missing file through it instead of throwing,
    // which matters because this runs for each source file at every check.
    std::error_code error;
    const auto file = platform::utf8Path(path);
    const auto stamp = std::filesystem::last_write_time(file, error);
    if (error) return {};
    const auto size = std::filesystem::file_size(file, error);
    // The file can vanish between the two calls. The size is then given as 0 instead of the error
    // value that file_size returns.
    return {stamp, error ? 0 : size};
}

// Names outside the project folder are never read, also when a binary project carried them.
std::optional<std::string> readText(const std::string& path) {
    if (!isInsideProjectFolder(path)) return std::nullopt;
    // A missing file and a failed read both come back as nullopt, so callers can say that a file
    // could not be read but not why. An empty file is different: it gives an empty string.
    try {
        auto bytes = readFileIfPresent(path);
        if (!bytes) return std::nullopt;
        return withoutByteOrderMark(std::string(bytes->begin(), bytes->end()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The program takes `text` as its source of `stage`; the panes follow when they show it.
void takeSource(EditorState& state, ShaderProgram& program, ShaderStage stage, std::string text) {
    // Neither marks the project changed nor rebuilds; the callers do that through afterReload,
    // once the texts are in place.
    ShaderEditorState& editor = view(state);
    sourceOf(program, stage) = std::move(text);
    // A program that is not shown only changes its source. Its buffer and pane are filled when
    // showProgram gets to it.
    if (editor.shownProgram != &program) return;
    bufferOf(editor, stage) = sourceOf(program, stage);
    setPaneText(paneOf(editor, stage), bufferOf(editor, stage));
}

// A float uniform the source declares with an annotated range gets its definition (and so its
// row in the Event Manager) as soon as the source holds it.
void adoptAnnotatedUniforms(Demo& demo, ShaderProgram& program) {
    for (const AnnotatedUniform& declared : annotatedUniforms(program.fragmentSource)) {
        // Matched by name alone: a definition that exists keeps its range and default even when
        // the annotation in the source has changed, and one whose declaration has gone is not
        // removed.
        const bool known = std::any_of(program.uniformDefs.begin(), program.uniformDefs.end(),
                                       [&](const auto& def) { return def->name == declared.name; });
        if (known) continue;
        // The default is the value in the range that lies nearest to zero: -1 to 1 starts at 0, 2
        // to 5 at 2, and -3 to -1 at -1. std::clamp requires that the minimum is not above the
        // maximum.
        const float start = std::clamp(0.0f, declared.minValue, declared.maxValue);
        program.uniformDefs.push_back(
            std::make_unique<UniformDef>(declared.name, declared.minValue, declared.maxValue, start));
        markChanged(demo);
    }
}

// Rebuilds whatever autoRecompile says, unlike afterSourceChange. It reads the new text from the
// source and the buffer, so takeSource has to come first.
void afterReload(EditorState& state, Demo& demo, ShaderProgram& program) {
    adoptAnnotatedUniforms(demo, program);
    ShaderEditorState& editor = view(state);
    markChanged(demo);
    // A list that is not empty means the numbers panel is open. The buffer holds the shown
    // program's text, so a reload of another program must not rescan it.
    if (editor.shownProgram == &program && !editor.constants.empty())
        editor.constants = scanConstants(editor.fragmentBuffer);
    rebuildProgram(state, demo, program);
}

// For typed edits: the constants follow the buffer at once, while the build waits for the user
// unless autoRecompile is on.
void afterSourceChange(EditorState& state, Demo& demo, ShaderProgram& program) {
    ShaderEditorState& editor = view(state);
    if (!editor.constants.empty()) editor.constants = scanConstants(editor.fragmentBuffer);
    if (editor.autoRecompile) rebuildProgram(state, demo, program);
}

}  // namespace

SyntaxLanguage glslLanguage() {
    // Starts from the C++ definition and only adds words, so comments, numbers and the keywords
    // common to both languages are highlighted as in C++.
    SyntaxLanguage language = SyntaxLanguage::CppLanguage();
    for (const char* word : GlslWords) language.keywords.insert(word);
    return language;
}

ShaderProgram* selectedProgram(EditorState& state, Demo& demo) {
    // The range is checked at each call, so an index left over from a longer list gives null
    // instead of reading past the end.
    const int index = selection(state);
    if (index < 0 || index >= programCount(demo)) return nullptr;
    return demo.shaders[static_cast<std::size_t>(index)].get();
}

void settleSelection(EditorState& state, Demo& demo) {
    ShaderEditorState& editor = view(state);
    int& selected = selection(state);
    int& requested = state.shaderEditor.requestedProgramIndex;
    // The language is set once for the life of the editor state; later frames skip this.
    if (!editor.started) {
        editor.started = true;
        const SyntaxLanguage language = glslLanguage();
        editor.fragmentEditor.setLanguage(language);
        editor.vertexEditor.setLanguage(language);
    }
    // Another project means that shownProgram points into a list that is no longer the current
    // one. Clearing it makes the check at the end show the selected program afresh.
    if (editor.shownDemo != &demo) {
        editor.shownDemo = &demo;
        editor.shownProgram = nullptr;
    }
    if (requested >= 0 && requested < programCount(demo)) {
        // The program already shown keeps its panes, and with them the code editor's undo.
        if (demo.shaders[static_cast<std::size_t>(requested)].get() != editor.shownProgram)
            editor.shownProgram = nullptr;
        selected = requested;
    }
    // Consumed even when it was out of range, so that a bad request is not tried again on each
    // frame and does not take effect later when the list grows.
    requested = -1;
    // With three programs, a selection of 5 becomes 2 and one of -1 becomes 0; with none it is -1.
    if (selected < 0 || selected >= programCount(demo))
        selected = programCount(demo) == 0 ? -1 : std::clamp(selected, 0, programCount(demo) - 1);
    const ShaderProgram* program = selectedProgram(state, demo);
    // Runs only when the shown program differs from the selected one. Calling showProgram on each
    // frame would keep replacing the panes' text under the user's cursor.
    if (program && program != editor.shownProgram) showProgram(state, demo, selected);
    if (!program) editor.shownProgram = nullptr;
}

// Leaves the selection alone; selectProgram sets both. Nothing is built here: the messages come
// from the logs the program already has.
void showProgram(EditorState& state, Demo& demo, int index) {
    if (index < 0 || index >= programCount(demo)) return;
    ShaderEditorState& editor = view(state);
    ShaderProgram& program = *demo.shaders[static_cast<std::size_t>(index)];
    editor.vertexBuffer = program.vertexSource;
    editor.fragmentBuffer = program.fragmentSource;
    // The matches were found in the text shown before and would point to wrong places in the new
    // one.
    editor.search.matches.clear();
    editor.vertexEditor.setText(editor.vertexBuffer);
    editor.fragmentEditor.setText(editor.fragmentBuffer);
    if (!editor.constants.empty()) editor.constants = scanConstants(editor.fragmentBuffer);
    editor.shownProgram = &program;
    // The flag described the program shown before. It has to be cleared ahead of recordMessages,
    // which keeps whatever value it finds.
    editor.report.keptLastGood = false;
    recordMessages(editor, demo, program, readStageLogs(program));
}

// Takes effect at once, unlike requestedProgramIndex, which waits for the next settleSelection. An
// index out of range changes nothing.
void selectProgram(EditorState& state, Demo& demo, int index) {
    if (index < 0 || index >= programCount(demo)) return;
    selection(state) = index;
    showProgram(state, demo, index);
}

bool fillNameBuffer(EditorState& state, Demo& demo, ShaderStage stage) {
    ShaderProgram* program = selectedProgram(state, demo);
    if (!program) return false;
    const std::string& name = fileNameOf(*program, stage);
    if (name.size() > FileNameCapacity) {
        setStatus(
            "The file name is longer than " + std::to_string(FileNameCapacity) + " bytes and cannot be edited here",
            MessageSeverity::Warning);
        return false;
    }
    auto& buffer = stage == ShaderStage::Fragment ? view(state).fragmentNameBuffer : view(state).vertexNameBuffer;
    // Cleared first, so that nothing of a longer name from an earlier dialog remains behind a
    // shorter one.
    buffer.fill('\0');
    std::copy(name.begin(), name.end(), buffer.begin());
    return true;
}

bool renameSourceFile(EditorState& state, Demo& demo, ShaderStage stage, std::string_view name) {
    ShaderProgram* program = selectedProgram(state, demo);
    if (!program) return false;
    if (name.size() > FileNameCapacity) {
        setStatus("File names longer than " + std::to_string(FileNameCapacity) + " bytes are refused",
                  MessageSeverity::Warning);
        return false;
    }
    if (name.empty()) {
        setStatus("A shader needs a file name", MessageSeverity::Warning);
        return false;
    }
    // Effects find their program by its fragment file name.
    const int index = indexOfObject(demo.shaders, program);
    // Only fragment names have to be unique; several programs may name the same vertex file, as
    // duplicates do. Confirming the dialog with the current name passes, since it is compared with
    // the program's own name first.
    if (stage == ShaderStage::Fragment && name != program->fragmentFilename &&
        nameTaken(demo, ObjectKind::ShaderProgram, name, static_cast<std::size_t>(index))) {
        setStatus("Another shader program already uses " + std::string(name) +
                      " as its fragment shader; the name stays " + program->fragmentFilename,
                  MessageSeverity::Warning);
        return false;
    }
    fileNameOf(*program, stage) = std::string(name);
    recordOf(*program, stage) = {};  // nothing is known of the file under its new name
    markChanged(demo);
    return true;
}

ShaderProgram* newProgram(EditorState& state, Demo& demo) {
    // A small shader that compiles and draws, to change rather than to start from nothing.
    auto made = std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), defaultFragmentSource(), nullptr,
                                                demo.loadOptions);
    // The default name may be taken by an earlier new program, so a free one is chosen before the
    // program joins the list.
    made->fragmentFilename = freeName(demo, ObjectKind::ShaderProgram, made->fragmentFilename);
    ShaderProgram* program = addObject(demo, std::move(made));
    // Counts on addObject putting the program at the end of the list.
    selectProgram(state, demo, programCount(demo) - 1);
    return program;
}

void deleteSelectedProgram(EditorState& state, Demo& demo) {
    // Copied, because the removal resets the selection. With three programs, deleting index 1
    // keeps 1, which is now the following program, while deleting index 2 moves to 1.
    const int index = selection(state);
    if (!selectedProgram(state, demo)) return;
    // Cleared before the program goes away, so that the editor is not left with a pointer to a
    // destroyed program.
    view(state).shownProgram = nullptr;
    { RemovedObject removed = removeObject(demo, ObjectKind::ShaderProgram, static_cast<std::size_t>(index)); }
    // The removal's notice cleared the selection; keep the user's place in the list instead.
    selection(state) = programCount(demo) == 0 ? -1 : std::min(index, programCount(demo) - 1);
    if (selection(state) >= 0) showProgram(state, demo, selection(state));
}

ShaderProgram* duplicateSelectedProgram(EditorState& state, Demo& demo) {
    ShaderProgram* source = selectedProgram(state, demo);
    if (!source) {
        setStatus("No shader selected for duplication!", MessageSeverity::Warning);
        return nullptr;
    }
    // Starts without sources and is filled in field by field; the one build comes after the texts,
    // the shared source and the definitions are set.
    auto copy = std::make_unique<ShaderProgram>(demo.loadOptions);
    copy->vertexSource = source->vertexSource;
    copy->vertexFilename = source->vertexFilename;
    copy->fragmentSource = source->fragmentSource;
    // Effects find a program by this name, so a second copy of the same program must not be called
    // ".copy" again; freeName picks a name not in use.
    copy->fragmentFilename = freeName(demo, ObjectKind::ShaderProgram, source->fragmentFilename + ".copy");
    // The pointer is copied, not the program behind it: original and copy include the same shared
    // source and both rebuild when it changes.
    copy->common = source->common;
    copy->sharedSource = source->sharedSource;
    // New definition objects, so that renaming or deleting a uniform in one program leaves the
    // other's alone.
    for (const auto& def : source->uniformDefs)
        copy->uniformDefs.push_back(
            std::make_unique<UniformDef>(def->name, def->minValue, def->maxValue, def->defaultValue));
    copy->recompile();
    ShaderProgram* added = addObject(demo, std::move(copy));
    selectProgram(state, demo, programCount(demo) - 1);
    return added;
}

namespace {

// Returns what the build said, also when a failing text left the last good program in place.
ShaderStageLogs rebuildOne(EditorState& state, const Demo& demo, ShaderProgram& program) {
    ShaderEditorState& editor = view(state);
    const bool showsThis = editor.shownProgram == &program;
    // A trial makes sense only when there is a linked program to keep. If the last build failed,
    // the text is built directly in the program.
    if (editor.keepLastGoodProgram && program.isLinked()) {
        // Built as a separate object, so a failing text never touches the linked program that
        // effects draw with. The trial ends with this block, so its logs are read before that.
        ShaderProgram trial(program.vertexSource, program.fragmentSource, program.common);
        if (!trial.isLinked()) {
            // The program keeps its old build but takes the log of the failing one, so that the
            // log speaks of the text the user sees.
            program.compileLog = trial.compileLog;
            ShaderStageLogs logs = readStageLogs(trial);
            if (showsThis) {
                editor.report.keptLastGood = true;
                recordMessages(editor, demo, program, logs);
            }
            return logs;
        }
    }
    // Also reached after a trial that linked: the trial is discarded and the same text is built
    // again in the program itself.
    program.recompile();
    ShaderStageLogs logs = readStageLogs(program);
    if (showsThis) {
        editor.report.keptLastGood = false;
        recordMessages(editor, demo, program, logs);
    }
    return logs;
}

}  // namespace

void rebuildProgram(EditorState& state, const Demo& demo, ShaderProgram& program) {
    rebuildOne(state, demo, program);
    const std::vector<ShaderProgram*> includers = includersOf(demo, program);
    std::vector<std::string> includerLogs;
    // Uses the logs that rebuildOne returns instead of reading them from the includer. When the
    // includer kept its last good build, its own stage logs would not tell of the failure.
    for (ShaderProgram* includer : includers) includerLogs.push_back(rebuildOne(state, demo, *includer).fragment);
    // Without includers there is no build to quote, so what rebuildOne recorded for the program
    // stands.
    if (!program.sharedSource || includers.empty()) return;
    // A shared source says what its includers' builds said of its lines.
    ShaderEditorState& editor = view(state);
    const std::vector<ShaderMessage> messages = sharedSourceMessages(includerLogs);
    // rebuildOne recorded the shared source before its includers were rebuilt, and so from their
    // older logs. This replaces that report with the new messages.
    if (editor.shownProgram == &program) {
        editor.report.vertex.clear();
        editor.report.fragment = messages;
        showMarkers(editor);
    }
    // The success text stands only when no includer complained about the shared lines; otherwise
    // there is one "file:line: text" entry for each message.
    program.compileLog = messages.empty() ? std::string(CompileSuccessMessage) : std::string();
    for (const ShaderMessage& message : messages)
        program.compileLog +=
            program.fragmentFilename + ":" + std::to_string(message.line) + ": " + message.text + "\n";
}

void compileSelected(EditorState& state, Demo& demo) {
    if (ShaderProgram* program = selectedProgram(state, demo)) {
        // Adopted before the build, so that the program is built with its definitions already in
        // place.
        adoptAnnotatedUniforms(demo, *program);
        rebuildProgram(state, demo, *program);
    }
}

void loadSelected(EditorState& state, Demo& demo) {
    ShaderProgram* program = selectedProgram(state, demo);
    if (!program) return;
    // Both texts are held here until both files have been read and checked. If the second fails,
    // the first has not yet replaced anything.
    std::string texts[2];
    const ShaderStage stages[2] = {ShaderStage::Vertex, ShaderStage::Fragment};
    for (int i = 0; i < 2; ++i) {
        const std::string& path = fileNameOf(*program, stages[i]);
        std::printf("Loading file %s\n", path.c_str());
        // readText would refuse such a path as well, but without a reason; the check here lets the
        // message name it.
        if (!isInsideProjectFolder(path)) {
            setStatus("Cannot read " + path + ": " + std::string(OutsideProjectFolder) + "; the editor keeps its text",
                      MessageSeverity::Error, MessageSource::Load);
            return;
        }
        auto text = readText(path);
        if (!text) {
            setStatus("Cannot read " + path + "; the editor keeps its text", MessageSeverity::Error,
                      MessageSource::Load);
            return;
        }
        if (!fitsPane(*text, path)) return;
        texts[i] = std::move(*text);
    }
    program->vertexSource = std::move(texts[0]);
    program->fragmentSource = std::move(texts[1]);
    // Records the loaded texts as what the files hold, so that the next disk check does not take
    // them for a change made elsewhere.
    noteSourceWritten(program->vertexOnDisk, program->vertexSource);
    noteSourceWritten(program->fragmentOnDisk, program->fragmentSource);
    markChanged(demo);
    // Fills the panes, but with the messages of the previous build; the steps below replace them
    // with those of the new texts.
    showProgram(state, demo, selection(state));
    // A shared source is only ever built in front of its includers: they rebuild with it.
    if (program->sharedSource) {
        rebuildProgram(state, demo, *program);
        return;
    }
    // The new texts are compiled for their messages; effects keep drawing the linked program
    // until the next rebuild.
    program->compileShaders();
    recordMessages(view(state), demo, *program, readStageLogs(*program));
}

void saveSelected(EditorState& state, Demo& demo) {
    ShaderProgram* program = selectedProgram(state, demo);
    if (!program) return;
    std::vector<std::string> heldBack;
    try {
        // Two ways to fail: an exception for an error while saving, and a list of names for files
        // held back because of a change on disk.
        heldBack = program->saveSourcesToFiles();
    } catch (const std::exception& error) {
        const std::string message = std::string("Save failed: ") + error.what() + "; the editor keeps its text";
        std::fprintf(stderr, "%s\n", message.c_str());
        setStatus(message, MessageSeverity::Error, MessageSource::Save);
        return;
    }
    if (!heldBack.empty()) {
        setStatus("Not saved: " + joined(heldBack) +
                      " changed on disk by another program; choose \"Reload from disk\" or \"Keep mine\" first",
                  MessageSeverity::Warning, MessageSource::Save);
        return;
    }
    setStatus("Saved " + program->fragmentFilename + " and " + program->vertexFilename, MessageSeverity::Info,
              MessageSource::Save);
}

void addShaderToyHeaderToSelected(EditorState& state, Demo& demo) {
    ShaderProgram* program = selectedProgram(state, demo);
    if (!program) return;
    // Made as a separate string and checked first, so that a text grown too long by the header
    // leaves the source as it was.
    std::string text = withShaderToyHeader(program->fragmentSource);
    if (!fitsPane(text, "The fragment source with the ShaderToy header")) return;
    program->fragmentSource = std::move(text);
    markChanged(demo);
    // Refills the buffer and pane from the source. No build is started here, so the messages are
    // still those of the last one.
    showProgram(state, demo, selection(state));
}

void renderSoundtrackOfSelected(EditorState& state, Demo& demo) {
    ShaderProgram* program = selectedProgram(state, demo);
    if (!program) return;
    // Taken before rendering replaces the soundtrack; afterwards there would be nothing to undo
    // to.
    SoundtrackState previous = soundtrackStateOf(demo);
    if (const auto why = renderProgramSoundtrack(demo, *program)) {
        setStatus("Soundtrack not rendered: " + *why, MessageSeverity::Error, MessageSource::Audio);
        return;
    }
    // No undo entry is recorded when soundtrackChange returns nothing.
    if (auto step = soundtrackChange(demo, std::move(previous)))
        state.history.record(demo, "Render soundtrack", std::move(step));
    playReplacedSoundtrack(demo);
    setStatus("Rendered the soundtrack from " + program->fragmentFilename, MessageSeverity::Info, MessageSource::Audio);
}

void toggleConstants(ShaderEditorState& editor) {
    // The list itself is the open state of the panel: it is closed exactly when the list is empty,
    // so a text without constants leaves it closed.
    if (!editor.constants.empty()) {
        editor.constants.clear();
        return;
    }
    editor.constants = scanConstants(editor.fragmentBuffer);
}

void applyPaneEdit(EditorState& state, Demo& demo, ShaderStage stage, std::string text) {
    ShaderEditorState& editor = view(state);
    ShaderProgram* program = selectedProgram(state, demo);
    if (!program) return;
    if (!fitsPane(text, stage == ShaderStage::Fragment ? "The fragment source" : "The vertex source")) {
        // The buffer still holds the last accepted text, so the pane can be put back from it.
        setPaneText(paneOf(editor, stage), bufferOf(editor, stage));
        return;
    }
    // The pane already shows this text, so only the buffer and the source are updated; setting it
    // again is unnecessary.
    bufferOf(editor, stage) = std::move(text);
    sourceOf(*program, stage) = bufferOf(editor, stage);
    markChanged(demo);
    state.history.acceptTextRevision(demo);
    // Runs whether or not autoRecompile is on, so that a newly annotated uniform gets its
    // definition while the user types.
    adoptAnnotatedUniforms(demo, *program);
    afterSourceChange(state, demo, *program);
}

std::vector<NumberRow> numberRows(const std::vector<SourceConstant>& constants) {
    std::vector<NumberRow> rows;
    int previousLine = -1;
    for (std::size_t i = 0; i < constants.size(); ++i) {
        if (!constants[i].annotated) continue;
        if (rows.empty() || constants[i].line != previousLine) rows.emplace_back();
        rows.back().constants.push_back(i);
        previousLine = constants[i].line;
    }
    return rows;
}

namespace {

// For text made by the program rather than typed, so the pane has to be updated as well as the
// buffer and the source.
void applyFragmentRewrite(EditorState& state, Demo& demo, std::string text) {
    ShaderEditorState& editor = view(state);
    ShaderProgram* program = selectedProgram(state, demo);
    if (!program || !fitsPane(text, "The fragment source")) return;
    editor.fragmentBuffer = std::move(text);
    setPaneText(editor.fragmentEditor, editor.fragmentBuffer);
    program->fragmentSource = editor.fragmentBuffer;
    // Unlike a typed edit, this does not rescan. The flag records that the list may no longer
    // match the text, for instance when the new number has more digits.
    editor.constantsDirty = true;
    markChanged(demo);
    if (editor.autoRecompile) rebuildProgram(state, demo, *program);
}

}  // namespace

void setConstant(EditorState& state, Demo& demo, std::size_t index, float value) {
    ShaderEditorState& editor = view(state);
    // The list can have been rescanned or closed since the caller took its index.
    if (index >= editor.constants.size()) return;
    applyFragmentRewrite(state, demo, writeConstant(editor.fragmentBuffer, editor.constants[index], value));
}

void setColourRow(EditorState& state, Demo& demo, const NumberRow& row, const float rgb[3]) {
    ShaderEditorState& editor = view(state);
    // numberRows adds indexes in rising order, so when the third is in range the first two are as
    // well.
    if (!row.hasColour() || row.constants[2] >= editor.constants.size()) return;
    // A colour is the first three constants of the row; a fourth on the same line is not written.
    applyFragmentRewrite(state, demo,
                         writeConstantTriple(editor.fragmentBuffer, editor.constants[row.constants[0]],
                                             editor.constants[row.constants[2]], rgb[0], rgb[1], rgb[2]));
}

void addUntitledUniform(Demo& demo, ShaderProgram& program) {
    program.uniformDefs.push_back(makeUntitledUniformDef());
    markChanged(demo);
}

void addCameraUniforms(Demo& demo, ShaderProgram& program, CameraDefinitionSet set) {
    addCameraDefinitions(program.uniformDefs, set);
    markChanged(demo);
}

void renameUniform(Demo& demo, ShaderProgram& program, std::size_t index, std::string name) {
    if (index >= program.uniformDefs.size()) return;
    program.uniformDefs[index]->name = std::move(name);
    // The stored location belonged to the old name and has to be looked up again for the new one.
    program.lookupLocations();
    markChanged(demo);
}

// Later definitions move down by one index. A uniform that the fragment source still declares with
// an annotated range is added again by the next adoptAnnotatedUniforms.
void deleteUniform(Demo& demo, ShaderProgram& program, std::size_t index) {
    if (index >= program.uniformDefs.size()) return;
    program.uniformDefs.erase(program.uniformDefs.begin() + static_cast<std::ptrdiff_t>(index));
    markChanged(demo);
}

// OpenGL gives location -1 for a name that is not an active uniform. Camera definitions count as
// found even then, by their name alone.
bool uniformFound(const UniformDef& def) { return def.location != -1 || isCameraDefinitionName(def.name); }

void goToMessage(EditorState& state, ShaderStage stage, const ShaderMessage& message) {
    // Messages without a line, such as those moved over from a shared source, have no place to go
    // to.
    if (message.line <= 0) return;
    ShaderEditorState& editor = view(state);
    CodeEditor& pane = paneOf(editor, stage);
    const TextPosition at = pane.sanitize({message.line - 1, 0});
    pane.setCursorPosition(at);
    // Start and end are the same, which replaces an earlier selection by an empty one.
    pane.setSelection(at, at);
    editor.requestedTab = stage;
}

void checkExternalChanges(EditorState& state, Demo& demo, uint32_t nowMs) {
    ShaderEditorState& editor = view(state);
    // The unsigned difference stays right when the millisecond counter wraps: with a last check at
    // 4294967000 and now 500 it is 796, still below the interval.
    if (nowMs - editor.lastFileCheckMs < FileCheckIntervalMs) return;
    editor.lastFileCheckMs = nowMs;
    for (const auto& owned : demo.shaders) {
        ShaderProgram& program = *owned;
        // Collected over both stages, so that a program whose two files changed is rebuilt once,
        // with both new texts.
        bool reloaded = false;
        for (ShaderStage stage : BothStages) {
            SourceFileRecord& record = recordOf(program, stage);
            const std::string& path = fileNameOf(program, stage);
            const DiskState disk = diskState(path);
            // Time and size are compared first, so an unchanged file is not read at all. A file
            // that is missing is passed over and the program keeps its text.
            if (!disk.stamp || (disk.stamp == record.stamp && disk.size == record.size)) continue;
            // Stored before the text is read, so that one change is handled once. A file that is
            // too long gives its warning once and not again at each check.
            record.stamp = disk.stamp;
            record.size = disk.size;
            std::optional<std::string> text = readText(path);
            if (text && !fitsPane(*text, path)) continue;
            // The text may be absent here when reading failed. The Reload branch dereferences it,
            // so noteDiskText must answer Reload only when there is a text.
            switch (noteDiskText(record, sourceOf(program, stage), text)) {
                case DiskChange::None: break;
                case DiskChange::Reload:
                    takeSource(state, program, stage, std::move(*text));
                    reloaded = true;
                    setStatus("Reloaded " + path, MessageSeverity::Info, MessageSource::Load);
                    break;
                case DiskChange::Conflict:
                    setStatus(path +
                                  " changed on disk while the editor holds unsaved edits of it; choose "
                                  "\"Reload from disk\" or \"Keep mine\" in the Shader Editor",
                              MessageSeverity::Warning, MessageSource::Load);
                    break;
            }
        }
        if (reloaded) afterReload(state, demo, program);
    }
}

std::vector<SourceConflict> sourceConflicts(const Demo& demo) {
    std::vector<SourceConflict> conflicts;
    for (std::size_t i = 0; i < demo.shaders.size(); ++i) {
        // The project is const, but the programs it owns are reached through pointers and are not,
        // which is what lets a conflict carry a program that can be changed.
        ShaderProgram& program = *demo.shaders[i];
        for (ShaderStage stage : BothStages) {
            // Listed in project order, vertex before fragment; showHeldBackSource goes by the
            // first entry.
            if (recordOf(program, stage).marked()) conflicts.push_back({&program, stage, fileNameOf(program, stage)});
        }
    }
    return conflicts;
}

void reloadFromDisk(EditorState& state, Demo& demo, ShaderProgram& program, ShaderStage stage) {
    const std::string& path = fileNameOf(program, stage);
    std::optional<std::string> text = readText(path);
    if (!text) {
        setStatus("Cannot read " + path + "; the editor keeps its text", MessageSeverity::Error, MessageSource::Load);
        return;
    }
    if (!fitsPane(*text, path)) return;
    // Has to come before takeSource, which moves the text away.
    noteSourceWritten(recordOf(program, stage), *text);
    takeSource(state, program, stage, std::move(*text));
    afterReload(state, demo, program);
    setStatus("Reloaded " + path, MessageSeverity::Info, MessageSource::Load);
}

void keepMine(ShaderProgram& program, ShaderStage stage) {
    // Only the record changes here; the file on disk stays as it is until the user saves.
    keepProgramText(recordOf(program, stage));
    setStatus("Keeping the editor's text of " + fileNameOf(program, stage) + "; the next save writes it",
              MessageSeverity::Info, MessageSource::Save);
}

void showHeldBackSource(EditorState& state, const Demo& demo) {
    const std::vector<SourceConflict> conflicts = sourceConflicts(demo);
    if (conflicts.empty()) return;
    state.windows.showShaderEditor = true;
    for (std::size_t i = 0; i < demo.shaders.size(); ++i) {
        if (demo.shaders[i].get() == conflicts.front().program) {
            // Only a request: settleSelection turns it into the selection, and if that program is
            // already shown its panes are left as they are.
            state.shaderEditor.requestedProgramIndex = static_cast<int>(i);
            break;
        }
    }
}

}  // namespace velloran

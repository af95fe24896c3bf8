#pragma once
// What the Effect Manager's buttons and combos do to the project, through the project edits.
// The list edits of one effect (its textures, font textures and input effects) change fields in
// place and mark the project changed; adding, removing and renaming effects are project edits.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velloran {

class Demo;
class Effect;
class Event;
class FontTexture;
class Scene;
class ShaderProgram;
class Texture;
struct EditorState;
struct Selections;

// The list filter: an empty filter shows every effect; otherwise the name must contain it
// (byte-wise, case-sensitive), and an empty name never matches.
bool effectMatchesFilter(std::string_view name, std::string_view filter);

// The effect's list index, or -1 when it is not in the project.
int effectIndex(const Demo& demo, const Effect* effect);

// "New": an effect "untitled effect" without program, inputs or scene, appended; not selected.
Effect* addUntitledEffect(Demo& demo);
// "Delete": the selected effect leaves the project; every event and effect that referred to it
// forgets it, and it is destroyed. Does nothing without a selection.
void deleteSelectedEffect(Demo& demo, Selections& selections);
// "Name": renames the effect (its key in JSON references).
// Refused (nothing changes) when another effect has the name; returns why, or an empty text.
std::string renameEffect(Demo& demo, Effect& effect, std::string name);
// "Create Effect Event" dialog: an effect event `name` from beat 0 to 64, appended.
Event* addEffectEvent(Demo& demo, Effect& effect, std::string name);

// The effect's scene binds its camera uniforms by the locations in the effect's program.
void lookUpSceneUniforms(Effect& effect);

// "Shader": the effect draws with `program` from now on (quad rebuilt, the scene's uniforms
// looked up in the new program).
void setEffectProgram(Demo& demo, Effect& effect, ShaderProgram* program);
// "Scene": the effect draws `scene` (none for the quad); the scene looks up its uniforms in the
// effect's program when it has one.
void setEffectScene(Demo& demo, Effect& effect, Scene* scene);
// "Edit": asks the Shader Editor to open the effect's program. False when the effect has no
// program of the project.
bool requestProgramEdit(const Demo& demo, const Effect& effect, EditorState& state);

// The effect's own input lists.
void addEffectTexture(Demo& demo, Effect& effect, Texture* texture);
void addEffectFontTexture(Demo& demo, Effect& effect, FontTexture* fontTexture);
// Refuses, with the reason, an input that would make the input graph cyclic: the effect itself,
// or an effect whose inputs already reach it. Otherwise appends it and returns nothing.
std::optional<std::string> addInputEffect(Demo& demo, Effect& effect, Effect* input);
// True when `input` is `effect` or reaches `effect` through input effects.
bool inputWouldMakeCycle(const Effect& effect, const Effect& input);
// "Delete" on a row: every entry of that object leaves the list.
void removeEffectTexture(Demo& demo, Effect& effect, const Texture* texture);
void removeEffectFontTexture(Demo& demo, Effect& effect, const FontTexture* fontTexture);
void removeInputEffect(Demo& demo, Effect& effect, const Effect* input);
// Which of an effect's lists "Up" and "Down" reorder.
enum class EffectList { Textures, FontTextures, InputEffects };
// Exchanges entries `a` and `b` of the list; out-of-range positions change nothing.
void swapEffectListEntries(Demo& demo, Effect& effect, EffectList list, std::size_t a, std::size_t b);

// Clears the manager's pointers into the project that are no longer in it (a removal, a load).
void dropStaleEffectManagerChoices(const Demo& demo, EditorState& state);

}  // namespace velloran

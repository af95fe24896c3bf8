#pragma once
// What the Effect Manager's buttons and combos do to the project, through the project edits.
// The list edits of one effect (its textures, font textures and input effects), its channels
// and pass settings change fields in place and mark the project changed (the manager's inspector
// records them for undo); adding, removing and renaming effects are project edits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "render/EffectChannels.h"

namespace velloran {

class Demo;
class Effect;
class Event;
class FontTexture;
class Scene;
class ShaderProgram;
class Texture;
struct EditorState;

// The list filter: an empty filter shows every effect; otherwise the name must contain it
// (byte-wise, case-sensitive), and an empty name never matches.
bool effectMatchesFilter(std::string_view name, std::string_view filter);

// The effect's list index, or -1 when it is not in the project.
int effectIndex(const Demo& demo, const Effect* effect);

// "New": an effect "untitled effect" without program, inputs or scene, appended; not selected.
Effect* addUntitledEffect(Demo& demo);
// "Delete": the selected effect leaves the project; every event and effect that referred to it
// forgets it, and it is destroyed. Does nothing without a selection.
void deleteSelectedEffect(Demo& demo, Effect*& selected);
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

// The channels of an effect that binds the ShaderToy way (render/EffectChannels.h): iChannel0 ..
// iChannel3. Editing channel n of an effect with fewer channels adds the missing ones reading
// nothing. Each edit marks the project changed; the manager's inspector records it for undo.
inline constexpr std::size_t EffectChannelCount = 4;

// What the channel reads, in words: "texture resources/x.png", "effect Foo Buf A (previous
// frame)" when the effect reads itself, "keyboard", "sound", "cube map stand-in", "3-D noise
// stand-in", "nothing"; an entry that left its list reads "nothing (its texture was removed)".
std::string describeChannel(const Effect& effect, const EffectChannel& channel);
// The sampler type the effect's fragment source declares for channel `n` ("iChannel<n>", or
// the unit's own name "tex", "tex1", ...): "samplerCube", "sampler3D", or "sampler2D" when the
// source declares none (the inputs declared in front of a mainImage source are 2-D). Empty for
// an effect without a program: nothing reads the channel yet, so every source fits.
std::string declaredChannelSampler(const Effect& effect, std::size_t n);
// The same for every channel at once, the source read once (what the manager shows each frame).
std::array<std::string, EffectChannelCount> declaredChannelSamplers(const Effect& effect);
// The sampler type another effect is read with: "samplerCube" for one drawing a cube map.
std::string effectSampler(const Effect& input);
// The sampler type the channel's source can be read with; empty for one that reads nothing,
// which fits every declaration. An effect drawing a cube map is read as a "samplerCube".
std::string channelSourceSampler(const Effect& effect, const EffectChannel& channel);
// Why channel `n` cannot read what it is set to read with the shader as it stands (a cube map
// given to a 2-D sampler, ...), or nothing when it fits.
std::optional<std::string> channelMismatch(const Effect& effect, std::size_t n);
// The same with the channel's declared sampler type already known.
std::optional<std::string> channelMismatch(const Effect& effect, std::size_t n, const std::string& declared);

// Channel `n` reads entry `index` of `source`'s list (index 0 for sources without a list).
// Refused, with the reason and nothing changed, for a channel past iChannel3, an entry the list
// does not have, or a source the shader's declaration of the channel cannot read: the user's
// source is left as written.
std::optional<std::string> setChannelSource(Demo& demo, Effect& effect, std::size_t n, ChannelSource source,
                                            int32_t index = 0);
// Channel `n` reads `texture`: its first entry in the effect's textures, or a new entry
// appended when the effect's list does not hold it yet (a file of the user's own replacing a
// stand-in). Refused like setChannelSource, then without adding the entry.
std::optional<std::string> setChannelTexture(Demo& demo, Effect& effect, std::size_t n, Texture* texture);
// Channel `n` reads the effect `input`: its first entry in the effect's input effects, or a
// new entry appended. The effect itself (its previous frame) only as a float target; another
// effect that would close a cycle of inputs only as a float target, whose readers take its last
// finished frame. Refused like setChannelSource, then without adding the entry.
std::optional<std::string> setChannelEffect(Demo& demo, Effect& effect, std::size_t n, Effect* input);
// The channel combo's "Import image file...": the image at `path` joins the project (unless a
// texture of that name is there already) and channel `n` reads it as setChannelTexture does.
// Refused before anything is imported when the channel is not read as a 2-D image. Returns
// what the user should hear (the refusal, or the import's own message about a file that could
// not be read or decoded); nothing when all went well.
std::optional<std::string> importChannelTexture(Demo& demo, Effect& effect, std::size_t n, const std::string& path);
void setChannelFilter(Demo& demo, Effect& effect, std::size_t n, ChannelFilter filter);
void setChannelWrap(Demo& demo, Effect& effect, std::size_t n, ChannelWrap wrap);
void setChannelVflip(Demo& demo, Effect& effect, std::size_t n, bool vflip);
// "Use channels": a channel for each unit the effect reads today (its textures, font textures
// and input effects, in that order; at least four), with the nearest filter and clamped edges
// those units have, so the picture stays as it was. Refused for an effect that reads its own
// last picture or the screen, which channels do not offer, and for one that has channels.
std::optional<std::string> useChannels(Demo& demo, Effect& effect);

// "Float target": the effect draws into its own float target (a buffer pass), which readers,
// itself included, take as its last finished frame. Refused when turning it off on an effect
// that draws a cube map, which has nowhere else to draw.
std::optional<std::string> setEffectFloatTarget(Demo& demo, Effect& effect, bool on);
// "Opaque": the effect replaces what is behind it whatever alpha it writes.
void setEffectOpaque(Demo& demo, Effect& effect, bool on);
// The effect's ShaderToy clock in seconds of music time (on) or in beats (off).
void setEffectTimeInSeconds(Demo& demo, Effect& effect, bool on);

// Clears the manager's pointers into the project that are no longer in it (a removal, a load).
void dropStaleEffectManagerChoices(const Demo& demo, EditorState& state);

}  // namespace velloran

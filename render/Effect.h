#pragma once
// One render pass: a ShaderProgram drawn over the render area as a full-screen quad (or the
// geometry of its Scene), fed with input textures.
//
// Every pass draws straight into the current target (the window's back buffer, or the offscreen
// framebuffer of an offline render), blending over what earlier passes left there, and an output
// another pass needs is copied on the GPU from that target into the effect's capture texture.
//
// Texture units, in order (see InputUnits.h): own capture when `feedback`, `textures`,
// `fontTextures`, the captures of `inputEffects`, the screen copy when `screenTexture`.
// A reference that is missing (null) keeps its unit with nothing bound, so the other inputs
// stay on the units the shader expects. An effect without a built program draws nothing.
//
// An effect with `floatTarget` (a ShaderToy buffer pass) draws into its own float target
// instead (PassTarget.h); readers get the target's last finished frame, so the order of the
// events that draw such effects is the order of the passes. An effect with `channels` binds
// them on units 0, 1, ... in place of the order above (EffectChannels.h).
//
// JSON: "name", "textures", "effects", "font_textures" (arrays of names), "program" (the
// program's fragment file name), "feedback", "screen_texture" and, when it has one, "scene";
// "float_target", "cube_target", "opaque", "time_in_seconds" and "channels" only when set, so effects
// without them save as they always did.
// Binary: u64 count and identities of textures, input effects and font textures, the program
// identity, the name, feedback u8, screen texture u8, the scene identity (0 = none).
// References are filled after every object of the project exists: resolveReferences (JSON)
// or remapReferences (binary). A name or identity that matches nothing leaves that reference
// missing and is reported on standard error.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/ISerializable.h"
#include "render/Buffer.h"
#include "render/EffectChannels.h"
#include "render/LoadOptions.h"
#include "render/References.h"
#include "render/RenderContext.h"
#include "render/Surface.h"

#include <glm/vec3.hpp>

namespace velloran {

class ShaderProgram;
class Texture;
class FontTexture;
class Scene;
class PassTarget;
class ChannelResources;

class Effect : public ISerializable {
public:
    // A given texture or input effect becomes the only element of its list; the quad is built
    // when a program is given.
    explicit Effect(std::string name, ShaderProgram* program = nullptr, Texture* texture = nullptr,
                    Effect* inputEffect = nullptr, bool feedback = false, bool screenTexture = false,
                    Scene* scene = nullptr, LoadOptions options = {});
    explicit Effect(JsonValue& value, LoadOptions options = {});  // own fields only; then resolveReferences
    explicit Effect(BinaryReader& in, LoadOptions options = {});  // own fields and identities; then remapReferences
    ~Effect() override;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Fills the references from the names in the effect's JSON object, then buildQuad.
    void resolveReferences(JsonValue& value, const NameMap<Effect>& effects, const NameMap<Texture>& textures,
                           const NameMap<ShaderProgram>& programs, const NameMap<FontTexture>& fontTextures,
                           const NameMap<Scene>& scenes);
    // Replaces the identities read by readBinary with the objects, then buildQuad.
    void remapReferences(const IdentityMap<Effect>& effects, const IdentityMap<Texture>& textures,
                         const IdentityMap<ShaderProgram>& programs, const IdentityMap<FontTexture>& fontTextures,
                         const IdentityMap<Scene>& scenes);

    JsonValue toJson(bool projectFiles) override;  // `projectFiles` does not matter here
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    // The quad's vertex array and buffer for the current program (again after a program change).
    void buildQuad();
    // Sets every uniform definition of the program that has a location to its default; the
    // program must be in use.
    void applyUniformDefaults();
    // Binds the inputs to units 0, 1, ... (pre-rendering the input effects first when
    // `preRender`) and makes the program current. Returns the number of units bound.
    int bindInputs(RenderContext& context, bool preRender);
    // The reserved uniforms; the program must be in use.
    void setStandardUniforms(const RenderContext& context);
    // The scene's geometry when the effect has a scene, else the quad.
    void draw();
    // draw(), with blending off for an `opaque` effect.
    void drawBlended();
    // Binds texture 0 to units 0 .. count - 1 and leaves unit 0 active.
    void unbindUnits(int count);
    // bindInputs, setStandardUniforms, draw, unbindUnits. User uniforms are the caller's.
    void render(RenderContext& context, bool preRender);

    // The frame's preparation of this effect's inputs: each input effect, with its program
    // current and its uniform defaults applied, is rendered (recursively pre-rendering its own
    // inputs) and captured. Each effect is pre-rendered at most once per frame; a cycle is
    // reported once and not followed.
    void prerenderInputs(RenderContext& context);
    // The draw of an effect event: inputs as captured in the preparation, the sound texture on
    // unit 16 when the shader reads it, the reserved uniforms, then `setEventUniforms` (the
    // event's curves), the draw, and every unit unbound again.
    void drawForEvent(RenderContext& context, const std::function<void(ShaderProgram&)>& setEventUniforms = {});
    // Once after a project is loaded or created: hands the program to the scene for its
    // uniform lookups, then draws the effect once into the current target.
    void prime(RenderContext& context);

    // Creates or resizes the capture buffer and texture to the current render size.
    void ensureCapture();
    // Copies the render area of the read framebuffer into `captureTexture` (bound on the active
    // unit) without leaving the GPU. Row 0 is the bottom row, as glReadPixels gives it.
    void captureScreen();
    // The window-size area of the read framebuffer as an upright 24-bit RGB surface (frame
    // export); a read-back, since its pixels go to a file.
    static SurfacePtr grabFrame();

    LoadOptions loadOptions;
    std::vector<Texture*> textures;
    std::vector<Effect*> inputEffects;
    std::vector<FontTexture*> fontTextures;
    ShaderProgram* program = nullptr;
    Scene* scene = nullptr;
    std::string name;
    bool feedback = false;       // own capture as the first input
    bool screenTexture = false;  // the back buffer so far as the last input
    uint32_t quadBuffer = 0;
    uint32_t quadVertexArray = 0;
    std::unique_ptr<Buffer> captureBuffer;  // the capture's size and the texture's first contents
    uint32_t captureTexture = 0;            // 0 until the first capture or feedback bind
    bool floatTarget = false;               // draws into its own float target (a buffer pass)
    // With `floatTarget`: the target is a cube map of CubeFaceSize texels a side, drawn face by
    // face with "velloranCubeFace" set to 0 .. 5 (a Cubemap pass).
    bool cubeTarget = false;
    // Draws without blending, so the pass replaces what is behind it whatever alpha it writes
    // (a ShaderToy Image pass, whose alpha ShaderToy ignores).
    bool opaque = false;
    // The ShaderToy clock (iTime, iGlobalTime, iTimeDelta, iChannelTime) in seconds of music
    // time, (beat + beat offset) * 60 / BPM, as ShaderToy counts it, instead of in beats. At
    // another tempo than 60 BPM a shader written for ShaderToy runs at its own speed only so.
    bool timeInSeconds = false;
    static constexpr int CubeFaceSize = 1024;
    std::vector<EffectChannel> channels;  // when not empty, what units 0, 1, ... read

    // The texture other effects read of this one: the float target's last finished frame, or
    // the capture texture.
    uint32_t outputTexture() const;
    // The float target, once the effect has drawn into it.
    const PassTarget* passTarget() const { return passTarget_.get(); }
    // The keys an effect stores beyond those every effect has ("float_target", "channels");
    // empty for an effect that uses none. The binary project keeps them in a trailing block.
    JsonValue extensionJson() const;
    void readExtensionJson(const JsonValue& value);

private:
    void drawIntoTarget(RenderContext& context, const std::function<void(ShaderProgram&)>& setEventUniforms);
    int bindChannels(const RenderContext& context);
    std::unique_ptr<PassTarget> passTarget_;
    std::unique_ptr<ChannelResources> channelResources_;

    bool canDraw() const;
    void prerender(Effect& input, RenderContext& context, bool applyDefaults);
    void bindUnit(int unit, uint32_t texture);
    void deleteQuad();

    void reportMissing(const char* kind, std::string_view key) const;

    // The scene hooks: the only places the effect talks to its scene.
    void drawScene();
    void lookUpSceneUniforms();
    std::string sceneName() const;

    struct StoredIdentities {
        std::vector<uint64_t> textures;
        std::vector<uint64_t> inputEffects;
        std::vector<uint64_t> fontTextures;
        uint64_t program = 0;
        uint64_t scene = 0;
    };
    StoredIdentities stored_;

    bool cycleReported_ = false;
    // Sizes of the textures bindInputs put on units 0 .. 3 ("iChannelResolution").
    std::array<glm::vec3, 4> channelSizes_{};
};

// Selects what captures and frame grabs read: the back buffer when the window's framebuffer is
// bound for reading, else the first colour attachment of the bound framebuffer object.
void selectReadBuffer();

// Primes every effect in collection order (see Effect::prime); the project root's
// primeEffects runs it over its "effects" collection once after a load.
void primeEffectList(std::span<const std::unique_ptr<Effect>> effects, RenderContext& context);

}  // namespace velloran

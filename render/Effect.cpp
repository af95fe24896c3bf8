/*
 * Draws an effect: a full-screen quad or a scene, run through a shader whose inputs are bound to
 * numbered texture units. Loading takes two steps: the plain values are read first, then
 * resolveReferences or remapReferences turns names or identities into pointers and builds the
 * quad. A draw binds the inputs, sets the uniforms, draws and unbinds, in that order, because the
 * uniforms use the sizes found while binding. Effects with floatTarget draw into their own
 * PassTarget; the others draw into the current framebuffer. One captureTexture serves feedback,
 * the screen input and the effects that read this one.
 */
#include "render/Effect.h"
#include "render/Scene.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstring>

#include "platform/Diagnostics.h"
#include "platform/ShellState.h"
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "render/ChannelResources.h"
#include "render/FontTexture.h"
#include "render/PassTarget.h"
#include "render/InputUnits.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "render/TextureMaker.h"

namespace velloran {

namespace {

// Two triangles covering clip space.
constexpr float QuadVertices[18] = {
    -1.0f, -1.0f, 0.0f, -1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, -1.0f, 0.0f, -1.0f, -1.0f, 0.0f,
};

// A negative setting counts as 0, so the capture and target sizes derived from it are never
// negative.
int renderWidth() { return std::max(0, shell().resolution.renderWidth); }
int renderHeight() { return std::max(0, shell().resolution.renderHeight); }

// A null entry is written as an empty name instead of being skipped, so the entries after it keep
// their index. resolveReferences accepts an empty name without a notice.
template <class T>
JsonValue namesOf(const std::vector<T*>& objects) {
    JsonValue names = JsonValue::array();
    for (const T* object : objects) names.append(JsonValue(object ? object->name : std::string()));
    return names;
}

// The count goes first, then one identity per entry in list order; readIdentities relies on that
// layout.
template <class T>
void writeIdentities(BinaryWriter& out, const std::vector<T*>& objects) {
    out.writeCount(objects.size());
    for (const T* object : objects) out.writeIdentity(identityOf(object));
}

std::vector<uint64_t> readIdentities(BinaryReader& in) {
    std::vector<uint64_t> identities(static_cast<std::size_t>(in.readCheckedCount(8)));
    for (uint64_t& identity : identities) identity = in.readIdentity();
    return identities;
}

std::string identityText(uint64_t identity) { return "with identity " + std::to_string(identity); }

// A texture's size as iChannelResolution gives it: width, height, pixel aspect 1.
glm::vec3 sizeOf(int width, int height) { return {static_cast<float>(width), static_cast<float>(height), 1.0f}; }

// Passes on the wall clock as fractional seconds since the epoch. Used only when the context
// brings no date of its own.
std::array<float, 4> localDate() {
    const std::chrono::duration<double> now = std::chrono::system_clock::now().time_since_epoch();
    return shaderToyDateAt(now.count());
}

// The ShaderToy inputs of a mainImage program; each only when the program uses it.
void setShaderToyInputs(const ShaderProgram& p, const RenderContext& context,
                        const std::array<glm::vec3, 4>& channelSizes, bool inSeconds) {
    auto location = [&p](ShaderToyInput input) { return p.shaderToyLocation(input); };
    const ShaderToyClock clock =
        shaderToyClock(context.beat, context.beatDelta, context.bpm, context.beatOffset, inSeconds);
    // The clock's time, not context.beat: Time, GlobalTime and all four channel times share this
    // one value.
    const float beat = clock.time;
    // Read from the shell at each draw, because drawIntoTarget swaps in the face size while it
    // draws a cube map.
    if (const int32_t at = location(ShaderToyInput::Resolution); at != -1)
        glUniform3f(at, static_cast<float>(shell().resolution.renderWidth),
                    static_cast<float>(shell().resolution.renderHeight), 1.0f);
    if (const int32_t at = location(ShaderToyInput::Time); at != -1) glUniform1f(at, beat);
    if (const int32_t at = location(ShaderToyInput::GlobalTime); at != -1) glUniform1f(at, beat);
    if (const int32_t at = location(ShaderToyInput::TimeDelta); at != -1) glUniform1f(at, clock.timeDelta);
    if (const int32_t at = location(ShaderToyInput::Frame); at != -1) glUniform1i(at, context.frame);
    if (const int32_t at = location(ShaderToyInput::FrameRate); at != -1) glUniform1f(at, context.frameRate);
    if (const int32_t at = location(ShaderToyInput::Mouse); at != -1)
        glUniform4f(at, context.mouse[0], context.mouse[1], context.mouse[2], context.mouse[3]);
    if (const int32_t at = location(ShaderToyInput::Date); at != -1) {
        // A date set in the context wins over the wall clock, which gives a different value on
        // every run.
        const std::array<float, 4> date = context.date ? *context.date : localDate();
        glUniform4f(at, date[0], date[1], date[2], date[3]);
    }
    if (const int32_t at = location(ShaderToyInput::SampleRate); at != -1)
        glUniform1f(at, static_cast<float>(shell().audioSpec.frequency));
    // Hands over the array as plain floats, which works because a glm::vec3 is three floats
    // without padding: four channels make 12 floats.
    if (const int32_t at = location(ShaderToyInput::ChannelResolution); at != -1)
        glUniform3fv(at, static_cast<GLsizei>(channelSizes.size()), &channelSizes[0].x);
    if (const int32_t at = location(ShaderToyInput::ChannelTime); at != -1) {
        const float times[ShaderToyChannelCount] = {beat, beat, beat, beat};
        glUniform1fv(at, ShaderToyChannelCount, times);
    }
    for (int channel = 0; channel < ShaderToyChannelCount; ++channel) {
        // Relies on the four channel inputs being consecutive in the enum: channel 2 is Channel0 +
        // 2, and its sampler reads unit 2.
        const auto input = static_cast<ShaderToyInput>(static_cast<int>(ShaderToyInput::Channel0) + channel);
        if (const int32_t at = location(input); at != -1) glUniform1i(at, channel);
    }
}

}  // namespace

// The window's framebuffer is read through GL_BACK and a framebuffer object through its colour
// attachment. Each name is an error on the other kind, so the choice follows whatever is bound for
// reading at the moment.
void selectReadBuffer() {
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glReadBuffer(readFramebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
}

Effect::Effect(std::string effectName, ShaderProgram* effectProgram, Texture* texture, Effect* inputEffect,
               bool withFeedback, bool withScreenTexture, Scene* effectScene, LoadOptions options)
    : loadOptions(options),
      program(effectProgram),
      scene(effectScene),
      name(std::move(effectName)),
      feedback(withFeedback),
      screenTexture(withScreenTexture) {
    if (texture) textures.push_back(texture);
    if (inputEffect) inputEffects.push_back(inputEffect);
    // Without a program no quad is made; draw() then does nothing unless the effect has a scene.
    if (program) buildQuad();
}

// Reads the plain values only. The pointers stay unset, and the quad unbuilt, until
// resolveReferences is called.
Effect::Effect(JsonValue& value, LoadOptions options) : loadOptions(options) { fromJson(value); }

// The references are parked as identities in stored_ until remapReferences can look them up.
Effect::Effect(BinaryReader& in, LoadOptions options) : loadOptions(options) { readBinary(in); }

// Frees only what the effect made itself. Textures, programs, input effects and the scene are just
// pointed at and are left alone. GL objects are deleted here, so the context must still be
// current.
Effect::~Effect() {
    passTarget_.reset();
    channelResources_.reset();
    deleteQuad();
    if (captureTexture != 0) glDeleteTextures(1, &captureTexture);
}

JsonValue Effect::toJson(bool) {
    JsonValue json = JsonValue::object();
    json.member("name") = JsonValue(name);
    json.member("textures") = namesOf(textures);
    json.member("effects") = namesOf(inputEffects);
    json.member("font_textures") = namesOf(fontTextures);
    // The program is referred to by its fragment file name, not by a name of its own;
    // resolveReferences looks it up in the program map by this text.
    json.member("program") = JsonValue(program ? program->fragmentFilename : std::string());
    json.member("feedback") = JsonValue(feedback);
    json.member("screen_texture") = JsonValue(screenTexture);
    if (scene) json.member("scene") = JsonValue(sceneName());
    JsonValue extension = extensionJson();
    // Merged in at the top level, not nested, because fromJson hands readExtensionJson the same
    // object it reads the other members from.
    for (const auto& [key, member] : extension.members()) json.member(key) = member;
    return json;
}

// Holds only what differs from the defaults: an effect with none of the flags and no channels
// gives an empty object, and its saved form shows none of these keys.
JsonValue Effect::extensionJson() const {
    JsonValue json = JsonValue::object();
    if (floatTarget) json.member("float_target") = JsonValue(true);
    if (cubeTarget) json.member("cube_target") = JsonValue(true);
    if (opaque) json.member("opaque") = JsonValue(true);
    if (timeInSeconds) json.member("time_in_seconds") = JsonValue(true);
    if (!channels.empty()) json.member("channels") = channelsToJson(channels);
    return json;
}

// A missing key sets its member back to false or to an empty list, so nothing from an earlier read
// stays behind.
void Effect::readExtensionJson(const JsonValue& value) {
    const JsonValue* target = value.find("float_target");
    floatTarget = target && target->toBool();
    const JsonValue* cube = value.find("cube_target");
    cubeTarget = cube && cube->toBool();
    const JsonValue* replaces = value.find("opaque");
    opaque = replaces && replaces->toBool();
    const JsonValue* seconds = value.find("time_in_seconds");
    timeInSeconds = seconds && seconds->toBool();
    const JsonValue* list = value.find("channels");
    channels = list ? channelsFromJson(*list) : std::vector<EffectChannel>{};
}

// A float effect that has not been drawn yet has no target, so its readers get captureTexture,
// which may be 0.
uint32_t Effect::outputTexture() const { return floatTarget && passTarget_ ? passTarget_->current() : captureTexture; }

// readBinary takes the values in exactly this order. The members of extensionJson are not part of
// this record.
void Effect::writeBinary(BinaryWriter& out) {
    writeIdentities(out, textures);
    writeIdentities(out, inputEffects);
    writeIdentities(out, fontTextures);
    out.writeIdentity(identityOf(program));
    out.writeString(name);
    out.writeBool(feedback);
    out.writeBool(screenTexture);
    out.writeIdentity(identityOf(scene));
}

// The reference names are not kept here, so resolveReferences has to be given the same JSON value
// again.
void Effect::fromJson(JsonValue& value) {
    name = value.member("name").toText();
    feedback = value.member("feedback").toBool();
    screenTexture = value.member("screen_texture").toBool();
    readExtensionJson(value);
}

void Effect::readBinary(BinaryReader& in) {
    // Just numbers at this point: the objects they stand for may not have been read yet.
    stored_.textures = readIdentities(in);
    stored_.inputEffects = readIdentities(in);
    stored_.fontTextures = readIdentities(in);
    stored_.program = in.readIdentity();
    name = in.readString();
    feedback = in.readBool();
    screenTexture = in.readBool();
    stored_.scene = in.readIdentity();
}

void Effect::reportMissing(const char* kind, std::string_view key) const {
    // An empty key is a reference saved as deliberately empty; nothing to report.
    if (key.empty()) return;
    // A string_view need not end in a zero byte, so its length is passed along with the pointer.
    notice("Effect \"%s\": %s %.*s not found", name.c_str(), kind, static_cast<int>(key.size()), key.data());
}

void Effect::resolveReferences(JsonValue& value, const NameMap<Effect>& effects, const NameMap<Texture>& textureMap,
                               const NameMap<ShaderProgram>& programs, const NameMap<FontTexture>& fontTextureMap,
                               const NameMap<Scene>& scenes) {
    // Each element keeps its place even when its name matches nothing, so the inputs that
    // follow stay on the texture units the shader was written for.
    auto resolveList = [&](const char* key, const auto& map, auto& list, const char* kind) {
        // Cleared before the key is looked for, so a missing key leaves an empty list and not the
        // entries of an earlier call.
        list.clear();
        if (!value.hasKey(key)) return;
        for (const JsonValue& element : value.member(key).elements()) {
            const std::string& elementName = element.toText();
            auto* object = lookUpReference(map, elementName);
            // Emptiness is tested before the quotes are added; with them the text is never empty,
            // and reportMissing could not tell.
            if (!object && !elementName.empty()) reportMissing(kind, "\"" + elementName + "\"");
            list.push_back(object);
        }
    };
    resolveList("textures", textureMap, textures, "texture");
    resolveList("effects", effects, inputEffects, "input effect");
    resolveList("font_textures", fontTextureMap, fontTextures, "font texture");

    const std::string& programName = value.member("program").toText();
    program = lookUpReference(programs, programName);
    if (!program && !programName.empty()) reportMissing("program", "\"" + programName + "\"");
    scene = nullptr;
    // toJson leaves the key out when there is no scene, so its absence gives no notice.
    if (value.hasKey("scene")) {
        const std::string& sceneKey = value.member("scene").toText();
        scene = lookUpReference(scenes, sceneKey);
        if (!scene && !sceneKey.empty()) reportMissing("scene", "\"" + sceneKey + "\"");
    }
    // Has to follow the program lookup, because buildQuad asks the program for its attribute
    // location.
    buildQuad();
}

void Effect::remapReferences(const IdentityMap<Effect>& effects, const IdentityMap<Texture>& textureMap,
                             const IdentityMap<ShaderProgram>& programs, const IdentityMap<FontTexture>& fontTextureMap,
                             const IdentityMap<Scene>& scenes) {
    // Keeps places as resolveList does: stored identities 7 and 9 with 7 unknown become a null and
    // object 9, with one notice. Identity 0 means no reference and is not reported.
    auto remapList = [&](const std::vector<uint64_t>& identities, const auto& map, auto& list, const char* kind) {
        list.clear();
        for (uint64_t identity : identities) {
            auto* object = lookUp(map, identity);
            if (!object && identity != 0) reportMissing(kind, identityText(identity));
            list.push_back(object);
        }
    };
    remapList(stored_.textures, textureMap, textures, "texture");
    remapList(stored_.inputEffects, effects, inputEffects, "input effect");
    remapList(stored_.fontTextures, fontTextureMap, fontTextures, "font texture");
    program = lookUp(programs, stored_.program);
    if (!program && stored_.program != 0) reportMissing("program", identityText(stored_.program));
    scene = lookUp(scenes, stored_.scene);
    if (!scene && stored_.scene != 0) reportMissing("scene", identityText(stored_.scene));
    // The identities are used up by this call; a second one without a new readBinary would leave
    // all three lists empty.
    stored_ = {};
    buildQuad();
}

// Setting the names to 0 makes a repeated call harmless and tells draw() that there is no quad.
void Effect::deleteQuad() {
    if (quadBuffer != 0) glDeleteBuffers(1, &quadBuffer);
    if (quadVertexArray != 0) glDeleteVertexArrays(1, &quadVertexArray);
    quadBuffer = quadVertexArray = 0;
}

// Starts over each time, because the attribute location may differ once another program is set.
void Effect::buildQuad() {
    deleteQuad();
    // A data-only load makes no GL objects. The vertex array stays 0, which draw() checks.
    if (loadOptions.dataOnly) return;
    glGenVertexArrays(1, &quadVertexArray);
    glBindVertexArray(quadVertexArray);
    glGenBuffers(1, &quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof QuadVertices, QuadVertices, GL_STATIC_DRAW);
    // "vp" is bound to attribute 0 before every link, so a program that did not build yet (and
    // has no location to report) still gets the right attribute once it is fixed and rebuilt.
    const int location = program && program->vpAttribLocation >= 0 ? program->vpAttribLocation : PositionAttribute;
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    // Three packed floats per vertex: the 18 floats are the 6 vertices draw() asks for. The call
    // also records the bound buffer in the vertex array, so drawing needs to bind only that.
    glVertexAttribPointer(static_cast<GLuint>(location), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
}

// A program can be present and still have failed to build; such an effect is skipped by everything
// that draws.
bool Effect::canDraw() const { return program && program->isLinked(); }

// glUniform1f writes to the program in use, so the caller must have made this effect's program
// current.
void Effect::applyUniformDefaults() {
    if (!program) return;
    for (const auto& def : program->uniformDefs)
        if (def->location != -1) glUniform1f(def->location, def->defaultValue);
}

// Leaves the unit active, so later glBindTexture calls act on it until another unit is chosen.
void Effect::bindUnit(int unit, uint32_t texture) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Brings the input's captureTexture up to date by drawing it into the current framebuffer and
// copying the result. render() with preRender set does the same for the input's own inputs first,
// so a chain is worked off from its far end.
void Effect::prerender(Effect& input, RenderContext& context, bool applyDefaults) {
    // A buffer pass is drawn by its own event, in the order of the passes; readers take its
    // last finished frame as it stands.
    if (input.floatTarget) return;
    // Tested before `prerendered`, because an input still being drawn is in both sets: the other
    // order would return below without reporting the cycle. The notice comes once per effect, not
    // once per frame.
    if (context.prerendering.contains(&input)) {
        if (!cycleReported_) {
            notice("Effect \"%s\": input effects form a cycle through \"%s\"; it is not pre-rendered again",
                   name.c_str(), input.name.c_str());
            cycleReported_ = true;
        }
        return;
    }
    // An input read by two effects is drawn once; the second reader uses the capture already made.
    if (context.prerendered.contains(&input)) return;
    // Marked before the canDraw test, so an input that cannot draw is not tried again while this
    // set lasts.
    context.prerendered.insert(&input);
    if (!input.canDraw()) return;
    context.prerendering.insert(&input);
    if (applyDefaults) {
        // The defaults need the input's program in use, and render() makes it current only later,
        // in bindInputs.
        glUseProgram(input.program->programId);
        input.applyUniformDefaults();
    }
    input.render(context, true);
    // Must follow the draw directly, while the framebuffer still shows this input's picture.
    input.captureScreen();
    context.prerendering.erase(&input);
}

void Effect::prerenderInputs(RenderContext& context) {
    // Marks this effect as in progress, so an input that leads back to it is seen as a cycle. If a
    // caller further up has already marked it, `entered` is false and the mark is left for that
    // caller to remove.
    const bool entered = context.prerendering.insert(this).second;
    // Asks for the uniform defaults, which bindInputs does not when it pre-renders.
    for (Effect* input : inputEffects)
        if (input) prerender(*input, context, true);
    if (entered) context.prerendering.erase(this);
}

// Puts the inputs on units 0, 1, 2 and so on, makes the program current, and returns how many
// units were used, which the caller passes to unbindUnits. An effect with a channel list leaves
// the binding to bindChannels; the others follow the unit plan.
int Effect::bindInputs(RenderContext& context, bool preRender) {
    if (!canDraw()) return 0;
    // Comes before any binding of its own: drawing the inputs uses the same units and other
    // programs, and would undo what is bound below.
    if (preRender) {
        const bool entered = context.prerendering.insert(this).second;
        for (Effect* input : inputEffects)
            if (input) prerender(*input, context, false);
        if (entered) context.prerendering.erase(this);
    }
    if (!channels.empty()) {
        glUseProgram(program->programId);
        return bindChannels(context);
    }
    // Makes sure there is a texture to read before the first capture; it starts out from a
    // zero-filled buffer.
    if (feedback) ensureCapture();
    glUseProgram(program->programId);

    const std::vector<InputUnit> plan =
        planInputUnits(feedback, textures.size(), fontTextures.size(), inputEffects.size(), screenTexture);
    // Without the reset, sizes from an earlier draw with more inputs would still reach the shader.
    channelSizes_.fill(glm::vec3(0.0f));
    int unit = 0;
    for (const InputUnit& input : plan) {
        uint32_t texture = 0;
        glm::vec3 size(0.0f);
        auto captureSize = [](const Effect& effect) {
            return effect.captureBuffer ? sizeOf(effect.captureBuffer->width, effect.captureBuffer->height)
                                        : glm::vec3(0.0f);
        };
        switch (input.source) {
            case InputSource::Feedback:
                texture = captureTexture;
                size = captureSize(*this);
                break;
            case InputSource::Texture:
                // A null entry still takes its unit, with texture 0 bound, so the inputs after it
                // stay where the shader expects them.
                if (const Texture* t = textures[input.index]) {
                    texture = t->glTexture;
                    size = sizeOf(t->width, t->height);
                }
                break;
            case InputSource::FontTexture:
                if (const FontTexture* t = fontTextures[input.index]) {
                    texture = t->glTexture;
                    size = sizeOf(t->width, t->height);
                }
                break;
            case InputSource::InputEffect:
                if (const Effect* e = inputEffects[input.index]) {
                    texture = e->captureTexture;
                    // An input that was never captured reports size 0 along with texture 0.
                    if (texture != 0) size = captureSize(*e);
                }
                break;
            case InputSource::Screen:
                // Capture on the screen copy's own unit so the units bound so far stay untouched.
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                captureScreen();
                texture = captureTexture;
                size = captureSize(*this);
                break;
        }
        // Sizes are kept for the first four units only; inputs beyond them are bound all the same.
        if (texture != 0 && unit < static_cast<int>(channelSizes_.size()))
            channelSizes_[static_cast<std::size_t>(unit)] = size;
        bindUnit(unit, texture);
        ++unit;
    }
    return unit;
}

// Needs the program in use and channelSizes_ filled, both of which bindInputs sees to. A location
// of -1 means the program does not use that uniform.
void Effect::setStandardUniforms(const RenderContext& context) {
    if (!program) return;
    const ShaderProgram& p = *program;
    const float beat = context.beat;
    if (p.beatLocation != -1) glUniform1f(p.beatLocation, beat);
    // The beat and its fraction: 12.75 gives (12.75, 0.75). trunc rounds towards 0, so -1.25 gives
    // a fraction of -0.25.
    if (p.iTime2Location != -1) glUniform2f(p.iTime2Location, beat, beat - std::trunc(beat));
    if (p.soundLocation != -1) glUniform1i(p.soundLocation, context.soundLevel);
    if (p.soundTextureLocation != -1) glUniform1i(p.soundTextureLocation, SoundTextureUnit);
    // Sampler n reads unit n, which matches the order in which bindInputs hands out the units.
    for (int unit = 0; unit < TextureUnitCount; ++unit) {
        const int32_t location = p.texLocations[static_cast<std::size_t>(unit)];
        if (location != -1) glUniform1i(location, unit);
    }
    if (p.resolutionLocation != -1)
        glUniform2f(p.resolutionLocation, static_cast<float>(shell().resolution.renderWidth),
                    static_cast<float>(shell().resolution.renderHeight));
    if (p.cameraPositionLocation != -1)
        glUniform3f(p.cameraPositionLocation, context.cameraPosition.x, context.cameraPosition.y,
                    context.cameraPosition.z);
    if (p.cameraRotationLocation != -1)
        glUniform3f(p.cameraRotationLocation, context.cameraRotation.x, context.cameraRotation.y,
                    context.cameraRotation.z);
    setShaderToyInputs(p, context, channelSizes_, timeInSeconds);
}

// A scene takes the place of the quad altogether. Either way the program and its inputs must
// already be bound.
void Effect::draw() {
    if (scene) {
        drawScene();
        return;
    }
    if (quadVertexArray == 0) return;
    glBindVertexArray(quadVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void Effect::unbindUnits(int count) {
    for (int unit = 0; unit < count; ++unit) {
        bindUnit(unit, 0);
        // Channels may also have bound a cube map, a volume or a sampler. A sampler left on the
        // unit would impose its filter and wrap on the next texture bound there.
        if (!channels.empty()) {
            glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
            glBindTexture(GL_TEXTURE_3D, 0);
            glBindSampler(static_cast<GLuint>(unit), 0);
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

// Channel n goes to unit n, whatever its source. One whose source is absent binds texture 0 and
// still takes its unit, so the others do not move up.
int Effect::bindChannels(const RenderContext& context) {
    if (!channelResources_) channelResources_ = std::make_unique<ChannelResources>();
    channelSizes_.fill(glm::vec3(0.0f));
    int unit = 0;
    for (const EffectChannel& channel : channels) {
        GLenum target = GL_TEXTURE_2D;
        uint32_t texture = 0;
        glm::vec3 size(0.0f);
        // As an unsigned number a negative index becomes huge and fails the size checks below.
        const auto index = static_cast<std::size_t>(channel.index);
        switch (channel.source) {
            case ChannelSource::None: break;
            case ChannelSource::Texture:
                if (index < textures.size() && textures[index]) {
                    const Texture& t = *textures[index];
                    // Flipping and mipmaps are the channel's own business: it reads a copy, so the
                    // texture stays as every other effect sees it.
                    const bool copy = channel.vflip || channel.filter == ChannelFilter::Mipmap;
                    // imageCopy keeps its result, so the trip through client memory is made once
                    // for each texture and flip.
                    texture = copy ? channelResources_->imageCopy(t.glTexture, t.width, t.height, channel.vflip)
                                   : t.glTexture;
                    size = sizeOf(t.width, t.height);
                }
                break;
            case ChannelSource::FontTexture:
                if (index < fontTextures.size() && fontTextures[index]) {
                    texture = fontTextures[index]->glTexture;
                    size = sizeOf(fontTextures[index]->width, fontTextures[index]->height);
                }
                break;
            case ChannelSource::Effect:
                if (index < inputEffects.size() && inputEffects[index]) {
                    const Effect& e = *inputEffects[index];
                    texture = e.outputTexture();
                    // A float effect is as large as its target; any other is as large as its last
                    // capture.
                    if (e.floatTarget && e.passTarget_) size = sizeOf(e.passTarget_->width(), e.passTarget_->height());
                    else if (e.captureBuffer) size = sizeOf(e.captureBuffer->width, e.captureBuffer->height);
                    if (e.floatTarget && e.cubeTarget) target = GL_TEXTURE_CUBE_MAP;
                    // captureScreen writes level 0 only, so the smaller levels are built anew at
                    // each bind, or they would show an older picture.
                    if (texture != 0 && channel.filter == ChannelFilter::Mipmap) {
                        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                        glBindTexture(target, texture);
                        glGenerateMipmap(target);
                    }
                }
                break;
            case ChannelSource::Keyboard:
                texture = context.keyboardTexture;
                // Fixed sizes, as ShaderToy gives them: 256 x 3 for the keyboard and 512 x 2 for
                // sound. The texture itself is not asked.
                size = sizeOf(256, 3);
                break;
            case ChannelSource::Sound:
                texture = context.spectrumTexture;
                size = sizeOf(512, 2);
                break;
            case ChannelSource::CubeStandIn:
                target = GL_TEXTURE_CUBE_MAP;
                texture = channelResources_->cubeStandIn();
                size = sizeOf(64, 64);
                break;
            case ChannelSource::VolumeStandIn:
                target = GL_TEXTURE_3D;
                texture = channelResources_->volumeStandIn();
                // sizeOf would put the pixel aspect 1 in z; a volume gives its depth there.
                size = glm::vec3(32.0f);
                break;
        }
        if (texture != 0 && unit < static_cast<int>(channelSizes_.size()))
            channelSizes_[static_cast<std::size_t>(unit)] = size;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(target, texture);
        channelResources_->bindSampler(unit, channel);
        ++unit;
    }
    return unit;
}

// Draws the effect into its own target, once or for six cube faces, with the inputs bound a single
// time for all draws. Called by render() without a setter and by drawForEvent with the event's.
void Effect::drawIntoTarget(RenderContext& context, const std::function<void(ShaderProgram&)>& setEventUniforms) {
    // While passes are held, the target keeps its last picture. A pass without a target, or at
    // frame 0, is drawn even so.
    if (context.holdBufferPasses && passTarget_ && context.frame != 0) return;
    if (!passTarget_) passTarget_ = std::make_unique<PassTarget>();
    // Cube faces have a fixed size and do not follow the render resolution.
    if (cubeTarget) passTarget_->ensureSize(CubeFaceSize, CubeFaceSize, true);
    else passTarget_->ensureSize(renderWidth(), renderHeight());
    // The first frame starts from nothing, as a shader that accumulates expects.
    if (context.frame == 0) passTarget_->clear();
    passTarget_->beginDraw();
    // Input effects are not drawn again from here; the pass reads what they last produced.
    const int count = bindInputs(context, false);
    const bool soundBound = program->soundTextureLocation != -1;
    if (soundBound) bindUnit(SoundTextureUnit, context.soundTexture);
    auto drawOnce = [&] {
        // Set anew for each draw, so the cube faces get the face size as resolution. The event's
        // values, or the defaults when there is no event, come afterwards and win where both set
        // the same uniform.
        setStandardUniforms(context);
        if (setEventUniforms) setEventUniforms(*program);
        else applyUniformDefaults();
        draw();
    };
    if (cubeTarget) {
        // iResolution is the face's size while the faces are drawn.
        const Resolution saved = shell().resolution;
        shell().resolution.renderWidth = shell().resolution.renderHeight = CubeFaceSize;
        // -1 when the program does not use the face number; all six faces are drawn even then.
        const GLint faceLocation = glGetUniformLocation(program->programId, "velloranCubeFace");
        for (int face = 0; face < 6; ++face) {
            passTarget_->drawFace(face);
            if (faceLocation != -1) glUniform1i(faceLocation, face);
            drawOnce();
        }
        // The resolution is shared by the whole program. Left at the face size, it would shrink or
        // stretch every pass and capture that follows.
        shell().resolution = saved;
    } else {
        drawOnce();
    }
    unbindUnits(count);
    // The sound unit is not part of `count`, so unbindUnits does not cover it. bindUnit leaves it
    // active, hence the return to unit 0.
    if (soundBound) {
        bindUnit(SoundTextureUnit, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    passTarget_->endDraw();
}

// Draws the effect outside an event. Float effects ignore preRender and get their uniform
// defaults; for the others the program's own uniforms keep the values they last had.
void Effect::render(RenderContext& context, bool preRender) {
    if (!canDraw()) return;
    if (floatTarget) {
        drawIntoTarget(context, {});
        return;
    }
    const int count = bindInputs(context, preRender);
    setStandardUniforms(context);
    drawBlended();
    unbindUnits(count);
}

void Effect::drawBlended() {
    // Asks GL for the present state, so that blending is switched back on only if it was on
    // before.
    const bool blending = opaque && glIsEnabled(GL_BLEND);
    if (blending) glDisable(GL_BLEND);
    draw();
    if (blending) glEnable(GL_BLEND);
}

// Like render(), but with the sound texture bound and the event's uniforms applied. It does not
// pre-render: input effects show their last capture unless prerenderInputs was called first.
void Effect::drawForEvent(RenderContext& context, const std::function<void(ShaderProgram&)>& setEventUniforms) {
    if (!canDraw()) return;
    if (floatTarget) {
        drawIntoTarget(context, setEventUniforms);
        return;
    }
    const int count = bindInputs(context, false);
    const bool soundBound = program->soundTextureLocation != -1;
    if (soundBound) bindUnit(SoundTextureUnit, context.soundTexture);
    setStandardUniforms(context);
    // After the standard uniforms, so the event's value wins where both set the same one. Without
    // a setter the program's own uniforms are left as they are.
    if (setEventUniforms) setEventUniforms(*program);
    drawBlended();
    unbindUnits(count);
    if (soundBound) {
        bindUnit(SoundTextureUnit, 0);
        glActiveTexture(GL_TEXTURE0);
    }
}

// Looks up the scene's uniform locations, which needs both a scene and a program, then draws once
// without pre-rendering the inputs.
void Effect::prime(RenderContext& context) {
    if (scene && program) lookUpSceneUniforms();
    render(context, false);
}

void Effect::ensureCapture() {
    const int width = renderWidth();
    const int height = renderHeight();
    // Buffer and texture are replaced together when the render size changes. The old picture is
    // lost, so feedback starts again from zeros.
    if (!captureBuffer || captureBuffer->width != width || captureBuffer->height != height) {
        captureBuffer = std::make_unique<Buffer>(width, height);
        if (captureTexture != 0) glDeleteTextures(1, &captureTexture);
        captureTexture = 0;
    }
    // A data-only effect keeps the buffer, and with it the size, but gets no texture.
    if (captureTexture == 0 && !loadOptions.dataOnly)
        captureTexture = makeClampedTexture(width, height, captureBuffer->pixels.data());
}

// The copy needs a texture of the right size to write into, so ensureCapture runs first. Only
// captureTexture receives the picture: the pixels in captureBuffer stay as they were, and just its
// width and height are used.
void Effect::captureScreen() {
    ensureCapture();
    // A copy inside the GPU: reading into client memory and uploading again would stall the
    // pipeline once per capture. The pixels and their orientation are those glReadPixels gives.
    selectReadBuffer();
    // Replaces the 2D texture on whichever unit is active, which is why bindInputs selects the
    // screen copy's unit beforehand.
    glBindTexture(GL_TEXTURE_2D, captureTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, captureBuffer->width, captureBuffer->height);
}

// Reads the picture back at the window's size, not the render size, into a new 24-bit surface. The
// result is null if SDL cannot create the surface, so callers must check it.
SurfacePtr Effect::grabFrame() {
    const int width = std::max(0, shell().resolution.windowWidth);
    const int height = std::max(0, shell().resolution.windowHeight);
    SurfacePtr frame(SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24));
    if (!frame) return frame;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<uint8_t> rows(rowBytes * static_cast<std::size_t>(height));
    selectReadBuffer();
    // Rows of three-byte pixels need not be multiples of 4. At width 5 a row has 15 bytes, but
    // with the default alignment GL would step 16 and write past the end of `rows`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL rows run bottom to top; the surface's run top to bottom at its own pitch.
    auto* pixels = static_cast<uint8_t*>(frame->pixels);
    // With height 3, surface row 0 takes GL row 2. Just rowBytes are copied per row, since the
    // pitch may include padding.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame->pitch),
                    rows.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes, rowBytes);
    return frame;
}

// Scene geometry is drawn by the scene code with this effect's program current; until an
// effect can hold a loaded scene these do nothing and a scene effect draws nothing.
void Effect::drawScene() { scene->draw(); }
// Uses both pointers unchecked; prime() tests them before calling.
void Effect::lookUpSceneUniforms() { scene->lookupUniforms(program->programId); }
std::string Effect::sceneName() const { return scene ? scene->name : std::string(); }

// Primes in list order and skips empty slots.
void primeEffectList(std::span<const std::unique_ptr<Effect>> effects, RenderContext& context) {
    for (const auto& effect : effects)
        if (effect) effect->prime(context);
}

}  // namespace velloran

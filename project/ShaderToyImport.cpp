/*
 * Turns parsed ShaderToy shaders into project objects in two stages. buildShaderToyImport runs one
 * Importer over all shaders and collects programs, effects, textures and events in a
 * ShaderToyImport, using the Demo for lookups, free names, tempo and load options.
 * addShaderToyImport then moves the collected objects into the project. They refer to each other
 * by raw pointer (event to effect, effect to program, textures and input effects), which holds up
 * because moving a unique_ptr does not move the object it owns.
 */
#include "project/ShaderToyImport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "audio/AudioSample.h"
#include "persistence/Data.h"
#include "persistence/JsonValue.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ShaderToySound.h"
#include "render/ChannelResources.h"
#include "render/Effect.h"
#include "render/EffectChannels.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "render/ShaderToySource.h"
#include "render/Texture.h"
#include "timeline/Event.h"

namespace velloran {

// The special members are defaulted after the includes above, because destroying what a unique_ptr
// owns needs the complete type.
ShaderToyImport::ShaderToyImport() = default;
ShaderToyImport::ShaderToyImport(ShaderToyImport&&) noexcept = default;
ShaderToyImport& ShaderToyImport::operator=(ShaderToyImport&&) noexcept = default;
ShaderToyImport::~ShaderToyImport() = default;

namespace {

// A file-name-safe form of a title: letters, digits, '-' and '_' kept, runs of anything else
// one '_', lower case.
std::string fileStem(std::string_view title) {
    // "My Shader (v2)!" becomes "my_shader_v2": the space and bracket make one '_', and the
    // trailing one is dropped. A title with nothing left becomes "shadertoy".
    std::string stem;
    for (const char c : title) {
        // isalnum and tolower are undefined for negative values, which a plain char can hold for
        // bytes outside ASCII.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_') stem += static_cast<char>(std::tolower(u));
        else if (!stem.empty() && stem.back() != '_') stem += '_';
    }
    while (!stem.empty() && stem.back() == '_') stem.pop_back();
    return stem.empty() ? "shadertoy" : stem;
}

std::string baseName(const std::string& path) {
    // Takes either kind of separator. A path ending in one gives an empty name, which mediaTexture
    // treats as no file.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name free in the project and among the names this import has already given out.
std::string freeAmong(Demo& demo, ObjectKind kind, const std::string& base, std::set<std::string>& taken) {
    // freeName is asked about the project, but objects of this import are not in it yet; `taken`
    // keeps two of them from getting the same name.
    std::string name = freeName(demo, kind, base);
    for (int n = 2; taken.contains(name); ++n) {
        const auto dot = base.rfind('.');
        // A dot starts an extension only in a name with a folder, and only after the last '/'. So
        // "resources/a.frag" becomes "resources/a 2.frag", while a title such as "Wave 1.5"
        // becomes "Wave 1.5 2".
        const bool file = dot != std::string::npos && base.find('/') != std::string::npos && dot > base.rfind('/');
        const std::string numbered =
            file ? base.substr(0, dot) + " " + std::to_string(n) + base.substr(dot) : base + " " + std::to_string(n);
        // The numbered name may itself be in use in the project, so it goes through freeName
        // again; the loop then checks it against this import.
        name = freeName(demo, kind, numbered);
    }
    taken.insert(name);
    return name;
}

const char* inputTypeLabel(ShaderToyInputType type) {
    switch (type) {
        case ShaderToyInputType::Texture: return "texture";
        case ShaderToyInputType::Cubemap: return "cube map";
        case ShaderToyInputType::Volume: return "volume";
        case ShaderToyInputType::Video: return "video";
        case ShaderToyInputType::Webcam: return "webcam";
        default: return "input";
    }
}

// Any other word, an empty one included, means linear filtering.
ChannelFilter filterOf(const ShaderToySampler& sampler) {
    if (sampler.filter == "nearest") return ChannelFilter::Nearest;
    if (sampler.filter == "mipmap") return ChannelFilter::Mipmap;
    return ChannelFilter::Linear;
}

// One set per kind, so an effect and its event can share a name. The sets last for the whole
// import and so cover all its shaders.
struct Names {
    std::set<std::string> programs, effects, events, textures, datas;
};

// A Sound pass kept as a program builds as an image too: it draws its first samples across the
// render area, left channel in red and right in green, so its build messages are real ones.
std::string soundPreview(const std::string& code) {
    // Picks the call that matches how the pass declares mainSound: with the time alone, or with
    // the sample number and the time.
    const bool older = soundPassTakesTimeOnly(code);
    // A golfed Common may define mainImage as a macro; this one is a function.
    std::string text = "#undef mainImage\n";
    // One pixel across is one sample. Samples run from -1 to 1 and colours from 0 to 1, so 0.5 +
    // 0.5 * s shows silence as 0.5.
    text += "void mainImage(out vec4 o, in vec2 p) { vec2 s = ";
    text += older ? "mainSound(p.x / iSampleRate)" : "mainSound(int(p.x), p.x / iSampleRate)";
    text += "; o = vec4(0.5 + 0.5 * s, 0.0, 1.0); }\n";
    return text;
}

// A Cubemap pass is drawn face by face as an image: each face's pixels give mainCubemap the
// direction of their texel in the cube map, as GL lays out the faces (+X, -X, +Y, -Y, +Z, -Z).
std::string cubemapFaces() {
    // q runs from -1 to 1 across the face. On face 4, its centre gives (0, 0, 1) and the middle of
    // its right edge (1, 0, 1), which normalize shortens to unit length. Any face number other
    // than 0 to 4 takes the last direction, -Z.
    std::string text =
        "#undef mainImage\n"
        "uniform int velloranCubeFace;\n"
        "void mainImage(out vec4 o, in vec2 p) {\n"
        "    vec2 q = p / iResolution.xy * 2.0 - 1.0;\n"
        "    vec3 d = velloranCubeFace == 0 ? vec3(1.0, -q.y, -q.x) : velloranCubeFace == 1 ? vec3(-1.0, -q.y, q.x)\n"
        "           : velloranCubeFace == 2 ? vec3(q.x, 1.0, q.y) : velloranCubeFace == 3 ? vec3(q.x, -1.0, -q.y)\n"
        "           : velloranCubeFace == 4 ? vec3(q.x, -q.y, 1.0) : vec3(-q.x, -q.y, -1.0);\n"
        "    mainCubemap(o, p, vec3(0.0), normalize(d));\n"
        "}\n";
    return text;
}

// Serves one import: add is called for each shader, then take once at the end. Names already given
// out, the noise texture and the kept Sound pass carry over from shader to shader.
class Importer {
public:
    // hasFile is kept by reference, as is the Demo, so both must live until the last add and take
    // have returned.
    Importer(Demo& demo, float endBeat, const std::function<bool(const std::string&)>& hasFile)
        : demo_(demo), endBeat_(endBeat), hasFile_(hasFile) {}

    // Works in a fixed order: the Common program, a program and effect for each other pass, the
    // inputs between effects, and last the events. Each stage uses pointers or names made by the
    // ones before it.
    void add(const ShaderToyShader& shader) {
        const std::string stem = fileStem(shader.name);
        std::string common;
        // If a shader has several Common passes, the last one counts.
        for (const ShaderToyPass& pass : shader.passes)
            if (pass.type == ShaderToyPassType::Common) common = pass.code;

        // One shared source for the Common code, included by every pass.
        NameMap<ShaderProgram> commonProgram;
        // Stays empty when there is no Common code, and the passes then get no common_shader
        // entry.
        std::string commonName;
        if (!common.empty()) {
            commonName =
                freeAmong(demo_, ObjectKind::ShaderProgram, "resources/" + stem + "_common.frag", names_.programs);
            JsonValue description = JsonValue::object();
            description.member("vertex_shader_filename") = JsonValue(DefaultVertexFilename);
            description.member("vertex_shader_source") = JsonValue(DefaultVertexSource);
            description.member("fragment_shader_filename") = JsonValue(commonName);
            description.member("fragment_shader_source") = JsonValue(common);
            description.member("shared_source") = JsonValue(true);
            result_.programs.push_back(std::make_unique<ShaderProgram>(description, demo_.loadOptions));
            commonProgram[commonName] = result_.programs.back().get();
        }

        // Every pass's effect exists before any input refers to it.
        std::vector<Effect*> effectOfPass(shader.passes.size(), nullptr);
        // effectOfPass runs parallel to shader.passes. A Common pass leaves its entry null, which
        // the later loop over the inputs skips.
        for (std::size_t p = 0; p < shader.passes.size(); ++p) {
            const ShaderToyPass& pass = shader.passes[p];
            if (pass.type == ShaderToyPassType::Common) continue;
            const std::string passStem = fileStem(pass.name);
            // A pass "Buffer A" of the shader "Sea" gets "resources/sea_buffer_a.frag".
            const std::string fragment = freeAmong(demo_, ObjectKind::ShaderProgram,
                                                   "resources/" + stem + "_" + passStem + ".frag", names_.programs);
            // Built once, under its own file names, so its build messages are filed under them.
            JsonValue description = JsonValue::object();
            description.member("vertex_shader_filename") = JsonValue(DefaultVertexFilename);
            description.member("vertex_shader_source") = JsonValue(DefaultVertexSource);
            description.member("fragment_shader_filename") = JsonValue(fragment);
            // The pass's own text, as the editor shows it, is numbered as its lines stand.
            std::string source;
            // The sampler declarations go ahead of the pass's code, because GLSL needs a name
            // declared before its use.
            for (const std::string& line : declarationsOf(pass, shader)) source += line + "\n";
            source += pass.code;
            // The text added next begins with #undef, and a preprocessor directive has to start on
            // a line of its own. Pass code may end without a newline.
            if (pass.type == ShaderToyPassType::Sound || pass.type == ShaderToyPassType::Cubemap) endLastLine(source);
            if (pass.type == ShaderToyPassType::Sound) source += soundPreview(pass.code);
            if (pass.type == ShaderToyPassType::Cubemap) source += cubemapFaces();
            description.member("fragment_shader_source") = JsonValue(source);
            if (!commonName.empty()) description.member("common_shader") = JsonValue(commonName);
            auto program = std::make_unique<ShaderProgram>(description, demo_.loadOptions);
            // Needs commonProgram to be filled already, which is why the Common program is made
            // before this loop.
            program->resolveCommon(commonProgram);
            // The effect gets a plain pointer; the program stays owned by its unique_ptr, which
            // moves into result_ below.
            auto effect = std::make_unique<Effect>(
                freeAmong(demo_, ObjectKind::Effect, shader.name + " " + pass.name, names_.effects), program.get(),
                nullptr, nullptr, false, false, nullptr, demo_.loadOptions);
            // Buffer and Cubemap passes get float targets, and only the Image is opaque. A Sound
            // pass gets none of these settings.
            effect->floatTarget = pass.type == ShaderToyPassType::Buffer || pass.type == ShaderToyPassType::Cubemap;
            effect->cubeTarget = pass.type == ShaderToyPassType::Cubemap;
            effect->opaque = pass.type == ShaderToyPassType::Image;
            effect->timeInSeconds = secondsClock();
            // The pointer is taken before the move below empties `effect`.
            effectOfPass[p] = effect.get();
            result_.programs.push_back(std::move(program));
            result_.effects.push_back(std::move(effect));
        }
        // A second loop, because a pass may read itself or a pass listed after it, as feedback
        // between buffers does.
        for (std::size_t p = 0; p < shader.passes.size(); ++p) {
            if (effectOfPass[p]) connectInputs(shader, shader.passes[p], *effectOfPass[p], effectOfPass);
        }
        // Buffers in the document's order, then the Image: the events draw in list order.
        auto addEvent = [&](Effect* effect) {
            result_.events.push_back(std::make_unique<Event>(
                freeAmong(demo_, ObjectKind::Event, effect->name, names_.events), effect, 0.0f, endBeat_));
        };
        for (std::size_t p = 0; p < shader.passes.size(); ++p)
            if (shader.passes[p].type == ShaderToyPassType::Buffer) addEvent(effectOfPass[p]);
        // Cube maps come after all the buffers and before the Image. The Image thus finds both
        // already drawn, while a buffer that reads a cube map is drawn ahead of it.
        for (std::size_t p = 0; p < shader.passes.size(); ++p)
            if (shader.passes[p].type == ShaderToyPassType::Cubemap) addEvent(effectOfPass[p]);
        for (std::size_t p = 0; p < shader.passes.size(); ++p) {
            const ShaderToyPass& pass = shader.passes[p];
            if (pass.type == ShaderToyPassType::Image) addEvent(effectOfPass[p]);
            // result_ is shared by all shaders, so the first Sound pass with code in the whole
            // import is kept and later ones are passed over. Its Common code is stored with it,
            // since the pass may call into it. A Sound pass gets a program and an effect but no
            // event.
            if (pass.type == ShaderToyPassType::Sound && result_.soundCode.empty()) {
                result_.soundCommon = common;
                result_.soundCode = pass.code;
                result_.soundFile = freeAmong(demo_, ObjectKind::Data, "resources/" + stem + ".wav", names_.datas);
            }
        }
    }

    ShaderToyImport take() {
        // Added once here rather than per shader, and only when there are effects for it to be
        // about.
        if (secondsClock() && !result_.effects.empty()) result_.notes.push_back(shaderToyClockNote(demo_.tempo.bpm));
        return std::move(result_);
    }

private:
    // ShaderToy counts iTime in seconds; beats are seconds only at 60 BPM.
    bool secondsClock() const { return demo_.tempo.bpm != 60.0f; }

    // A channel that is no 2-D texture declares its sampler itself.
    static std::vector<std::string> declarationsOf(const ShaderToyPass& pass, const ShaderToyShader& shader) {
        std::vector<std::string> lines;
        // A cube map, a volume, or a buffer input that reads a Cubemap pass adds a line, such as
        // "uniform samplerCube iChannel2;". Other inputs add none. bufferPass is tested for being
        // negative before it is used as an index.
        for (const ShaderToyPassInput& input : pass.inputs) {
            const char* type = nullptr;
            if (input.type == ShaderToyInputType::Cubemap) type = "samplerCube";
            else if (input.type == ShaderToyInputType::Volume) type = "sampler3D";
            else if (input.type == ShaderToyInputType::Buffer && input.bufferPass >= 0 &&
                     shader.passes[static_cast<std::size_t>(input.bufferPass)].type == ShaderToyPassType::Cubemap)
                type = "samplerCube";
            if (type)
                lines.push_back(std::string("uniform ") + type + " iChannel" + std::to_string(input.channel) + ";");
        }
        return lines;
    }

    void connectInputs(const ShaderToyShader& shader, const ShaderToyPass& pass, Effect& effect,
                       const std::vector<Effect*>& effectOfPass) {
        for (const ShaderToyPassInput& input : pass.inputs) {
            EffectChannel channel;
            channel.filter = filterOf(input.sampler);
            // Every wrap word other than "repeat" is taken as clamping.
            channel.wrap = input.sampler.wrap == "repeat" ? ChannelWrap::Repeat : ChannelWrap::Clamp;
            channel.vflip = input.sampler.vflip;
            switch (input.type) {
                case ShaderToyInputType::Buffer: {
                    const auto source = static_cast<std::size_t>(input.bufferPass);
                    channel.source = ChannelSource::Effect;
                    // Taken before the push_back, so it is the position the new entry will have:
                    // the first buffer input gets 0, the second 1. The textures below work the
                    // same way, with a list and numbering of their own.
                    channel.index = static_cast<int32_t>(effect.inputEffects.size());
                    effect.inputEffects.push_back(effectOfPass[source]);
                    break;
                }
                case ShaderToyInputType::Keyboard: channel.source = ChannelSource::Keyboard; break;
                case ShaderToyInputType::Music: channel.source = ChannelSource::Sound; break;
                case ShaderToyInputType::Cubemap:
                    channel.source = ChannelSource::CubeStandIn;
                    standIn(effect, input, "a generated cube map");
                    break;
                case ShaderToyInputType::Volume:
                    channel.source = ChannelSource::VolumeStandIn;
                    standIn(effect, input, "generated 3-D noise");
                    break;
                case ShaderToyInputType::Texture:
                case ShaderToyInputType::Video:
                case ShaderToyInputType::Webcam: {
                    channel.source = ChannelSource::Texture;
                    channel.index = static_cast<int32_t>(effect.textures.size());
                    effect.textures.push_back(mediaTexture(effect, input, shader));
                    break;
                }
            }
            auto& channels = effect.channels;
            const auto at = static_cast<std::size_t>(input.channel);
            // Channels may have gaps. A single input on channel 2 makes three entries, the first
            // two left at their defaults. If two inputs name the same channel, the later one
            // stays.
            if (channels.size() <= at) channels.resize(at + 1);
            channels[at] = channel;
        }
    }

    // The project's own copy of the media when its folder has one, else the noise stand-in.
    Texture* mediaTexture(Effect& effect, const ShaderToyPassInput& input, const ShaderToyShader& shader) {
        // Looks in the project's textures, then among those of this import, then in the folder,
        // and falls back to noise last. The first two steps keep one file from being loaded twice.
        const std::string file = baseName(input.source);
        if (!file.empty()) {
            const std::string path = "resources/" + file;
            for (const auto& texture : demo_.textures)
                if (texture->name == path) return texture.get();
            for (const auto& texture : result_.textures)
                if (texture->name == path) return texture.get();
            // hasFile_ may hold no function, and calling an empty std::function throws, so it is
            // tested first. Only Texture inputs load a file; a video or webcam can match just an
            // existing texture of that name.
            if (hasFile_ && input.type == ShaderToyInputType::Texture && hasFile_(path)) {
                result_.textures.push_back(std::make_unique<Texture>(path, demo_.loadOptions));
                return result_.textures.back().get();
            }
        }
        // Made at the first need and then shared by all later inputs, so its name comes from the
        // first shader that lacked a file.
        if (!noise_) {
            const std::vector<unsigned char> bytes = noiseBitmap(256);
            const std::string name = freeAmong(demo_, ObjectKind::Texture,
                                               "resources/" + fileStem(shader.name) + " noise.bmp", names_.textures);
            result_.textures.push_back(std::make_unique<Texture>(name, bytes.data(), bytes.size(), demo_.loadOptions));
            noise_ = result_.textures.back().get();
        }
        // Runs for a reused noise texture too, so each affected channel gets a line of its own.
        standIn(effect, input, "the noise image " + noise_->name);
        return noise_;
    }

    void standIn(const Effect& effect, const ShaderToyPassInput& input, const std::string& what) {
        std::string line =
            "\"" + effect.name + "\" iChannel" + std::to_string(input.channel) + ": " + inputTypeLabel(input.type);
        // An input without a source is described by its type alone, as in: "Sea Image" iChannel1:
        // volume is not in the project folder.
        if (!input.source.empty()) line += " " + input.source;
        line += " is not in the project folder; it reads " + what + " instead";
        result_.standIns.push_back(std::move(line));
    }

    Demo& demo_;
    float endBeat_;
    const std::function<bool(const std::string&)>& hasFile_;
    ShaderToyImport result_;
    Names names_;
    // Not owned: it points at a texture held by result_.textures, so it must not be used after
    // take.
    Texture* noise_ = nullptr;
};

}  // namespace

std::string shaderToyClockNote(float bpm) {
    char tempo[32];
    // %g leaves out trailing zeros: 120 prints as "120" and 127.5 as "127.5". At 120 BPM two beats
    // pass each second, so a clock in beats would run at twice the speed.
    std::snprintf(tempo, sizeof tempo, "%g", static_cast<double>(bpm));
    return std::string("the project is at ") + tempo +
           " BPM, not 60: the imported passes read iTime in seconds of music time, as on ShaderToy "
           "(each effect's \"iTime in seconds\" setting; in beats they would run " +
           (bpm > 60.0f ? "faster" : "slower") + ")";
}

// The #line directives keep compiler messages on the author's own line numbers. Common code counts
// from 1 as source string 1 and the pass from 1 as string 0, so a message tells which text it
// means. With neither Common code nor declarations the pass is returned unchanged.
std::string shaderToyPassSource(std::string_view common, std::string_view code,
                                const std::vector<std::string>& declarations) {
    std::string text;
    for (const std::string& line : declarations) text += line + "\n";
    if (!common.empty()) {
        text += "#line 1 1\n";
        text += common;
        // #line has to start a line, and Common code may end without a newline.
        if (!text.ends_with('\n')) text += '\n';
        text += "#line 1 0\n";
    } else if (!declarations.empty()) {
        // Without Common code only the added declarations need to be left out of the count, so the
        // source string number stays as it was.
        text += "#line 1\n";
    }
    text += code;
    return text;
}

std::vector<unsigned char> noiseBitmap(int size) {
    // A size of zero or less gives a picture of one pixel.
    const auto side = static_cast<uint32_t>(std::max(1, size));
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in
    // 16, while 256 pixels take 768 and need no padding.
    const uint32_t rowBytes = (side * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * side;
    // 54 is the 14-byte file header plus the 40-byte info header. Filling with zeros also sets the
    // row padding and the header fields not written below.
    std::vector<unsigned char> bmp(54 + pixelBytes, 0);
    // BMP numbers are little-endian. Writing them byte by byte gives that on any machine: 54
    // becomes 36 00 00 00 in hex.
    auto put32 = [&](std::size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    bmp[26] = 1;   // planes
    bmp[28] = 24;  // bits per pixel
    put32(34, pixelBytes);
    const std::vector<unsigned char> noise = standInNoise(static_cast<std::size_t>(side) * side * 3);
    // The noise is packed without padding, so each row is copied from y * side * 3 to y * rowBytes
    // rather than all in one piece.
    for (uint32_t y = 0; y < side; ++y)
        std::copy_n(noise.begin() + static_cast<std::ptrdiff_t>(y * side * 3), side * 3,
                    bmp.begin() + 54 + static_cast<std::ptrdiff_t>(y * rowBytes));
    return bmp;
}

ShaderToyImport buildShaderToyImport(Demo& demo, const std::vector<ShaderToyShader>& shaders, float endBeat,
                                     const std::function<bool(const std::string&)>& hasFile) {
    Importer importer(demo, endBeat, hasFile);
    for (const ShaderToyShader& shader : shaders) importer.add(shader);
    return importer.take();
}

// Objects are added before those that point at them: textures and programs, then effects, then
// events. The moves leave null pointers in the lists, which are cleared at the end.
void addShaderToyImport(Demo& demo, ShaderToyImport&& import, SoundPassUse sound) {
    for (auto& texture : import.textures) addObject(demo, std::move(texture));
    for (auto& program : import.programs) addObject(demo, std::move(program));
    for (auto& effect : import.effects) addObject(demo, std::move(effect));
    for (auto& event : import.events) addObject(demo, std::move(event));
    // The build stage fills soundFile and soundCode but not soundtrack, so sound is added only
    // when the caller has put the rendered bytes there.
    if (!import.soundtrack.empty() && !import.soundFile.empty() && sound == SoundPassUse::Sample) {
        // soundFile was chosen to be free among the Data objects; as an audio sample it needs a
        // name free among the samples.
        const std::string name = freeName(demo, ObjectKind::AudioSample, import.soundFile);
        addObject(demo, std::make_unique<AudioSample>(name, import.soundtrack.data(), import.soundtrack.size(),
                                                      demo.loadOptions));
    } else if (!import.soundtrack.empty() && !import.soundFile.empty()) {
        // Here the bytes serve twice: as a Data object under the name chosen at build time, and as
        // demo.music, where they replace the music the project had.
        auto data = std::make_unique<Data>();
        data->name = import.soundFile;
        data->buffer = ByteBuffer(import.soundtrack);
        addObject(demo, std::move(data));
        demo.music = ByteBuffer(import.soundtrack);
    }
    import.textures.clear();
    import.programs.clear();
    import.effects.clear();
    import.events.clear();
}

}  // namespace velloran

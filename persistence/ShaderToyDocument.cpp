/*
 * Turns a JSON description of shaders into plain records and refuses with a one-line message
 * whatever does not fit. parseShaderToyDocument recognises the outer shape and hands each shader
 * to shaderOf, which reads the passes through passOf and inputOf, then letters and names them,
 * checks their numbers and links buffer inputs to passes. Linking needs the letters, and the
 * letters need the full list of passes, so those steps keep their order. Code held in separate
 * files is filled in afterwards by readShaderToyPassFiles, which works on the parsed records in
 * place.
 */
#include "persistence/ShaderToyDocument.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "persistence/ProjectPath.h"
#include "persistence/WholeFile.h"

namespace velloran {

namespace {

// Being noreturn, it lets callers use a pointer or iterator right after the test that refuses a
// bad one.
[[noreturn]] void refuse(const std::string& why) { throw LoadError(why); }

// A text of the document as a message quotes it: on one line (control characters escaped) and
// at most 60 bytes of it, so a message stays one short line whatever the document holds.
std::string quoted(std::string_view text) {
    // Limits the bytes taken from the text, not the length of the result: an escaped byte such as
    // 0x1B grows to the four characters \x1B.
    constexpr std::size_t Longest = 60;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < Longest; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            static constexpr char Hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > Longest) out += "...";
    return out + "\"";
}

// Ids are numbers in some documents and texts in others; both compare as text.
using Kind = JsonValue::Kind;

// A missing value, or one that is neither text nor number, gives an empty id, which bufferPassOf
// treats as no id.
std::string idText(const JsonValue* value) {
    if (!value) return {};
    if (value->kind() == Kind::String) return value->toText();
    if (value->kind() == Kind::Integral) return std::to_string(value->toInt());
    if (value->kind() == Kind::Floating) {
        const double number = value->toFloat();
        // 257.0 becomes "257" and so matches the integer and text forms. The bound keeps the
        // number well inside long long, where the cast is exact; a fraction or a huge number goes
        // to dump() instead.
        if (number == std::floor(number) && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
        return value->dump();
    }
    return {};
}

// A parser message as one line: control characters become spaces.
std::string oneLine(std::string text) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from looking negative and being
    // blanked.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

// A value of another kind counts as missing and yields the fallback rather than a refusal.
std::string textOr(const JsonValue& object, const char* key, std::string fallback = {}) {
    const JsonValue* found = object.find(key);
    return found && found->kind() == Kind::String ? found->toText() : fallback;
}

// ShaderToy writes its flags as "true" / "false" texts; plain booleans are taken as well.
bool flagOf(const JsonValue& object, const char* key, bool fallback) {
    const JsonValue* found = object.find(key);
    if (!found) return fallback;
    if (found->kind() == Kind::Boolean) return found->toBool();
    // The comparison is exact, so any text but "true" means false; the fallback applies to a
    // missing key or a value of another kind.
    if (found->kind() == Kind::String) return found->toText() == "true";
    return fallback;
}

// Names must match exactly, including lower case. `where` begins the message, so it should read as
// the subject of a sentence, such as "shader 2 pass 1".
ShaderToyPassType passTypeOf(const std::string& type, const std::string& where) {
    static const std::map<std::string, ShaderToyPassType> types = {
        {"image", ShaderToyPassType::Image},   {"buffer", ShaderToyPassType::Buffer},
        {"common", ShaderToyPassType::Common}, {"cubemap", ShaderToyPassType::Cubemap},
        {"sound", ShaderToyPassType::Sound},
    };
    const auto found = types.find(type);
    if (found == types.end()) refuse(where + " has the unsupported type " + quoted(type));
    return found->second;
}

ShaderToyInputType inputTypeOf(const std::string& type, const std::string& where) {
    // Several names may share one type: "music", "musicstream" and "mic" are all read as Music.
    static const std::map<std::string, ShaderToyInputType> types = {
        {"texture", ShaderToyInputType::Texture},   {"cubemap", ShaderToyInputType::Cubemap},
        {"volume", ShaderToyInputType::Volume},     {"video", ShaderToyInputType::Video},
        {"webcam", ShaderToyInputType::Webcam},     {"buffer", ShaderToyInputType::Buffer},
        {"keyboard", ShaderToyInputType::Keyboard}, {"music", ShaderToyInputType::Music},
        {"musicstream", ShaderToyInputType::Music}, {"mic", ShaderToyInputType::Music},
    };
    const auto found = types.find(type);
    if (found == types.end()) refuse(where + " has the unsupported input type " + quoted(type));
    return found->second;
}

// ShaderToy's own defaults: media are mipmapped, repeated and shown upright; everything
// else is read as it is.
ShaderToySampler samplerOf(const JsonValue& input, ShaderToyInputType type, const std::string& where) {
    ShaderToySampler sampler;
    const bool media = type == ShaderToyInputType::Texture || type == ShaderToyInputType::Cubemap ||
                       type == ShaderToyInputType::Volume || type == ShaderToyInputType::Video ||
                       type == ShaderToyInputType::Webcam;
    // Other inputs keep the defaults of ShaderToySampler. Among media, cube maps alone are not
    // flipped.
    if (media) {
        sampler.filter = "mipmap";
        sampler.wrap = "repeat";
        sampler.vflip = type != ShaderToyInputType::Cubemap;
    }
    const JsonValue* found = input.find("sampler");
    if (!found || found->isNull()) return sampler;
    if (found->kind() != Kind::Object) refuse(where + ": \"sampler\" is not an object");
    // Each setting falls back on its own: a texture whose sampler holds just "filter": "nearest"
    // still repeats and is still flipped.
    sampler.filter = textOr(*found, "filter", sampler.filter);
    sampler.wrap = textOr(*found, "wrap", sampler.wrap);
    sampler.vflip = flagOf(*found, "vflip", sampler.vflip);
    // Tested after the merge, so whatever leaves this function has a filter and wrap from the
    // supported sets.
    if (sampler.filter != "nearest" && sampler.filter != "linear" && sampler.filter != "mipmap")
        refuse(where + " has the unsupported filter " + quoted(sampler.filter));
    if (sampler.wrap != "clamp" && sampler.wrap != "repeat")
        refuse(where + " has the unsupported wrap " + quoted(sampler.wrap));
    return sampler;
}

ShaderToyPassInput inputOf(const JsonValue& value, const std::string& where) {
    if (value.kind() != Kind::Object) refuse(where + " is not an object");
    ShaderToyPassInput input;
    const JsonValue* ctype = value.find("ctype");
    // "type" is consulted only when "ctype" is absent; a "ctype" that is present but not a text is
    // refused by the next line.
    const JsonValue* typeValue = ctype ? ctype : value.find("type");  // "type" in older exports
    if (!typeValue || typeValue->kind() != Kind::String) refuse(where + " has no \"ctype\"");
    input.type = inputTypeOf(typeValue->toText(), where);
    input.id = idText(value.find("id"));
    // "filepath" is preferred, and "src" serves as its fallback.
    input.source = textOr(value, "filepath", textOr(value, "src"));
    // A channel is a whole number as written: 1.0 or "1" is no channel.
    const JsonValue* channel = value.find("channel");
    if (!channel || channel->kind() != Kind::Integral) refuse(where + " has no \"channel\" number");
    input.channel = channel->toInt();
    // passOf indexes a four-element array with this channel, so the range has to hold before the
    // input is returned.
    if (input.channel < 0 || input.channel > 3)
        refuse(where + " uses channel " + std::to_string(input.channel) + " (0 to 3 exist)");
    input.sampler = samplerOf(value, input.type, where);
    return input;
}

// Reads one pass on its own. What depends on the other passes, such as its final name, the source
// of its buffer inputs and whether it has code, is settled in shaderOf.
ShaderToyPass passOf(const JsonValue& value, const std::string& where) {
    if (value.kind() != Kind::Object) refuse(where + " is not an object");
    const JsonValue* type = value.find("type");
    if (!type || type->kind() != Kind::String) refuse(where + " has no \"type\"");
    ShaderToyPass pass;
    pass.type = passTypeOf(type->toText(), where);
    // Some tools leave "code" out (or empty) and name a file beside the document instead.
    const JsonValue* code = value.find("code");
    if (code && !code->isNull() && code->kind() != Kind::String) refuse(where + ": \"code\" is not a text");
    if (code) pass.code = code->toText();
    const JsonValue* filename = value.find("filename");
    if (filename && !filename->isNull() && filename->kind() != Kind::String)
        refuse(where + ": \"filename\" is not a text");
    if (filename) pass.filename = filename->toText();
    // This is the document's name for the pass; shaderOf uses it to find a buffer's letter and
    // then replaces it.
    pass.name = textOr(value, "name");
    if (const JsonValue* inputs = value.find("inputs"); inputs && !inputs->isNull()) {
        if (inputs->kind() != Kind::Array) refuse(where + ": \"inputs\" is not an array");
        // Marks the channels already bound. Two inputs on one channel would leave it open which
        // one the shader sees.
        std::array<bool, 4> used{};
        for (std::size_t i = 0; i < inputs->elements().size(); ++i) {
            // Positions in messages count from 1, giving for example "shader 1 pass 2 input 3".
            ShaderToyPassInput input = inputOf(inputs->elements()[i], where + " input " + std::to_string(i + 1));
            if (used[static_cast<std::size_t>(input.channel)])
                refuse(where + " has two inputs on channel " + std::to_string(input.channel));
            used[static_cast<std::size_t>(input.channel)] = true;
            pass.inputs.push_back(std::move(input));
        }
    }
    if (const JsonValue* outputs = value.find("outputs"); outputs && !outputs->isNull()) {
        if (outputs->kind() != Kind::Array) refuse(where + ": \"outputs\" is not an array");
        for (const JsonValue& output : outputs->elements())
            if (const JsonValue* id = output.find("id")) pass.outputIds.push_back(idText(id));
    }
    return pass;
}

// ShaderToy's fixed output ids: Buffer A to D, and the Cubemap pass ("Cube A"). The API writes
// them as numbers, the site's export as texts.
int bufferLetterOfId(const std::string& id) {
    // Both spellings of an id lead to the same letter: "258" and "XsXGR8" give 1, which is B.
    static const std::map<std::string, int> letters = {
        {"257", 0}, {"258", 1}, {"259", 2}, {"260", 3}, {"4dXGR8", 0}, {"XsXGR8", 1}, {"4sXGR8", 2}, {"XdfGR8", 3},
    };
    const auto found = letters.find(id);
    return found == letters.end() ? -1 : found->second;
}

bool isCubePassId(const std::string& id) { return id == "41" || id == "4dX3Rr"; }

// The letter of a Buffer pass (0 for A): from its output id, else from a name such as
// "Buffer B" or "Buf B"; -1 when neither tells.
int bufferLetterOf(const ShaderToyPass& pass, const std::string& documentName) {
    // The first output id with a known letter decides, so an id outweighs a name that says
    // something else.
    for (const std::string& id : pass.outputIds)
        if (const int letter = bufferLetterOfId(id); letter >= 0) return letter;
    for (const char* prefix : {"Buffer ", "Buf "}) {
        const std::string_view name(documentName);
        // The name must be the prefix plus exactly one character: "Buffer B" has 7 + 1 and gives
        // 1, while "Buffer AB" or "My Buffer B" gives nothing.
        if (name.size() == std::string_view(prefix).size() + 1 && name.starts_with(prefix)) {
            const char letter = name.back();
            if (letter >= 'A' && letter <= 'D') return letter - 'A';
        }
    }
    return -1;
}

// The number in a site path such as "/media/previz/buffer01.png" after `stem`, or -1.
int previzNumber(const std::string& source, std::string_view stem) {
    const auto at = source.find(stem);
    // The test for npos comes first, as adding the stem's length to it would wrap around. A path
    // that ends with the stem has no digit to read.
    if (at == std::string::npos || at + stem.size() >= source.size()) return -1;
    // Callers put the leading zero in the stem, so a single digit is read: "/previz/buffer0" in
    // "/media/previz/buffer01.png" leaves '1', hence 1.
    const char digit = source[at + stem.size()];
    return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

// The pass a buffer input reads: the pass with an output of the input's id, else the one its
// site path names ("/media/previz/buffer01.png" is Buffer B, "cubemap00.png" the Cubemap pass).
int bufferPassOf(const ShaderToyPassInput& input, const std::vector<ShaderToyPass>& passes,
                 const std::vector<int>& letters) {
    // First round: an output id written in this document wins over the fixed ids. Empty ids are
    // left out, because an output whose id could not be read is stored as an empty text and would
    // match them.
    for (std::size_t p = 0; p < passes.size(); ++p) {
        const ShaderToyPass& pass = passes[p];
        if (pass.type != ShaderToyPassType::Buffer && pass.type != ShaderToyPassType::Cubemap) continue;
        if (!input.id.empty() &&
            std::find(pass.outputIds.begin(), pass.outputIds.end(), input.id) != pass.outputIds.end())
            return static_cast<int>(p);
    }
    const bool cube = isCubePassId(input.id) || previzNumber(input.source, "/previz/cubemap0") >= 0;
    // The fixed id is preferred to the picture's number. A number above 3 matches nothing, since
    // letters run from 0 to 3.
    const int letter =
        bufferLetterOfId(input.id) >= 0 ? bufferLetterOfId(input.id) : previzNumber(input.source, "/previz/buffer0");
    // Second round: compares against the letters shaderOf assigned, so an input with id "258"
    // finds the buffer lettered B even if that pass lists no output ids.
    for (std::size_t p = 0; p < passes.size(); ++p) {
        if (cube && passes[p].type == ShaderToyPassType::Cubemap) return static_cast<int>(p);
        if (!cube && letter >= 0 && passes[p].type == ShaderToyPassType::Buffer && letters[p] == letter)
            return static_cast<int>(p);
    }
    return -1;
}

// A cube map input that names the Cubemap pass (its output id, or the site's picture of it)
// reads that pass, as a buffer input does.
bool readsCubePass(const ShaderToyPassInput& input, const std::vector<ShaderToyPass>& passes) {
    // Any other cube map input stays ordinary media, as does each one in a shader without a
    // Cubemap pass.
    if (input.type != ShaderToyInputType::Cubemap) return false;
    for (const ShaderToyPass& pass : passes)
        if (pass.type == ShaderToyPassType::Cubemap &&
            (std::find(pass.outputIds.begin(), pass.outputIds.end(), input.id) != pass.outputIds.end() ||
             isCubePassId(input.id) || previzNumber(input.source, "/previz/cubemap0") >= 0))
            return true;
    return false;
}

// Builds one shader in stages: read all passes, assign letters, name, count, link inputs, check
// for code. A failure at any stage throws, so a half-built shader is not returned.
ShaderToyShader shaderOf(const JsonValue& value, const std::string& where) {
    if (value.kind() != Kind::Object) refuse(where + " is not an object");
    const JsonValue* passes = value.find("renderpass");
    if (!passes) refuse(where + " has no \"renderpass\"");
    if (passes->kind() != Kind::Array || passes->elements().empty())
        refuse(where + ": \"renderpass\" is not a list of passes");
    ShaderToyShader shader;
    // "info" is optional, and one that is not an object is passed over.
    if (const JsonValue* info = value.find("info"); info && info->kind() == Kind::Object) {
        shader.id = idText(info->find("id"));
        shader.name = textOr(*info, "name");
    }
    // The title falls back to the id, then to a fixed word, so messages have something to quote.
    if (shader.name.empty()) shader.name = shader.id.empty() ? "shadertoy" : shader.id;

    std::map<ShaderToyPassType, int> counts;
    std::vector<std::string> documentNames;
    for (std::size_t i = 0; i < passes->elements().size(); ++i) {
        ShaderToyPass pass = passOf(passes->elements()[i], where + " pass " + std::to_string(i + 1));
        documentNames.push_back(pass.name);
        ++counts[pass.type];
        shader.passes.push_back(std::move(pass));
    }
    // Buffers are named by their letter, as ShaderToy's tabs are: from the output id or the
    // document's name, else the first letter no other buffer has. Other passes by kind and order.
    std::vector<int> letters(shader.passes.size(), -1);
    // Letters are given in two rounds. Claims made by id or name come first, so a buffer without
    // one cannot take a letter that a later buffer names: an unnamed buffer followed by "Buffer A"
    // become B and A.
    std::array<bool, 4> taken{};
    for (std::size_t p = 0; p < shader.passes.size(); ++p) {
        if (shader.passes[p].type != ShaderToyPassType::Buffer) continue;
        const int letter = bufferLetterOf(shader.passes[p], documentNames[p]);
        // When two buffers claim the same letter the first keeps it; the second stays at -1 and
        // gets a free letter below.
        if (letter >= 0 && !taken[static_cast<std::size_t>(letter)]) {
            letters[p] = letter;
            taken[static_cast<std::size_t>(letter)] = true;
        }
    }
    std::map<ShaderToyPassType, int> order;
    for (std::size_t p = 0; p < shader.passes.size(); ++p) {
        ShaderToyPass& pass = shader.passes[p];
        if (pass.type == ShaderToyPassType::Buffer && letters[p] < 0) {
            int letter = 0;
            while (letter < 4 && taken[static_cast<std::size_t>(letter)]) ++letter;
            // With a fifth buffer no letter is left. It stays at -1, is named by its order, and
            // the count check further down refuses the shader.
            if (letter < 4) {
                letters[p] = letter;
                taken[static_cast<std::size_t>(letter)] = true;
            }
        }
        // Replaces the document's name with the usual one, so buffers carry their letter whatever
        // the document called them.
        pass.name = pass.type == ShaderToyPassType::Buffer && letters[p] >= 0
                        ? shaderToyPassName(pass.type, letters[p])
                        : shaderToyPassName(pass.type, order[pass.type]);
        ++order[pass.type];
    }
    // Looking up a type with no passes inserts a zero, which is how a missing Image pass shows up
    // here.
    if (counts[ShaderToyPassType::Image] != 1)
        refuse(where + " has " + std::to_string(counts[ShaderToyPassType::Image]) + " Image passes (one is needed)");
    if (counts[ShaderToyPassType::Common] > 1) refuse(where + " has more than one Common pass");
    if (counts[ShaderToyPassType::Sound] > 1) refuse(where + " has more than one Sound pass");
    if (counts[ShaderToyPassType::Cubemap] > 1) refuse(where + " has more than one Cubemap pass");
    if (counts[ShaderToyPassType::Buffer] > 4) refuse(where + " has more than four Buffer passes");
    // Runs once every pass is known, since an input may read a pass listed later, or its own pass.
    for (std::size_t p = 0; p < shader.passes.size(); ++p) {
        for (ShaderToyPassInput& input : shader.passes[p].inputs) {
            // Must come before the test below, so that the converted input gets linked as well.
            // Its sampler stays as inputOf read it, with the cube map defaults of mipmap and
            // repeat.
            if (readsCubePass(input, shader.passes)) input.type = ShaderToyInputType::Buffer;
            if (input.type != ShaderToyInputType::Buffer) continue;
            // An index into shader.passes, valid as long as passes are not reordered or removed.
            input.bufferPass = bufferPassOf(input, shader.passes, letters);
            if (input.bufferPass < 0)
                refuse(where + " pass \"" + shader.passes[p].name + "\" reads a buffer (id " + quoted(input.id) +
                       ") that no pass writes");
        }
    }
    // A pass with just a filename is accepted here with empty code; readShaderToyPassFiles must
    // run before that code is used.
    for (const ShaderToyPass& pass : shader.passes)
        if (pass.code.empty() && pass.filename.empty())
            refuse(where + " pass \"" + pass.name + "\" has no code: neither \"code\" nor \"filename\"");
    return shader;
}

}  // namespace

std::string shaderToyPassName(ShaderToyPassType type, int index) {
    // Clamped so the result is a letter from A to Z: index 1 gives B, -1 gives A and 30 gives Z.
    // Types that appear once ignore it.
    const std::string letter(1, static_cast<char>('A' + std::clamp(index, 0, 25)));
    switch (type) {
        case ShaderToyPassType::Image: return "Image";
        case ShaderToyPassType::Buffer: return "Buf " + letter;
        case ShaderToyPassType::Common: return "Common";
        case ShaderToyPassType::Cubemap: return "Cube " + letter;
        case ShaderToyPassType::Sound: return "Sound";
    }
    // Reached only by a value outside the enumeration; the switch covers each named one.
    return "Pass";
}

std::vector<ShaderToyShader> parseShaderToyDocument(std::string_view text) {
    std::vector<std::string> messages;
    const JsonValue document = JsonValue::parse(text, &messages);
    // Any message from the parser refuses the document, and the first one is quoted.
    if (!messages.empty()) refuse("not a JSON document (" + oneLine(messages.front()) + ")");
    std::vector<ShaderToyShader> shaders;
    if (document.kind() == Kind::Object) {
        // Looked for before "Shader", so the service's own explanation reaches the user instead of
        // a remark about the missing key.
        if (const JsonValue* message = document.find("Error"); message && message->kind() == Kind::String)
            refuse("the document is ShaderToy's error " + quoted(message->toText()) + ", not a shader");
        const JsonValue* shader = document.find("Shader");
        if (!shader)
            refuse(
                "neither ShaderToy shape: an object without \"Shader\" (the API's shape) and not a list "
                "of shaders (the site's export)");
        shaders.push_back(shaderOf(*shader, "the shader"));
    } else if (document.kind() == Kind::Array) {
        if (document.elements().empty()) refuse("the list of shaders is empty");
        // One bad shader refuses the whole list, with its position from 1 in the message.
        for (std::size_t i = 0; i < document.elements().size(); ++i)
            shaders.push_back(shaderOf(document.elements()[i], "shader " + std::to_string(i + 1)));
    } else {
        refuse("neither ShaderToy shape: the document is neither an object with \"Shader\" nor a list of shaders");
    }
    return shaders;
}

// Changes the shaders in place. If a later file fails, passes already filled keep their code. A
// second call reads just the passes still empty, because a filled one is skipped.
void readShaderToyPassFiles(std::vector<ShaderToyShader>& shaders, const std::string& folder) {
    for (ShaderToyShader& shader : shaders) {
        for (ShaderToyPass& pass : shader.passes) {
            // For parsed shaders an empty code implies a filename, as shaderOf refuses a pass with
            // neither.
            if (!pass.code.empty()) continue;
            const std::string where =
                "pass \"" + pass.name + "\" of " + quoted(shader.name) + ": its file " + quoted(pass.filename);
            // The name comes from the document, so it is checked before a path is built from it or
            // any file is opened.
            if (!isInsideProjectFolder(pass.filename)) refuse(where + " is " + std::string(OutsideProjectFolder));
            // An empty folder leaves the name relative to the working directory, and a folder that
            // already ends in a slash gets no second one.
            const std::string path =
                folder.empty() || folder.ends_with('/') ? folder + pass.filename : folder + "/" + pass.filename;
            const auto bytes = readFileIfPresent(path);
            if (!bytes) refuse(where + " cannot be read");
            pass.code = withoutByteOrderMark(std::string(bytes->begin(), bytes->end()));
            // Tested on the text after withoutByteOrderMark, so what counts is the code that
            // remains, not the size of the file.
            if (pass.code.empty()) refuse(where + " is empty");
        }
    }
}

}  // namespace velloran

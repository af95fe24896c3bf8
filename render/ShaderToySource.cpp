#include "render/ShaderToySource.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "render/ShaderSources.h"

namespace velloran {

namespace {

constexpr std::string_view Packing420 = "GL_ARB_shading_language_420pack";
constexpr std::string_view BitEncoding = "GL_ARB_shader_bit_encoding";

// The declarations of every input; their order follows ShaderToyInput.
constexpr std::string_view InputDeclarations =
    "uniform vec3 iResolution;\n"
    "uniform float iTime;\n"
    "uniform float iTimeDelta;\n"
    "uniform int iFrame;\n"
    "uniform float iFrameRate;\n"
    "uniform vec4 iMouse;\n"
    "uniform vec4 iDate;\n"
    "uniform float iSampleRate;\n"
    "uniform vec3 iChannelResolution[4];\n"
    "uniform float iChannelTime[4];\n"
    "uniform float iGlobalTime;\n"
    "uniform sampler2D iChannel0;\n"
    "uniform sampler2D iChannel1;\n"
    "uniform sampler2D iChannel2;\n"
    "uniform sampler2D iChannel3;\n"
    "out vec4 fragColor;\n";

// What the ShaderToy header declared under Velloran's own names; bodies written behind the
// header may read them directly.
constexpr std::string_view HeaderDeclarations =
    "uniform int sound;\n"
    "uniform float beat;\n"
    "uniform sampler2D tex;\n"
    "uniform vec2 resolution;\n";

constexpr const char* HeaderChannelSamplers[] = {"tex1", "tex2", "tex3"};

constexpr std::string_view Epilogue = "void main() { mainImage(fragColor, gl_FragCoord.xy); }\n";

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with every comment turned into spaces; line feeds stay, so positions and line
// numbers are those of the original.
std::string withoutComments(std::string_view text) {
    std::string clean(text);
    std::size_t i = 0;
    while (i < clean.size()) {
        if (clean.compare(i, 2, "//") == 0) {
            while (i < clean.size() && clean[i] != '\n') clean[i++] = ' ';
        } else if (clean.compare(i, 2, "/*") == 0) {
            const std::size_t end = clean.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? clean.size() : end + 2;
            for (; i < stop; ++i)
                if (clean[i] != '\n') clean[i] = ' ';
        } else {
            ++i;
        }
    }
    return clean;
}

// The tokens of a comment-free text outside preprocessor lines: identifiers whole, every
// other character that is not a space or part of a number on its own.
std::vector<std::string_view> codeTokens(std::string_view clean) {
    std::vector<std::string_view> tokens;
    bool lineStart = true;
    bool inDirective = false;
    for (std::size_t i = 0; i < clean.size();) {
        const char c = clean[i];
        if (c == '\n') {
            // A directive continues past a line that ends in a backslash.
            const bool continued = i > 0 && clean[i - 1] == '\\';
            if (!(inDirective && continued)) inDirective = false;
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') inDirective = true;
        lineStart = false;
        if (inDirective) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        if (isIdentifierStart(c)) {
            while (end < clean.size() && isIdentifierChar(clean[end])) ++end;
            tokens.push_back(clean.substr(i, end - i));
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (end < clean.size() && (isIdentifierChar(clean[end]) || clean[end] == '.')) ++end;
        } else {
            tokens.push_back(clean.substr(i, 1));
        }
        i = end;
    }
    return tokens;
}

// A definition is the name, a balanced parameter list and an opening brace; a prototype or a
// call ends otherwise.
bool definesFunction(const std::vector<std::string_view>& tokens, std::string_view name) {
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] != name || tokens[i + 1] != "(") continue;
        int depth = 0;
        std::size_t j = i + 1;
        for (; j < tokens.size(); ++j) {
            if (tokens[j] == "(") ++depth;
            else if (tokens[j] == ")" && --depth == 0) break;
        }
        if (j + 1 < tokens.size() && tokens[j + 1] == "{") return true;
    }
    return false;
}

// Whether a `uniform` declaration of the tokens names `name`.
bool declaresUniform(const std::vector<std::string_view>& tokens, std::string_view name) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] != "uniform") continue;
        for (std::size_t j = i + 1; j < tokens.size() && tokens[j] != ";"; ++j)
            if (tokens[j] == name) return true;
    }
    return false;
}

// The driver's copy of a source without the header: a leading #version directive is blanked
// (the prologue has its own), any comment on its line kept.
std::string withoutVersionDirective(std::string_view source, std::string_view clean) {
    std::string copy(source);
    const std::size_t first = clean.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos || clean[first] != '#') return copy;
    const std::size_t word = clean.find_first_not_of(" \t", first + 1);
    if (word == std::string_view::npos || clean.compare(word, 7, "version") != 0) return copy;
    const std::size_t end = std::min(clean.find('\n', first), clean.size());
    for (std::size_t i = first; i < end; ++i)
        if (clean[i] == source[i]) copy[i] = ' ';
    return copy;
}

}  // namespace

int shaderToyGlslVersion(std::string_view shadingLanguageVersion) {
    int major = 0;
    int minor = 0;
    const char* begin = shadingLanguageVersion.data();
    const char* end = begin + shadingLanguageVersion.size();
    auto parsed = std::from_chars(begin, end, major);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != '.') return 150;
    const char* minorBegin = parsed.ptr + 1;
    parsed = std::from_chars(minorBegin, end, minor);
    if (parsed.ec != std::errc()) return 150;
    // "3.3" and "3.30" both mean 330.
    if (parsed.ptr - minorBegin == 1) minor *= 10;
    return major * 100 + minor >= 330 ? 330 : 150;
}

GlslTarget chooseGlslTarget(std::string_view shadingLanguageVersion,
                            const std::vector<std::string>& driverExtensions) {
    GlslTarget target;
    target.version = shaderToyGlslVersion(shadingLanguageVersion);
    auto offer = [&](std::string_view name) {
        if (std::find(driverExtensions.begin(), driverExtensions.end(), name) != driverExtensions.end())
            target.extensions.emplace_back(name);
    };
    offer(Packing420);
    // intBitsToFloat and its kin are core from 3.30 on.
    if (target.version < 330) offer(BitEncoding);
    return target;
}

bool usesMainImageConvention(std::string_view source) {
    const std::string clean = withoutComments(source);
    const std::vector<std::string_view> tokens = codeTokens(clean);
    return definesFunction(tokens, "mainImage") && !definesFunction(tokens, "main");
}

std::string driverFragmentSource(std::string_view source, const GlslTarget& target) {
    const std::string clean = withoutComments(source);
    const std::vector<std::string_view> tokens = codeTokens(clean);
    if (!definesFunction(tokens, "mainImage") || definesFunction(tokens, "main"))
        return std::string(source);

    std::string text = "#version " + std::to_string(target.version) + "\n";
    for (const std::string& extension : target.extensions) text += "#extension " + extension + " : enable\n";
    text += InputDeclarations;

    std::string body;
    if (source.starts_with(ShaderToyHeader)) {
        text += HeaderDeclarations;
        for (const char* sampler : HeaderChannelSamplers)
            if (!declaresUniform(tokens, sampler)) text += "uniform sampler2D " + std::string(sampler) + ";\n";
        const auto headerLines = std::count(ShaderToyHeader.begin(), ShaderToyHeader.end(), '\n');
        body = std::string(static_cast<std::size_t>(headerLines), '\n');
        body += source.substr(ShaderToyHeader.size());
    } else {
        body = withoutVersionDirective(source, clean);
    }

    // Up to GLSL 1.50 "#line n" numbers the next line n + 1; from 3.30 on, n.
    text += target.version >= 330 ? "#line 1\n" : "#line 0\n";
    text += body;
    if (!text.ends_with('\n')) text += '\n';
    text += Epilogue;
    return text;
}

float shaderToyTimeDelta(float beatAdvance, float bpm, float frameRate) {
    if (beatAdvance > 0.0f) return beatAdvance;
    const float framesPerSecond = frameRate > 0.0f ? frameRate : 60.0f;
    const float beatsPerSecond = bpm > 0.0f ? bpm / 60.0f : 1.0f;
    return beatsPerSecond / framesPerSecond;
}

std::array<float, 4> shaderToyDateAt(double secondsSinceEpoch) {
    const double whole = std::floor(secondsSinceEpoch);
    const auto seconds = static_cast<std::time_t>(whole);
    std::tm local{};
    localtime_r(&seconds, &local);
    return shaderToyDate(local, secondsSinceEpoch - whole);
}

std::array<float, 4> shaderToyDate(const std::tm& local, double fractionOfSecond) {
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fractionOfSecond;
    return {static_cast<float>(local.tm_year + 1900), static_cast<float>(local.tm_mon),
            static_cast<float>(local.tm_mday), static_cast<float>(seconds)};
}

}  // namespace velloran

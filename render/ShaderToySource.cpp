#include "render/ShaderToySource.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "platform/Platform.h"
#include "render/ShaderErrors.h"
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

// The header's macros point iChannel1 to iChannel3 at these names, yet the header itself declares
// only tex. A body may therefore declare them on its own, and driverFragmentSource adds just those
// it does not.
constexpr const char* HeaderChannelSamplers[] = {"tex1", "tex2", "tex3"};

// Relies on the fragColor output that ends InputDeclarations.
constexpr std::string_view Epilogue = "void main() { mainImage(fragColor, gl_FragCoord.xy); }\n";

// The casts matter: a byte above 127, as in UTF-8 text, may be a negative char, which the cctype
// functions do not accept.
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
            // A comment that is never closed runs to the end of the text.
            const std::size_t stop = end == std::string::npos ? clean.size() : end + 2;
            for (; i < stop; ++i)
                if (clean[i] != '\n') clean[i] = ' ';
        } else {
            ++i;
        }
    }
    return clean;
}

// Three-valued logic: Unknown stands for what the text alone cannot settle, and callers choose
// which way to lean on it.
enum class Truth { False, True, Unknown };

Truth operator!(Truth t) { return t == Truth::Unknown ? t : (t == Truth::True ? Truth::False : Truth::True); }

// Both must hold.
Truth both(Truth a, Truth b) {
    // One False settles the result even beside an Unknown; that is how lines nested in a skipped
    // block stay skipped.
    if (a == Truth::False || b == Truth::False) return Truth::False;
    return a == Truth::True && b == Truth::True ? Truth::True : Truth::Unknown;
}

// What a desktop driver's preprocessor makes of the source's own conditional blocks, as far as
// the text alone tells: the driver defines none of the names pasted code tests for (no GL_ES,
// no SHADERTOY), only the version, line and file and the names of its extensions, which the
// text cannot know. A condition it cannot work out is Unknown.
class Conditions {
public:
    // Whether the lines from here on are compiled.
    Truth current() const { return blocks_.empty() ? Truth::True : blocks_.back().region; }

    // One directive, without its '#', continuation lines joined.
    void directive(std::string_view text) {
        std::size_t at = 0;
        const std::string_view word = nextWord(text, at);
        const std::string_view rest = text.substr(std::min(at, text.size()));
        if (word == "if") {
            open(evaluate(rest));
        } else if (word == "ifdef" || word == "ifndef") {
            std::size_t nameAt = 0;
            const Truth defined = isDefined(nextWord(rest, nameAt));
            open(word == "ifdef" ? defined : !defined);
        } else if (word == "elif" || word == "else") {
            // An #elif or #else without an open block is ignored, as is a stray #endif below.
            if (blocks_.empty()) return;
            Block& block = blocks_.back();
            // Once a branch is known to be taken, the later ones are False without looking at
            // their conditions.
            Truth branch = block.anyTaken ? Truth::False : (word == "else" ? Truth::True : evaluate(rest));
            // An earlier branch that may have been taken leaves this one open as well. After
            // "#ifdef GL_ARB_foo" (Unknown), the #else would be True by itself but becomes
            // Unknown.
            if (branch == Truth::True && block.anyUnknown) branch = Truth::Unknown;
            block.anyTaken = block.anyTaken || branch == Truth::True;
            block.anyUnknown = block.anyUnknown || branch == Truth::Unknown;
            // The flags above describe only this chain of branches; the enclosing block comes in
            // here, so a True branch inside a skipped block still ends up False.
            block.region = both(block.outer, branch);
        } else if (word == "endif") {
            if (!blocks_.empty()) blocks_.pop_back();
        } else if (word == "define" || word == "undef") {
            // A skipped line defines nothing, so the macro keeps whatever state it had before.
            if (current() == Truth::False) return;
            std::size_t nameAt = 0;
            const std::string_view name = nextWord(rest, nameAt);
            if (name.empty()) return;
            Macro macro;
            // The directive may or may not run, so afterwards the name is neither surely defined
            // nor surely undefined, and an earlier value is dropped too.
            if (current() == Truth::Unknown) {
                macro.defined = Truth::Unknown;
            } else if (word == "undef") {
                // The entry is kept as False instead of erased, because isDefined asks this map
                // before it applies its rules for built-in names.
                macro.defined = Truth::False;
            } else {
                macro.defined = Truth::True;
                // An object-like macro whose body is a number has that value in a condition.
                if (nameAt >= rest.size() || rest[nameAt] != '(') macro.value = number(trimmed(rest.substr(nameAt)));
            }
            macros_[std::string(name)] = macro;
        }
    }

private:
    struct Block {
        Truth outer;      // whether the enclosing lines are compiled
        Truth region;     // whether the current branch's lines are compiled
        bool anyTaken;    // an earlier branch is known to be compiled
        bool anyUnknown;  // an earlier branch may be compiled
    };
    // A macro can be defined and still have no value: an empty body, a parameter list or anything
    // but a plain integer leaves it unset.
    struct Macro {
        Truth defined = Truth::Unknown;
        std::optional<long long> value;
    };

    static std::string_view trimmed(std::string_view text) {
        const std::size_t first = text.find_first_not_of(" \t\r\f\v\n");
        if (first == std::string_view::npos) return {};
        return text.substr(first, text.find_last_not_of(" \t\r\f\v\n") - first + 1);
    }

    // The next identifier at or after `at` (skipping blanks), empty when something else comes.
    static std::string_view nextWord(std::string_view text, std::size_t& at) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        const std::size_t begin = at;
        while (at < text.size() && isIdentifierChar(text[at])) ++at;
        // Text that begins with a digit gives an empty word as well, although `at` has already
        // moved past it.
        if (begin == at || !isIdentifierStart(text[begin])) return {};
        return text.substr(begin, at - begin);
    }

    // Reads a whole integer literal in GLSL's notation: "0x10" gives 16, "010" gives 8 and "10u"
    // gives 10. Leftover characters or overflow give nullopt, so "08" is no number.
    static std::optional<long long> number(std::string_view text) {
        while (!text.empty() && (text.back() == 'u' || text.back() == 'U')) text.remove_suffix(1);
        int base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            text.remove_prefix(2);
        } else if (text.size() > 1 && text[0] == '0') {
            // A lone "0" does not come here, since removing its only digit would leave nothing to
            // parse.
            base = 8;
            text.remove_prefix(1);
        }
        long long value = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, base);
        if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
        return value;
    }

    void open(Truth branch) {
        // Read before the push, while current() still describes the enclosing lines.
        const Truth outer = current();
        blocks_.push_back({outer, both(outer, branch), branch == Truth::True, branch == Truth::Unknown});
    }

    Truth isDefined(std::string_view name) const {
        if (name.empty()) return Truth::Unknown;
        // The text's own #define and #undef take precedence over the built-in names below.
        if (const auto found = macros_.find(name); found != macros_.end()) return found->second.defined;
        if (name == "__VERSION__" || name == "__LINE__" || name == "__FILE__") return Truth::True;
        if (name == "GL_ES") return Truth::False;
        // The driver's extension names and profile.
        if (name.starts_with("GL_")) return Truth::Unknown;
        return Truth::False;
    }

    // A condition of "#if" or "#elif": numbers, known macros, defined, !, the comparisons,
    // && and || with parentheses. Anything else makes it Unknown.
    Truth evaluate(std::string_view expression) const {
        // The result counts only when the parser has read the whole text. "1.0" stops after the 1
        // and leaves ".0", which makes it Unknown instead of True.
        Expression parser{*this, expression, 0};
        const std::optional<long long> value = parser.orExpression();
        if (!parser.failed && parser.atEnd() && value) return *value != 0 ? Truth::True : Truth::False;
        return Truth::Unknown;
    }

    // Values are nullopt where unknown; `failed` marks text the parser does not read, and a
    // condition nested deeper than any real one (a hostile run of "!" or "(") is not read either,
    // so the parser's recursion stays bounded whatever the text's length.
    struct Expression {
        static constexpr int MaxDepth = 64;

        const Conditions& conditions;
        std::string_view text;
        std::size_t at;
        bool failed = false;
        int depth = 0;

        struct Nested {
            Expression& expression;
            explicit Nested(Expression& e) : expression(e) {
                if (++expression.depth > MaxDepth) expression.failed = true;
            }
            ~Nested() { --expression.depth; }
        };

        void skipBlanks() {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        }
        bool atEnd() {
            skipBlanks();
            return at >= text.size();
        }
        bool accept(std::string_view op) {
            skipBlanks();
            // A mismatch consumes only blanks, so callers can try one operator after another.
            if (text.compare(at, op.size(), op) != 0) return false;
            // "<" is not the start of "<=", nor "!" of "!=".
            if ((op == "!" || op == "<" || op == ">") && at + 1 < text.size() && text[at + 1] == '=') return false;
            at += op.size();
            return true;
        }

        std::optional<long long> orExpression() {
            std::optional<long long> left = andExpression();
            while (accept("||")) {
                const std::optional<long long> right = andExpression();
                if ((left && *left) || (right && *right)) left = 1;
                else if (left && right) left = 0;
                else left = std::nullopt;
            }
            return left;
        }
        std::optional<long long> andExpression() {
            std::optional<long long> left = comparison();
            while (accept("&&")) {
                const std::optional<long long> right = comparison();
                if ((left && !*left) || (right && !*right)) left = 0;
                else if (left && right) left = 1;
                else left = std::nullopt;
            }
            return left;
        }
        std::optional<long long> comparison() {
            std::optional<long long> left = unary();
            for (;;) {
                int op = 0;
                if (accept("==")) op = 1;
                else if (accept("!=")) op = 2;
                else if (accept("<=")) op = 3;
                else if (accept(">=")) op = 4;
                else if (accept("<")) op = 5;
                else if (accept(">")) op = 6;
                else return left;
                const std::optional<long long> right = unary();
                if (!left || !right) {
                    left = std::nullopt;
                    continue;
                }
                const long long a = *left, b = *right;
                const bool result = op == 1   ? a == b
                                    : op == 2 ? a != b
                                    : op == 3 ? a <= b
                                    : op == 4 ? a >= b
                                    : op == 5 ? a < b
                                              : a > b;
                left = result ? 1 : 0;
            }
        }
        std::optional<long long> unary() {
            const Nested nested(*this);
            if (failed) return std::nullopt;
            if (accept("!")) {
                const std::optional<long long> value = unary();
                return value ? std::optional<long long>(*value == 0) : std::nullopt;
            }
            return primary();
        }
        std::optional<long long> primary() {
            skipBlanks();
            if (at >= text.size()) {
                failed = true;
                return std::nullopt;
            }
            if (accept("(")) {
                const Nested nested(*this);
                if (failed) return std::nullopt;
                const std::optional<long long> value = orExpression();
                if (!accept(")")) failed = true;
                return value;
            }
            if (std::isdigit(static_cast<unsigned char>(text[at]))) {
                const std::size_t begin = at;
                while (at < text.size() && isIdentifierChar(text[at])) ++at;
                const std::optional<long long> value = number(text.substr(begin, at - begin));
                if (!value) failed = true;
                return value;
            }
            const std::string_view name = nextWord(text, at);
            if (name.empty()) {
                failed = true;
                return std::nullopt;
            }
            if (name == "defined") {
                const bool parenthesised = accept("(");
                const std::string_view operand = nextWord(text, at);
                if (operand.empty() || (parenthesised && !accept(")"))) {
                    failed = true;
                    return std::nullopt;
                }
                const Truth defined = conditions.isDefined(operand);
                if (defined == Truth::Unknown) return std::nullopt;
                return defined == Truth::True ? 1 : 0;
            }
            if (const auto found = conditions.macros_.find(name);
                found != conditions.macros_.end() && found->second.defined == Truth::True)
                return found->second.value;
            return std::nullopt;
        }
    };

    std::vector<Block> blocks_;
    // The transparent comparison lets find() take a string_view without building a string.
    std::map<std::string, Macro, std::less<>> macros_;
};

// A token of the code outside preprocessor lines, and whether the driver certainly compiles it.
struct CodeToken {
    std::string_view text;
    bool certain;
};

// A "#define" the driver may compile: the macro's name, where its directive starts, and whether
// the driver certainly compiles it.
struct MacroDefinition {
    std::string name;
    std::size_t at;
    bool certain;
};

// The name a "#define" directive (without its '#') defines; empty for any other directive.
std::string_view definedMacroName(std::string_view directive) {
    std::size_t at = directive.find_first_not_of(" \t");
    if (at == std::string_view::npos || directive.compare(at, 6, "define") != 0) return {};
    at += 6;
    if (at >= directive.size() || (directive[at] != ' ' && directive[at] != '\t')) return {};
    at = directive.find_first_not_of(" \t", at);
    if (at == std::string_view::npos || !isIdentifierStart(directive[at])) return {};
    std::size_t end = at;
    while (end < directive.size() && isIdentifierChar(directive[end])) ++end;
    return directive.substr(at, end - at);
}

// The tokens of a comment-free text outside preprocessor lines: identifiers whole, every
// other character that is not a space or part of a number on its own. Lines inside a
// conditional block the driver is known to skip give none. With `macros`, the macros the text
// defines where the driver may compile them are listed there.
std::vector<CodeToken> codeTokens(std::string_view clean, std::vector<MacroDefinition>* macros = nullptr) {
    std::vector<CodeToken> tokens;
    Conditions conditions;
    std::size_t lineStart = 0;
    while (lineStart < clean.size()) {
        std::size_t lineEnd = std::min(clean.find('\n', lineStart), clean.size());
        const std::size_t first = clean.find_first_not_of(" \t\r\f\v", lineStart);
        if (first < lineEnd && clean[first] == '#') {
            // A directive continues past a line that ends in a backslash.
            std::string directive;
            std::size_t from = first + 1;
            for (;;) {
                std::string_view line = clean.substr(from, lineEnd - from);
                if (line.ends_with('\r')) line.remove_suffix(1);
                if (!line.ends_with('\\') || lineEnd >= clean.size()) {
                    directive += line;
                    break;
                }
                line.remove_suffix(1);
                directive += line;
                directive += ' ';
                from = lineEnd + 1;
                lineEnd = std::min(clean.find('\n', from), clean.size());
            }
            if (const std::string_view name = definedMacroName(directive);
                macros && !name.empty() && conditions.current() != Truth::False)
                macros->push_back({std::string(name), first, conditions.current() == Truth::True});
            conditions.directive(directive);
            lineStart = lineEnd + 1;
            continue;
        }
        const Truth compiled = conditions.current();
        for (std::size_t i = lineStart; compiled != Truth::False && i < lineEnd;) {
            const char c = clean[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            if (isIdentifierStart(c)) {
                while (end < lineEnd && isIdentifierChar(clean[end])) ++end;
                tokens.push_back({clean.substr(i, end - i), compiled == Truth::True});
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                while (end < lineEnd && (isIdentifierChar(clean[end]) || clean[end] == '.')) ++end;
            } else {
                tokens.push_back({clean.substr(i, 1), compiled == Truth::True});
            }
            i = end;
        }
        lineStart = lineEnd + 1;
    }
    return tokens;
}

// A definition is the name, a balanced parameter list and an opening brace; a prototype or a
// call ends otherwise. With `certainOnly`, a definition counts only where the driver certainly
// compiles it.
bool definesFunction(const std::vector<CodeToken>& tokens, std::string_view name, bool certainOnly = false) {
    // Each "(" and its ")", found in one pass. A parameter list holds no statement or block, so
    // a ";", "{" or "}" leaves every parenthesis still open unclosed.
    constexpr std::size_t Unclosed = static_cast<std::size_t>(-1);
    std::vector<std::size_t> closing(tokens.size(), Unclosed);
    std::vector<std::size_t> open;
    for (std::size_t j = 0; j < tokens.size(); ++j) {
        const std::string_view t = tokens[j].text;
        if (t == "(") {
            open.push_back(j);
        } else if (t == ")" && !open.empty()) {
            closing[open.back()] = j;
            open.pop_back();
        } else if (t == ";" || t == "{" || t == "}") {
            open.clear();
        }
    }
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].text != name || tokens[i + 1].text != "(") continue;
        if (certainOnly && !tokens[i].certain) continue;
        const std::size_t j = closing[i + 1];
        if (j != Unclosed && j + 1 < tokens.size() && tokens[j + 1].text == "{") return true;
    }
    return false;
}

// Whether a `uniform` declaration of the tokens names `name`.
bool declaresUniform(const std::vector<CodeToken>& tokens, std::string_view name) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].text != "uniform") continue;
        // A declaration ends at its ";" (or, in broken text, where the next one starts).
        for (std::size_t j = i + 1; j < tokens.size() && tokens[j].text != ";" && tokens[j].text != "uniform"; ++j)
            if (tokens[j].text == name) return true;
    }
    return false;
}

}  // namespace

std::array<std::string, 4> declaredChannelSamplers(std::string_view source) {
    std::array<std::string, 4> types;
    const std::string clean = withoutComments(source);
    const std::vector<CodeToken> tokens = codeTokens(clean);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].text != "uniform") continue;
        std::string_view type;
        for (std::size_t j = i + 1; j < tokens.size() && tokens[j].text != ";" && tokens[j].text != "uniform"; ++j) {
            const std::string_view name = tokens[j].text;
            if (name.starts_with("sampler")) {
                type = name;
                continue;
            }
            if (type.empty()) continue;
            for (std::size_t n = 0; n < types.size(); ++n) {
                const std::string unit = n == 0 ? "tex" : "tex" + std::to_string(n);
                if (types[n].empty() && (name == "iChannel" + std::to_string(n) || name == unit)) types[n] = type;
            }
        }
    }
    return types;
}

namespace {

// The driver's copy of a source without the header: a leading #version directive is blanked
// (the prologue has its own), any comment on its line kept.
std::string withoutVersionDirective(std::string_view source, std::string_view clean) {
    std::string copy(source);
    // Looking in the clean text lets comments stand before the directive.
    const std::size_t first = clean.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos || clean[first] != '#') return copy;
    const std::size_t word = clean.find_first_not_of(" \t", first + 1);
    if (word == std::string_view::npos || clean.compare(word, 7, "version") != 0) return copy;
    const std::size_t end = std::min(clean.find('\n', first), clean.size());
    for (std::size_t i = first; i < end; ++i)
        if (clean[i] == source[i]) copy[i] = ' ';
    return copy;
}

// The text with every "#line n" directive made "#line n-1", for a compiler that numbers the
// line after "#line n" as n + 1.
std::string withEarlierLineDirectives(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        std::string_view line(text.data() + begin, end - begin);
        std::size_t at = line.find_first_not_of(" \t");
        bool rewritten = false;
        if (at != std::string_view::npos && line[at] == '#') {
            at = line.find_first_not_of(" \t", at + 1);
            if (at != std::string_view::npos && line.compare(at, 4, "line") == 0) {
                std::size_t digits = line.find_first_not_of(" \t", at + 4);
                long long number = 0;
                const auto parsed = digits == std::string_view::npos
                                        ? std::from_chars_result{nullptr, std::errc::invalid_argument}
                                        : std::from_chars(line.data() + digits, line.data() + line.size(), number);
                if (parsed.ec == std::errc() && number > 0) {
                    out.append(line.substr(0, digits));
                    out += std::to_string(number - 1);
                    // Whatever follows the number, such as a source string number, is carried
                    // over.
                    out.append(parsed.ptr, line.data() + line.size());
                    rewritten = true;
                }
            }
        }
        if (!rewritten) out.append(line);
        if (end < text.size()) out += '\n';
        begin = end + 1;
    }
    return out;
}

}  // namespace

// Reduces the driver's version string to one of two targets: "4.60" gives 460 and so 330, "1.40"
// gives 140 and so 150. A string that does not begin with a number, a dot and another number falls
// back to 150.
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

GlslTarget chooseGlslTarget(std::string_view shadingLanguageVersion, const std::vector<std::string>& driverExtensions) {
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

namespace {

// mainImage is a function, or a function-like macro that ShaderToy's own main expands (golfed
// shaders write "#define mainImage(O,u) ..." with no function at all). The ShaderToy header's
// own definition of it does not count.
bool inMainImageConvention(std::string_view source, const std::vector<CodeToken>& tokens,
                           const std::vector<MacroDefinition>& macros) {
    if (definesFunction(tokens, "main", true)) return false;
    if (definesFunction(tokens, "mainImage")) return true;
    const std::size_t headerEnd = startsWithShaderToyHeader(source) ? ShaderToyHeader.size() : 0;
    return std::any_of(macros.begin(), macros.end(), [&](const MacroDefinition& macro) {
        return macro.name == "mainImage" && macro.at >= headerEnd;
    });
}

}  // namespace

bool usesMainImageConvention(std::string_view source) {
    const std::string clean = withoutComments(source);
    std::vector<MacroDefinition> macros;
    const std::vector<CodeToken> tokens = codeTokens(clean, &macros);
    return inMainImageConvention(source, tokens, macros);
}

bool hasCodeTokens(std::string_view source, std::initializer_list<std::string_view> sequence) {
    if (sequence.size() == 0) return false;
    if (source.find(*sequence.begin()) == std::string_view::npos) return false;
    const std::string clean = withoutComments(source);
    const std::vector<CodeToken> tokens = codeTokens(clean);
    for (std::size_t i = 0; i + sequence.size() <= tokens.size(); ++i) {
        std::size_t k = 0;
        for (const std::string_view want : sequence) {
            if (tokens[i + k].text != want) break;
            ++k;
        }
        if (k == sequence.size()) return true;
    }
    return false;
}

void endLastLine(std::string& text) {
    if (text.empty()) return;
    if (!text.ends_with('\n')) text += '\n';
    if (text.ends_with("\\\n") || text.ends_with("\\\r\n")) text += '\n';
}

std::string withCommonSource(std::string_view common, std::string_view source) {
    std::string text;
    int firstLine = 1;
    const std::size_t first = source.find_first_not_of(" \t");
    if (first != std::string_view::npos && source.compare(first, 1, "#") == 0 &&
        source.substr(first + 1).find_first_not_of(" \t") != std::string_view::npos &&
        source.compare(source.find_first_not_of(" \t", first + 1), 7, "version") == 0) {
        const std::size_t end = source.find('\n');
        text.append(source.substr(0, end == std::string_view::npos ? source.size() : end));
        text += '\n';
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        firstLine = 2;
    }
    text += "#line " + std::to_string(SharedSourceFirstLine) + " 1\n";
    text.append(common);
    endLastLine(text);
    text += "#line " + std::to_string(firstLine) + " 0\n";
    text.append(source);
    return text;
}

bool startsWithShaderToyHeader(std::string_view source) { return source.starts_with(ShaderToyHeader); }

std::string driverFragmentSource(std::string_view source, const GlslTarget& target) {
    const std::string clean = withoutComments(source);
    std::vector<MacroDefinition> macros;
    const std::vector<CodeToken> tokens = codeTokens(clean, &macros);
    if (!inMainImageConvention(source, tokens, macros)) return std::string(source);

    std::string text = "#version " + std::to_string(target.version) + "\n";
    for (const std::string& extension : target.extensions) text += "#extension " + extension + " : enable\n";
    // A text may declare a channel itself (a cube map or 3-D channel is no sampler2D).
    for (std::size_t begin = 0; begin < InputDeclarations.size();) {
        const std::size_t end = InputDeclarations.find('\n', begin) + 1;
        const std::string_view line = InputDeclarations.substr(begin, end - begin);
        begin = end;
        const std::size_t nameEnd = line.find_first_of("[;");
        const std::size_t nameBegin = line.rfind(' ', nameEnd) + 1;
        if (line.starts_with("uniform ") && declaresUniform(tokens, line.substr(nameBegin, nameEnd - nameBegin)))
            continue;
        text += line;
    }

    std::string body;
    if (startsWithShaderToyHeader(source)) {
        text += HeaderDeclarations;
        for (const char* sampler : HeaderChannelSamplers)
            if (!declaresUniform(tokens, sampler)) text += "uniform sampler2D " + std::string(sampler) + ";\n";
        const auto headerLines = std::count(ShaderToyHeader.begin(), ShaderToyHeader.end(), '\n');
        body = std::string(static_cast<std::size_t>(headerLines), '\n');
        body += source.substr(ShaderToyHeader.size());
    } else {
        body = withoutVersionDirective(source, clean);
    }

    // Up to GLSL 1.50 "#line n" numbers the next line n + 1; from 3.30 on, n. The text's own
    // directives are written in the later sense (as ShaderToy's GLSL reads them).
    text += target.version >= 330 ? "#line 1\n" : "#line 0\n";
    text += target.version >= 330 ? body : withEarlierLineDirectives(body);
    // The epilogue starts a line of its own even after a last line that is an unended #define.
    endLastLine(text);
    text += Epilogue;
    return text;
}

// Lists the texts to compile in order of preference. Only a source behind the header can have two:
// itself as written, then the full form with all inputs if it defines mainImage. The list is never
// empty.
std::vector<std::string> fragmentCompileTexts(std::string_view source, const GlslTarget& target) {
    if (!startsWithShaderToyHeader(source)) return {driverFragmentSource(source, target)};
    std::vector<std::string> texts{std::string(source)};
    if (usesMainImageConvention(source)) texts.push_back(driverFragmentSource(source, target));
    return texts;
}

float shaderToyTimeDelta(float beatAdvance, float bpm, float frameRate) {
    // A beat that stands still or jumps back gives no usable step, so a nominal one is worked out:
    // 120 bpm at 60 frames per second is 2 / 60, about 0.033 beats. A rate of zero or less counts
    // as 60 frames or one beat per second.
    if (beatAdvance > 0.0f) return beatAdvance;
    const float framesPerSecond = frameRate > 0.0f ? frameRate : 60.0f;
    const float beatsPerSecond = bpm > 0.0f ? bpm / 60.0f : 1.0f;
    return beatsPerSecond / framesPerSecond;
}

ShaderToyClock shaderToyClock(float beat, float beatDelta, float bpm, float beatOffset, bool inSeconds) {
    if (!inSeconds || !(bpm > 0.0f) || !std::isfinite(bpm) || !std::isfinite(beatOffset)) return {beat, beatDelta};
    const float secondsPerBeat = 60.0f / bpm;
    return {(beat + beatOffset) * secondsPerBeat, beatDelta * secondsPerBeat};
}

std::array<float, 4> shaderToyDateAt(double secondsSinceEpoch) {
    const double whole = std::floor(secondsSinceEpoch);
    const auto seconds = static_cast<std::time_t>(whole);
    const std::tm local = platform::localTime(seconds);
    return shaderToyDate(local, secondsSinceEpoch - whole);
}

std::array<float, 4> shaderToyDate(const std::tm& local, double fractionOfSecond) {
    // Seconds since local midnight: 13:30:15 with a fraction of 0.5 gives 46800 + 1800 + 15.5 =
    // 48615.5. The sum is made in double and rounded to float once, at the end.
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fractionOfSecond;
    // The year is made a full one, while the month keeps tm's count from 0, so January is 0; the
    // day starts at 1.
    return {static_cast<float>(local.tm_year + 1900), static_cast<float>(local.tm_mon),
            static_cast<float>(local.tm_mday), static_cast<float>(seconds)};
}

}  // namespace velloran

/*
 * Finds the numeric literals of a shader text, ties comment annotations to them and writes new
 * values back. scanConstants walks the text once and records the literals outside comments; at an
 * "@" inside a comment, readAnnotation parses what follows and applyAnnotation fills in the
 * literals already recorded on that line. The write functions splice formatted numbers in at the
 * recorded positions and return a new text, so a list scanned from the old text must be rebuilt
 * once a length has changed. annotatedUniforms is a separate pass, line by line, for float
 * uniforms that carry a range.
 */
#include "render/SourceConstants.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace velloran {

namespace {

// The minus sign belongs to the literal, so "-1.5" is replaced together with its sign.
bool isLiteralChar(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One field of an annotation: one or more characters not in `stops` (a line feed always stops).
// Returns false when not a single character matched. Keeps at most `capacity` characters but
// consumes the whole run, so a cut field still lets the next separator match.
bool readField(std::string_view text, std::size_t& pos, std::string_view stops, std::size_t capacity,
               std::string& out) {
    std::size_t begin = pos;
    while (pos < text.size() && text[pos] != '\n' && stops.find(text[pos]) == std::string_view::npos) ++pos;
    if (pos == begin) return false;
    out.assign(text.substr(begin, std::min(pos - begin, capacity)));
    return true;
}

bool readChar(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

struct Annotation {
    int fields = 0;  // 0 nothing, 1 name, 3 name and both bounds
    std::string name;
    std::string minText;
    std::string maxText;
};

// Reads "@name=[min:max" starting at the "@"; one or more "[" may follow the "=" and the
// closing "]" is optional.
Annotation readAnnotation(std::string_view text, std::size_t at) {
    Annotation a;
    std::size_t pos = at + 1;
    if (!readField(text, pos, "=* ", AnnotationNameCapacity, a.name)) return a;
    a.fields = 1;
    if (!readChar(text, pos, '=')) return a;
    std::size_t brackets = pos;
    while (pos < text.size() && text[pos] == '[') ++pos;
    if (pos == brackets) return a;
    // A failure from here on leaves fields at 1, so a minimum read without its maximum is not
    // applied.
    if (!readField(text, pos, ":* ", AnnotationBoundCapacity, a.minText)) return a;
    if (!readChar(text, pos, ':')) return a;
    if (!readField(text, pos, "]* ", AnnotationBoundCapacity, a.maxText)) return a;
    a.fields = 3;
    return a;
}

// Constants are recorded in text order, so those of the annotation's line are the last ones;
// walking back from the end keeps a long annotated source linear rather than quadratic.
void applyAnnotation(std::vector<SourceConstant>& constants, int line, const Annotation& a) {
    for (auto it = constants.rbegin(); it != constants.rend() && it->line == line; ++it) {
        SourceConstant& c = *it;
        // Set even when no name followed the "@"; the literal then keeps the name and bounds it
        // had. Of several annotations on one line, a later one overrides what it states.
        c.annotated = true;
        if (a.fields >= 1) c.name = a.name;
        if (a.fields == 3) {
            c.minValue = static_cast<float>(std::atof(a.minText.c_str()));
            c.maxValue = static_cast<float>(std::atof(a.maxText.c_str()));
        }
    }
}

std::string formatValue(float value) {
    // The longest finite float takes 44 characters here (sign, 39 digits, point, 3 decimals), so
    // 64 are enough.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.3f", static_cast<double>(value));
    return buffer;
}

std::string replaceRange(std::string_view source, int start, int end, std::string_view with) {
    // The sign is tested before the casts, because a negative int would turn into a huge size_t.
    if (start < 0 || end < start || static_cast<std::size_t>(end) > source.size()) return std::string(source);
    std::string result(source.substr(0, static_cast<std::size_t>(start)));
    result += with;
    result += source.substr(static_cast<std::size_t>(end));
    return result;
}

}  // namespace

std::vector<SourceConstant> scanConstants(std::string_view source) {
    source = source.substr(0, source.find('\0'));
    std::vector<SourceConstant> constants;
    bool inLineComment = false;
    bool inBlockComment = false;
    int line = 0;
    bool collecting = false;
    SourceConstant literal;

    // Closes the literal being collected, with `at` as the index one past its last character. In
    // "x = 2.5;" the literal starts at 4 and the ";" ends it at 7.
    auto endLiteral = [&](std::size_t at) {
        // A "-" with no digit or point after it, as in "a - b", is an operator and is dropped.
        if (collecting && literal.literalText != "-") {
            literal.end = static_cast<int>(at);
            constants.push_back(std::move(literal));  // the next literal starts afresh
        }
        collecting = false;
    };

    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        const char previous = i > 0 ? source[i - 1] : '\0';

        if (inLineComment || inBlockComment) {
            // The literals before the comment are already recorded at this point, since the "/"
            // that began the comment ended the last of them.
            if (c == '@') applyAnnotation(constants, line, readAnnotation(source, i));
            if (c == '\n') {
                // Lines are counted inside comments too; applyAnnotation finds its literals by
                // comparing this number.
                ++line;
                inLineComment = false;
            } else if (inBlockComment && c == '/' && previous == '*') {
                inBlockComment = false;
            }
            continue;
        }

        if (previous == '/' && (c == '/' || c == '*')) {
            // The first "/" already ended any literal; this character opens the comment.
            inLineComment = c == '/';
            inBlockComment = c == '*';
            continue;
        }

        if (isLiteralChar(c)) {
            if (collecting) {
                // A run of literal characters only grows here; its start and line stay those of
                // its first character.
                literal.literalText += c;
            } else if (!isAsciiLetter(previous)) {
                // A digit right after a letter belongs to a name: the 3 of "vec3" follows "c" and
                // starts no literal.
                literal = SourceConstant{};
                literal.start = static_cast<int>(i);
                literal.line = line;
                literal.literalText = c;
                collecting = true;
            }
        } else {
            endLiteral(i);
        }
        if (c == '\n') ++line;
    }
    return constants;
}

std::string writeConstant(std::string_view source, const SourceConstant& constant, float value) {
    // Writing 10 over "2.5" gives "10.000", three characters more, so the positions of all later
    // constants shift by three.
    return replaceRange(source, constant.start, constant.end, formatValue(value));
}

std::string writeConstantTriple(std::string_view source, const SourceConstant& first, const SourceConstant& third,
                                float x, float y, float z) {
    // The second literal needs no position of its own, as it lies inside the replaced range: "0.2,
    // 0.4, 0.8" becomes "0.200,0.400,0.800". Both constants must come from a scan of this same
    // text.
    std::string values = formatValue(x) + "," + formatValue(y) + "," + formatValue(z);
    return replaceRange(source, first.start, third.end, values);
}

namespace {

// The cast matters where char is signed: the <cctype> functions are undefined for negative values
// other than EOF, which bytes of non-ASCII text would give.
bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The words of a line's code: identifiers, and every other character that is not a space alone.
std::vector<std::string_view> codeWords(std::string_view code) {
    // The words are views into `code`, so they are valid only as long as the text behind it.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < code.size()) {
        if (std::isspace(static_cast<unsigned char>(code[i]))) {
            ++i;
        } else if (isIdentifierStart(code[i])) {
            const std::size_t start = i;
            while (i < code.size() && isIdentifierChar(code[i])) ++i;
            words.push_back(code.substr(start, i - start));
        } else {
            words.push_back(code.substr(i++, 1));
        }
    }
    return words;
}

// "uniform [precision] float name ;" as the line's code, or nothing.
std::string_view declaredFloatUniform(std::string_view code) {
    const std::vector<std::string_view> w = codeWords(code);
    std::size_t i = 0;
    while (i < w.size() && w[i] != "uniform") ++i;
    if (++i >= w.size()) return {};
    if (w[i] == "lowp" || w[i] == "mediump" || w[i] == "highp") ++i;
    // Requiring ";" straight after the name leaves out arrays, initialisers and lists such as
    // "float a, b;". "uniform highp float amount;" gives "amount".
    if (i + 2 >= w.size() || w[i] != "float" || !isIdentifierStart(w[i + 1].front()) || w[i + 2] != ";") return {};
    return w[i + 1];
}

}  // namespace

std::vector<AnnotatedUniform> annotatedUniforms(std::string_view source) {
    std::vector<AnnotatedUniform> found;
    std::size_t lineStart = 0;
    while (lineStart < source.size()) {
        std::size_t lineEnd = source.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = source.size();
        const std::string_view line = source.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // npos is the largest size_t, so the minimum is the marker that was found, or the earlier
        // of two.
        const std::size_t comment = std::min(line.find("//"), line.find("/*"));
        if (comment == std::string_view::npos) continue;
        const std::size_t at = line.find('@', comment);
        const std::string_view name = declaredFloatUniform(line.substr(0, comment));
        if (at == std::string_view::npos || name.empty()) continue;
        char label[AnnotationNameCapacity + 1] = "";
        char low[AnnotationBoundCapacity + 1] = "";
        char high[AnnotationBoundCapacity + 1] = "";
        const std::string annotation(line.substr(at));
        // The widths 255 and 55 must match the two capacities, as each buffer has just one more
        // character for the terminator. "%*[[]" skips one or more "[" without counting, so 3 means
        // that name and both bounds were read.
        if (std::sscanf(annotation.c_str(), "@%255[^=*\n ]=%*[[]%55[^:*\n ]:%55[^]*\n ]", label, low, high) != 3)
            continue;
        float minValue = static_cast<float>(std::atof(low));
        float maxValue = static_cast<float>(std::atof(high));
        // atof accepts "inf" and "nan", which make no usable range.
        if (!std::isfinite(minValue) || !std::isfinite(maxValue)) continue;
        // Bounds written the wrong way round, such as [1:0], are returned as 0 to 1.
        if (maxValue < minValue) std::swap(minValue, maxValue);
        found.push_back({std::string(name), minValue, maxValue});
    }
    return found;
}

}  // namespace velloran

/*
 * Colours source text in two passes that meet in the glyphs. CommentScanner::scanLine writes the
 * comment and preprocessor flags and hands its end state back for the next line. colorizeLine then
 * cuts a line into tokens, using the language's own tokenizer first and the rules from
 * compileTokenRules where that finds nothing, and writes a colour slot per byte. Identifiers go
 * through classifyIdentifier, which depends on the preprocessor flag, so a line has to be scanned
 * before it is coloured or its slots rest on old flags.
 */
#include "code_editor/SyntaxColorizer.h"

#include <algorithm>
#include <cstdio>

namespace velloran {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool markerAt(const std::vector<CodeGlyph>& glyphs, std::ptrdiff_t index, const std::string& marker) {
    if (marker.empty() || index < 0 || index + marker.size() > glyphs.size()) return false;
    for (std::size_t k = 0; k < marker.size(); ++k)
        if (glyphs[index + k].ch != marker[k]) return false;
    return true;
}

std::string upperCased(std::string_view word) {
    std::string upper(word);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

}  // namespace

// Fills a table of the bytes that can alter the scan state, so scanLine can pass over the others
// in runs. The language is kept by reference and must outlive the scanner.
CommentScanner::CommentScanner(const SyntaxLanguage& language) : language_(language) {
    auto markSpecial = [this](char c) { special_[static_cast<unsigned char>(c)] = true; };
    markSpecial('"');
    markSpecial('\\');
    markSpecial(language.preprocChar);
    for (const std::string* marker : {&language.singleLineComment, &language.commentStart})
        if (!marker->empty()) markSpecial(marker->front());
    // The end marker is registered by its last byte, since scanLine tests for the close when it
    // stands on that byte and looks back.
    if (!language.commentEnd.empty()) markSpecial(language.commentEnd.back());
    for (int c = 0x80; c < 0x100; ++c) special_[c] = true;  // multi-byte characters
}

CommentScanState CommentScanner::scanLine(CodeLine& line, CommentScanState state) const {
    const SyntaxLanguage& language = language_;
    auto& glyphs = line.glyphs;
    const std::size_t count = glyphs.size();
    // Where a block comment opened on this line; its end marker must lie wholly after its start
    // marker, so "/*/" does not close itself. -1 when the comment opened on an earlier line.
    std::ptrdiff_t blockOpenedAt = -1;
    auto mark = [&](std::size_t from, std::size_t length, bool block, bool lineComment) {
        const std::size_t to = std::min(count, from + length);
        for (std::size_t k = from; k < to; ++k) {
            glyphs[k].inBlockComment = block;
            glyphs[k].inLineComment = lineComment;
            glyphs[k].inPreprocessor = state.inPreprocessor;
        }
    };

    std::size_t i = 0;
    while (i < count) {
        const char c = glyphs[i].ch;
        if (!special_[static_cast<unsigned char>(c)]) {
            // A run of ordinary bytes all take the same flags.
            const bool block = !state.inString && state.inBlockComment;
            const bool lineComment = !state.inString && state.inLineComment;
            const bool preprocessor = state.inPreprocessor;
            const std::size_t runStart = i;
            do {
                CodeGlyph& glyph = glyphs[i++];
                glyph.inBlockComment = block;
                glyph.inLineComment = lineComment;
                glyph.inPreprocessor = preprocessor;
            } while (i < count && !special_[static_cast<unsigned char>(glyphs[i].ch)]);
            for (std::size_t k = runStart; state.firstCharacter && k < i; ++k)
                if (!isBlank(glyphs[k].ch)) state.firstCharacter = false;
            continue;
        }
        const std::size_t length = std::min<std::size_t>(utf8CharLength(c), count - i);
        if (c != language.preprocChar && !isBlank(c)) state.firstCharacter = false;

        if (state.inString) {
            mark(i, length, false, false);
            if (c == '"' && i + 1 < count && glyphs[i + 1].ch == '"') {
                mark(i + 1, 1, false, false);
                i += 2;
                continue;
            }
            if (c == '"') {
                state.inString = false;
            } else if (c == '\\' && i + 1 < count) {
                // The character after a backslash is stepped over whole, so an escaped quote does
                // not close the string and a multi-byte character is not entered in its middle.
                const std::size_t escaped = std::min<std::size_t>(utf8CharLength(glyphs[i + 1].ch), count - i - 1);
                mark(i + 1, escaped, false, false);
                i += 1 + escaped;
                continue;
            }
            i += length;
            continue;
        }

        if (c == language.preprocChar && state.firstCharacter) state.inPreprocessor = true;
        // Quotes inside comments are prose, not the start of a string.
        if (c == '"' && !state.inLineComment && !state.inBlockComment) {
            state.inString = true;
            mark(i, length, false, false);
            i += length;
            continue;
        }
        // A line comment marker inside a block comment is part of that comment.
        if (!state.inBlockComment && markerAt(glyphs, i, language.singleLineComment)) {
            state.inLineComment = true;
        } else if (!state.inLineComment && !state.inBlockComment && markerAt(glyphs, i, language.commentStart)) {
            state.inBlockComment = true;
            blockOpenedAt = static_cast<std::ptrdiff_t>(i);
        }
        // Marking falls between opening and closing, so the first byte of a start marker and the
        // last byte of an end marker both count as comment.
        mark(i, length, state.inBlockComment, state.inLineComment);
        if (state.inBlockComment) {
            const std::ptrdiff_t endStart =
                static_cast<std::ptrdiff_t>(i + 1) - static_cast<std::ptrdiff_t>(language.commentEnd.size());
            const bool afterOpening =
                blockOpenedAt < 0 ||
                endStart >= blockOpenedAt + static_cast<std::ptrdiff_t>(language.commentStart.size());
            if (afterOpening && markerAt(glyphs, endStart, language.commentEnd)) {
                state.inBlockComment = false;
                blockOpenedAt = -1;
            }
        }
        i += length;
    }

    // A line that ends with a backslash continues onto the next one.
    if (count == 0 || glyphs.back().ch != '\\') {
        // inString and inBlockComment are left alone, so both reach the next line with or without
        // a backslash. An empty line ends a continued line comment or preprocessor line.
        state.firstCharacter = true;
        state.inPreprocessor = false;
        state.inLineComment = false;
    }
    return state;
}

// The result keeps the language's order, on which colorizeLine depends: it takes the first rule
// that matches.
std::vector<CompiledTokenRule> compileTokenRules(const SyntaxLanguage& language) {
    std::vector<CompiledTokenRule> rules;
    for (const auto& [expression, slot] : language.tokenRules) {
        try {
            rules.push_back({std::regex(expression, std::regex::ECMAScript | std::regex::optimize), slot});
        } catch (const std::regex_error& error) {
            std::fprintf(stderr,
                         "Code editor: token rule \"%s\" of language \"%s\" is not a valid regular expression (%s)\n",
                         expression.c_str(), language.name.c_str(), error.what());
        }
    }
    return rules;
}

// For a language that ignores case the word is upper-cased before the lookup, so its word lists
// have to hold upper-case entries. On a preprocessor line keywords and known identifiers are not
// consulted; a word missing from preprocIdentifiers stays IdentifierText.
ColorSlot classifyIdentifier(std::string_view word, bool onPreprocessorLine, const SyntaxLanguage& language) {
    std::string upper;
    if (!language.caseSensitive) {
        upper = upperCased(word);
        word = upper;
    }
    if (onPreprocessorLine)
        return language.preprocIdentifiers.contains(word) ? ColorSlot::PreprocIdentifierText
                                                          : ColorSlot::IdentifierText;
    if (language.keywords.contains(word)) return ColorSlot::KeywordText;
    if (language.knownIdentifiers.contains(word)) return ColorSlot::KnownIdentifierText;
    if (language.preprocIdentifiers.contains(word)) return ColorSlot::PreprocIdentifierText;
    return ColorSlot::IdentifierText;
}

void colorizeLine(std::vector<CodeGlyph>& glyphs, const SyntaxLanguage& language,
                  const std::vector<CompiledTokenRule>& rules, std::string& scratch) {
    const std::size_t count = glyphs.size();
    scratch.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        scratch[k] = glyphs[k].ch;
        glyphs[k].colorSlot = ColorSlot::PlainText;
    }
    const char* const begin = scratch.data();
    const char* const end = begin + count;
    const char* p = begin;
    while (p < end) {
        const char* tokenBegin = nullptr;
        const char* tokenEnd = nullptr;
        ColorSlot slot = ColorSlot::PlainText;
        bool found = language.tokenizer && language.tokenizer(p, end, tokenBegin, tokenEnd, slot);
        if (!found) {
            // match_continuous ties a match to p itself. match_prev_avail tells the matcher that
            // p[-1] can be read, so a test such as \b sees the preceding character; at the start
            // of the line there is none.
            const auto flags =
                std::regex_constants::match_continuous |
                (p > begin ? std::regex_constants::match_prev_avail : std::regex_constants::match_default);
            std::cmatch match;
            // The library's matcher recurses once or more per character it takes, so a rule sees
            // at most MaxTokenRuleLength characters: a long line cannot exhaust the stack.
            const char* const window = end - p > MaxTokenRuleLength ? p + MaxTokenRuleLength : end;
            for (const CompiledTokenRule& rule : rules) {
                if (std::regex_search(p, window, match, rule.pattern, flags)) {
                    tokenBegin = p;
                    tokenEnd = p + match.length(0);
                    slot = rule.slot;
                    found = true;
                    break;
                }
            }
        }
        // A rule that can match nothing, such as [0-9]*, yields an empty token; stepping one byte
        // keeps the loop from standing still.
        if (!found || tokenEnd <= p) {
            ++p;
            continue;
        }
        if (slot == ColorSlot::IdentifierText) {
            slot = classifyIdentifier(std::string_view(tokenBegin, tokenEnd - tokenBegin),
                                      glyphs[tokenBegin - begin].inPreprocessor, language);
        }
        // Starts at the token and not at p, so blanks that a tokenizer skipped on the way keep
        // PlainText.
        for (const char* q = tokenBegin; q < tokenEnd; ++q) glyphs[q - begin].colorSlot = slot;
        p = tokenEnd;
    }
}

}  // namespace velloran

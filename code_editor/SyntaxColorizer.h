#pragma once

#include "code_editor/CodeLine.h"
#include "code_editor/SyntaxLanguage.h"

#include <array>
#include <cstddef>
#include <regex>
#include <string>
#include <vector>

namespace velloran {

// The two passes that colour the document. The comment scan walks lines in order and sets the
// comment, string and preprocessor flags, carrying its state from line to line; the token pass
// sets each glyph's colour slot and looks only at its own line.

// Marks comments, strings and preprocessor lines, one line at a time in document order.
class CommentScanner {
public:
    explicit CommentScanner(const SyntaxLanguage& language);

    // Scans one line that starts in `state`; returns the state the next line starts in.
    CommentScanState scanLine(CodeLine& line, CommentScanState state) const;

private:
    const SyntaxLanguage& language_;
    // Bytes that may change the scan state; every other byte only takes the current flags.
    std::array<bool, 256> special_{};
};

struct CompiledTokenRule {
    std::regex pattern;
    ColorSlot slot;
};

// Compiles the language's token rules in order. A rule that is not a valid regular expression is
// reported on stderr and left out, so one bad rule does not stop the others from colouring.
std::vector<CompiledTokenRule> compileTokenRules(const SyntaxLanguage& language);

// The longest token a regular-expression rule matches: the rest of a longer one is coloured as
// what follows it.
inline constexpr std::ptrdiff_t MaxTokenRuleLength = 512;

// Colours one line's glyphs from its tokens. `scratch` is reused between calls to avoid allocating.
void colorizeLine(std::vector<CodeGlyph>& glyphs, const SyntaxLanguage& language,
                  const std::vector<CompiledTokenRule>& rules, std::string& scratch);

// The slot of an identifier after the keyword and known-word lookups.
ColorSlot classifyIdentifier(std::string_view word, bool onPreprocessorLine, const SyntaxLanguage& language);

}  // namespace velloran

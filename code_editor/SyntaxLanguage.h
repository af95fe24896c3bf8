#pragma once

#include "code_editor/ColorSlot.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velloran {

// Hash that lets the word tables be searched with a string_view, without building a string.
struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
};
using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;
using WordDeclarations = std::unordered_map<std::string, std::string, WordHash, std::equal_to<>>;

// Finds the next token in [begin, end): sets its bounds and colour and returns true, or returns
// false when no token starts there. A token may start after `begin` (leading blanks are skipped).
using Tokenizer = bool (*)(const char* begin, const char* end, const char*& tokenBegin, const char*& tokenEnd,
                           ColorSlot& slot);

// How one language is coloured: its words, its comment and preprocessor markers, and either a
// hand-written tokenizer or a list of regular-expression token rules (ECMAScript syntax).
struct SyntaxLanguage {
    std::string name;
    WordSet keywords;                     // drawn as KeywordText
    WordDeclarations knownIdentifiers;    // drawn as KnownIdentifierText, text shown on hover
    WordDeclarations preprocIdentifiers;  // drawn as PreprocIdentifierText, text shown on hover
    std::string commentStart = "/*";
    std::string commentEnd = "*/";
    std::string singleLineComment = "//";
    char preprocChar = '#';
    bool autoIndentation = true;  // a new line copies the leading blanks of its line
    Tokenizer tokenizer = nullptr;
    std::vector<std::pair<std::string, ColorSlot>> tokenRules;  // used when the tokenizer finds nothing
    bool caseSensitive = true;                                  // when false, words are upper-cased before lookup

    // C and C++; the shader editor adds the GLSL words to it.
    static const SyntaxLanguage& CppLanguage();
    // HLSL through regular-expression rules; the language of a new editor.
    static const SyntaxLanguage& HlslLanguage();
};

// The hand-written tokenizer of CppLanguage.
bool tokenizeCpp(const char* begin, const char* end, const char*& tokenBegin, const char*& tokenEnd, ColorSlot& slot);

}  // namespace velloran

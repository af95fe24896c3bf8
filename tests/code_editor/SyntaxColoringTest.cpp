/*
 * Checks how CodeEditorModel colours text, by turning the glyphs of each line into strings of
 * letters that can be compared. Two results are kept apart on a glyph: the colour slot of its
 * token, and flags for comments and preprocessor lines. glyphColor combines them for drawing, so a
 * word in a comment still has its own slot. Colouring runs in steps over a pending range of lines;
 * the colored helper runs it to the end, while the later tests call colorizeStep themselves to see
 * how far a step goes and whether edits keep the flags right.
 */
#include "code_editor/CodeEditorModel.h"
#include "code_editor/Palette.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

using namespace velloran;

namespace {

// One letter per glyph for its colour slot.
char slotLetter(ColorSlot slot) {
    // Slots that no token should get, such as the comment and selection colours, fall to "?" and
    // make a comparison fail.
    switch (slot) {
        case ColorSlot::PlainText: return '.';
        case ColorSlot::KeywordText: return 'K';
        case ColorSlot::NumberText: return 'N';
        case ColorSlot::StringText: return 'S';
        case ColorSlot::CharLiteralText: return 'C';
        case ColorSlot::PunctuationText: return 'P';
        case ColorSlot::PreprocessorText: return 'R';
        case ColorSlot::IdentifierText: return 'I';
        case ColorSlot::KnownIdentifierText: return 'W';
        case ColorSlot::PreprocIdentifierText: return 'D';
        default: return '?';
    }
}

// One letter per glyph for its comment flags: L line comment, B block comment, . neither.
char commentLetter(const CodeGlyph& g) { return g.inLineComment ? 'L' : g.inBlockComment ? 'B' : '.'; }

std::vector<std::string> describeLines(const CodeEditorModel& model, char (*describe)(const CodeGlyph&)) {
    std::vector<std::string> result;
    for (const CodeLine& line : model.lines()) {
        std::string text;
        for (const CodeGlyph& g : line.glyphs) text += describe(g);
        result.push_back(text);
    }
    return result;
}

std::vector<std::string> slots(const CodeEditorModel& model) {
    return describeLines(model, [](const CodeGlyph& g) { return slotLetter(g.colorSlot); });
}
std::vector<std::string> comments(const CodeEditorModel& model) { return describeLines(model, commentLetter); }
std::vector<std::string> preprocessor(const CodeEditorModel& model) {
    return describeLines(model, [](const CodeGlyph& g) { return g.inPreprocessor ? 'R' : '.'; });
}

void colorizeAll(CodeEditorModel& model) {
    // The limit ends the loop if colouring never finishes, so that a test fails instead of
    // hanging.
    for (int guard = 0; model.colorizePending() && guard < 100000; ++guard) model.colorizeStep();
}

CodeEditorModel colored(const std::string& text, const SyntaxLanguage& language = SyntaxLanguage::CppLanguage()) {
    CodeEditorModel model;
    model.setLanguage(language);
    model.setText(text);
    colorizeAll(model);
    return model;
}

}  // namespace

TEST(SyntaxColoring, CppTokensGetTheirSlots) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A sign straight before a digit belongs to the number, as in "x-1", but "a - 1" has a
    // separate operator. A number that breaks off is taken apart: in "2.0e+" the digits are plain,
    // "." and "+" are punctuation and "e" is an identifier. The last case keeps float as a
    // keyword, because tokens are found without regard to comments.
    const Case cases[] = {
        {"(", "P"},
        {"x-1", "INN"},
        {"a - 1", "I.P.N"},
        {"float v = 1.5e3f;", "KKKKK.I.P.NNNNNNP"},
        {".5+0x1Fu", "NNNNNNNN"},
        {"0b101 12uL 3.f", "NNNNN.NNNN.NNN"},
        {"1e", ".I"},        // an exponent without digits is no number
        {"2.0e+", ".P.IP"},  // nor is one that stops at its sign
        {"abs(y) max", "WWWPIP.WWW"},
        {"\"a\\\"b\" 'c' '\\n'", "SSSSSS.CCC.CCCC"},
        {"\"\\\\\" x", "SSSS.I"},  // an escaped backslash does not escape the closing quote
        {"a \"b c", "I..I.I"},     // no closing quote: no string token
        {"$@#\\", "...."},
        {"#define N 4", ".IIIIII.I.N"},
        {"// float", "PP.KKKKK"},
    };
    for (const Case& c : cases) {
        const CodeEditorModel model = colored(c.text);
        EXPECT_EQ(slots(model)[0], c.expected) << c.text;
    }
}

TEST(SyntaxColoring, CommentScanMarksCommentsStringsAndPreprocessorLines) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> expected;
    };
    // The scan carries its state over line ends, even an open quote: after the unterminated quote,
    // "// c" lies inside a string, and only the quote on the third line lets "// d" be a comment.
    // A line comment goes on only if its line ends in a backslash. In slash-star-slash the star
    // cannot serve both opener and closer, so that comment runs on to the closer in the next line.
    const Case cases[] = {
        {"block comment runs across lines", "a /* b\nc\nd */ e", {"..BBBB", "B", "BBBB.."}},
        {"unclosed block comment runs to the end", "x/*\ny\n", {".BB", "B", ""}},
        {"line comment ends with its line", "a // b\nc", {"..LLLL", "."}},
        {"backslash carries a line comment on", "// a \\\nb\nc", {"LLLLLL", "L", "."}},
        {"a slash-star-slash does not close itself", "/*/ a\nb */c", {"BBBBB", "BBBB."}},
        {"slashes inside a block comment stay in it", "/* http://x */ y", {"BBBBBBBBBBBBBB.."}},
        {"quotes inside comments start no string", "// \"q\n/* \" */ x\n// z", {"LLLLL", "BBBBBBB..", "LLLL"}},
        {"comment markers inside strings are text", "\"/*\" a // b", {".......LLLL"}},
        {"unterminated quote hides later comments until the next quote",
         "a \"b\n// c\n\" // d",
         {"....", "....", "..LLLL"}},
        {"doubled quote stays inside the string", "\"a\"\"/*\" x", {"........."}},
    };
    for (const Case& c : cases) {
        const CodeEditorModel model = colored(c.text);
        EXPECT_EQ(comments(model), c.expected) << c.name;
    }

    // The "#" counts only as the first character after blanks, so the one behind "int z;" marks
    // nothing. The trailing backslash carries the flag to the next line, where the leading blanks
    // get it too.
    const CodeEditorModel model = colored("  # if X \\\n  Y\nint z; # q");
    EXPECT_EQ(preprocessor(model), (std::vector<std::string>{"..RRRRRRRR", "RRR", ".........."}));
}

TEST(SyntaxColoring, PreprocessorIdentifiersAreLookedUpOnlyOnPreprocessorLines) {
    SyntaxLanguage language = SyntaxLanguage::CppLanguage();
    language.preprocIdentifiers.emplace("GL_ES", "Defined by OpenGL ES");
    const CodeEditorModel model = colored("#ifdef GL_ES\nGL_ES for", language);
    EXPECT_EQ(slots(model), (std::vector<std::string>{".IIIII.DDDDD", "DDDDD.KKK"}));

    language.caseSensitive = false;
    // With case ignored, the list holds its word in capitals and "Float" must still match.
    language.keywords = {"FLOAT"};
    EXPECT_EQ(slots(colored("Float x", language))[0], "KKKKK.I");
}

// A comment flag beats the token's slot. On a preprocessor line the two colours are averaged byte
// by byte: 0xAA and 0x40 give (170 + 64) / 2 = 117 = 0x75, and 0xAA and 0x80 give (170 + 128) / 2
// = 149 = 0x95.
TEST(SyntaxColoring, DrawColourLetsCommentsWinAndBlendsPreprocessorLines) {
    const CodeEditorModel model = colored("// float\n#define X\n/* if */");
    const CodeGlyph& keywordInComment = model.lines()[0].glyphs[3];
    EXPECT_EQ(keywordInComment.colorSlot, ColorSlot::KeywordText);
    EXPECT_EQ(glyphColor(keywordInComment, DarkPalette), DarkPalette[size_t(ColorSlot::LineCommentText)]);
    EXPECT_EQ(glyphColor(model.lines()[2].glyphs[3], DarkPalette), DarkPalette[size_t(ColorSlot::BlockCommentText)]);
    // IdentifierText FFAAAAAA halfway to PreprocessorText FF408080, byte by byte, rounding down.
    EXPECT_EQ(glyphColor(model.lines()[1].glyphs[1], DarkPalette), 0xFF759595u);
    EXPECT_EQ(withAlphaScaled(DarkPalette, 0.5f)[size_t(ColorSlot::SelectionFill)], 0x40A06020u);
}

TEST(SyntaxColoring, HlslRulesColourThroughRegularExpressions) {
    // Rules are tried in order, so the decimal rule takes the "0" of "0x1F" first.
    const CodeEditorModel model = colored("#include \"a.h\"\nfloat4 c = tex2D(s, uv) * -2.5f + 0x1F;\nchar k = 'a';",
                                          SyntaxLanguage::HlslLanguage());
    // The "x1F" after the "0" becomes an identifier, and "char" is one as well, since it is no
    // keyword of this language.
    EXPECT_EQ(slots(model),
              (std::vector<std::string>{"RRRRRRRR.SSSSS", "KKKKKK.I.P.WWWWWPIP.IIP.P.NNNNN.P.NIIIP", "IIII.I.P.CCCP"}));
}

// Token rules are regular expressions; a token far longer than any real one (a pasted line of
// data) is coloured in bounded pieces instead of exhausting the matcher's stack.
TEST(SyntaxColoring, RulesColourLinesOfAnyLength) {
    struct Case {
        const char* what;
        std::string line;
        ColorSlot first;
    };
    // A piece of a long identifier or number is still a valid token, so its first glyph keeps the
    // colour. A string needs its closing quote in the same piece; with 100000 characters in
    // between none matches, and the opening quote stays plain.
    const Case cases[] = {
        {"a long string", "\"" + std::string(100000, 'a') + "\"", ColorSlot::PlainText},
        {"a short string", "\"" + std::string(100, 'a') + "\"", ColorSlot::StringText},
        {"a long identifier", std::string(100000, 'a'), ColorSlot::IdentifierText},
        {"a long number", std::string(100000, '7'), ColorSlot::NumberText},
    };
    for (const Case& c : cases) {
        const CodeEditorModel model = colored(c.line, SyntaxLanguage::HlslLanguage());
        ASSERT_EQ(model.lines().size(), 1u) << c.what;
        EXPECT_EQ(model.lines()[0].glyphs[0].colorSlot, c.first) << c.what;
    }
}

TEST(SyntaxColoring, EachStepColoursABoundedNumberOfLines) {
    struct Case {
        const char* name;
        const SyntaxLanguage& language;
        int lines;
        int perStep;
    };
    const Case cases[] = {
        {"tokenizer", SyntaxLanguage::CppLanguage(), 25000, CodeEditorModel::LinesPerStepWithTokenizer},
        {"token rules", SyntaxLanguage::HlslLanguage(), 25, CodeEditorModel::LinesPerStepWithRules},
    };
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < c.lines; ++i) text += "x = 1;\n";
        CodeEditorModel model;
        model.setLanguage(c.language);
        model.setText(text);
        model.colorizeStep();
        // The range's lower end is the next line to colour, and the two checks below look at both
        // sides of that border. The line counts are chosen so that two full steps leave lines over
        // and the third finishes them.
        EXPECT_EQ(model.colorRangeMin(), c.perStep) << c.name;
        EXPECT_EQ(model.lines()[c.perStep - 1].glyphs[0].colorSlot, ColorSlot::IdentifierText) << c.name;
        EXPECT_EQ(model.lines()[c.perStep].glyphs[0].colorSlot, ColorSlot::PlainText) << c.name;
        model.colorizeStep();
        EXPECT_EQ(model.colorRangeMin(), 2 * c.perStep) << c.name;
        model.colorizeStep();
        EXPECT_FALSE(model.colorizePending()) << c.name;
        // A finished model holds an inverted range, with its minimum above its maximum.
        EXPECT_EQ(model.colorRangeMin(), INT_MAX) << c.name;
        EXPECT_EQ(model.colorRangeMax(), 0) << c.name;
    }
}

TEST(SyntaxColoring, EditsRecolourOnlyTheLinesAroundThem) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "a b\n";
    CodeEditorModel model = colored(text);
    model.setCursorPosition({50, 1});
    model.enterCharacter('(', false);
    EXPECT_EQ(model.colorRangeMin(), 49);
    EXPECT_EQ(model.colorRangeMax(), 52);
    model.colorizeStep();
    EXPECT_EQ(slots(model)[50], "IP.I");
    EXPECT_FALSE(model.colorizePending());
}

TEST(SyntaxColoring, EditsRescanCommentsOnLaterLines) {
    CodeEditorModel model = colored("a\n/* b\nc\nd */ e\nf");
    model.setSelection({0, 1}, {2, 0});
    model.deleteForward();  // joins "a" and "c": the comment opener is gone
    model.colorizeStep();
    EXPECT_EQ(comments(model), (std::vector<std::string>{"..", "......", "."}));
    model.undo();
    model.colorizeStep();
    EXPECT_EQ(comments(model), (std::vector<std::string>{".", "BBBB", "B", "BBBB..", "."}));
    model.setCursorPosition({4, 1});
    model.setSelection({4, 1}, {4, 1});
    // The slash alone opens nothing. The star completes the opener, so the scan has to take in the
    // glyph before the typed one.
    model.enterCharacter('/', false);
    model.enterCharacter('*', false);
    model.colorizeStep();
    EXPECT_EQ(comments(model).back(), ".BB");
}

// After any sequence of edits, the comment flags kept up to date step by step must equal those of a
// document scanned from scratch.
TEST(SyntaxColoring, IncrementalCommentScanMatchesAFullScan) {
    // The fixed seed repeats the same edits on every run with one standard library; another may
    // draw differently, as the standard does not lay down how the distributions pick their
    // numbers.
    std::mt19937 random(1234);
    // Apart from the blank and the "a", these characters can open, close or continue something in
    // the scan. The line break is listed twice, so it comes up two times in nine.
    const std::string alphabet = "/*\"\\\n\n a#";
    CodeEditorModel model;
    model.setLanguage(SyntaxLanguage::CppLanguage());
    model.setText("int a; /* x */\n// y\n\"s\"\n#define Q \\\n  1\n");
    colorizeAll(model);
    for (int step = 0; step < 400; ++step) {
        const int line = std::uniform_int_distribution<int>(0, model.lineCount() - 1)(random);
        const int column = std::uniform_int_distribution<int>(0, model.lineMaxColumn(line))(random);
        model.setCursorPosition({line, column});
        // Out of ten draws, on average six insert a character, two are a backspace, one deletes a
        // range and one undoes.
        const int action = std::uniform_int_distribution<int>(0, 9)(random);
        if (action < 6) {
            model.enterCharacter(static_cast<unsigned char>(
                                     alphabet[std::uniform_int_distribution<int>(0, alphabet.size() - 1)(random)]),
                                 false);
        } else if (action < 8) {
            model.backspace();
        } else if (action < 9) {
            // The range ends at column 1, up to two lines further down. On the last line that can
            // be before the cursor, so setSelection also gets its ends in reverse order.
            model.setSelection({line, column}, {std::min(line + 2, model.lineCount() - 1), 1});
            model.deleteForward();
        } else {
            model.undo(std::uniform_int_distribution<int>(1, 3)(random));
        }
        model.colorizeStep();
        const CodeEditorModel fresh = colored(model.getText());
        // The test stops at the first mismatch, because later steps build on the same flags.
        // Colour slots are not compared.
        ASSERT_EQ(comments(model), comments(fresh)) << "step " << step << ":\n" << model.getText();
        ASSERT_EQ(preprocessor(model), preprocessor(fresh)) << "step " << step << ":\n" << model.getText();
    }
}

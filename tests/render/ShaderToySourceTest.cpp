/*
 * Checks the text handling behind ShaderToy support on plain strings, with no shader compiled. The
 * functions under test decide whether a source follows the mainImage convention, pick a GLSL
 * version and extensions, and build the text for the driver: a prologue ending in a "#line"
 * directive, the user's lines, and a closing main. Most tests are tables of labelled cases, and
 * linesOf and userPart take the built text apart so it can be compared line by line. The last
 * tests cover the computed inputs, time delta and date; the date test changes the process's time
 * zone for a moment and restores it.
 */
#include "render/ShaderToySource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/ShaderSources.h"
#include "tests/support/TestSupport.h"

using namespace velloran;

namespace {

// Splits at line feeds and drops them. A final line feed adds no empty line, so "a\nb" and
// "a\nb\n" both give two lines, and an empty text gives none. Carriage returns stay in the line,
// which the macro test depends on.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // The last line has no line feed after it; it is taken whole and the loop ends, as there
        // is no next start to move to.
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The lines the driver gets for the user's text: those after the "#line" directive, without the
// closing main.
std::vector<std::string> userPart(const std::string& driverText) {
    // The search stops at the first "#line " directive. That is the prologue's own, since the
    // prologue comes before the user's text, so directives written by the user stay in the result.
    std::vector<std::string> lines = linesOf(driverText);
    const auto directive =
        std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("#line "); });
    EXPECT_NE(directive, lines.end()) << driverText;
    // The expectation above doesn't stop the test, so this return keeps directive + 1 from
    // stepping past the end of the list.
    if (directive == lines.end()) return {};
    EXPECT_EQ(lines.back(), "void main() { mainImage(fragColor, gl_FragCoord.xy); }");
    return {directive + 1, lines.end() - 1};
}

// Four lines with a final line feed, and no main, version line or header. The tests put text
// before or after it and count line numbers from it.
const std::string Body =
    "void mainImage(out vec4 o, in vec2 p)\n"
    "{\n"
    "    o = vec4(p, 0.0, 1.0);\n"
    "}\n";

}  // namespace

// The version comes from the start of the driver's reported string and is held between 150 and
// 330.
TEST(ShaderToySource, VersionIsTheHighestFrom150To330) {
    struct Case {
        const char* reported;
        int version;
    };
    // "4.50" is lowered to 330 and "1.40" raised to 150, while "3.3" and "3.30" mean the same.
    // Text without a major and minor number, such as "Mesa" or a lone "4", falls back to 150.
    const Case cases[] = {
        {"4.50 (Core Profile) Mesa 23.2.1", 330},
        {"4.60 NVIDIA", 330},
        {"3.30", 330},
        {"3.3", 330},
        {"1.50 NVIDIA via Cg compiler", 150},
        {"1.40", 150},
        {"", 150},
        {"Mesa", 150},
        {"4", 150},
    };
    for (const Case& c : cases) EXPECT_EQ(shaderToyGlslVersion(c.reported), c.version) << '"' << c.reported << '"';
}

TEST(ShaderToySource, ExtensionsAreEnabledOnlyWhenTheDriverHasThemAndTheVersionLacksThem) {
    // GL_ARB_texture_float is listed by the driver but expected in no result: an extension is
    // enabled because the shaders need it, not because the driver offers it.
    const std::vector<std::string> all = {"GL_ARB_texture_float", "GL_ARB_shading_language_420pack",
                                          "GL_ARB_shader_bit_encoding"};
    struct Case {
        const char* label;
        const char* version;
        std::vector<std::string> driver;
        std::vector<std::string> enabled;
    };
    // Bit encoding is part of GLSL 3.30, so it is enabled on 1.50 only; the 420pack extension is
    // enabled on both versions when the driver lists it.
    const Case cases[] = {
        {"3.30 with both", "4.50", all, {"GL_ARB_shading_language_420pack"}},
        {"1.50 with both", "1.50", all, {"GL_ARB_shading_language_420pack", "GL_ARB_shader_bit_encoding"}},
        {"1.50 with none", "1.50", {"GL_ARB_texture_float"}, {}},
    };
    for (const Case& c : cases) {
        const GlslTarget target = chooseGlslTarget(c.version, c.driver);
        EXPECT_EQ(target.extensions, c.enabled) << c.label;
    }
    // The extension line has to follow the version line directly, because GLSL wants #extension
    // before any ordinary code.
    const std::string text = driverFragmentSource(Body, chooseGlslTarget("4.50", all));
    EXPECT_TRUE(text.starts_with("#version 330\n#extension GL_ARB_shading_language_420pack : enable\n")) << text;
}

// The convention needs a mainImage with a body and no main of the source's own. Getting it wrong
// either way breaks the shader: a second main would be added, or none at all.
TEST(ShaderToySource, TheConventionIsAMainImageDefinitionWithoutMain) {
    struct Case {
        const char* label;
        std::string source;
        bool convention;
    };
    // Comments and the bodies of other macros don't count as code, with or without a line
    // continuation. A prototype or a call is not a definition either, so "main();" inside
    // mainImage leaves the source in the convention. The header's own define of mainImage must not
    // count as the user's.
    const Case cases[] = {
        {"plain", Body, true},
        {"behind the header", withShaderToyHeader(Body), true},
        {"default project", defaultFragmentSource(), true},
        {"own main", "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", false},
        {"both", Body + "void main() { mainImage(gl_FragData[0], gl_FragCoord.xy); }\n", false},
        {"header and own main", withShaderToyHeader("void main() { fragColor = vec4(1.0); }\n"), false},
        {"main only in a comment", Body + "// void main() { }\n/* void main() {} */\n", true},
        {"mainImage only in a comment", "// void mainImage(out vec4 c, in vec2 p) {}\n", false},
        {"a prototype only", "void mainImage(out vec4 c, in vec2 p);\n", false},
        {"the header's define only", std::string(ShaderToyHeader), false},
        {"a main inside a directive", "#define RUN void main() { }\n" + Body, true},
        {"a continued directive", "#define RUN \\\n void main() { }\n" + Body, true},
        {"a call of main", "void mainImage(out vec4 c, in vec2 p) { main(); }\n", true},
        {"nested parentheses", "void mainImage(out vec4 c, in vec2 p /* (x) */ ) { c = vec4((1.0)); }\n", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(usesMainImageConvention(c.source), c.convention) << c.label;
}

// A main counts only where the driver certainly compiles it; pasted code keeps its author's own
// main behind guards ShaderToy never enables.
TEST(ShaderToySource, AMainTheDriverMaySkipIsNoMain) {
    // Appended to Body in each case below. A true convention therefore means that this main was
    // disregarded, and false that it was counted.
    const std::string main = "void main() { mainImage(gl_FragColor, gl_FragCoord.xy); }\n";
    struct Case {
        const char* label;
        std::string tail;  // after Body
        bool convention;
    };
    // Where a condition depends on the driver, as with __VERSION__, neither the #if branch nor its
    // #else counts as certainly compiled. Names the source doesn't define are taken as undefined:
    // with A unknown, "defined(A) && A > 1" fails, then "!defined(A) && (2 >= 1)" holds, and the
    // main under that #elif counts. In nested blocks each level must be compiled.
    const Case cases[] = {
        {"#ifdef of a name nobody defines", "#ifdef SOME_LOCAL_BUILD\n" + main + "#endif\n", true},
        {"#if 0", "#if 0\n" + main + "#endif\n", true},
        {"#ifdef GL_ES: a desktop driver has no GL_ES", "#ifdef GL_ES\n" + main + "#endif\n", true},
        {"a condition only the driver knows", "#if __VERSION__ >= 300\n" + main + "#endif\n", true},
        {"an extension's name", "#ifdef GL_ARB_gpu_shader5\n" + main + "#endif\n", true},
        {"the #else after an unknown condition", "#if __VERSION__ < 300\n#else\n" + main + "#endif\n", true},
        {"nested in a compiled block", "#ifndef SOME_LOCAL_BUILD\n#ifdef OTHER\n" + main + "#endif\n#endif\n", true},
        {"a define made in a skipped block", "#ifdef A\n#define B\n#endif\n#ifdef B\n" + main + "#endif\n", true},
        {"a define taken back", "#define B\n#undef B\n#ifdef B\n" + main + "#endif\n", true},
        {"a continued condition", "#if defined(A) || \\\n    defined B\n" + main + "#endif\n", true},
        {"an #elif after a taken branch", "#if 1\n#elif 1\n" + main + "#endif\n", true},
        {"at top level after a guarded one", "#ifdef A\n" + main + "#endif\n" + main, false},
        {"#ifndef GL_ES", "#ifndef GL_ES\n" + main + "#endif\n", false},
        {"#if 1", "#if 1\n" + main + "#endif\n", false},
        {"the #else of a name nobody defines", "#ifdef SOME_LOCAL_BUILD\n#else\n" + main + "#endif\n", false},
        {"an #elif that holds", "#if defined(A) && A > 1\n#elif !defined(A) && (2 >= 1)\n" + main + "#endif\n", false},
        {"the source's own define", "#define LOCAL 1\n#if LOCAL == 1\n" + main + "#endif\n", false},
        {"the source's own define, #ifdef", "#define LOCAL\n#ifdef LOCAL\n" + main + "#endif\n", false},
        {"nested, every level compiled", "#ifndef A\n# if 2 > 1\n" + main + "# endif\n#endif\n", false},
        {"after a closed block", "#ifdef A\n#endif\n" + main, false},
        {"an #endif too many", "#endif\n" + main, false},
    };
    for (const Case& c : cases) EXPECT_EQ(usesMainImageConvention(Body + c.tail), c.convention) << c.label;
    // A mainImage the driver skips is none either.
    EXPECT_FALSE(usesMainImageConvention("#if 0\n" + Body + "#endif\n"));
}

// Golfed shaders define mainImage as a macro that ShaderToy's own main expands; such a source
// gets the epilogue, on a line of its own whatever the text's last line is.
TEST(ShaderToySource, AMacroMainImageGetsTheEpilogueOnALineOfItsOwn) {
    // Has no final line feed on purpose. A closing main appended straight after it would become
    // part of the macro's body.
    const std::string macro = "#define mainImage(O,u) O = vec4(u / iResolution.xy, 0.0, 1.0)";
    struct Case {
        const char* label;
        std::string source;
        bool convention;
        std::string lastUserLine;  // the line before the epilogue (when in the convention)
    };
    // The case ending in a backslash expects an empty line before the closing main: the backslash
    // joins the next line to the macro, so a blank one must take that place. The carriage return
    // case keeps its "\r", as the user's text isn't normalised. Cases outside the convention leave
    // lastUserLine empty, and it isn't compared.
    const Case cases[] = {
        {"no final line feed", macro, true, macro},
        {"a final line feed", macro + "\n", true, macro},
        {"a final carriage return and line feed", macro + "\r\n", true, macro + "\r"},
        {"spaced", "  #  define  mainImage( O , u ) O = vec4(1.0)", true,
         "  #  define  mainImage( O , u ) O = vec4(1.0)"},
        {"after Common macros",
         "#define R iResolution.xy\n#define T iTime\n#define mainImage(O,u) O = vec4(u / R, T, 1.0)", true,
         "#define mainImage(O,u) O = vec4(u / R, T, 1.0)"},
        {"continued over lines, ending in a backslash", "#define mainImage(O,u) \\\n  O = vec4(1.0); \\", true, ""},
        {"a comment after it", macro + " // golfed", true, macro + " // golfed"},
        {"a macro that defines the function",
         "#define mainImage(O,u) void mainImage(out vec4 O, vec2 u)\nmainImage(O,u) { O = vec4(1.0); }", true,
         "mainImage(O,u) { O = vec4(1.0); }"},
        {"behind #if 0", "#if 0\n" + macro + "\n#endif\n", false, ""},
        {"behind #ifdef GL_ES", "#ifdef GL_ES\n" + macro + "\n#endif\n", false, ""},
        {"with its own main", macro + "\nvoid main() { }\n", false, ""},
        {"another name", "#define mainImageX(O,u) O = vec4(1.0)", false, ""},
        {"an object-like macro of another name", "#define main_Image 1", false, ""},
        {"only in a comment", "// " + macro, false, ""},
    };
    const GlslTarget target{330, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(usesMainImageConvention(c.source), c.convention);
        const std::string text = driverFragmentSource(c.source, target);
        // Outside the convention the text must come back unchanged, so there is no closing main to
        // look for.
        if (!c.convention) {
            EXPECT_EQ(text, c.source);
            continue;
        }
        const std::vector<std::string> lines = linesOf(text);
        // Fatal, because the check of the line before the last indexes with size() - 2, which
        // would wrap around on a shorter list.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), "void main() { mainImage(fragColor, gl_FragCoord.xy); }");
        EXPECT_EQ(lines[lines.size() - 2], c.lastUserLine) << text;
        EXPECT_TRUE(text.ends_with("\n"));
    }
    // Behind the ShaderToy header, the header's own define of mainImage is not the user's.
    EXPECT_TRUE(usesMainImageConvention(withShaderToyHeader(macro)));
    EXPECT_FALSE(usesMainImageConvention(withShaderToyHeader("float f() { return 1.0; }\n")));
}

// The code scan is one pass over the text: no length of blanks, comments, line breaks or
// nesting makes it recurse deeper.
TEST(ShaderToySource, CodeTokensAreFoundWhateverTheTextsShape) {
    // Long enough that a scan recursing once per character or per nesting level would risk running
    // out of stack.
    const std::string blanks(40000, ' ');
    const std::string lineBreaks(40000, '\n');
    struct Case {
        const char* label;
        std::string source;
        bool found;  // "mainSound" "(" "float"
    };
    // The tokens must follow one another as whole tokens, with only blanks, line breaks and
    // comments between them. So "mainSoundX" doesn't match, nor does "(int s, float t)", where
    // "int" comes before "float". An even number of negations leaves 1 as true, and the unclosed
    // parentheses make a malformed condition that must not hide the code after it.
    const Case cases[] = {
        {"plain", "vec2 mainSound(float t) { return vec2(0.0); }", true},
        {"40000 blanks before the parenthesis", "vec2 mainSound" + blanks + "(float t);", true},
        {"40000 blanks inside", "vec2 mainSound(" + blanks + "float t);", true},
        {"40000 line breaks", "vec2 mainSound" + lineBreaks + "(" + lineBreaks + "float t);", true},
        {"a long comment between", "vec2 mainSound /*" + blanks + "*/ (float t);", true},
        {"all inside a comment", "/* vec2 mainSound" + blanks + "(float t); */", false},
        {"a line comment of 40000 blanks", "//" + blanks + "mainSound(float", false},
        {"an unended comment", "vec2 mainSound /*" + blanks, false},
        {"another type", "vec2 mainSound" + blanks + "(int s, float t);", false},
        {"a longer name", "vec2 mainSoundX(float t);", false},
        {"40000 negations in a condition", "#if " + std::string(40000, '!') + "1\nvec2 mainSound(float t);\n#endif\n",
         true},
        {"40000 parentheses in a condition", "#if " + std::string(40000, '(') + "0\nvec2 mainSound(float t);\n#endif\n",
         true},
        {"a skipped block", "#if 0\nvec2 mainSound(float t);\n#endif\n", false},
        {"40000 unclosed calls",
         [] {
             // Opens 40000 calls without closing any, so a search for the matching parenthesis
             // runs to the end of the text each time it is tried.
             std::string text;
             for (int i = 0; i < 40000; ++i) text += "mainImage(";
             return text;
         }(),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(hasCodeTokens(c.source, {"mainSound", "(", "float"}), c.found) << c.label;
    // Takes the last case of the table, the unclosed calls, so that case has to stay last.
    EXPECT_FALSE(usesMainImageConvention(cases[std::size(cases) - 1].source));
    std::string declarations;
    // Repeats an unfinished declaration 40000 times; only the last one is followed by a name, and
    // channel 0 must still get its sampler type.
    for (int i = 0; i < 40000; ++i) declarations += "uniform sampler2D ";
    EXPECT_EQ(declaredChannelSamplers(declarations + "iChannel0;")[0], "sampler2D");
}

// A source behind the header is tried as written first, byte for byte; the ShaderToy form
// follows only for a mainImage source. Others have one form, as they always had.
TEST(ShaderToySource, SourcesBehindTheHeaderAreTriedAsWrittenFirst) {
    const GlslTarget target{330, {}};
    const std::string ownMain = "void main() { fragColor = vec4(1.0); }\n";
    // In the convention although it contains a main, because nothing defines the name guarding it.
    const std::string guarded = Body + "#ifdef SOME_LOCAL_BUILD\n" + ownMain + "#endif\n";
    struct Case {
        const char* label;
        std::string source;
        std::vector<std::string> texts;
    };
    // Two texts are expected only when the source starts with the header and is in the convention.
    // A single line feed before the header is enough to lose the attempt as written.
    const Case cases[] = {
        {"header and mainImage",
         withShaderToyHeader(Body),
         {withShaderToyHeader(Body), driverFragmentSource(withShaderToyHeader(Body), target)}},
        {"the default source",
         defaultFragmentSource(),
         {defaultFragmentSource(), driverFragmentSource(defaultFragmentSource(), target)}},
        {"header and a guarded main",
         withShaderToyHeader(guarded),
         {withShaderToyHeader(guarded), driverFragmentSource(withShaderToyHeader(guarded), target)}},
        {"header and its own main", withShaderToyHeader(ownMain), {withShaderToyHeader(ownMain)}},
        {"the header alone", std::string(ShaderToyHeader), {std::string(ShaderToyHeader)}},
        {"bare mainImage", Body, {driverFragmentSource(Body, target)}},
        {"a guarded main without the header", guarded, {driverFragmentSource(guarded, target)}},
        {"plain main",
         "#version 150\nout vec4 fragColor;\n" + ownMain,
         {"#version 150\nout vec4 fragColor;\n" + ownMain}},
        {"the header not at the start",
         "\n" + withShaderToyHeader(Body),
         {driverFragmentSource("\n" + withShaderToyHeader(Body), target)}},
    };
    // Compares the whole list, so the number of attempts and their order are checked along with
    // the texts.
    for (const Case& c : cases) EXPECT_EQ(fragmentCompileTexts(c.source, target), c.texts) << c.label;
    EXPECT_NE(driverFragmentSource(guarded, target), guarded) << "a guarded main gets the ShaderToy form";
}

TEST(ShaderToySource, OtherSourcesReachTheDriverUnchanged) {
    // The target carries an extension to show that not even an #extension line is added to a
    // source outside the convention.
    const GlslTarget target{330, {"GL_ARB_shading_language_420pack"}};
    for (const std::string& source : {std::string("#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"),
                                      std::string(), withShaderToyHeader("void main() { fragColor = vec4(1.0); }\n")})
        EXPECT_EQ(driverFragmentSource(source, target), source);
}

// Every line of the user's text keeps its number; only the lines the prologue replaces are
// blanked, and comments on them stay.
TEST(ShaderToySource, TheUsersLinesKeepTheirNumbers) {
    struct Case {
        const char* label;
        std::string source;
        std::vector<std::string> expected;  // the user's part of the driver's text, line by line
    };
    // Taken from Body by the same splitter that userPart uses, so both sides of the comparison
    // treat line ends alike.
    const std::vector<std::string> bodyLines = linesOf(Body);
    // Gives the expected lines for a source that has the given lines in front of Body. The
    // parameter is a copy, so it can be extended and returned.
    auto after = [&](std::vector<std::string> first) {
        first.insert(first.end(), bodyLines.begin(), bodyLines.end());
        return first;
    };
    const Case cases[] = {
        {"bare", Body, bodyLines},
        {"own version line", "#version 300 es\n" + Body, after({std::string(15, ' ')})},
        {"version after a comment", "// by someone\n  #  version 150 // old\n" + Body,
         after({"// by someone", std::string(17, ' ') + "// old"})},
        {"version inside a block comment stays", "/*\n#version 150\n*/\n" + Body, after({"/*", "#version 150", "*/"})},
        {"a later version line is the user's error", "\n" + Body + "#version 150\n",
         [&] {
             // The second version line isn't at the top of the source, so it is passed on for the
             // driver to complain about instead of being blanked.
             std::vector<std::string> lines = after({""});
             lines.push_back("#version 150");
             return lines;
         }()},
        {"no final line feed", Body.substr(0, Body.size() - 1), bodyLines},
        {"behind the header", withShaderToyHeader(Body), after(std::vector<std::string>(16, std::string()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string text = driverFragmentSource(c.source, GlslTarget{330, {}});
        EXPECT_EQ(userPart(text), c.expected) << text;
        // On 3.30 the directive gives the number of the line right after it, so the user's first
        // line is announced as 1.
        EXPECT_NE(text.find("\n#line 1\n"), std::string::npos);
    }
    // 1.50 counts "#line n" as the number of the line before the next one.
    EXPECT_NE(driverFragmentSource(Body, GlslTarget{150, {}}).find("\n#line 0\n"), std::string::npos);

    // The text's own directives mean what 3.30 makes of them on either version.
    const std::string numbered = "#line 1 1\nfloat f() { return 1.0; }\n  # line 7 0\n" + Body;
    const std::string on150 = driverFragmentSource(numbered, GlslTarget{150, {}});
    EXPECT_NE(on150.find("\n#line 0 1\n"), std::string::npos) << on150;
    EXPECT_NE(on150.find("\n  # line 6 0\n"), std::string::npos) << on150;
    const std::string on330 = driverFragmentSource(numbered, GlslTarget{330, {}});
    EXPECT_NE(on330.find("\n  # line 7 0\n"), std::string::npos) << on330;
}

TEST(ShaderToySource, AChannelTheTextDeclaresItselfIsNotDeclaredAgain) {
    // A second declaration as sampler2D would clash with the user's samplerCube, so the prologue
    // leaves out channel 1 alone and still declares its neighbours.
    const std::string text = driverFragmentSource("uniform samplerCube iChannel1;\n" + Body, GlslTarget{330, {}});
    EXPECT_EQ(text.find("uniform sampler2D iChannel1;"), std::string::npos) << text;
    EXPECT_NE(text.find("uniform sampler2D iChannel0;"), std::string::npos) << text;
    EXPECT_NE(text.find("uniform sampler2D iChannel2;"), std::string::npos) << text;
}

TEST(ShaderToySource, TheHeaderKeepsItsOwnNamesAndGetsItsChannelSamplers) {
    const GlslTarget target{330, {}};
    // The same body in both forms, so a difference between the two texts comes from the header.
    const std::string bare = driverFragmentSource(Body, target);
    const std::string behind = driverFragmentSource(withShaderToyHeader(Body), target);
    for (const char* declaration :
         {"uniform int sound;", "uniform float beat;", "uniform sampler2D tex;", "uniform vec2 resolution;",
          "uniform sampler2D tex1;", "uniform sampler2D tex2;", "uniform sampler2D tex3;"}) {
        EXPECT_NE(behind.find(declaration), std::string::npos) << declaration;
        EXPECT_EQ(bare.find(declaration), std::string::npos) << declaration << ": a bare shader may use the name";
    }
    // The standard inputs must be there in both forms. The leading blank keeps a name from
    // matching in the middle of a longer word.
    for (const char* input : ShaderToyInputNames) {
        EXPECT_NE(bare.find(std::string(" ") + input), std::string::npos) << input;
        EXPECT_NE(behind.find(std::string(" ") + input), std::string::npos) << input;
    }
    // A body behind the header that declared a channel sampler itself keeps its declaration alone.
    const std::string declaring =
        driverFragmentSource(withShaderToyHeader("uniform sampler2D tex2, tex1;\n" + Body), target);
    // Both names come from one comma-separated declaration in reverse order, so the scan has to
    // read the whole list and not only its first name. tex3 isn't in it and is still declared by
    // the prologue.
    EXPECT_EQ(declaring.find("uniform sampler2D tex1;"), std::string::npos);
    EXPECT_EQ(declaring.find("uniform sampler2D tex2;"), std::string::npos);
    EXPECT_NE(declaring.find("uniform sampler2D tex3;"), std::string::npos);
}

// A shader loop may step by this value, and a step of zero would keep such a loop from ending.
TEST(ShaderToySource, TimeDeltaIsNeverZero) {
    struct Case {
        const char* label;
        float advance, bpm, frameRate, delta;
    };
    // A positive advance is used as it is. Otherwise the delta is one frame's worth of beats, bpm
    // / 60 / frameRate: 120 bpm at 60 frames gives 2 / 60. Without a tempo one beat per second is
    // assumed, giving 1 / 60, and without a frame rate 60 frames per second.
    const Case cases[] = {
        {"moving forward", 0.25f, 120.0f, 60.0f, 0.25f}, {"first or paused frame", 0.0f, 120.0f, 60.0f, 2.0f / 60.0f},
        {"rewound", -3.0f, 120.0f, 30.0f, 2.0f / 30.0f}, {"not a number", std::nanf(""), 120.0f, 60.0f, 2.0f / 60.0f},
        {"no tempo", 0.0f, 0.0f, 60.0f, 1.0f / 60.0f},   {"no frame rate yet", 0.0f, 120.0f, 0.0f, 2.0f / 60.0f},
    };
    for (const Case& c : cases) {
        const float delta = shaderToyTimeDelta(c.advance, c.bpm, c.frameRate);
        EXPECT_FLOAT_EQ(delta, c.delta) << c.label;
        // Guards the rule itself apart from the table's numbers; a NaN result would fail here too,
        // since it compares false with everything.
        EXPECT_GT(delta, 0.0f) << c.label;
    }
}

// Checks the date first from broken-down local time, then from Unix time, and expects the same
// four values.
TEST(ShaderToySource, DateCountsMonthsFromZeroAndTheDayInSeconds) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0. The year is converted to the full 2024,
    // while January stays 0 in the result.
    local.tm_year = 2024 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 31;
    local.tm_hour = 13;
    local.tm_min = 2;
    local.tm_sec = 5;
    const std::array<float, 4> date = shaderToyDate(local, 0.5);
    EXPECT_EQ(date[0], 2024.0f);
    EXPECT_EQ(date[1], 0.0f);
    EXPECT_EQ(date[2], 31.0f);
    // 13 hours, 2 minutes and 5 seconds are 46800 + 120 + 5, and the fraction passed separately
    // makes it 46925.5.
    EXPECT_FLOAT_EQ(date[3], 13 * 3600.0f + 2 * 60.0f + 5.5f);

    // The same from Unix time, in the local zone (here UTC), the fraction of a second kept.
    const char* zone = std::getenv("TZ");
    // Copied before TZ is changed, because the pointer from getenv may no longer be valid
    // afterwards. From then on zone itself only tells whether the variable was set.
    const std::string previousZone = zone ? zone : "";
    test::setEnvironment("TZ", "UTC");
    // Makes the C library read the changed TZ; the second call after the restore does the same for
    // the old zone, so later tests don't run in UTC.
    tzset();
    const std::array<float, 4> fromEpoch = shaderToyDateAt(1706706125.5);  // 2024-01-31 13:02:05.5 UTC
    test::setEnvironment("TZ", zone ? previousZone.c_str() : nullptr);
    tzset();
    // Exact comparison works because both ways lead to the same whole numbers and a half second,
    // which a float holds without rounding.
    EXPECT_TRUE(fromEpoch == date) << fromEpoch[0] << "-" << fromEpoch[1] << "-" << fromEpoch[2] << " " << fromEpoch[3];
}

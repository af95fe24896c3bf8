/*
 * These tests check three pieces of shader text handling: finding number literals with their
 * annotations, writing new values over them, and listing float uniforms that carry a range. The
 * scanning cases go through one helper that compares whole result lists, so an extra or missing
 * constant fails as well as a wrong one. The rewriting tests feed scanned positions back in with
 * the same text, because a position only has meaning for the text it came from.
 */
#include "render/SourceConstants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velloran;

namespace {

// One constant the scan should return. Rows without an annotated range expect the defaults 0 and
// 1, and line counts from 0.
struct Expected {
    std::string literal;
    int line;
    bool annotated;
    std::string name;
    float minValue;
    float maxValue;
};

// Returns void because ASSERT_EQ needs it. A wrong count leaves only this helper, so the remaining
// cases in the caller's table still run.
void expectConstants(const std::string& label, const std::string& source, const std::vector<Expected>& expected) {
    const std::vector<SourceConstant> found = scanConstants(source);
    ASSERT_EQ(found.size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const SourceConstant& c = found[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(label + ", constant " + std::to_string(i));
        EXPECT_EQ(c.literalText, e.literal);
        // The range is half-open: start is the literal's first character and end is one past its
        // last, so end - start is its length.
        EXPECT_EQ(source.substr(static_cast<std::size_t>(c.start), static_cast<std::size_t>(c.end - c.start)),
                  e.literal);
        EXPECT_EQ(c.line, e.line);
        EXPECT_EQ(c.annotated, e.annotated);
        EXPECT_EQ(c.name, e.name);
        EXPECT_FLOAT_EQ(c.minValue, e.minValue);
        EXPECT_FLOAT_EQ(c.maxValue, e.maxValue);
    }
}

}  // namespace

TEST(ScanConstants, LiteralsCommentsAndAnnotations) {
    struct Case {
        const char* label;
        std::string source;
        std::vector<Expected> expected;
    };
    // Longer than the 255 characters that are kept of a name, so the cut shows. The range after
    // the name must still be read.
    const std::string longName(300, 'n');
    // The rows pin down odd edges. A digit right after a letter is skipped, so "a12" yields "2"
    // and "1e5" only "1". A literal needs a character after it, so "0.5" at the very end is not
    // found. A bound that is no number reads as 0, not as the default 1. The zero-byte row passes
    // its length, 8 + 1 + 8 = 17, to keep the second statement in the string.
    const Case cases[] = {
        {"negative literal", "x = -1.0;", {{"-1.0", 0, false, "", 0, 1}}},
        {"minus after a letter", "x-1.0;", {{"1.0", 0, false, "", 0, 1}}},
        {"minus inside a run", "y = 2-1;", {{"2-1", 0, false, "", 0, 1}}},
        {"exponent ends the literal", "y = 1e5;", {{"1", 0, false, "", 0, 1}}},
        {"digit after a letter", "a12;", {{"2", 0, false, "", 0, 1}}},
        {"lone minus", "a = - b;", {}},
        {"literal at the end of the text", "x = 0.5", {}},
        {"line comment", "// 1.0 2.0\nx = 3.0;", {{"3.0", 1, false, "", 0, 1}}},
        {"block comment", "/* 1.0\n 2.0 */ 4.0;", {{"4.0", 1, false, "", 0, 1}}},
        {"lines", "x = 1.0;\ny = 2.0;", {{"1.0", 0, false, "", 0, 1}, {"2.0", 1, false, "", 0, 1}}},
        {"annotated", "float speed = 2.5; // @speed=[0:10]", {{"2.5", 0, true, "speed", 0, 10}}},
        {"colour row",
         "vec3 col = vec3(0.2, 0.4, 0.8); // @colour=[0:1]",
         {{"0.2", 0, true, "colour", 0, 1}, {"0.4", 0, true, "colour", 0, 1}, {"0.8", 0, true, "colour", 0, 1}}},
        {"block comment annotates only what comes before",
         "x = 0.5 /* @a=[0:1] */ + 0.25;",
         {{"0.5", 0, true, "a", 0, 1}, {"0.25", 0, false, "", 0, 1}}},
        {"annotation on the next line", "x = 1.0;\n// @a=[0:2]\n", {{"1.0", 0, false, "", 0, 1}}},
        {"bare @", "x = 1.0; // @\n", {{"1.0", 0, true, "", 0, 1}}},
        {"name only", "x = 1.0; // @gain", {{"1.0", 0, true, "gain", 0, 1}}},
        {"no closing bracket, doubled opening, bad bound", "x = 1.0; // @n=[[-5:abc", {{"1.0", 0, true, "n", -5, 0}}},
        {"long name is cut", "x = 1.0; // @" + longName + "=[2:3]", {{"1.0", 0, true, longName.substr(0, 255), 2, 3}}},
        {"text stops at a zero byte", std::string("x = 1.0;\0y = 2.0;", 17), {{"1.0", 0, false, "", 0, 1}}},
    };
    for (const Case& c : cases) expectConstants(c.label, c.source, c.expected);
}

TEST(ScanConstants, RewritesSingleLiteralsAndRows) {
    const std::string single = "float speed = 2.5; // @speed=[0:10]";
    const auto singleConstants = scanConstants(single);
    ASSERT_EQ(singleConstants.size(), 1u);
    // Values are written with three decimals, so "2.5" becomes the longer "7.250" and positions
    // found further along in the old text no longer fit the new one.
    EXPECT_EQ(writeConstant(single, singleConstants[0], 7.25f), "float speed = 7.250; // @speed=[0:10]");

    const std::string row = "vec3 col = vec3(0.2, 0.4, 0.8); // @colour=[0:1]";
    const auto rowConstants = scanConstants(row);
    ASSERT_EQ(rowConstants.size(), 3u);
    // Everything from the first literal's start to the last one's end is replaced, which is why
    // the spaces after the commas disappear.
    EXPECT_EQ(writeConstantTriple(row, rowConstants[0], rowConstants[2], 0.1f, 0.5f, 1.0f),
              "vec3 col = vec3(0.100,0.500,1.000); // @colour=[0:1]");

    // Positions from an older text that no longer fit leave the text alone.
    SourceConstant stale = singleConstants[0];
    // The start, 14, also lies beyond the one-character text used here.
    stale.end = 500;
    EXPECT_EQ(writeConstant("x", stale, 1.0f), "x");
}

TEST(AnnotatedUniforms, AFloatUniformWithARangeOnItsLine) {
    struct Case {
        const char* name;
        const char* line;
        const char* uniform;  // null: none found
        float minValue, maxValue;
    };
    // The name comes from the declaration, not the annotation: "speed" is found although the
    // comment says "fast". Reversed bounds are sorted, so [5:1] gives 1 to 5.
    const Case cases[] = {
        {"the plain form", "uniform float amount; // @amount=[0:1]", "amount", 0, 1},
        {"a block comment and a precision", "uniform highp float gain;/* @gain=[-2:8] */", "gain", -2, 8},
        {"another annotation name", "uniform float speed;  // @fast=[0:10]", "speed", 0, 10},
        {"bounds reversed", "uniform float t; // @t=[5:1]", "t", 1, 5},
        {"no range", "uniform float amount; // @amount", nullptr, 0, 0},
        {"not a float", "uniform vec3 colour; // @colour=[0:1]", nullptr, 0, 0},
        {"no annotation", "uniform float amount; // amount from 0 to 1", nullptr, 0, 0},
        {"declared in the comment only", "// uniform float amount; @amount=[0:1]", nullptr, 0, 0},
        {"two declarations on one line", "uniform float a; uniform float b; // @a=[0:1]", "a", 0, 1},
    };
    for (const Case& c : cases) {
        // The declaration sits between other lines, so it must be found away from the start and
        // end of the text.
        const std::vector<AnnotatedUniform> found =
            annotatedUniforms(std::string("#version 150\n") + c.line + "\nvoid main() {}\n");
        // Handled first because found[0] does not exist for these rows.
        if (!c.uniform) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].name, c.uniform) << c.name;
        EXPECT_EQ(found[0].minValue, c.minValue) << c.name;
        EXPECT_EQ(found[0].maxValue, c.maxValue) << c.name;
    }
}

/*
 * Fixes the behaviour of the JSON value, its parser and its writer, including what damaged input
 * leaves behind. Parsing returns a value even on failure and puts positioned messages into a
 * vector, so tests compare both the first message and the partial result. Many tests go in a
 * circle: build or parse a value, dump it, parse the text again, then compare values or written
 * text. Accessors do not convert between kinds, so the kind a number is parsed to matters to its
 * reader. Strings may also borrow from the parsed text, which then has to outlive them unless they
 * are copied.
 */
#include "persistence/JsonValue.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace velloran;
using Kind = JsonValue::Kind;
namespace test = velloran::test;

namespace {

// Parses collecting the messages instead of printing them.
JsonValue parseQuiet(std::string_view text, std::vector<std::string>& messages) {
    return JsonValue::parse(text, &messages);
}

}  // namespace

TEST(JsonValue, ValuesCopyDeeplyAndMoveToNull) {
    JsonValue original{{"list", JsonValue::array()}, {"name", "fx"}};
    original.member("list").append(JsonValue(1));
    JsonValue copy = original;
    // Changes the copy after copying; if the list were shared, the original would now have two
    // elements.
    copy.member("list").append(JsonValue(2));
    copy.member("name") = JsonValue("other");
    EXPECT_EQ(original.member("list").size(), 1);
    EXPECT_EQ(original.member("name").toText(), "fx");

    JsonValue moved = std::move(copy);
    // Reading the source after the move is deliberate: it must be Null, not merely in some valid
    // state.
    EXPECT_EQ(copy.kind(), Kind::Null);
    EXPECT_EQ(moved.member("list").size(), 2);

    // Assigning a member of a value to the value itself keeps the member.
    JsonValue nested{{"inner", JsonValue{{"x", 5}}}};
    // The source lives inside the target, so assignment has to take the member out before it
    // releases the old object.
    nested = std::move(nested.member("inner"));
    EXPECT_EQ(nested.member("x").toInt(), 5);
}

TEST(JsonValue, ConstructorsAndMakeGiveTheirKinds) {
    struct Case {
        const char* name;
        JsonValue value;
        Kind kind;
    } cases[] = {
        {"default", JsonValue(), Kind::Null},
        {"text", JsonValue("t"), Kind::String},
        {"std::string", JsonValue(std::string("t")), Kind::String},
        {"double", JsonValue(1.5), Kind::Floating},
        {"float is widened", JsonValue(1.5f), Kind::Floating},
        {"int", JsonValue(3), Kind::Integral},
        {"bool", JsonValue(true), Kind::Boolean},
        {"pairs", JsonValue{{"a", 1}}, Kind::Object},
        {"make object", JsonValue::make(Kind::Object), Kind::Object},
        {"make array", JsonValue::make(Kind::Array), Kind::Array},
        {"make floating", JsonValue::make(Kind::Floating), Kind::Floating},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.kind(), c.kind) << c.name;
    // A value made from a kind alone starts with an empty payload: size 0 for containers and ""
    // for text.
    EXPECT_EQ(JsonValue::make(Kind::Object).size(), 0);
    EXPECT_EQ(JsonValue::make(Kind::String).toText(), "");
}

TEST(JsonValue, PairListUsesTextKeysAndLaterPairsWin) {
    // Four pairs leave three members: the second "b" replaces the first, and the key 7, not being
    // text, counts as the empty key.
    JsonValue v{{"b", 1}, {"a", 2}, {"b", 3}, {JsonValue(7), 4}};
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v.member("b").toInt(), 3);
    EXPECT_EQ(v.member("").toInt(), 4);
    std::vector<std::string> keys;
    for (const auto& [key, value] : v.members()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "a", "b"}));

    // Byte order: upper case before lower case, bytes above 127 last, a prefix first.
    JsonValue order{{"z", 1}, {"\xC3\xA9", 2}, {"Z", 3}, {"za", 4}};
    keys.clear();
    for (const auto& [key, value] : order.members()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Z", "z", "za", "\xC3\xA9"}));
}

TEST(JsonValue, AccessorsAreStrictByKind) {
    // Each accessor answers for its own kind and gives a zero value for the others: toInt on 1.5
    // is 0, not 1, and toFloat on 7 is 0.0.
    JsonValue doc{{"f", 1.5}, {"i", 7}, {"s", "x"}, {"b", true}};
    struct Case {
        const char* key;
        double asFloat;
        int asInt;
        bool asBool;
        const char* asText;
    } cases[] = {
        {"f", 1.5, 0, false, ""}, {"i", 0.0, 7, false, ""},       {"s", 0.0, 0, false, "x"},
        {"b", 0.0, 0, true, ""},  {"missing", 0.0, 0, false, ""},
    };
    for (const auto& c : cases) {
        // Looking up "missing" through member() adds it to doc, which the check after the loop
        // relies on. hasKey and find look without inserting.
        const JsonValue& v = doc.member(c.key);
        EXPECT_EQ(v.toFloat(), c.asFloat) << c.key;
        EXPECT_EQ(v.toInt(), c.asInt) << c.key;
        EXPECT_EQ(v.toBool(), c.asBool) << c.key;
        EXPECT_EQ(v.toText(), c.asText) << c.key;
    }
    EXPECT_TRUE(doc.hasKey("missing")) << "member() inserts a Null member";
    EXPECT_FALSE(doc.hasKey("other"));
    EXPECT_EQ(doc.find("other"), nullptr);
    // A size of -1 tells a value that is no container from an empty container, which has size 0.
    EXPECT_EQ(JsonValue(3).size(), -1);
    EXPECT_FALSE(JsonValue(3).hasKey("x"));
}

TEST(JsonValue, MemberElementAndAppendReshapeTheValue) {
    JsonValue v = JsonValue::array();
    v.append(JsonValue(1));
    // Asking an array for a member turns it into an object and drops its elements, so the size 1
    // below is the new Null member "k".
    v.member("k");
    EXPECT_EQ(v.kind(), Kind::Object);
    EXPECT_EQ(v.size(), 1);
    EXPECT_TRUE(v.member("k").isNull());

    JsonValue list(2.0);
    // Turns the number into an array and fills the places before the index with Null, giving three
    // elements of which the last is set.
    list.element(2) = JsonValue("third");
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list.elements()[0].isNull());
    EXPECT_EQ(list.elements()[2].toText(), "third");

    JsonValue text("t");
    // The text is dropped, not kept as a first element, so the size afterwards is 1.
    text.append(JsonValue(false));
    EXPECT_EQ(text.size(), 1);

    JsonValue same = JsonValue::array();
    same.append(JsonValue(1));
    same.setKind(Kind::Array);
    EXPECT_EQ(same.size(), 1) << "setKind to the same kind keeps the payload";
    // Changing to a different kind discards the payload and starts from zero.
    same.setKind(Kind::Integral);
    EXPECT_EQ(same.toInt(), 0);
}

TEST(JsonValue, DumpWritesTheProjectLayout) {
    JsonValue inner{{"b", 1}};
    JsonValue list = JsonValue::array();
    list.append(inner);
    JsonValue nested{{"a", list}};

    // Arrays break no lines but still count as an indent level: in the nested case "b" stands
    // three levels deep and its closing brace two. Floats are written with six decimals, so 1e-7
    // loses its value but stays a float in the text. JSON has no form for NaN, which becomes null.
    struct Case {
        const char* name;
        JsonValue value;
        const char* expected;
    } cases[] = {
        {"nested", nested, "{\n  \"a\" : [{\n      \"b\" : 1\n    }]\n}"},
        {"empty object", JsonValue::object(), "{\n\n}"},
        {"empty array", JsonValue::array(), "[]"},
        {"integral zero", JsonValue(0), "0"},
        {"floats", JsonValue{{"a", 130.0}, {"b", 0.5}, {"c", -2.25}, {"d", 1e-7}, {"e", 1.5}},
         "{\n  \"a\" : 130.000000,\n  \"b\" : 0.500000,\n  \"c\" : -2.250000,\n  \"d\" : 0.000000,\n"
         "  \"e\" : 1.500000\n}"},
        {"integers and literals", JsonValue{{"i", -42}, {"n", nullptr}, {"t", true}, {"f", false}},
         "{\n  \"f\" : false,\n  \"i\" : -42,\n  \"n\" : null,\n  \"t\" : true\n}"},
        {"escapes", JsonValue("q\" b\\ \b\t\n\f\r \x01 \xC3\xA9"), "\"q\\\" b\\\\ \\b\\t\\n\\f\\r \\u0001 \xC3\xA9\""},
        {"keys are escaped", JsonValue{{"a\"b\x1F", 1}}, "{\n  \"a\\\"b\\u001f\" : 1\n}"},
        {"not a number", JsonValue(std::nan("")), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.dump(1, "  "), c.expected) << c.name;

    JsonValue mixed = JsonValue::array();
    mixed.append(JsonValue(1));
    mixed.append(JsonValue("s"));
    mixed.append(JsonValue::object());
    // The object inside the array closes one level in, although the array itself stays on one
    // line.
    EXPECT_EQ(mixed.dump(1, "  "), "[1, \"s\", {\n\n  }]");
}

TEST(JsonValue, DumpThenParseGivesAnEqualValue) {
    JsonValue doc{
        {"name", "effect \"one\"\n\\path"}, {"bpm", 130.5},        {"count", -7}, {"on", true}, {"nothing", nullptr},
        {"empty", JsonValue::object()},     {"unicode", "\\u00e9"}};
    JsonValue list = JsonValue::array();
    // Multiples of 1.25 are exact in six decimals; a value such as 1e-7 would come back as 0 and
    // break the comparison of values below.
    for (int i = 0; i < 5; ++i) list.append(JsonValue{{"start_beat", i * 1.25}, {"layer", i}});
    list.append(JsonValue::array());
    doc.member("events") = list;

    std::vector<std::string> messages;
    const JsonValue back = parseQuiet(doc.dump(1, "  "), messages);
    // front() would be undefined on an empty vector, but the streamed part runs when the check
    // fails, and then there is at least one message.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(back, doc);
    EXPECT_EQ(back.dump(), doc.dump());
}

TEST(JsonValue, ParsesScalarsAndNumbers) {
    struct Case {
        const char* text;
        JsonValue expected;
    } cases[] = {
        {"[1e5]", JsonValue(100000.0)},
        {"[1E+5]", JsonValue(100000.0)},
        {"[2.5e-1]", JsonValue(0.25)},
        {"[-12]", JsonValue(-12)},
        {"[0.5]", JsonValue(0.5)},
        {"[1-2]", JsonValue(1)},
        {"[1.2.3]", JsonValue(1.2)},
        {"[3e0]", JsonValue(3.0)},
        {"[2147483647]", JsonValue(2147483647)},
        {"[-2147483648]", JsonValue(-2147483647 - 1)},
        {" [ true ]", JsonValue(true)},
        {"[false]", JsonValue(false)},
        {"[null]", JsonValue()},
        {"[\"a\\/b\\u00E9\\\\c\\q\"]", JsonValue("a/b\\u00E9\\c\\")},
        {"[\"\\b\\f\\n\\r\\t\\\"\"]", JsonValue("\b\f\n\r\t\"")},
    };
    for (const auto& c : cases) {
        std::vector<std::string> messages;
        const JsonValue v = parseQuiet(c.text, messages);
        EXPECT_TRUE(messages.empty()) << c.text << ": " << (messages.empty() ? "" : messages.front());
        // Must hold before the first element is read; an array that failed to close comes back
        // empty.
        ASSERT_EQ(v.size(), 1) << c.text;
        EXPECT_EQ(v.elements()[0], c.expected) << c.text << " gave " << v.elements()[0].dump();
    }
    std::vector<std::string> messages;
    EXPECT_EQ(parseQuiet("{\"bpm\": 130}", messages).member("bpm").toFloat(), 0.0)
        << "an integer literal does not read as a float";
    EXPECT_EQ(parseQuiet("{\"n\": 2.0}", messages).member("n").toInt(), 0);
    // Parsing stops after the first complete value, and what follows is ignored without a message.
    EXPECT_EQ(parseQuiet("{\"a\": 1} trailing text", messages).member("a").toInt(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST(JsonValue, ParseFailuresReportAndGiveThePartialResult) {
    // The result depends on what failed. An object that does not close keeps the members read so
    // far, while an array that does not close comes back empty. A bad number inside a properly
    // closed array becomes a Null element, so "[1x]" gives [null] but "[1, 2}" gives []. A member
    // whose value failed stays in its object as null.
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        std::string result;  // dump of the result
    } cases[] = {
        {"unknown start", "[x]", "1:2: ERROR: Parse: Unknown starting character 'x'", "[]"},
        {"missing colon", "{\"a\" 1}", "1:6: Error: Object: Expected colon, found '1'", "{\n\n}"},
        {"missing comma", "{\"a\": 1 \"b\": 2}", "1:9: ERROR: Object: Expected comma, found '\"'", "{\n  \"a\" : 1\n}"},
        {"array closed by brace", "[1, 2}", "1:6: ERROR: Array: Expected ',' or ']', found '}'", "[]"},
        {"bad unicode escape", "\"ab\\u12x4\"",
         "1:8: ERROR: String: Expected hex character in unicode escape, found 'x'", "\"\""},
        {"bad bool", "[tru]", "1:2: ERROR: Bool: Expected 'true' or 'false', found 'tru]'", "[]"},
        {"bad null", "[nul ]", "1:2: ERROR: Null: Expected 'null', found 'nul '", "[]"},
        {"bad exponent end", "[1e5x]", "1:5: ERROR: Number: Expected a number for exponent, found 'x'", "[null]"},
        {"letter after number", "[1x]", "1:3: ERROR: Number: unexpected character 'x'", "[null]"},
        {"number at end of text", "12", "1:3: ERROR: Number: unexpected character '(end of text)'", "null"},
        {"no digits", "[-]", "1:2: ERROR: Number: Expected digits, found '-'", "[null]"},
        {"double minus", "[--1]", "1:2: ERROR: Number: Expected digits, found '--1'", "[null]"},
        {"exponent without digits", "[1e+]", "1:5: ERROR: Number: Expected a number for exponent, found ']'", "[null]"},
        {"integer too large", "[2147483648]",
         "1:2: ERROR: Number: Integer out of the signed 32-bit range, found '2147483648'", "[null]"},
        {"unterminated string", "{\"a\": \"abc", "1:11: ERROR: String: Expected closing quote, found '(end of text)'",
         "{\n  \"a\" : null\n}"},
        {"trailing backslash", "[\"abc\\", "1:7: ERROR: String: Expected closing quote, found '(end of text)'", "[]"},
        {"unclosed object", "{\"a\": 1 ", "1:9: ERROR: Object: Expected comma, found '(end of text)'",
         "{\n  \"a\" : 1\n}"},
        {"number ends text in array", "[1, 2", "1:6: ERROR: Number: unexpected character '(end of text)'", "[]"},
        {"empty text", "", "1:1: ERROR: Parse: Unknown starting character '(end of text)'", "null"},
        {"control character", "[\x01]", "1:2: ERROR: Parse: Unknown starting character '\\x01'", "[]"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> messages;
        const JsonValue v = parseQuiet(c.text, messages);
        // A value that fails without moving on also upsets its container: only the first counts.
        ASSERT_FALSE(messages.empty()) << c.name;
        EXPECT_EQ(messages[0], c.message) << c.name;
        EXPECT_EQ(v.dump(), c.result) << c.name;
    }
}

// A damaged file names its first problem by file, line and column (columns in characters, a tab
// one column), then what was expected and found.
TEST(JsonValue, ParseFailuresInADamagedFileNameLineAndColumn) {
    // Columns count characters, not bytes: the x after "Käse" is at 19, although its two-byte
    // letter puts it at byte 20. In the CRLF case the line number goes up once per line, and the
    // carriage return in the found text is shown as \x0D.
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"member without a comma", "{\n  \"bpm\" : 120.000000,\n  \"end_beat\" : 64.000000\n  \"events\" : []\n}",
         "content.dat.json:4:3: ERROR: Object: Expected comma, found '\"'"},
        {"array closed by a brace", "{\n  \"effects\" : [1, 2}\n}",
         "content.dat.json:2:20: ERROR: Array: Expected ',' or ']', found '}'"},
        {"text cut after a comma", "{\n  \"name\" : \"intro\",\n",
         "content.dat.json:3:1: ERROR: Parse: Unknown starting character '(end of text)'"},
        {"letters after UTF-8 text", "{\n  \"name\" : \"K\xC3\xA4se\" x\n}",
         "content.dat.json:2:19: ERROR: Object: Expected comma, found 'x'"},
        {"CRLF lines", "{\r\n  \"a\" : tru\r\n}",
         "content.dat.json:2:9: ERROR: Bool: Expected 'true' or 'false', found 'tru\\x0D\\x0A'"},
        {"tab before a missing colon", "{\n\t\"a\" 1\n}",
         "content.dat.json:2:6: Error: Object: Expected colon, found '1'"},
        {"letter after a nested number", "{\n  \"list\" : [\n    1,\n    2x\n  ]\n}",
         "content.dat.json:4:6: ERROR: Number: unexpected character 'x'"},
        {"digits of a too large integer", "{\n  \"n\" : 99999999999\n}",
         "content.dat.json:2:9: ERROR: Number: Integer out of the signed 32-bit range, found '99999999999'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> messages;
        // The third argument is the name put before line and column; without it messages begin
        // with the line number.
        JsonValue::parse(c.text, &messages, "content.dat.json");
        ASSERT_FALSE(messages.empty()) << c.name;
        EXPECT_EQ(messages[0], c.message) << c.name;
    }
}

TEST(JsonValue, BadElementLeavesTheRestOfTheArrayReadable) {
    std::vector<std::string> messages;
    // The failed number gives way to Null and parsing picks up at the comma, so the 2 is still
    // read and the array closes normally.
    const JsonValue v = parseQuiet("[1x, 2]", messages);
    EXPECT_EQ(v.dump(), "[null, 2]");
    EXPECT_EQ(messages.size(), 1u);
}

TEST(JsonValue, DeepNestingStopsWithOneMessage) {
    std::vector<std::string> messages;
    // Nesting this deep could exhaust the stack of a recursive parser. The message points at
    // column 513, the first bracket past the limit, and the containers left open must not add
    // messages of their own.
    const std::string deep(100000, '[');
    const JsonValue v = parseQuiet(deep, messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "1:513: ERROR: Parse: Nesting deeper than 512 levels, found '['");
    EXPECT_EQ(v.kind(), Kind::Array);

    messages.clear();
    // Nesting of exactly MaxParseDepth levels is still accepted, so the limit is inclusive.
    const std::string fine = std::string(JsonValue::MaxParseDepth, '[') + std::string(JsonValue::MaxParseDepth, ']');
    parseQuiet(fine, messages);
    EXPECT_TRUE(messages.empty());
}

TEST(JsonValue, UnicodeEscapeSurvivesWriteAndRead) {
    std::vector<std::string> messages;
    // The escape is not decoded to 'A' but kept as six characters. Writing doubles its backslash,
    // and reading that text gives the same six characters, so the value is stable although the
    // written form differs from the first input.
    const JsonValue v = parseQuiet("\"\\u0041\"", messages);
    EXPECT_EQ(v.toText(), "\\u0041");
    EXPECT_EQ(v.dump(), "\"\\\\u0041\"");
    EXPECT_EQ(parseQuiet(v.dump(), messages).toText(), "\\u0041");
    EXPECT_TRUE(messages.empty());
}

TEST(JsonValue, MessagesGoToStandardErrorByDefault) {
    // Capturing has to start before the parse, as it is parse itself that prints when it is given
    // no vector.
    testing::internal::CaptureStderr();
    JsonValue::parse("[1, 2}");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "1:6: ERROR: Array: Expected ',' or ']', found '}'\n");
}

TEST(JsonValue, ReadsTheJsonTestSuiteSafely) {
    // The suite's "y_" files are valid JSON; those holding an array or object must read without
    // a message. Every file must read without harm and write out as text that reads back the same.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::testDataPath("persistence/json-suite"))) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        ++files;
        const std::string text = test::readFile(entry.path().string());
        std::vector<std::string> messages;
        const JsonValue value = parseQuiet(text, messages);
        const std::size_t start = text.find_first_not_of(" \t\r\n");
        // Valid files holding a bare scalar are left out, since a number at the end of the text is
        // an error for this parser. A file of nothing but white space has no start to look at.
        const bool container = start != std::string::npos && (text[start] == '[' || text[start] == '{');
        if (name.starts_with("y_") && container) EXPECT_TRUE(messages.empty()) << name << ": " << messages.front();

        const std::string written = value.dump();
        messages.clear();
        // Scalars are skipped here for the same reason: a number written alone would end the text
        // and be reported.
        if (value.kind() == Kind::Object || value.kind() == Kind::Array) {
            // Compares written text, not values, because six decimals can round a number on the
            // first dump; after that the text must no longer change.
            EXPECT_EQ(parseQuiet(written, messages).dump(), written) << name;
            EXPECT_TRUE(messages.empty()) << name;
        }
    }
    // Guards against a folder that is empty or incomplete, where the loop would check little or
    // nothing and still pass.
    EXPECT_GT(files, 300);
}

// Strings are copied in long stretches and scanned many bytes at a time for escapes: a byte that
// needs one is written escaped wherever it stands in the stretch, and a multi-megabyte string
// reads back whole.
TEST(JsonValue, LongStringsAndEscapesAtEveryOffsetReadBack) {
    std::vector<std::string> messages;
    for (const char special : {'"', '\\', '\b', '\t', '\n', '\f', '\r'}) {
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'x');
                text[at] = special;
                const JsonValue v(text);
                const std::string written = v.dump();
                EXPECT_EQ(written.size(), text.size() + 3) << int(special) << " at " << at << " of " << length;
                EXPECT_EQ(parseQuiet(written, messages).toText(), text) << int(special) << " at " << at;
            }
        }
    }
    // Bytes that need no escape, the high ones (valid UTF-8 or not) and DEL included, are written
    // as they are.
    std::string plain;
    for (int c = 0x20; c < 256; ++c)
        if (c != '"' && c != '\\') plain += static_cast<char>(c);
    EXPECT_EQ(JsonValue(plain).dump(), "\"" + plain + "\"");

    std::string big(6u << 20, 'A');
    // 7 and 64 share no factor, so the index visits all 64 letters before it repeats, and lost or
    // shifted bytes change the text.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
    // Places escapes near the start, in the middle and on the last byte. There the escaped
    // backslash stands directly before the closing quote, which must still be seen as the end of
    // the string.
    big[3] = '\n';
    big[big.size() / 2] = '"';
    big.back() = '\\';
    const JsonValue document{{"data_buffer", big}, {"name", "resources/big.bin"}};
    const std::string text = document.dump(1, "  ");
    const JsonValue back = parseQuiet(text, messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(back.find("data_buffer")->toText(), big);
    EXPECT_EQ(back.dump(1, "  "), text);
}

// Containers are collected on the parser's shared stacks: each level keeps its own members and
// elements down to the deepest level allowed.
TEST(JsonValue, NestingAtTheLimitKeepsEveryLevel) {
    std::string text;
    // Even levels open an object and odd ones an array, and the closing loop below uses the same
    // parity in reverse. Two levels would read {"a" : 0, "b" : [1, 2, 3], "c" : 4}.
    for (int i = 0; i < JsonValue::MaxParseDepth; ++i) text += i % 2 ? "[1, " : "{\"a\" : 0, \"b\" : ";
    text += "2";
    for (int i = JsonValue::MaxParseDepth - 1; i >= 0; --i) text += i % 2 ? ", 3]" : ", \"c\" : 4}";
    std::vector<std::string> messages;
    const JsonValue v = parseQuiet(text, messages);
    EXPECT_TRUE(messages.empty()) << messages.front();
    const JsonValue* level = &v;
    int depth = 0;
    // Follows the nested value down through "b" or element 1. What was written after it, "c" or
    // the 3, proves that a level got its own entries back once the inner one had closed.
    while (level->kind() == Kind::Object || level->kind() == Kind::Array) {
        ++depth;
        if (level->kind() == Kind::Object) {
            ASSERT_EQ(level->size(), 3) << "level " << depth;
            EXPECT_EQ(level->find("c")->toInt(), 4);
            level = level->find("b");
        } else {
            ASSERT_EQ(level->size(), 3) << "level " << depth;
            EXPECT_EQ(level->elements()[2].toInt(), 3);
            level = &level->elements()[1];
        }
    }
    EXPECT_EQ(depth, JsonValue::MaxParseDepth);
    EXPECT_EQ(level->toInt(), 2);
    EXPECT_EQ(parseQuiet(v.dump(), messages).dump(), v.dump());
    EXPECT_TRUE(messages.empty());

    // One level more stops at the innermost container, and each level keeps what it had read.
    const std::string over = "[" + text + "]";
    const JsonValue stopped = parseQuiet(over, messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].ends_with(": ERROR: Parse: Nesting deeper than 512 levels, found '['")) << messages[0];
    EXPECT_EQ(stopped.kind(), Kind::Array);
    // The added outermost container is an array that did not close, so it comes back empty.
    EXPECT_EQ(stopped.size(), 0);
}

// Members are gathered in the order read and put in key order once the object closes: the last
// of equal keys wins, however many there are and wherever they stand.
TEST(JsonValue, ManyMembersWithOneKeyKeepTheLast) {
    std::string text = "{";
    for (int i = 0; i < 20000; ++i) text += (i ? ", \"k\" : " : "\"k\" : ") + std::to_string(i);
    text += "}";
    std::vector<std::string> messages;
    const JsonValue same = parseQuiet(text, messages);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(same.size(), 1);
    // The values run from 0 to 19999 in reading order, so the last of the equal keys holds 19999.
    EXPECT_EQ(same.find("k")->toInt(), 19999);

    const JsonValue mixed = parseQuiet(R"({"b" : 1, "a" : 2, "b" : 3, "" : 6, "c" : 4, "a" : 5, "" : 7})", messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(mixed.dump(0, ""), "{\n\"\" : 7,\n\"a\" : 5,\n\"b\" : 3,\n\"c\" : 4\n}");

    // Out of order and stopped part way: the members read so far, in key order.
    const JsonValue partial = parseQuiet(R"({"z" : 1, "y" : 2, "z" : 3, "x" : )", messages);
    // The later "z" wins and the keys are sorted even though the object did not close; "x" is kept
    // with Null because its value was missing.
    EXPECT_EQ(partial.dump(0, ""), "{\n\"x\" : null,\n\"y\" : 2,\n\"z\" : 3\n}");

    // Many different keys arriving in reverse order are all kept, in key order.
    std::string reversed = "{";
    // Adding 100000 gives all keys six digits, so their byte order is also their numeric order,
    // and the loop below can count upwards.
    for (int i = 9999; i >= 0; --i)
        reversed += "\"" + std::to_string(100000 + i) + "\" : " + std::to_string(i) + (i ? ", " : "}");
    const JsonValue many = parseQuiet(reversed, messages);
    ASSERT_EQ(many.size(), 10000);
    int expected = 0;
    for (const auto& [key, value] : many.members()) {
        EXPECT_EQ(key, std::to_string(100000 + expected));
        EXPECT_EQ(value.toInt(), expected++);
    }
}

// Every control character, in a value or a key and wherever it stands, is written as an escape
// and reads back as the same byte; bytes that are not valid UTF-8 are kept as they are.
TEST(JsonValue, ControlCharactersAndStrayBytesReadBack) {
    std::vector<std::string> messages;
    for (int c = 0; c < 0x20; ++c) {
        for (const std::size_t length : {1u, 7u, 16u, 17u, 40u}) {
            for (std::size_t at = 0; at < length; at += 3) {
                std::string text(length, 'x');
                text[at] = static_cast<char>(c);
                // Uses the text both as key and as value, and ends the value with two bytes that
                // do not form valid UTF-8.
                const JsonValue document{{text, JsonValue(text + "\xFF\xC3")}};
                const std::string written = document.dump(1, "  ");
                // Line breaks from the layout are the one kind of control byte allowed in the
                // output; a newline within the text has to appear as an escape.
                for (unsigned char byte : written)
                    ASSERT_TRUE(byte >= 0x20 || byte == '\n') << "raw byte " << int(byte) << " written for " << c;
                const JsonValue back = parseQuiet(written, messages);
                ASSERT_TRUE(messages.empty()) << c << " at " << at << ": " << messages.front();
                ASSERT_EQ(back, document) << c << " at " << at << " of " << length;
                EXPECT_EQ(back.dump(1, "  "), written) << c;
            }
        }
    }
    EXPECT_EQ(parseQuiet("\"A\\u0000B\"", messages).toText(), std::string("A\0B", 3));
    EXPECT_EQ(parseQuiet("\"\\u001F\\u0020\"", messages).toText(), "\x1F\\u0020");
    EXPECT_TRUE(messages.empty());
}

// A parse that borrows long strings reads exactly as a plain parse: the long escape-free string
// lies in the parsed text itself, everything else is owned, and a copy owns all of its text.
TEST(JsonValue, BorrowedLongStringsReadAsOwnedOnesAndCopiesOwnTheirText) {
    // Exactly the minimum length, so the bound itself counts as long enough to borrow. The escaped
    // string is longer still, but has to be decoded and cannot lie in the text unchanged.
    const std::string longText(JsonValue::BorrowedTextMinimum, 'Q');
    const std::string escapedLong = std::string(JsonValue::BorrowedTextMinimum, 'e') + "\\n";
    // Held by pointer so that the text can be freed at a chosen point while the values made from
    // it are still alive.
    auto text = std::make_unique<std::string>("{\"image_buffer\": \"" + longText + "\", \"escaped\": \"" + escapedLong +
                                              "\", \"short\": \"abc\", \"list\": [\"" + longText + "\", 1]}");
    std::vector<std::string> messages;
    JsonValue borrowed = JsonValue::parseBorrowingLongStrings(*text, &messages);
    ASSERT_TRUE(messages.empty()) << messages.front();
    const JsonValue plain = JsonValue::parse(*text);
    EXPECT_TRUE(borrowed == plain);
    EXPECT_EQ(borrowed.dump(), plain.dump());

    // Tells borrowed from owned by address: a view that starts within the parsed text has not been
    // copied.
    auto inText = [&](std::string_view view) {
        return view.data() >= text->data() && view.data() < text->data() + text->size();
    };
    EXPECT_TRUE(inText(borrowed.member("image_buffer").textView()));
    EXPECT_TRUE(inText(borrowed.member("list").element(0).textView()));
    EXPECT_FALSE(inText(borrowed.member("escaped").textView())) << "an escaped string is decoded into its own";
    EXPECT_FALSE(inText(borrowed.member("short").textView()));
    EXPECT_EQ(borrowed.member("image_buffer").kind(), Kind::String);
    EXPECT_EQ(borrowed.member("image_buffer").textView(), longText);

    // Both copies are made while the text still exists. The assignment takes just the nested list,
    // whose strings must become owned as well.
    JsonValue copy = borrowed;
    JsonValue assigned;
    assigned = borrowed.member("list");
    // toText hands out a std::string, so the value must first take a copy of its own, while
    // textView left it borrowed.
    const std::string& owned = borrowed.member("image_buffer").toText();  // reading it whole owns it
    EXPECT_FALSE(inText(owned));
    EXPECT_EQ(owned, longText);
    // From here on the list inside borrowed still points at freed text, so nothing reads it any
    // more; the checks use just the copies.
    text.reset();
    EXPECT_EQ(copy.member("image_buffer").textView(), longText);
    EXPECT_EQ(copy.member("list").element(0).textView(), longText);
    EXPECT_EQ(assigned.element(0).toText(), longText);
}

/*
 * Checks that a manifest survives the trip to text and back, and that manifests are accepted as
 * one render only when their settings agree and their frames cover it once. The tests build on
 * valid manifests of the same 100-frame render. The refusal cases change one setting, or drop,
 * shift or repeat one chunk, and look for the matching message.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "output/ChunkManifest.h"

using namespace velloran;

namespace {

ChunkManifest chunk(int64_t first, int64_t count) {
    ChunkManifest m;
    m.toolVersion = "1.2";
    m.projectDigest = projectDigest(std::vector<uint8_t>{1, 2, 3});
    m.width = 64;
    m.height = 36;
    m.fps = 24;
    // 0.1 has no exact binary form, so the round trip compares equal only if the text carries
    // enough digits.
    m.fromBeat = 0.1;
    m.firstFrame = first;
    m.frameCount = count;
    m.totalFrames = 100;
    m.glRenderer = "llvmpipe \"x\"";
    m.startDate = "1700000000";
    return m;
}

}  // namespace

TEST(ChunkManifest, TextGivesBackEveryField) {
    ChunkManifest m = chunk(37, 63);
    m.totalFrames = 1'000'000'000'000;
    m.nameDigits = 13;
    EXPECT_EQ(parseManifest(manifestText(m)), m);
    EXPECT_EQ(projectDigest(std::vector<uint8_t>{}), "cbf29ce484222325");
    EXPECT_NE(projectDigest(std::vector<uint8_t>{1}), projectDigest(std::vector<uint8_t>{2}));
    const char* damaged[] = {"", "[]", "{\"width\" : 3}", "{ \"tool_version\" : "};
    for (const char* text : damaged) EXPECT_THROW(parseManifest(text), std::runtime_error) << text;
    // Frames 90 to 109 of a render of 100: the text is well formed, so it is the range that gets
    // refused.
    ChunkManifest past = chunk(90, 20);
    EXPECT_THROW(parseManifest(manifestText(past)), std::runtime_error) << "frames past the render's end";
}

TEST(ChunkManifest, ChunksJoinOnlyWhenTheyAreOneRenderOnce) {
    // The three meet exactly: 0 to 36, 37 to 62 and 63 to 99.
    const ChunkManifest a = chunk(0, 37), b = chunk(37, 26), c = chunk(63, 37);
    // Takes its manifest by value, so a, b and c stay unchanged for the cases that follow.
    auto with = [](ChunkManifest m, auto change) {
        change(m);
        return m;
    };
    struct Case {
        const char* name;
        std::vector<ChunkManifest> chunks;
        const char* says;  // empty: they join
    };
    // The names c0, c1 follow the order given here, not frame order. In the overlap case the
    // second chunk holds 36 to 62, so it shares just frame 36 with a and still meets c at 63.
    const Case cases[] = {
        {"in any order", {c, a, b}, ""},
        {"one chunk that is the whole", {chunk(0, 100)}, ""},
        {"another project",
         {a, with(b, [](auto& m) { m.projectDigest = "0000000000000000"; }), c},
         "c1 is of another project than c0"},
        {"another size", {a, with(b, [](auto& m) { m.width = 65; }), c}, "another size"},
        {"another frame rate", {a, b, with(c, [](auto& m) { m.fps = 25; })}, "c2 is of another frame rate"},
        {"another tool", {a, with(b, [](auto& m) { m.toolVersion = "1.3"; }), c}, "another tool version"},
        {"another GL", {a, with(b, [](auto& m) { m.glRenderer = "other"; }), c}, "another GL renderer"},
        {"another start date",
         {a, b, with(c, [](auto& m) { m.startDate = ""; })},
         "c2 is of another start date (SOURCE_DATE_EPOCH)"},
        {"another start beat", {a, with(b, [](auto& m) { m.fromBeat = 0.0; }), c}, "another start beat"},
        {"a missing middle", {a, c}, "frames 37 to 62 are in no chunk (one is missing before c1)"},
        {"a missing start", {b, c}, "frames 0 to 36 are in no chunk"},
        {"a missing end", {a, b}, "frames 63 to 99 are in no chunk (one is missing at the end)"},
        {"an overlap", {a, chunk(36, 27), c}, "c0 and c1 both hold frame 36"},
        {"a chunk twice", {a, b, b, c}, "both hold frame 37"},
    };
    for (const Case& test : cases) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < test.chunks.size(); ++i) names.push_back("c" + std::to_string(i));
        std::vector<std::size_t> order;
        const std::string result = checkChunksJoin(test.chunks, names, order);
        if (std::string(test.says).empty()) {
            EXPECT_EQ(result, "") << test.name;
            // The order holds indexes into the chunks as given: c, a, b must come back as 1, 2, 0.
            ASSERT_EQ(order.size(), test.chunks.size()) << test.name;
            for (std::size_t i = 1; i < order.size(); ++i)
                EXPECT_LT(test.chunks[order[i - 1]].firstFrame, test.chunks[order[i]].firstFrame) << test.name;
        } else {
            EXPECT_NE(result.find(test.says), std::string::npos) << test.name << ": " << result;
            EXPECT_EQ(result.find('\n'), std::string::npos) << test.name;
        }
    }
}

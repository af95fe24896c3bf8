/*
 * Checks the two curve evaluators, curveValueAt for numbers and curveTextAt for typed-out text, on
 * tables of a point list, a beat and the expected result. Both take the span's start and end
 * besides the beat, and give 0 or an empty text outside that span. Linear and stepped results are
 * exact table values, while smooth ones are compared with a separate double-precision formula. No
 * state is shared between the tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "timeline/ControlPoint.h"

using namespace velloran;

namespace {

// Each pair is {beat, value}; the points keep the order given, and their text stays empty.
ControlPointList list(std::vector<std::pair<float, float>> points, InterpolationMode mode = InterpolationMode::Linear,
                      bool repeat = false) {
    ControlPointList l;
    for (auto [b, v] : points) l.points.push_back({b, v, ""});
    l.mode = mode;
    l.repeat = repeat;
    return l;
}

// Catmull-Rom through b and c in the usual basis-matrix form, in double precision.
double catmullRomReference(double a, double b, double c, double d, double t) {
    // At t = 0 the weights leave b alone and at t = 1 they leave c; a and d only bend the curve
    // between them.
    double t2 = t * t, t3 = t2 * t;
    return 0.5 * ((-t3 + 2 * t2 - t) * a + (3 * t3 - 5 * t2 + 2) * b + (-3 * t3 + 4 * t2 + t) * c + (t3 - t2) * d);
}

}  // namespace

TEST(CurveValue, Table) {
    // The event spans beats 10 to 20; point beats are relative to 10.
    const auto ramp = list({{0, 0}, {4, 8}});
    // At beat 11 the point in force is {0, 0} and the next in the list is {2, 20}, so halfway
    // gives 10; the leading {4, 40} plays no part.
    const auto unsortedList = list({{4, 40}, {0, 0}, {2, 20}});
    struct Case {
        const char* name;
        ControlPointList l;
        float beat;
        float expected;
    } cases[] = {
        {"before the span", ramp, 9.99f, 0},
        {"span start is inside", ramp, 10, 0},
        {"span end is inside", list({{0, 5}}), 20, 5},
        {"after the span", list({{0, 5}}), 20.01f, 0},
        {"no points", list({}), 12, 0},
        {"linear middle", ramp, 12, 4},
        {"after the last point the last value holds", ramp, 18, 8},
        {"single point before it", list({{3, 7}}, InterpolationMode::Smooth), 12, 0},
        {"single point from it on", list({{3, 7}}, InterpolationMode::Smooth), 13, 7},
        {"single point, last value", list({{3, 7}}, InterpolationMode::LastValue), 19, 7},
        {"all points after r, linear", list({{5, 1}, {6, 2}}), 12, 0},
        {"all points after r, last value", list({{5, 1}, {6, 2}}, InterpolationMode::LastValue), 12, 0},
        {"two points at one beat make a step", list({{0, 1}, {2, 5}, {2, 9}, {4, 9}}), 12, 9},
        {"just before the step", list({{0, 1}, {2, 5}, {2, 9}, {4, 9}}), 11, 3},
        {"last value mode", list({{0, 1}, {2, 5}}, InterpolationMode::LastValue), 11.9f, 1},
        {"unknown mode", list({{0, 1}, {2, 5}}, static_cast<InterpolationMode>(7)), 11, 0},
        {"repeat extrapolates linearly past the last point", list({{0, 0}, {4, 8}}, InterpolationMode::Linear, true),
         16, 12},
        {"unsorted points follow the scan", unsortedList, 11, 10},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(curveValueAt(c.l, 10, 20, c.beat), c.expected) << c.name;
}

TEST(CurveValue, SmoothMatchesCatmullRom) {
    const auto smooth = list({{0, 1}, {1, 3}, {2, -2}, {4, 5}}, InterpolationMode::Smooth);
    // With repeat, a missing outer neighbour comes from the other end of the list: 5 before the
    // first point and 1 after the last. Without it, the end point's own value is used twice.
    const auto smoothRepeat = list({{0, 1}, {1, 3}, {2, -2}, {4, 5}}, InterpolationMode::Smooth, true);
    struct Case {
        const char* name;
        const ControlPointList& l;
        float r;
        double a, b, c, d, t;
    } cases[] = {
        {"first segment clamps its outer neighbour", smooth, 0.25, 1, 1, 3, -2, 0.25},
        {"inner segment", smooth, 1.5, 1, 3, -2, 5, 0.5},
        {"last segment clamps", smooth, 3, 3, -2, 5, 5, 0.5},
        {"repeat uses the opposite end", smoothRepeat, 0.25, 5, 1, 3, -2, 0.25},
        {"repeat last segment wraps next2", smoothRepeat, 3, 3, -2, 5, 1, 0.5},
    };
    // The span 0 to 100 makes the beat equal to the distance from the start. For r = 3 the segment
    // runs from beat 2 to 4, so t = 0.5.
    for (const auto& c : cases) {
        EXPECT_NEAR(curveValueAt(c.l, 0, 100, c.r), catmullRomReference(c.a, c.b, c.c, c.d, c.t), 1e-5) << c.name;
    }
    // Past the last point with repeat, the curve from the last point to the first continues.
    const float past = curveValueAt(smoothRepeat, 0, 100, 6);  // t = (6 - 4) / (0 - 4) = -0.5
    EXPECT_NEAR(past, catmullRomReference(-2, 5, 1, 3, -0.5), 1e-5);
}

// A text is typed over the time to the next point: 5 letters in 4 beats is 1.25 per beat, and a
// started letter counts. Beat 11 thus shows "He", and with cpb 2 the 2.5 letters show "Hel". A cpb
// of -1 shows the text at once, and so does the last point, which has no next point to type
// towards.
TEST(CurveText, Typewriter) {
    ControlPointList l;
    l.points = {{0, 0, "Hello"}, {4, 0, "World!"}};
    struct Case {
        float beat;
        int32_t cpb;
        const char* expected;
    } cases[] = {
        // 13.2f lies just below 13.2 in single precision and still shows four characters.
        {10, 1, "H"},      {11, 1, "He"},     {13.2f, 1, "Hell"}, {13.21f, 1, "Hello"},
        {14, 1, "World!"}, {20, 1, "World!"}, {11, -1, "Hello"},  {11, 2, "Hel"},
        {12, 2, "Hello"},  {9.5f, 1, ""},     {20.5f, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(curveTextAt(l, 10, 20, c.beat, c.cpb), c.expected) << "beat " << c.beat << " cpb " << c.cpb;
}

TEST(CurveText, HighestIndexWinsAndNaNDistancesShowTheWholeText) {
    ControlPointList same;
    same.points = {{2, 0, "abc"}, {2, 0, "def"}, {3, 0, "x"}};
    // Of the two points at beat 2 the later one, "def", is in force. Its 3 letters take the one
    // beat up to "x", so half a beat gives 1.5 letters, shown as "de".
    EXPECT_EQ(curveTextAt(same, 0, 10, 2, 1), "d");
    EXPECT_EQ(curveTextAt(same, 0, 10, 2.5f, 1), "de");
    ControlPointList broken;
    broken.points = {{0, 0, "abc"}, {std::nanf(""), 0, "x"}};
    // The next point's beat is NaN, so there is no usable distance to type over.
    EXPECT_EQ(curveTextAt(broken, 0, 10, 1, 1), "abc");
    ControlPointList late;
    late.points = {{5, 0, "late"}};
    // Before the first point there is no text.
    EXPECT_EQ(curveTextAt(late, 0, 10, 1, 1), "");
}

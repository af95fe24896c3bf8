// Driver build messages split into source, line and text, from messages as the three driver
// families print them.

#include <gtest/gtest.h>

#include <vector>

#include "render/ShaderErrors.h"

namespace velloran {
namespace {

// One driver log with the messages it must split into. Each expected message holds the source
// string number, the line, the text without its location, and whether it is a warning.
struct Case {
    const char* driver;
    const char* log;
    std::vector<ShaderMessage> expected;
};

TEST(ShaderErrors, DriverFormats) {
    const Case cases[] = {
        {"Mesa",
         "0:12(9): error: `foo' undeclared\n"
         "0:12(2): error: value of type float cannot be assigned to variable of type vec4\n"
         "0:3(1): preprocessor error: syntax error, unexpected HASH_TOKEN\n"
         "0:7(15): warning: `col' used uninitialized\n"
         "0:1(1): error: syntax error, unexpected end of file\n",
         {{0, 12, "error: `foo' undeclared", false},
          {0, 12, "error: value of type float cannot be assigned to variable of type vec4", false},
          {0, 3, "preprocessor error: syntax error, unexpected HASH_TOKEN", false},
          {0, 7, "warning: `col' used uninitialized", true},
          {0, 1, "error: syntax error, unexpected end of file", false}}},
        {"NVIDIA",
         "0(12) : error C1008: undefined variable \"foo\"\n"
         "0(13) : warning C7050: \"col\" might be used before being initialized\n"
         "1(4) : error C0000: syntax error, unexpected '}' at token \"}\"\n",
         {{0, 12, "error C1008: undefined variable \"foo\"", false},
          {0, 13, "warning C7050: \"col\" might be used before being initialized", true},
          {1, 4, "error C0000: syntax error, unexpected '}' at token \"}\"", false}}},
        {"AMD",
         "ERROR: 0:12: 'foo' : undeclared identifier \n"
         "WARNING: 0:2: '' : Version number deprecated in OGL 3.0 forward compatible context driver\n"
         "ERROR: 2 compilation errors.  No code generated.\n\n",
         {{0, 12, "ERROR: 'foo' : undeclared identifier", false},
          {0, 2, "WARNING: '' : Version number deprecated in OGL 3.0 forward compatible context driver", true},
          {0, 0, "ERROR: 2 compilation errors.  No code generated.", false}}},
        {"success", "Compilation successful.", {}},
        {"empty", "", {}},
        {"CRLF line ends and no final line end",
         "0:5(1): error: x\r\n0:6(1): error: y",
         {{0, 5, "error: x", false}, {0, 6, "error: y", false}}},
        {"digits that are no location",
         "0:12: nothing\n12(a) : nope",
         {{0, 0, "0:12: nothing", false}, {0, 0, "12(a) : nope", false}}},
    };
    // Blank lines and the plain success text must yield no message at all, so for those logs the
    // expected list is empty.
    for (const Case& c : cases) EXPECT_EQ(parseShaderLog(c.log), c.expected) << c.driver;
}

}  // namespace
}  // namespace velloran

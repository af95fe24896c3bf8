// ShaderToy's JSON in its two shapes, and the documents that are refused.

#include <gtest/gtest.h>

#include <string>

#include "persistence/LoadError.h"
#include "persistence/ShaderToyDocument.h"
#include "tests/support/TestSupport.h"

using namespace velloran;

namespace {

// Reads one stored document as text from the shadertoy folder under the test data directory, so a
// test passes only the file's name.
std::string fixture(const std::string& name) {
    return test::readFile(std::string(VELLORAN_TEST_DATA) + "/shadertoy/" + name);
}

TEST(ShaderToyDocument, TheApiShapeGivesOneShaderWithItsPassesInputsAndSamplers) {
    const auto shaders = parseShaderToyDocument(fixture("counter_api.json"));
    // This has to be an ASSERT: after a mere EXPECT the test would go on and index an empty list
    // on the next line.
    ASSERT_EQ(shaders.size(), 1u);
    const ShaderToyShader& shader = shaders[0];
    EXPECT_EQ(shader.name, "Frame Counter");
    EXPECT_EQ(shader.id, "tCount");
    ASSERT_EQ(shader.passes.size(), 3u);
    EXPECT_EQ(shader.passes[0].type, ShaderToyPassType::Common);
    EXPECT_EQ(shader.passes[1].name, "Buf A");
    EXPECT_EQ(shader.passes[2].name, "Image");

    // The Common pass keeps its place in the list, so index 1 is Buf A. Its first input resolves
    // to pass 1, which is Buf A itself: the buffer reads its own output, as a frame counter must.
    const ShaderToyPassInput& self = shader.passes[1].inputs.at(0);
    EXPECT_EQ(self.type, ShaderToyInputType::Buffer);
    EXPECT_EQ(self.bufferPass, 1);  // numeric ids match the buffer's output id
    EXPECT_EQ(self.sampler.filter, "nearest");
    EXPECT_TRUE(self.sampler.vflip);  // written as the text "true"

    const auto& image = shader.passes[2].inputs;
    ASSERT_EQ(image.size(), 3u);
    EXPECT_EQ(image[1].type, ShaderToyInputType::Keyboard);
    // The channel is taken from the input and not from its place in the list: the second input
    // sits on channel 2.
    EXPECT_EQ(image[1].channel, 2);
    EXPECT_EQ(image[2].type, ShaderToyInputType::Texture);
    EXPECT_EQ(image[2].source, "/media/a/rocks.jpg");
    EXPECT_EQ(image[2].sampler.filter, "mipmap");
    EXPECT_EQ(image[2].sampler.wrap, "repeat");
}

TEST(ShaderToyDocument, TheSiteExportIsAListOfShadersWithTextIdsAndOlderKeys) {
    const auto shaders = parseShaderToyDocument(fixture("passes_export.json"));
    ASSERT_EQ(shaders.size(), 1u);
    const auto& passes = shaders[0].passes;
    ASSERT_EQ(passes.size(), 4u);
    // "type" in place of "ctype", "filepath" in place of "src", text ids.
    EXPECT_EQ(passes[0].inputs[1].bufferPass, 1);
    // bufferPass is an index into passes counted from 0, so 2 means the third pass, the one named
    // Buf C below.
    EXPECT_EQ(passes[1].inputs[1].bufferPass, 2);
    // Resolving an input to a pass does not clear its source; the picture's path is still there
    // afterwards.
    EXPECT_EQ(passes[1].inputs[1].source, "/media/previz/buffer02.png");
    EXPECT_EQ(passes[2].name, "Buf C");
}

TEST(ShaderToyDocument, BuffersAreNamedAndFoundByTheirLetterWhateverTheirOrder) {
    // Buffer D and Buffer B only, D first; Image reads B by its site picture and D by its text id;
    // the Cubemap pass is read through a cube map input naming its picture.
    const auto shaders = parseShaderToyDocument(R"({"Shader": {"info": {"name": "t"}, "renderpass": [
        {"type": "buffer", "name": "Buffer D", "code": "", "outputs": [{"id": 260, "channel": 0}]},
        {"type": "buffer", "name": "whatever", "code": "", "outputs": [{"id": "XsXGR8", "channel": 0}]},
        {"type": "buffer", "name": "Buf C", "code": ""},
        {"type": "buffer", "code": ""},
        {"type": "cubemap", "name": "Cube A", "code": "", "outputs": [{"id": 41, "channel": 0}]},
        {"type": "image", "code": "", "inputs": [
            {"ctype": "buffer", "channel": 0, "id": 1, "src": "/media/previz/buffer01.png"},
            {"ctype": "buffer", "channel": 1, "id": "XdfGR8"},
            {"ctype": "cubemap", "channel": 2, "id": 9, "src": "/media/previz/cubemap00.png"},
            {"ctype": "cubemap", "channel": 3, "id": 26, "src": "/media/a/forest.png"}]}]}})");
    const auto& passes = shaders.at(0).passes;
    // D and C get their letters from their names, and the pass called "whatever" gets B from its
    // output id. The pass with neither a name nor an output takes the one letter left, A.
    const char* names[] = {"Buf D", "Buf B", "Buf C", "Buf A", "Cube A", "Image"};
    for (std::size_t p = 0; p < passes.size(); ++p) EXPECT_EQ(passes[p].name, names[p]) << p;
    const auto& inputs = passes[5].inputs;
    // The picture numbers start at 0, so buffer01.png is Buffer B, which stands at index 1 here.
    // The input's own id, 1, matches no output in the document, so the picture has to decide.
    EXPECT_EQ(inputs[0].bufferPass, 1);
    // Buffer D declares the output id 260, and XdfGR8 appears on no output at all. The input is
    // found only because that text id stands for the letter D, whatever the document says.
    EXPECT_EQ(inputs[1].bufferPass, 0);
    // The document calls this input a cubemap, but its picture stands for a pass, so it is turned
    // into a buffer input pointing at Cube A, index 4.
    EXPECT_EQ(inputs[2].type, ShaderToyInputType::Buffer);
    EXPECT_EQ(inputs[2].bufferPass, 4);
    EXPECT_EQ(inputs[3].type, ShaderToyInputType::Cubemap);  // a picture of the site's, not a pass
}

TEST(ShaderToyDocument, MediaWithoutSamplerTakeShaderToysDefaults) {
    const auto shaders = parseShaderToyDocument(R"({"Shader": {"info": {"name": "t"}, "renderpass": [
        {"type": "image", "code": "", "inputs": [{"ctype": "texture", "channel": 3, "id": 1, "src": "/media/a/x.png"}]}]}})");
    const ShaderToyPassInput& input = shaders[0].passes[0].inputs[0];
    // The input has no "sampler" member, so these three values can come only from the parser.
    EXPECT_EQ(input.sampler.filter, "mipmap");
    EXPECT_EQ(input.sampler.wrap, "repeat");
    EXPECT_TRUE(input.sampler.vflip);
}

TEST(ShaderToyDocument, DamagedAndUnsupportedDocumentsAreRefusedWithOneLineSayingWhy) {
    // A valid Image pass, placed ahead of the vertex pass below so that the unknown type is the
    // only thing wrong with that document.
    const std::string image = R"({"type": "image", "code": "void mainImage(out vec4 c, in vec2 p) {}"})";
    struct Case {
        const char* what;
        // Owned text, since one case is put together at run time from the image pass above; the
        // other two members point at literals.
        std::string text;
        const char* reason;  // a part of the message
    };
    // Each document is kept small so that the reason stays clear. For example 42 is valid JSON but
    // neither an object nor a list, and channel 4 is one past the last channel, 3. The keyboard
    // inputs need no source, so those cases fail on the channel or the filter alone.
    const Case cases[] = {
        {"not JSON", "{\"Shader\": ", "not a JSON document"},
        {"another object", R"({"events": []})", "without \"Shader\""},
        {"a number", "42", "neither ShaderToy shape"},
        {"the API's error", R"({"Error": "Shader not found"})", "Shader not found"},
        {"an empty list", "[]", "empty"},
        {"no passes", R"({"Shader": {"info": {}, "renderpass": []}})", "renderpass"},
        {"no Image pass", R"({"Shader": {"renderpass": [{"type": "buffer", "code": ""}]}})", "0 Image passes"},
        {"unknown pass type", R"({"Shader": {"renderpass": [)" + image + R"(, {"type": "vertex", "code": ""}]}})",
         "unsupported type \"vertex\""},
        {"pass without code", R"({"Shader": {"renderpass": [{"type": "image"}]}})", "no \"code\""},
        {"unknown input type", R"({"Shader": {"renderpass": [{"type": "image", "code": "", "inputs": [{"ctype": "hologram", "channel": 0}]}]}})",
         "unsupported input type \"hologram\""},
        {"channel out of range", R"({"Shader": {"renderpass": [{"type": "image", "code": "", "inputs": [{"ctype": "keyboard", "channel": 4}]}]}})",
         "channel 4"},
        {"two inputs on a channel", R"({"Shader": {"renderpass": [{"type": "image", "code": "", "inputs": [{"ctype": "keyboard", "channel": 1}, {"ctype": "mic", "channel": 1}]}]}})",
         "two inputs on channel 1"},
        {"a buffer nobody writes", R"({"Shader": {"renderpass": [{"type": "image", "code": "", "inputs": [{"ctype": "buffer", "id": 99, "channel": 0}]}]}})",
         "no pass writes"},
        {"an unknown filter", R"({"Shader": {"renderpass": [{"type": "image", "code": "", "inputs": [{"ctype": "keyboard", "channel": 0, "sampler": {"filter": "cubic"}}]}]}})",
         "filter \"cubic\""},
    };
    for (const Case& c : cases) {
        // Only LoadError is caught. An exception of another type leaves the test body and fails
        // the test, so the parser may not let a JSON library's own error through.
        try {
            parseShaderToyDocument(c.text);
            // Reached only when the parser returned normally; without it an accepted document
            // would pass unnoticed.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const LoadError& error) {
            const std::string message = error.what();
            // Looks for a part of the message, so its wording may change as long as the reason or
            // the offending value is still named.
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << c.what << ": " << message;
        }
    }
}

}  // namespace

// ShaderToy's JSON in its two shapes, and the documents that are refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "persistence/LoadError.h"
#include "persistence/ShaderToyDocument.h"
#include "tests/support/TestSupport.h"

using namespace velloran;

namespace {

// Runs sample ShaderToy documents through `parseShaderToyDocument` and checks the passes, inputs
// and samplers that come back. Accepted documents come from fixture files or from JSON written
// inline. The refused ones sit in tables whose loops look for a `LoadError` and then inspect its
// message. Code kept in separate files takes a second step: `readShaderToyPassFiles` runs on the
// parsed shaders and is given the document's folder. Tests share no state, since each parses its
// own text.
std::string fixture(const std::string& name) {
    return test::readFile(std::string(VELLORAN_TEST_DATA) + "/shadertoy/" + name);
}

TEST(ShaderToyDocument, TheApiShapeGivesOneShaderWithItsPassesInputsAndSamplers) {
    const auto shaders = parseShaderToyDocument(fixture("counter_api.json"));
    ASSERT_EQ(shaders.size(), 1u);
    const ShaderToyShader& shader = shaders[0];
    EXPECT_EQ(shader.name, "Frame Counter");
    EXPECT_EQ(shader.id, "tCount");
    // Fatal on a wrong count, because the lines below index the passes directly.
    ASSERT_EQ(shader.passes.size(), 3u);
    EXPECT_EQ(shader.passes[0].type, ShaderToyPassType::Common);
    EXPECT_EQ(shader.passes[1].name, "Buf A");
    EXPECT_EQ(shader.passes[2].name, "Image");

    const ShaderToyPassInput& self = shader.passes[1].inputs.at(0);
    EXPECT_EQ(self.type, ShaderToyInputType::Buffer);
    // `bufferPass` is an index into `passes`, with the Common pass counted. Common is 0 and Buf A
    // is 1, so the value 1 here means that Buf A reads itself.
    EXPECT_EQ(self.bufferPass, 1);  // numeric ids match the buffer's output id
    EXPECT_EQ(self.sampler.filter, "nearest");
    EXPECT_TRUE(self.sampler.vflip);  // written as the text "true"

    const auto& image = shader.passes[2].inputs;
    ASSERT_EQ(image.size(), 3u);
    EXPECT_EQ(image[1].type, ShaderToyInputType::Keyboard);
    // The second input in the list sits on channel 2: an input's place in the list and its channel
    // are separate numbers.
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
    EXPECT_EQ(passes[1].inputs[1].bufferPass, 2);
    // Resolving the input to pass 2 leaves its picture path in `source`.
    EXPECT_EQ(passes[1].inputs[1].source, "/media/previz/buffer02.png");
    EXPECT_EQ(passes[2].name, "Buf C");
}

TEST(ShaderToyDocument, BuffersAreNamedAndFoundByTheirLetterWhateverTheirOrder) {
    // Buffer D and Buffer B only, D first; Image reads B by its site picture and D by its text id;
    // the Cubemap pass is read through a cube map input naming its picture.
    const auto shaders = parseShaderToyDocument(R"({"Shader": {"info": {"name": "t"}, "renderpass": [
        {"type": "buffer", "name": "Buffer D", "code": "x", "outputs": [{"id": 260, "channel": 0}]},
        {"type": "buffer", "name": "whatever", "code": "x", "outputs": [{"id": "XsXGR8", "channel": 0}]},
        {"type": "buffer", "name": "Buf C", "code": "x"},
        {"type": "buffer", "code": "x"},
        {"type": "cubemap", "name": "Cube A", "code": "x", "outputs": [{"id": 41, "channel": 0}]},
        {"type": "image", "code": "x", "inputs": [
            {"ctype": "buffer", "channel": 0, "id": 1, "src": "/media/previz/buffer01.png"},
            {"ctype": "buffer", "channel": 1, "id": "XdfGR8"},
            {"ctype": "cubemap", "channel": 2, "id": 9, "src": "/media/previz/cubemap00.png"},
            {"ctype": "cubemap", "channel": 3, "id": 26, "src": "/media/a/forest.png"}]}]}})");
    const auto& passes = shaders.at(0).passes;
    // Expected names, in document order. "Buffer D" is shortened to "Buf D". The pass called
    // "whatever" becomes Buf B, so its output id outweighs its name. The pass with neither a name
    // nor an output gets A, the one letter the other three leave free.
    const char* names[] = {"Buf D", "Buf B", "Buf C", "Buf A", "Cube A", "Image"};
    for (std::size_t p = 0; p < passes.size(); ++p) EXPECT_EQ(passes[p].name, names[p]) << p;
    const auto& inputs = passes[5].inputs;
    // Id 1 matches no output id in this document, so the picture decides: the site counts from 00,
    // buffer01 is B, and B is the second pass written.
    EXPECT_EQ(inputs[0].bufferPass, 1);
    // No pass lists this text id as an output, for D declares 260. It still stands for D, whose
    // index is 0 because D is written first.
    EXPECT_EQ(inputs[1].bufferPass, 0);
    // The input is declared as a cubemap with id 9, while the Cube A pass writes id 41. Its
    // picture ties it to that pass, which turns its type into Buffer.
    EXPECT_EQ(inputs[2].type, ShaderToyInputType::Buffer);
    EXPECT_EQ(inputs[2].bufferPass, 4);
    EXPECT_EQ(inputs[3].type, ShaderToyInputType::Cubemap);  // a picture of the site's, not a pass
}

TEST(ShaderToyDocument, MediaWithoutSamplerTakeShaderToysDefaults) {
    const auto shaders = parseShaderToyDocument(R"({"Shader": {"info": {"name": "t"}, "renderpass": [
        {"type": "image", "code": "x", "inputs": [{"ctype": "texture", "channel": 3, "id": 1, "src": "/media/a/x.png"}]}]}})");
    const ShaderToyPassInput& input = shaders[0].passes[0].inputs[0];
    EXPECT_EQ(input.sampler.filter, "mipmap");
    EXPECT_EQ(input.sampler.wrap, "repeat");
    EXPECT_TRUE(input.sampler.vflip);
}

TEST(ShaderToyDocument, DamagedAndUnsupportedDocumentsAreRefusedWithOneLineSayingWhy) {
    // A complete Image pass, so that cases using it are refused for the other defect they carry
    // and not for lacking an Image.
    const std::string image = R"({"type": "image", "code": "void mainImage(out vec4 c, in vec2 p) {}"})";
    // A document of one Image pass reading `inputs`.
    auto withInputs = [](const std::string& inputs) {
        // The tail closes, in order, the inputs, the pass, the pass list, the shader and the
        // document. `inputs` is therefore the bare content of the list, and may hold several
        // objects parted by commas.
        return R"({"Shader": {"renderpass": [{"type": "image", "code": "x", "inputs": [)" + inputs + "]}]}}";
    };
    struct Case {
        const char* what;
        std::string text;
        const char* reason;  // a part of the message
    };
    // The large channels guard against silent narrowing: 4294967297 is 2^32 + 1 and would wrap to
    // 1, a valid channel, while 2147483648 is 2^31, one more than a signed 32-bit number holds.
    // The limit also covers numbers unrelated to channels, such as "viewed". A channel must be
    // written as an integer, so 1.0 is refused although its value is whole.
    const Case cases[] = {
        {"not JSON", "{\"Shader\": ", "not a JSON document"},
        {"another object", R"({"events": []})", "without \"Shader\""},
        {"a number", "42\n", "neither ShaderToy shape"},
        {"the API's error", R"({"Error": "Shader not found"})", "Shader not found"},
        {"an empty list", "[]", "empty"},
        {"no passes", R"({"Shader": {"info": {}, "renderpass": []}})", "renderpass"},
        {"no Image pass", R"({"Shader": {"renderpass": [{"type": "buffer", "code": "x"}]}})", "0 Image passes"},
        {"unknown pass type", R"({"Shader": {"renderpass": [)" + image + R"(, {"type": "vertex", "code": "x"}]}})",
         "unsupported type \"vertex\""},
        {"pass without code", R"({"Shader": {"renderpass": [{"type": "image"}]}})",
         "neither \"code\" nor \"filename\""},
        {"unknown input type", withInputs(R"({"ctype": "hologram", "channel": 0})"),
         "unsupported input type \"hologram\""},
        {"channel out of range", withInputs(R"({"ctype": "keyboard", "channel": 4})"), "channel 4"},
        {"two inputs on a channel",
         withInputs(R"({"ctype": "keyboard", "channel": 1}, {"ctype": "mic", "channel": 1})"),
         "two inputs on channel 1"},
        {"a buffer nobody writes", withInputs(R"({"ctype": "buffer", "id": 99, "channel": 0})"), "no pass writes"},
        {"a channel past 32 bits", withInputs(R"({"ctype": "keyboard", "channel": 4294967297})"), "32-bit"},
        {"a channel just past 32 bits", withInputs(R"({"ctype": "keyboard", "channel": 2147483648})"), "32-bit"},
        {"a fractional channel", withInputs(R"({"ctype": "keyboard", "channel": 1.0})"), "no \"channel\" number"},
        {"a channel in a text", withInputs(R"({"ctype": "keyboard", "channel": "1"})"), "no \"channel\" number"},
        {"a negative channel", withInputs(R"({"ctype": "keyboard", "channel": -1})"), "channel -1"},
        {"a huge id elsewhere", R"({"Shader": {"info": {"viewed": 99999999999}, "renderpass": [)" + image + "]}}",
         "32-bit"},
        {"empty code", R"({"Shader": {"renderpass": [{"type": "image", "code": ""}]}})", "pass \"Image\" has no code"},
        {"empty code in a buffer", R"({"Shader": {"renderpass": [)" + image + R"(, {"type": "buffer", "code": ""}]}})",
         "pass \"Buf A\" has no code"},
        {"code that is no text", R"({"Shader": {"renderpass": [{"type": "image", "code": 7}]}})",
         "\"code\" is not a text"},
        {"a filename that is no text", R"({"Shader": {"renderpass": [{"type": "image", "filename": 7}]}})",
         "\"filename\" is not a text"},
        {"trailing commas", R"({"Shader": {"renderpass": [)" + image + ",]}}", "not a JSON document"},
        {"an unknown filter", withInputs(R"({"ctype": "keyboard", "channel": 0, "sampler": {"filter": "cubic"}})"),
         "filter \"cubic\""},
    };
    for (const Case& c : cases) {
        try {
            parseShaderToyDocument(c.text);
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const LoadError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << c.what << ": " << message;
            // The JSON library puts this marker in its own exception texts, so finding it would
            // mean that a raw library message had been passed on.
            EXPECT_EQ(message.find("json.exception"), std::string::npos) << c.what << ": " << message;
        }
    }
}

// Passes whose code lives in a file beside the document, as other tools export them.
TEST(ShaderToyDocument, APassWithoutCodeReadsTheFileItNamesInTheDocumentsFolder) {
    test::ScratchDir scratch;
    std::filesystem::create_directories(scratch.path() / "doc" / "passes");
    test::writeFile(scratch.file("doc/image.glsl"), "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }");
    // The first three bytes are the UTF-8 byte-order mark. The expected code below lacks them but
    // keeps the final newline, so only the mark may be dropped. The escape \xBF ends where it
    // should because 'v' is no hex digit; a text starting with a digit or a letter from a to f
    // would be swallowed into it.
    test::writeFile(scratch.file("doc/passes/buf.glsl"),
                    "\xEF\xBB\xBFvoid mainImage(out vec4 c, in vec2 p) { c = vec4(0.5); }\n");
    test::writeFile(scratch.file("doc/empty.glsl"), "");
    // Lies one level above `doc` and does exist, so the refusals that name it must come from its
    // location and not from a failed read.
    test::writeFile(scratch.file("secret.glsl"), "void mainImage(out vec4 c, in vec2 p) {}");
    // `code` also selects the outcome: a null pointer means that the case must throw.
    struct Case {
        const char* what;
        std::string pass;    // the Image pass's members besides "type"
        const char* code;    // the code read, or nullptr when refused
        const char* reason;  // a part of the message when refused
    };
    const Case cases[] = {
        {"no code, a file", R"("filename": "image.glsl")", "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }",
         ""},
        {"empty code, a file", R"("code": "", "filename": "image.glsl")",
         "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }", ""},
        {"null code, a file in a subfolder, a byte-order mark", R"("code": null, "filename": "passes/buf.glsl")",
         "void mainImage(out vec4 c, in vec2 p) { c = vec4(0.5); }\n", ""},
        {"code and a file: the code wins", R"("code": "kept", "filename": "image.glsl")", "kept", ""},
        {"neither", R"("name": "Image")", nullptr, "pass \"Image\" has no code"},
        {"a file that is missing", R"("filename": "gone.glsl")", nullptr, "\"gone.glsl\" cannot be read"},
        {"an empty file", R"("filename": "empty.glsl")", nullptr, "\"empty.glsl\" is empty"},
        {"a file above the folder", R"("filename": "../secret.glsl")", nullptr, "outside the project folder"},
        // Written with '/' so that the path needs no escapes in JSON on any system.
        {"an absolute file",
         R"("filename": ")" + std::filesystem::path(scratch.file("secret.glsl")).generic_string() + "\"", nullptr,
         "outside the project folder"},
    };
    for (const Case& c : cases) {
        // `pass` is spliced in behind "type" and its comma, so it holds bare members without
        // braces.
        const std::string text =
            R"({"Shader": {"info": {"name": "t"}, "renderpass": [{"type": "image", )" + c.pass + "}]}}";
        try {
            // Not const, because the next call fills in the code of these same shaders. Either
            // call may throw, and both lie in the one `try`, so a case doesn't say which step
            // refuses it.
            auto shaders = parseShaderToyDocument(text);
            // File names are resolved against `doc`, so "passes/buf.glsl" means
            // doc/passes/buf.glsl.
            readShaderToyPassFiles(shaders, scratch.file("doc"));
            if (!c.code) {
                ADD_FAILURE() << c.what << ": accepted";
                // Skips the comparison below, which must not be given a null `code`.
                continue;
            }
            EXPECT_EQ(shaders.at(0).passes.at(0).code, c.code) << c.what;
        } catch (const LoadError& error) {
            const std::string message = error.what();
            // Compares the pointer, not text: it fails when a case that expected code was refused,
            // and prints the message.
            EXPECT_EQ(c.code, nullptr) << c.what << ": " << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
            // Whatever the reason, the message has to name the pass concerned.
            EXPECT_NE(message.find("Image"), std::string::npos) << c.what << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << c.what << ": " << message;
        }
    }
}

}  // namespace

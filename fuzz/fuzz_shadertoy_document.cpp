// Any text as a ShaderToy document: the reader either refuses it with a one-line LoadError or
// gives shaders whose passes fit together (every channel 0 to 3, every buffer input naming a
// pass that exists and draws, one Image pass per shader).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persistence/LoadError.h"
#include "persistence/ShaderToyDocument.h"
#include "fuzz/FuzzRunState.h"

using namespace velloran;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ShaderToyShader> shaders;
    try {
        shaders = parseShaderToyDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const LoadError& error) {
        if (std::string_view(error.what()).find('\n') != std::string_view::npos) std::abort();
        return 0;
    }
    if (shaders.empty()) std::abort();
    for (const ShaderToyShader& shader : shaders) {
        int images = 0;
        for (const ShaderToyPass& pass : shader.passes) {
            if (pass.type == ShaderToyPassType::Image) ++images;
            if (pass.code.empty() && pass.filename.empty()) std::abort();
            for (const ShaderToyPassInput& input : pass.inputs) {
                if (input.channel < 0 || input.channel > 3) std::abort();
                if (input.type != ShaderToyInputType::Buffer) continue;
                if (input.bufferPass < 0 || static_cast<std::size_t>(input.bufferPass) >= shader.passes.size())
                    std::abort();
                const ShaderToyPassType source = shader.passes[static_cast<std::size_t>(input.bufferPass)].type;
                if (source != ShaderToyPassType::Buffer && source != ShaderToyPassType::Cubemap) std::abort();
            }
        }
        if (images != 1) std::abort();
    }
    return 0;
}

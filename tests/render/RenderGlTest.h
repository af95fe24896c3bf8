#pragma once
// Shared set-up of the renderer's GL tests: a small render area at the bottom-left of the
// hidden window, no blending unless a test turns it on, and helpers for shaders and pixels.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/ShellState.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "tests/support/GlTest.h"

namespace velloran::test {

inline constexpr int AreaSize = 48;

// Renders into a `size` x `size` area at the bottom-left of the window, without blending.
inline void useRenderArea(int size) {
    shell().resolution.renderWidth = size;
    shell().resolution.renderHeight = size;
    glViewport(0, 0, size, size);
    glDisable(GL_BLEND);
}

class RenderGlTest : public testing::Test {
protected:
    void SetUp() override {
        useRenderArea(AreaSize);
        clear(0, 0, 0);
    }
    void TearDown() override {
        glDisable(GL_BLEND);
        // Nothing the renderer does on its normal paths, failed builds included, may raise a GL error.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        while (glGetError() != GL_NO_ERROR) {}
    }

    static void clear(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A program from the default vertex shader and a "#version 150" fragment body.
    static std::unique_ptr<ShaderProgram> fragmentProgram(const std::string& body) {
        return std::make_unique<ShaderProgram>(std::string(DefaultVertexSource),
                                               "#version 150\nout vec4 fragColor;\n" + body);
    }
    static std::unique_ptr<ShaderProgram> solidProgram(const char* colour) {
        return fragmentProgram(std::string("void main() { fragColor = ") + colour + "; }\n");
    }
};

// A texture's level-0 pixel at (x, y) (row 0 is the first row uploaded).
inline Rgba texturePixel(GLuint texture, int width, int height, int x, int y) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

inline std::string describe(Rgba c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

}  // namespace velloran::test

#pragma once
// Numeric literals of a fragment source that an annotation comment turns into sliders.
//
//     float speed = 2.5;  // @speed=[0:10]
//     vec3 col = vec3(0.2, 0.4, 0.8);  // @colour=[0:1]
//
// An annotation "@name=[min:max" inside a comment marks every literal written before it on the
// same line. The shader editor rebuilds the list from the text every frame and rewrites single
// literals or rows of three with the functions below. No GL here.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

struct SourceConstant {
    int start = 0;            // index of the literal's first character
    int end = 0;              // index one past its last character
    int line = 0;             // 0-based line of the literal
    bool annotated = false;   // an annotation was seen on its line
    float maxValue = 1.0f;    // slider maximum
    float minValue = 0.0f;    // slider minimum
    std::string literalText;  // the literal as written
    std::string name;         // the annotation's name
};

// Longest annotation name and bound text kept; longer ones are cut to these lengths.
inline constexpr std::size_t AnnotationNameCapacity = 255;
inline constexpr std::size_t AnnotationBoundCapacity = 55;

// Every literal outside comments, in text order. The text is read up to its first zero byte.
// A literal still open when the text ends is not recorded.
std::vector<SourceConstant> scanConstants(std::string_view source);

// The text with the constant's characters replaced by `value` formatted "%0.3f". A constant
// whose positions no longer fit the text leaves the text unchanged.
std::string writeConstant(std::string_view source, const SourceConstant& constant, float value);

// The text with everything from `first`'s start to `third`'s end replaced by
// "%0.3f,%0.3f,%0.3f" of the three values (the separators are rewritten too).
std::string writeConstantTriple(std::string_view source, const SourceConstant& first, const SourceConstant& third,
                                float x, float y, float z);

// A float uniform the source declares with an annotation on its line:
//
//     uniform float amount;  // @amount=[0:1]
//
// The annotation's range is enough to control the uniform from an event; its name (when read)
// need not repeat the uniform's. Lines without a full "[min:max]" give none.
struct AnnotatedUniform {
    std::string name;  // the uniform's name in GLSL
    float minValue = 0.0f;
    float maxValue = 1.0f;
};
std::vector<AnnotatedUniform> annotatedUniforms(std::string_view source);

}  // namespace velloran

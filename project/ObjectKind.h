#pragma once
// The eleven kinds of project object, one per collection of the project root, in the order the
// collections are saved.

namespace velloran {

enum class ObjectKind {
    Event,
    Effect,
    ShaderProgram,
    Texture,
    AudioSample,
    EventGroup,
    Font,
    FontTexture,
    Data,
    Model,
    Scene,
};

}  // namespace velloran

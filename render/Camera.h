#pragma once
// The viewpoint of a scene: where it stands, what it looks at, and its perspective lens.
// Pure data and matrix maths; no GL.
//
// JSON: "position", "direction", "up" (arrays of 3 numbers), "aspect", "fov", "znear", "zfar"
// (numbers; only floating-point values are read, anything else reads as 0) and
// "direction_mode" (optional boolean). Binary record: position, direction, up (3 x f32 each),
// aspect, fov, znear, zfar (f32 each), direction_mode (u8).

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "persistence/ISerializable.h"

namespace velloran {

class Camera : public ISerializable {
public:
    glm::vec3 position{0.0f, 0.0f, 100.0f};
    // The point looked at, or with `direction_mode` the direction to look in.
    glm::vec3 direction{0.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float aspect = 16.0f / 9.0f;  // width / height
    float fov = 45.0f;            // vertical field of view in degrees
    float znear = 1.0f;
    float zfar = 1000.0f;
    bool direction_mode = false;  // the editor's "Add direction to position for lookAt"

    // A new scene's camera: at (0, 0, 100) looking at the origin, 45 degrees, 1 to 1000.
    Camera() = default;
    explicit Camera(float aspectRatio) : aspect(aspectRatio) {}
    explicit Camera(JsonValue& value);  // runs fromJson
    explicit Camera(BinaryReader& in);  // reads the binary record

    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    // The point looked at: `direction` itself, or position + normalised direction.
    glm::vec3 target() const;
    // Right-handed look-at from `position` to `target()` (no guard against a zero view
    // direction: a camera looking at its own position gives a degenerate matrix).
    glm::mat4 viewMatrix() const;
    // Right-handed perspective with clip depth -1..1.
    glm::mat4 projectionMatrix() const;
};

}  // namespace velloran

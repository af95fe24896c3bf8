/*
 * Moves a camera between its fields and the two saved forms, and works out the view and projection
 * matrices from the same fields. JSON values are found by key, binary values only by their
 * position in the record. Nothing is cached: each matrix is computed from the fields as they are
 * at the call.
 */
#include "render/Camera.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"

namespace velloran {

namespace {

JsonValue vectorToJson(const glm::vec3& v) {
    JsonValue array = JsonValue::array();
    for (int i = 0; i < 3; ++i) array.append(JsonValue(v[i]));
    return array;
}

// Missing elements, and elements that are not floating-point numbers, read as 0.
glm::vec3 vectorFromJson(const JsonValue* value) {
    // Elements past the third are ignored and a short array is padded: [1.5, 2.5] gives (1.5, 2.5,
    // 0).
    glm::vec3 v(0.0f);
    if (!value) return v;
    const JsonValue::ArrayList& elements = value->elements();
    for (size_t i = 0; i < 3 && i < elements.size(); ++i) v[i] = static_cast<float>(elements[i].toFloat());
    return v;
}

}  // namespace

Camera::Camera(JsonValue& value) { fromJson(value); }

Camera::Camera(BinaryReader& in) { readBinary(in); }

JsonValue Camera::toJson(bool) {
    JsonValue json = JsonValue::object();
    json.member("position") = vectorToJson(position);
    json.member("direction") = vectorToJson(direction);
    json.member("up") = vectorToJson(up);
    json.member("aspect") = JsonValue(aspect);
    json.member("fov") = JsonValue(fov);
    json.member("znear") = JsonValue(znear);
    json.member("zfar") = JsonValue(zfar);
    json.member("direction_mode") = JsonValue(direction_mode);
    return json;
}

void Camera::fromJson(JsonValue& value) {
    // A missing vector becomes (0, 0, 0) here; the member's default from the header does not
    // survive.
    position = vectorFromJson(value.find("position"));
    direction = vectorFromJson(value.find("direction"));
    up = vectorFromJson(value.find("up"));
    aspect = static_cast<float>(value.member("aspect").toFloat());
    fov = static_cast<float>(value.member("fov").toFloat());
    znear = static_cast<float>(value.member("znear").toFloat());
    zfar = static_cast<float>(value.member("zfar").toFloat());
    // Older projects have no "direction_mode": they keep looking at a point.
    if (const JsonValue* mode = value.find("direction_mode")) direction_mode = mode->toBool();
}

void Camera::writeBinary(BinaryWriter& out) {
    // The record holds no keys, so readBinary must take the same fields in the same order and
    // widths.
    out.writeVec3(position);
    out.writeVec3(direction);
    out.writeVec3(up);
    out.writeFloat(aspect);
    out.writeFloat(fov);
    out.writeFloat(znear);
    out.writeFloat(zfar);
    out.writeBool(direction_mode);
}

void Camera::readBinary(BinaryReader& in) {
    position = in.readVec3();
    direction = in.readVec3();
    up = in.readVec3();
    aspect = in.readFloat();
    fov = in.readFloat();
    znear = in.readFloat();
    zfar = in.readFloat();
    direction_mode = in.readBool();
}

// Only the orientation of `direction` counts in direction mode: from (0, 0, 100) both (0, 0, -5)
// and (0, 0, -1) give the target (0, 0, 99).
glm::vec3 Camera::target() const { return direction_mode ? position + glm::normalize(direction) : direction; }

glm::mat4 Camera::viewMatrix() const { return glm::lookAtRH(position, target(), up); }

glm::mat4 Camera::projectionMatrix() const {
    // Half the view's height at distance 1: 45 degrees give tan(22.5 degrees), about 0.414, so
    // p[1][1] is about 2.414.
    const float t = std::tan(fov * 3.14159265358979323846f / 180.0f / 2.0f);
    glm::mat4 p(0.0f);
    p[0][0] = 1.0f / (aspect * t);
    p[1][1] = 1.0f / t;
    // glm indexes the column first. With 1 and 1000 as planes, a point at z = -1 gets depth -1 and
    // one at z = -1000 gets depth 1; the -1 in p[2][3] puts -z into w for the perspective divide.
    p[2][2] = -(zfar + znear) / (zfar - znear);
    p[2][3] = -1.0f;
    p[3][2] = -(2.0f * zfar * znear) / (zfar - znear);
    return p;
}

}  // namespace velloran

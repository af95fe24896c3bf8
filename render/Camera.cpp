#include "render/Camera.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace velloran {

glm::vec3 Camera::target() const {
    return direction_mode ? position + glm::normalize(direction) : direction;
}

glm::mat4 Camera::viewMatrix() const { return glm::lookAtRH(position, target(), up); }

glm::mat4 Camera::projectionMatrix() const {
    const float t = std::tan(fov * 3.14159265358979323846f / 180.0f / 2.0f);
    glm::mat4 p(0.0f);
    p[0][0] = 1.0f / (aspect * t);
    p[1][1] = 1.0f / t;
    p[2][2] = -(zfar + znear) / (zfar - znear);
    p[2][3] = -1.0f;
    p[3][2] = -(2.0f * zfar * znear) / (zfar - znear);
    return p;
}

}  // namespace velloran

#version 150
// The model's vertices, spun and pumped with the beat before the scene's camera sees them.

in vec3 vp;
in vec3 vn;
in vec2 vt;

uniform mat4 uModelViewProjMatrix;
uniform mat4 uModelViewMatrix;
uniform mat4 uNormalMatrix;
uniform float beat;
uniform float spin;   // @spin=[0:4] turns per 16 beats

out vec3 localPosition;
out vec3 viewNormal;
out vec3 viewPosition;

mat3 rotation(float a, float b) {
    mat3 y = mat3(cos(a), 0.0, -sin(a), 0.0, 1.0, 0.0, sin(a), 0.0, cos(a));
    mat3 x = mat3(1.0, 0.0, 0.0, 0.0, cos(b), sin(b), 0.0, -sin(b), cos(b));
    return y * x;
}

void main() {
    float kick = pow(1.0 - fract(beat), 4.0);
    mat3 turn = rotation(beat * spin * 0.3927, beat * spin * 0.19);
    vec3 p = turn * vp * (1.0 + 0.12 * kick);
    localPosition = vp;
    viewNormal = mat3(uNormalMatrix) * (turn * vn);
    viewPosition = (uModelViewMatrix * vec4(p, 1.0)).xyz;
    gl_Position = uModelViewProjMatrix * vec4(p, 1.0);
}

#version 150
// The model's faces: a spectrum equaliser on every face, glowing edges and a rim light.

uniform float beat;
uniform int sound;
uniform sampler2D sound_texture;
uniform float glow;   // @glow=[0:2] brightness of the edges

in vec3 localPosition;
in vec3 viewNormal;
in vec3 viewPosition;
out vec4 fragColor;

void main() {
    vec3 a = abs(localPosition) * 2.0;   // the model is a unit cube: 1.0 on its faces
    // The second largest coordinate reaches 1.0 on an edge.
    float nearEdge = max(min(a.x, a.y), min(max(a.x, a.y), a.z));
    float edge = smoothstep(0.86, 0.97, nearEdge);

    // Face coordinates: the two coordinates that are not the face's own axis.
    vec3 p = localPosition + 0.5;
    vec2 face = a.x > 0.99 ? p.yz : (a.y > 0.99 ? p.xz : p.xy);
    float column = floor(face.x * 12.000) / 12.0;   // @columns=[4:32]
    float height = texture(sound_texture, vec2(0.01 + column * 0.2, 0.25)).r;
    float cell = step(0.15, fract(face.x * 12.0)) * step(0.2, fract(face.y * 12.0));
    float bar = step(face.y, height * 1.3) * cell;

    vec3 n = normalize(viewNormal);
    vec3 toEye = normalize(-viewPosition);
    float light = 0.25 + 0.75 * max(dot(n, normalize(vec3(0.4, 0.8, 0.6))), 0.0);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 2.0);
    float level = clamp(float(sound) / 7000.0, 0.0, 1.0);

    vec3 base = vec3(0.04, 0.05, 0.12) * light;
    vec3 barColour = mix(vec3(0.1, 0.9, 1.0), vec3(1.0, 0.2, 0.7), face.y);
    vec3 col = base + bar * barColour * (0.6 + 0.6 * light);
    col += edge * vec3(0.6, 0.9, 1.0) * glow * (0.8 + level);
    col += rim * vec3(0.3, 0.5, 1.0) * 0.6;
    fragColor = vec4(col, 1.0);
}

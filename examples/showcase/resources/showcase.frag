#version 150
#define mainImage(X,Y) main()
#define iResolution resolution
#define iTime beat
#define fragCoord (gl_FragCoord.xy)
#define iChannel0 tex
#define iChannel1 tex1
#define iChannel2 tex2
#define iChannel3 tex3
uniform int sound;
uniform float beat;
uniform sampler2D tex;
uniform vec2 resolution;
vec2 iMouse = vec2(0., 0.);
out vec4 fragColor;

// Showcase backdrop: a tunnel of light whose walls, ring and floor line follow the music.
uniform sampler2D sound_texture;  // row 0 spectrum (y = 0.25), row 1 waveform (y = 0.75)
uniform float hue;     // @hue=[0:1] colour wheel position, driven by the event
uniform float flash;   // @flash=[0:1] strength of the flash on every beat
uniform float warp;    // @warp=[0:2] how much the tunnel twists
uniform float fade;    // @fade=[0:1] overall brightness, for the fade in and out

float spectrum(float x) { return texture(sound_texture, vec2(x, 0.25)).r; }
float waveform(float x) { return texture(sound_texture, vec2(x, 0.75)).r - 0.5; }

vec3 palette(float t) { return 0.5 + 0.5 * cos(6.28318 * (t + hue + vec3(0.0, 0.33, 0.67))); }

void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec2 uv = (fragCoord - 0.5 * iResolution.xy) / iResolution.y;
    float level = clamp(float(sound) / 7000.0, 0.0, 1.0);
    float kick = pow(1.0 - fract(iTime), 3.0);

    float speed = 0.450;    // @speed=[0:2]
    float twist = 0.700;    // @twist=[0:3]
    float rings = 6.000;    // @rings=[1:16]

    // Tunnel: depth grows towards the centre, the angle twists with depth.
    float r = length(uv);
    float depth = 0.35 / (r + 0.02) + iTime * speed;
    float angle = atan(uv.y, uv.x) / 3.14159 + twist * warp * sin(depth * 0.4 + iTime * 0.25);
    // A triangle wave of the angle: continuous across the seam where atan jumps by 2.
    float across = abs(fract(angle * 0.5) * 2.0 - 1.0);
    float wall = spectrum(across * 0.25);
    vec2 cell = abs(fract(vec2(depth * 0.5, angle * rings)) - 0.5);
    float grid = smoothstep(0.46, 0.5, max(cell.x, cell.y));
    vec3 col = palette(depth * 0.05) * (0.15 + 0.85 * wall) * smoothstep(0.0, 0.6, r);
    col += palette(depth * 0.05 + 0.5) * grid * (0.3 + 1.2 * wall) * smoothstep(0.05, 0.5, r);

    // Spectrum ring: bars around a circle that breathes with the beat.
    float a = abs(atan(uv.x, uv.y)) / 3.14159;
    float bar = spectrum(a * 0.3);
    float ringRadius = 0.2 + 0.04 * kick;
    float ringEdge = ringRadius + 0.22 * bar;
    float inRing = step(ringRadius, r) * step(r, ringEdge) * step(0.3, fract(a * 64.0));
    col += palette(a * 0.5 + 0.2) * inRing * 0.9;
    col += palette(0.1) * 0.004 / abs(r - ringRadius) * (0.5 + level);

    // Waveform line along the floor.
    float lineY = -0.4 + waveform(fragCoord.x / iResolution.x) * 0.35;
    col += palette(0.6) * 0.003 / abs(uv.y - lineY);

    col += flash * kick * 0.25 * palette(0.3);
    col *= 1.0 - 0.5 * dot(uv, uv);
    col = pow(col, vec3(0.9)) * fade;
    fragColor = vec4(col, 1.0);
}

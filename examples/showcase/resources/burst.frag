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

// Burst: a shock ring and rays thrown out on every beat, blended over the picture.
uniform float hue;      // @hue=[0:1] colour of the burst
uniform float amount;   // @amount=[0:1] strength, shaped by the event's curve

vec3 palette(float t) { return 0.5 + 0.5 * cos(6.28318 * (t + hue + vec3(0.0, 0.33, 0.67))); }

void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec2 uv = (fragCoord - 0.5 * iResolution.xy) / iResolution.y;
    float phase = fract(iTime);
    float r = length(uv);
    float radius = 0.1 + phase * 0.9;           // the ring runs outwards during each beat
    float ring = 0.012 / (abs(r - radius) + 0.004) * (1.0 - phase);
    float rays = pow(abs(sin(atan(uv.y, uv.x) * 12.000 + iTime * 0.5)), 24.0);  // @rays=[1:32]
    rays *= smoothstep(0.1, 0.5, r) * (1.0 - phase) * 0.6;
    vec3 col = palette(r * 0.08) * (ring + rays);
    float alpha = clamp(ring * 0.5 + rays, 0.0, 1.0) * amount;
    fragColor = vec4(col, alpha);
}

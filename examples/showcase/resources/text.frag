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

// Typewriter text: the font texture (iChannel0) drawn over the picture with a soft glow.
uniform float text_y;   // @text_y=[0:1] height of the text's centre on the screen
uniform float fade;     // @fade=[0:1] opacity of the text

const vec2 Canvas = vec2(1280.0, 200.0);  // size of the font texture

float ink(vec2 p) {
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return 0.0;
    return texture(iChannel0, vec2(p.x, 1.0 - p.y)).a;
}

void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec2 uv = fragCoord / iResolution.xy;
    float width = 0.800;   // @width=[0.2:1]
    vec2 box = vec2(width, width * Canvas.y / Canvas.x * iResolution.x / iResolution.y);
    float kick = pow(1.0 - fract(iTime), 4.0);
    vec2 p = (uv - vec2(0.5, text_y)) / box + 0.5;

    float shift = 0.004 * kick;
    vec3 letters = vec3(ink(p + vec2(shift, 0.0)), ink(p), ink(p - vec2(shift, 0.0)));
    float glow = 0.0;
    for (int i = 0; i < 12; i++) {
        float t = float(i) * 0.5236;
        glow += ink(p + vec2(cos(t), sin(t) * 6.4) * 0.006);
    }
    glow /= 12.0;

    vec3 tint = mix(vec3(0.35, 0.85, 1.0), vec3(1.0, 0.35, 0.8), p.x);
    vec3 col = mix(tint * 1.5, vec3(1.0), letters);
    float alpha = max(max(letters.r, max(letters.g, letters.b)), glow * 0.7) * fade;
    fragColor = vec4(col, alpha);
}

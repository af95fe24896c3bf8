#version 150
// Loader screen: the built-in picture fills up while the project loads and empties again.
uniform int sound;
uniform float beat;
uniform float read;
uniform float total;
uniform sampler2D tex;
uniform vec2 resolution;
out vec4 fragColor;

#define iResolution resolution
#define iTime beat
#define iChannel0 tex

void mainImage(out vec4 color, in vec2 fragCoord)
{
    vec2 uv = fragCoord / iResolution.xy;
    float aspect = iResolution.x / iResolution.y;
    uv.x = (uv.x - 0.5) * aspect + 0.5;
    color = vec4(0.0, 0.0, 0.0, 1.0);

    float p = read / total;
    p = p <= 0.5 ? 2.0 * p : 2.0 * (1.0 - p);

    if (uv.x < 0.0 || uv.x > 1.0) return;
    float k = texture(iChannel0, vec2(uv.x, 1.0 - uv.y)).r;

    if (uv.y < p) {
        uv.y += 0.02 * sin(10.0 * uv.x);
        if (k < 0.5) {
            color = uv.y < p - 0.2 ? vec4(1.0, 1.0, 0.0, 1.0) : vec4(1.0);
        }
    } else if (k < 0.5) {
        color = vec4(0.5, 0.5, 0.5, 1.0);
    }
}

void main()
{
    mainImage(fragColor, gl_FragCoord.xy);
}

// Reads the second input; the first one is there too, in another colour.
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec2 uv = fragCoord / iResolution.xy;
    fragColor = vec4(texture(iChannel1, uv).rgb, 1.0);
}

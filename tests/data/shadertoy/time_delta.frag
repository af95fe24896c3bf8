void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    fragColor = vec4(iTimeDelta, 0.0, 0.0, 1.0);
}

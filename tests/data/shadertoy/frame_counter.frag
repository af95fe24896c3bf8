void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    fragColor = vec4(float(iFrame) / 10.0, 0.0, 1.0, 1.0);
}

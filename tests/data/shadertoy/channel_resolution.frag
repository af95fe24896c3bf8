void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec3 size = iChannelResolution[0];
    fragColor = vec4(size.x / 16.0, size.y / 16.0, size.z, 1.0);
}

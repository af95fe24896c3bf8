void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec3 r = iResolution;
    fragColor = vec4(r.z, r.x / 96.0, r.y / 192.0, 1.0);
}

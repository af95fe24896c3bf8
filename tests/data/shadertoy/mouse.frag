// A shader that tests for a click reads the mouse's last two components.
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec4 m = iMouse;
    fragColor = vec4(m.z <= 0.0 ? 1.0 : 0.0, m.w + 0.5, length(m.xy), 1.0);
}

// The author names the output and the coordinate their own way.
void mainImage(out vec4 RGBA, in vec2 XY)
{
    RGBA = vec4(XY.x < 24.0 ? 1.0 : 0.0, 0.5, 0.0, 1.0);
}

// Saved by an editor that marks UTF-8 files.
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    fragColor = vec4(0.0, 1.0, 0.0, 1.0);
}

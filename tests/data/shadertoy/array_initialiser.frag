// A palette written as a C-style initialiser list.
const float levels[3] = {0.25, 0.5, 1.0};

void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    fragColor = vec4(levels[0], levels[1], levels[2], 1.0);
}

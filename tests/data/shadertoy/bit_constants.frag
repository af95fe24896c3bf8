// Exact constants spelled as bit patterns, as hash functions often do.
const float ONE = intBitsToFloat(0x3F800000);
const float HALF = uintBitsToFloat(0x3F000000u);

void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    fragColor = vec4(ONE, 0.0, HALF, 1.0);
}

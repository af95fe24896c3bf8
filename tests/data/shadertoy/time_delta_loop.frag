// Steps through one beat in increments of the frame's advance.
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    float steps = 0.0;
    for (float t = 0.0; t < 1.0; t += iTimeDelta)
        steps += 1.0;
    fragColor = vec4(steps > 0.0 ? 1.0 : 0.0, 0.0, 0.0, 1.0);
}

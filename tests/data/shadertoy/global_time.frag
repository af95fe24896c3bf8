// Written for the older name of the clock.
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    fragColor = vec4(iGlobalTime / 4.0, iTime / 8.0, iChannelTime[3] / 16.0, 1.0);
}

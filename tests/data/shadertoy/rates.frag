void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    fragColor = vec4(iSampleRate / 88200.0, iFrameRate / 240.0, 0.0, 1.0);
}

// Any plausible calendar date passes: a year of this century, a month index, a day of the
// month and a time of day in seconds.
void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    bool year = iDate.x >= 2020.0 && iDate.x < 2100.0;
    bool month = iDate.y >= 0.0 && iDate.y <= 11.0;
    bool day = iDate.z >= 1.0 && iDate.z <= 31.0;
    bool time = iDate.w >= 0.0 && iDate.w < 86400.0;
    fragColor = vec4(year && month ? 1.0 : 0.0, day ? 1.0 : 0.0, time ? 1.0 : 0.0, 1.0);
}

// The player's frame loop on the showcase in a shown window (1920 x 1080 by default), run for a
// while in each of three ways in the same run:
//   unpaced 2 ms   no swap interval and a 2 ms sleep after each swap (how the player ran before)
//   display sync   the player's swap now: vsync asked for (adaptive, else plain); where the swap
//                  returns at once, found out from the frames, a sleep to the refresh rate
//   fixed 60 Hz    the pace's sleep alone at 60 Hz, with no vsync asked for
// and for each: frames per second, the main thread's and the whole process's CPU (in per cent
// of one core; the process includes the software rasteriser's threads and the mixer's), and the
// spread of the times between swaps.
//
// A frame is what the player's frame loop does with the editor hidden: the clock's beat, the
// project drawn into the frame target, blitted to the window, the swap. The beat comes from the
// clock, never from a frame count. Xvfb has no vertical blank, so on it "display sync" shows
// the fallback; on a display with one it shows the driver's wait.
//
// Run under a display as large as the window:
//   xvfb-run -a -s "-screen 0 1920x1080x24" env SDL_AUDIODRIVER=dummy ./build/bench/app/player_pacing_bench [seconds] [width height]

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "app/DisplaySync.h"
#include "bench/support/GlBenchWindow.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "render/FrameTarget.h"
#include "session/Clock.h"

using namespace velloran;

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

enum class Loop { Unpaced, DisplaySynced, Fixed60 };
const char* loopName(Loop loop) {
    switch (loop) {
        case Loop::Unpaced: return "unpaced 2 ms";
        case Loop::DisplaySynced: return "display sync";
        case Loop::Fixed60: return "fixed 60 Hz";
    }
    return "";
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t at =
        std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

void run(Loop loop, double seconds, SDL_Window* window, Demo& demo, FrameTarget& target, int width, int height) {
    DisplaySync display(window);
    FramePacer fixed;
    if (loop == Loop::DisplaySynced) display.want(true);
    else SDL_GL_SetSwapInterval(0);
    fixed.setMode(FramePacer::Mode::Sleep, 60.0);

    const Tempo& tempo = demo.tempo;
    const uint32_t startTicks = SDL_GetTicks();
    std::vector<double> swapEnds;
    swapEnds.reserve(static_cast<std::size_t>(seconds * 300));
    const double start = now(), threadStart = threadCpuSeconds(), processStart = processCpuSeconds();
    while (now() - start < seconds) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {}
        float beat = beatOfTicks(SDL_GetTicks(), startTicks, tempo.bpm, tempo.beatOffset);
        if (tempo.endBeat > 0) beat = std::fmod(beat, tempo.endBeat);  // the showcase again and again
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const bool targeted = target.begin(width, height, PlayerBackground);
        demo.renderAtBeat(beat);
        if (targeted) {
            target.end();
            target.blitToWindow(width, height);
        }
        if (loop == Loop::DisplaySynced) {
            display.swap();
            swapEnds.push_back(now());
        } else {
            SDL_GL_SwapWindow(window);
            const double end = now();
            swapEnds.push_back(end);
            if (loop == Loop::Unpaced) SDL_Delay(2);
            else std::this_thread::sleep_for(std::chrono::duration<double>(fixed.afterSwap(end, 0.0)));
        }
    }
    const double wall = now() - start;
    const double threadCpu = threadCpuSeconds() - threadStart, processCpu = processCpuSeconds() - processStart;

    std::vector<double> intervals;
    for (std::size_t i = 1; i < swapEnds.size(); ++i) intervals.push_back((swapEnds[i] - swapEnds[i - 1]) * 1e3);
    const double mean = intervals.empty() ? 0
                                          : std::accumulate(intervals.begin(), intervals.end(), 0.0) /
                                                static_cast<double>(intervals.size());
    double variance = 0;
    for (double v : intervals) variance += (v - mean) * (v - mean);
    const double spread = intervals.empty() ? 0 : std::sqrt(variance / static_cast<double>(intervals.size()));
    std::printf(
        "%-14s %7.1f fps  main thread %6.1f %%  process %6.1f %%  | frame ms: mean %6.2f sd %5.2f p50 %6.2f p95 %6.2f p99 %6.2f max %6.2f",
        loopName(loop), static_cast<double>(swapEnds.size()) / wall, 100 * threadCpu / wall, 100 * processCpu / wall,
        mean, spread, percentile(intervals, 0.5), percentile(intervals, 0.95), percentile(intervals, 0.99),
        percentile(intervals, 1.0));
    if (loop == Loop::DisplaySynced)
        std::printf(
            "  (swap interval %d, %s)", display.swapInterval(),
            display.pacer().sleeping() ? "the swap waited for nothing: paced by sleeping" : "paced by the swap");
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    const int width = argc > 3 ? std::atoi(argv[2]) : 1920;
    const int height = argc > 3 ? std::atoi(argv[3]) : 1080;
    GlBenchWindow gl("player_pacing_bench", width, height, SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER);
    if (!gl.ok()) return 1;
    SDL_ShowWindow(gl.window());
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) == 0)
        Mix_QuerySpec(&shell().audioSpec.frequency, &shell().audioSpec.format, &shell().audioSpec.channels);
    TTF_Init();
    gl.drawLikeThePlayer();
    shell().progressNotices = false;

    ShowcaseCopy work("velloran-player-pacing-bench");
    std::unique_ptr<Demo> demo = loadJsonProject("content.dat.json");
    demo->primeEffects();
    demo->startMusic();
    FrameTarget target;
    SDL_DisplayMode mode{};
    SDL_GetWindowDisplayMode(gl.window(), &mode);
    std::printf("showcase at %d x %d for %.0f s each, display refresh %d Hz (0: not told; paced at 60)\n", width,
                height, seconds, mode.refresh_rate);
    for (Loop loop : {Loop::Unpaced, Loop::DisplaySynced, Loop::Fixed60})
        run(loop, seconds, gl.window(), *demo, target, width, height);
    Mix_HaltMusic();
    demo.release();  // its GL objects and sounds go with the process, as in the player
    Mix_CloseAudio();
    return 0;
}

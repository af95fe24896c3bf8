#pragma once
// Opens SDL audio and the mixer once per test binary the way start-up does (44 100 Hz,
// signed 16-bit, stereo, 1024-frame chunks). The tests run with SDL_AUDIODRIVER=dummy,
// which mixes in real time without a sound card. Each test has a fresh shell state, so a test
// that reads the mixer's format from it (as the program's code does) derives from MixerTest.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/ShellState.h"

namespace velloran::test {

class MixerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
    }
    void TearDown() override {
        Mix_CloseAudio();
        SDL_Quit();
    }
};

// Puts the open mixer's format into the shell state, as start-up does.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioSpec& mixerFormat = shell().audioSpec;
        Mix_QuerySpec(&mixerFormat.frequency, &mixerFormat.format, &mixerFormat.channels);
    }
};

// Polls `condition` every 5 ms for up to `timeout`; true once it holds.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

}  // namespace velloran::test

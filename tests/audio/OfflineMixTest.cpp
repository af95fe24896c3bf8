/*
 * Checks the mix that is computed without a sound card against the rules of live playback. The
 * tests go from the frames at which a sample starts, through ducking, adding and clipping, to the
 * sound picture of a block and the bytes of a WAV file. Expected values are worked out by hand,
 * except for the picture, which is compared with what SpectrumAnalyser makes of the same block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/OfflineMix.h"
#include "audio/SamplePlayback.h"

using namespace velloran;

namespace {

// Stereo PCM is interleaved, so a frame takes two values: left at the even index, right behind it.
StereoPcm constant(int64_t frames, int16_t value) { return StereoPcm(static_cast<std::size_t>(frames) * 2, value); }

int16_t left(const StereoPcm& pcm, int64_t frame) { return pcm[static_cast<std::size_t>(frame) * 2]; }

}  // namespace

TEST(OfflineMix, SampleStartsFollowTheLiveRules) {
    struct Case {
        const char* name;
        std::vector<FrameSpan> spans;
        int64_t length;
        std::vector<int64_t> onsets;
    };
    // Spans are half-open and need not be sorted. With {100, 200} and length 40 the sample starts
    // at 100, 140 and 180, and 220 lies outside; with length 50 the next start would be 200, which
    // is already the end. In the takeover case the first start sounds until 200, where the span
    // {105, 400} is still active, so it starts again at 200 and 300 but not at 400. A length of 0
    // gives no starts, as repeating it would never advance.
    const Case cases[] = {
        {"a sample longer than its event starts once", {{100, 200}}, 500, {100}},
        {"a short sample starts again while its event lasts", {{100, 200}}, 40, {100, 140, 180}},
        {"a restart exactly at the event's end does not happen", {{100, 200}}, 50, {100, 150}},
        {"a second event while the sample sounds starts nothing", {{100, 200}, {150, 250}}, 300, {100}},
        {"a second event after the sample ended starts it anew", {{300, 400}, {100, 200}}, 150, {100, 300}},
        {"an event that begins while the sample sounds takes over when it ends",
         {{100, 110}, {105, 400}},
         100,
         {100, 200, 300}},
        {"an undecoded sample never sounds", {{100, 200}}, 0, {}},
        {"an empty span plays nothing", {{100, 100}}, 10, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sampleOnsets(c.spans, c.length), c.onsets) << c.name;
}

TEST(OfflineMix, SamplesDuckTheSoundtrackAndClipWhenAdded) {
    // The soundtrack starts 10 frames before the timeline: timeline frame 0 hears its frame 10.
    StereoPcm soundtrack = constant(1000, 1000);
    // The left channel counts frames while the right stays at 1000, so a left value tells which
    // soundtrack frame was heard.
    for (int64_t f = 0; f < 1000; ++f) soundtrack[static_cast<std::size_t>(f) * 2] = static_cast<int16_t>(f);
    OfflineMix mix(soundtrack, 10);
    // The event lasts one frame, but the sample still sounds for its full 20 frames, 100 to 119.
    mix.addSample(constant(20, 500), {{100, 101}});
    // Five frames from 300 end at 305, inside the second span, so the sample starts again there
    // and ends before 310.
    mix.addSample(constant(5, 32700), {{300, 301}, {302, 310}});
    const StereoPcm out = mix.mix(-20, 1200);
    auto at = [&](int64_t frame) { return left(out, frame + 20); };
    auto right = [&](int64_t frame) { return out[static_cast<std::size_t>(frame + 20) * 2 + 1]; };

    struct Case {
        const char* name;
        int64_t frame;
        int16_t left;
        int16_t right;
    };
    // At frame 100 the soundtrack is at its frame 110: 110 x 100 / 128 + 500 = 585 on the left and
    // 781 + 500 = 1281 on the right. At 300 the right sum is 781 + 32700 = 33481, which clips to
    // 32767.
    const Case cases[] = {
        {"before the soundtrack", -15, 0, 0},
        {"soundtrack frame 0 at timeline frame -10", -10, 0, 1000},
        {"the soundtrack alone", 99, 109, 1000},
        {"ducked to 100/128 under the sample", 100, static_cast<int16_t>(110 * DuckedMusicVolume / 128 + 500),
         static_cast<int16_t>(1000 * DuckedMusicVolume / 128 + 500)},
        {"last frame of the sample", 119, static_cast<int16_t>(129 * DuckedMusicVolume / 128 + 500),
         static_cast<int16_t>(1000 * DuckedMusicVolume / 128 + 500)},
        {"full volume once it ended", 120, 130, 1000},
        {"a loud sample clips at the top", 300, 32767, 32767},
        {"a restart while its event is active", 305, 32767, 32767},
        {"after the last restart", 310, 320, 1000},
        {"after the soundtrack", 995, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at(c.frame), c.left) << c.name;
        EXPECT_EQ(right(c.frame), c.right) << c.name;
    }
    // Any stretch of the mix is the same stretch of the whole.
    const StereoPcm part = mix.mix(95, 30);
    // The stretch from 95 to 124 crosses both the start and the end of the ducking, and its first
    // frame lies 115 frames into the longer mix.
    EXPECT_TRUE(std::equal(part.begin(), part.end(), out.begin() + (95 + 20) * 2));
}

TEST(OfflineMix, SoundPictureIsTheAnalysisOfTheBlockEndingAtTheFrame) {
    StereoPcm pcm(static_cast<std::size_t>(5000) * 2);
    // 7919 and 20000 share no factor, so all 10000 values differ and a block taken one frame off
    // would not match.
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    const int64_t mixStart = 300;  // pcm[0] is timeline frame 300
    struct Case {
        const char* name;
        int64_t at;
    };
    const Case cases[] = {
        {"inside the mix", 300 + 4000}, {"reaching before the mix", 300 + 500}, {"at the mix's start", 300}};
    for (const Case& c : cases) {
        std::vector<int16_t> block(2048, 0);
        for (int64_t f = 0; f < 1024; ++f) {
            // The block covers the 1024 frames just before c.at. For 800 that makes n run from
            // -524 to 499, and the frames with negative n keep the zeros they were filled with.
            const int64_t n = c.at - 1024 + f - mixStart;
            if (n >= 0) {
                block[static_cast<std::size_t>(f) * 2] = pcm[static_cast<std::size_t>(n) * 2];
                block[static_cast<std::size_t>(f) * 2 + 1] = pcm[static_cast<std::size_t>(n) * 2 + 1];
            }
        }
        // A new analyser for each case keeps earlier blocks out of the reference picture.
        SpectrumAnalyser live;
        live.analyseBlock(reinterpret_cast<uint8_t*>(block.data()), block.size() * 2, FullVolume);
        const SoundPicture offline = soundPictureAt(pcm, mixStart, c.at);
        EXPECT_TRUE(offline.spectrum == live.picture().spectrum) << c.name;
        EXPECT_EQ(soundLevel(offline.levelRing), soundLevel(live.picture().levelRing)) << c.name;
    }
    EXPECT_TRUE(soundPictureAt(pcm, mixStart, mixStart).spectrum == SoundPicture().spectrum)
        << "silence before the mix";
}

TEST(OfflineMix, WavFileHeaderDescribesSixteenBitStereo) {
    const std::vector<int16_t> pcm = {1, -1, 256, -32768};
    const std::vector<uint8_t> wav = wavFileBytes(pcm, 44100);
    ASSERT_EQ(wav.size(), 44u + 8u);
    auto u32 = [&](std::size_t at) {
        // The top byte is widened to unsigned first, because shifting an int of 128 or more by 24
        // would reach the sign bit.
        return wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | static_cast<uint32_t>(wav[at + 3]) << 24;
    };
    auto u16 = [&](std::size_t at) { return static_cast<uint32_t>(wav[at] | wav[at + 1] << 8); };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 52 - 8 = 44.
    EXPECT_EQ(u32(4), 44u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1u);       // PCM
    EXPECT_EQ(u16(22), 2u);       // channels
    EXPECT_EQ(u32(24), 44100u);   // rate
    EXPECT_EQ(u32(28), 176400u);  // bytes per second
    EXPECT_EQ(u16(32), 4u);       // bytes per frame
    EXPECT_EQ(u16(34), 16u);      // bits
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(u32(40), 8u);
    const std::vector<uint8_t> data(wav.begin() + 44, wav.end());
    EXPECT_EQ(data, (std::vector<uint8_t>{0x01, 0x00, 0xff, 0xff, 0x00, 0x01, 0x00, 0x80}));
}

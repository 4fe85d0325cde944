/*
 * Runs SoundSystem through volume words, ramps, shutdown, a missing device and two threads at
 * once. Most tests use the Manual backend, where nothing moves by itself: update(ms) passes time
 * and pushes volumes, and waveOutput()->pump() pulls mixed samples, so results don't depend on the
 * clock. Two lifecycle tests use the default constructor and go through SDL instead. Voice ids
 * start at 1, and playSample answers 0 when it starts nothing.
 */
#include "SoundTestSupport.h"

#include "core/Random.h"
#include "sound/SoundSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using soundtest::makeSample;

namespace {

// Each nonzero word here equals volume * 257 - 1: 128 * 257 is 0x8080, less one gives 0x807F. Zero
// needs its own answer, because the same sum would wrap to 0xFFFF, nearly full volume.
TEST(SoundVolumes, DeviceWordTable) {
    const struct {
        int volume;
        std::uint16_t word;
    } cases[] = {{255, 0xFFFE}, {128, 0x807F}, {1, 0x100}, {0, 0}, {64, 0x403F}};
    for (const auto& c : cases) {
        EXPECT_EQ(deviceVolumeWord(c.volume), c.word) << "volume " << c.volume;
    }
}

// The ramp moves 3 units per millisecond. Steps within a case build on each other, so 200 falls to
// 197 after 1 ms and to 167 after 10 more. Half of 255 is 127.5, cut to 127, and the 100 ms step
// from 159 would overshoot by far but stops there.
TEST(SoundVolumes, EffectsRampTable) {
    struct Step {
        int ms;
        int current; // after update(ms)
    };
    struct Case {
        const char* name;
        int base;
        float fade;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"down by 48 per 16 ms step, not past the target",
         255,
         0.0f,
         {{16, 207}, {16, 159}, {16, 111}, {16, 63}, {16, 15}, {16, 0}, {16, 0}}},
        {"a half fade truncates the target", 255, 0.5f, {{16, 207}, {16, 159}, {100, 127}}},
        {"no time, no change", 200, 0.0f, {{0, 200}, {1, 197}, {10, 167}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundSystem sound{os::AudioBackend::Manual};
        sound.setSfxVolume(c.base);
        EXPECT_EQ(sound.sfxCurrent(), c.base);
        sound.fadeSfxVolume(c.fade);
        for (const Step& s : c.steps) {
            sound.update(s.ms);
            EXPECT_EQ(sound.sfxCurrent(), s.current) << "after update(" << s.ms << ")";
        }
    }
    // And back up again.
    SoundSystem sound{os::AudioBackend::Manual};
    sound.setSfxVolume(255);
    // A fade moves only the target and leaves the base alone, which is how the later fade to 1.0
    // finds its way back to 255.
    sound.fadeSfxVolume(0.0f);
    sound.update(1000);
    EXPECT_EQ(sound.sfxCurrent(), 0);
    sound.fadeSfxVolume(1.0f);
    EXPECT_EQ(sound.sfxTarget(), 255);
    sound.update(16);
    EXPECT_EQ(sound.sfxCurrent(), 48);
    // 48 + 300 would be 348; the upward ramp stops at the target too.
    sound.update(100);
    EXPECT_EQ(sound.sfxCurrent(), 255);
    EXPECT_EQ(sound.sfxBase(), 255);
}

TEST(SoundVolumes, UpdatePushesTheWaveWordWhenItChanges) {
    SoundSystem sound{os::AudioBackend::Manual};
    os::WaveOutput& output = *sound.waveOutput();
    // The output's starting word differs from the one for full volume, so the first push shows
    // even though the volume was never set.
    EXPECT_EQ(output.volume(), 0xFFFFFFFFu);
    sound.update(16);
    EXPECT_EQ(output.volume(), 0xFFFEFFFEu) << "the first update always pushes";
    // A marker written past SoundSystem. It survives the next update because the new word is
    // compared with the last one pushed, not with the output's own.
    output.setVolume(0x1234u); // not pushed again while the word stays the same
    sound.update(16);
    EXPECT_EQ(output.volume(), 0x1234u);
    sound.setSfxVolume(128);
    sound.update(16);
    EXPECT_EQ(output.volume(), 0x807F807Fu);
    sound.setSfxVolume(1);
    // applyVolumes pushes at once, without waiting for an update.
    sound.applyVolumes();
    EXPECT_EQ(output.volume(), 0x01000100u);
}

TEST(SoundSystemLifecycle, CloseRestoresTheVolumeAndStopsTheBuffers) {
    SoundSystem sound{os::AudioBackend::Manual};
    auto sample = makeSample(std::vector<std::int16_t>(5000, 1000));
    ASSERT_EQ(sound.playSample(sample.get(), true, 1.0f, 256), 1);
    sound.update(16);
    std::vector<std::int16_t> out(4000);
    sound.waveOutput()->pump(out.data(), int(out.size()));
    // The looped sample has no zeros, so a nonzero last value shows the voice was still sounding
    // just before the close.
    EXPECT_NE(out.back(), 0);
    sound.close();
    EXPECT_EQ(sound.waveOutput(), nullptr);
    EXPECT_FALSE(gSoundClosing.load());
    EXPECT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 0);
    sound.close(); // again: nothing to do
}

TEST(SoundSystemLifecycle, WithoutADeviceEffectsAreRefusedQuietly) {
    // Declared before the SoundSystem so that the variable is set when the constructor looks for a
    // driver and is restored only after the destructor has run.
    const soundtest::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    SoundSystem sound;
    EXPECT_FALSE(sound.waveAvailable());
    auto sample = makeSample({1, 2, 3});
    EXPECT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 0);
    sound.update(16);
    sound.stopVoice(1);
    sound.setVoiceVolume(1, 1.0f);
    sound.close();
}

TEST(SoundSystemLifecycle, RealDevicePathOpensPlaysAndCloses) {
    SoundSystem sound; // SDL's dummy driver in the test environment
    if (!sound.waveAvailable()) {
        GTEST_SKIP() << "no audio driver";
    }
    auto sample = makeSample(std::vector<std::int16_t>(2000, 8000));
    ASSERT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 1);
    // The deadline only keeps a stalled device from hanging the test; the loop leaves as soon as
    // the voice ends.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sound.activeVoices() != 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sound.activeVoices(), 0) << "the device thread mixed the effect to its end";
    sound.close();
}

// Start, stop and volume changes on this thread against mixing on another, as the game and
// the audio thread do. Run under ThreadSanitizer to check the hand-over.
TEST(SoundConcurrency, StartAndStopAgainstMixing) {
    SoundSystem sound{os::AudioBackend::Manual};
    auto shortSample = makeSample(std::vector<std::int16_t>(300, 2000));
    auto longSample = makeSample(std::vector<std::int16_t>(6000, -3000));
    std::atomic<bool> finished{false};
    // The mixing waits for the first start, so a busy machine cannot run all of it before the
    // other thread has done anything.
    std::atomic<bool> firstStartTried{false};
    std::thread audio([&] {
        while (!firstStartTried.load()) {
            std::this_thread::yield();
        }
        std::vector<std::int16_t> out(SoundSystem::kWaveBufferSamples / 5);
        for (int i = 0; i < 3000; ++i) {
            sound.waveOutput()->pump(out.data(), int(out.size()));
        }
        finished.store(true);
    });
    // The fixed seed repeats the same choices in every run, but how they interleave with the
    // mixing still varies.
    RandomSource random(7);
    int started = 0;
    // On a busy machine the audio thread may finish before this one is scheduled: a few hundred
    // rounds always run, so something is always started.
    int rounds = 0;
    while (!finished.load() || rounds < 400) {
        ++rounds;
        const int action = random.next() % 4;
        // The id may belong to an idle voice, so stopping it or setting its volume must be
        // harmless.
        const int id = 1 + random.next() % SoundSystem::kVoiceCount;
        if (action == 0) {
            const bool loop = random.next() % 2 == 0;
            const int got = sound.playSample(loop ? longSample.get() : shortSample.get(), loop,
                                             0.5f, 200 + random.next() % 400);
            started += got != 0 ? 1 : 0;
            // Set after playSample returns, so the mixing begins with a start already tried.
            firstStartTried.store(true);
        } else if (action == 1) {
            sound.stopVoice(id);
        } else {
            sound.setVoiceVolume(id, float(random.next() % 100) / 100.0f);
        }
        const int active = sound.activeVoices();
        ASSERT_GE(active, 0);
        ASSERT_LE(active, SoundSystem::kVoiceCount);
    }
    audio.join();
    EXPECT_GT(started, 0);
    for (int id = 1; id <= SoundSystem::kVoiceCount; ++id) {
        sound.stopVoice(id);
    }
    // Two buffers and one sample reach into at least three buffers, so mixing surely runs after
    // the stops.
    std::vector<std::int16_t> out(2 * SoundSystem::kWaveBufferSamples + 1);
    sound.waveOutput()->pump(out.data(), int(out.size()));
    EXPECT_EQ(sound.activeVoices(), 0);
    // The samples are destroyed before sound, in reverse order of declaration, so no voice may
    // still point at one.
    for (int id = 1; id <= SoundSystem::kVoiceCount; ++id) {
        EXPECT_EQ(sound.voice(id).sample.load(), nullptr);
    }
}

} // namespace

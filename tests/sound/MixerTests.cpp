/*
 * Checks mixing by comparing exact 16-bit output with values worked out by hand. A test starts
 * samples with playSample, which hands back a voice id, and then usually calls mixVoices itself on
 * the Manual backend. Mixing this way leaves the wave output's position at 0, so new voices keep
 * getting the same 125 silent samples first. stopVoice takes effect at the next mix, so tests mix
 * once before they count voices or reuse ids. The last two tests go through waveOutput()->pump
 * instead, which advances the position and brings in the output's buffering.
 */
#include "SoundTestSupport.h"

#include "sound/SoundSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using soundtest::makeSample;

namespace {

constexpr int kDelay = 125; // start delay of a voice started at output position 0

class Mixer : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test mixes on a system
    // without wave output.
    void SetUp() override { ASSERT_TRUE(sound.waveAvailable()); }

    // Mixes n output samples straight from the voices.
    std::vector<std::int16_t> mix(int n) {
        // Prefilled with 99 so that silence has to be written by the mixer; a sample it left
        // untouched would show up as 99.
        std::vector<std::int16_t> out(std::size_t(n), 99);
        sound.mixVoices(out.data(), n);
        return out;
    }
    // Mixes past the start delay and returns the next n samples.
    std::vector<std::int16_t> mixAfterDelay(int n) {
        // Voices must have been started just before this call, since a voice that already used up
        // part of its delay would sound inside the silent stretch. The check is an EXPECT because
        // ASSERT cannot be used in a function that returns a value.
        const auto silent = mix(kDelay);
        for (const std::int16_t s : silent) {
            EXPECT_EQ(s, 0) << "a voice is silent during its start delay";
        }
        return mix(n);
    }
    // Expected limiter curve for a sum of voices in 16-bit sample units. A sum of 1000 gives 32760
    // x 1000 / 17384 = 1884.49, cut to 1884. Truncation goes towards zero, so a negative sum
    // mirrors the positive one, and the fraction stays below 1 however large the sum, which keeps
    // the result inside 16 bits.
    static std::int16_t limit(float sum) {
        return std::int16_t(std::trunc(32760.0f * sum / (16384.0f + std::fabs(sum))));
    }

    // Built anew for each test, so voice ids start again at 1 and the output position at 0.
    SoundSystem sound{os::AudioBackend::Manual};
};

struct MixCase {
    const char* name;
    std::vector<std::int16_t> data;
    int byteLength; // -1: as converted
    bool loop;
    float volume;
    float sampleGain;
    // Step per output sample in 1/256 of a source sample: 256 moves one sample on, 512 two, and
    // 128 half a sample, so that each source sample is heard twice.
    int pitch;
    // Samples that follow the start delay. Rows that end carry at least one trailing 0, so the
    // mixer runs past the last source sample and has the chance to free the voice.
    std::vector<std::int16_t> expected;
    bool endsWithin; // the voice is free after the expected samples
};

// Runs each row on its own sound system, compares the samples after the delay, then checks whether
// the voice was freed. For the row with step 512 the source positions are 0, 2 and 4; position 6
// lies past the six samples, so the voice ends there with half of them heard.
TEST_F(Mixer, VoiceTable) {
    const std::int16_t l1000 = limit(1000.0f), l2000 = limit(2000.0f), l3000 = limit(3000.0f);
    const std::int16_t l5000 = limit(5000.0f);
    const MixCase cases[] = {
        {"constant 16384 at gain 1 gives 16380",
         {16384, 16384, 16384},
         -1,
         false,
         1.0f,
         1.0f,
         256,
         {16380, 16380, 16380, 0, 0},
         true},
        {"volume times sample gain",
         {16384, 16384},
         -1,
         false,
         0.5f,
         0.5f,
         256,
         {limit(4096.0f), limit(4096.0f), 0},
         true},
        {"step 512 plays at double speed and ends after half",
         {1000, 2000, 3000, 4000, 5000, 6000},
         -1,
         false,
         1.0f,
         1.0f,
         512,
         {l1000, l3000, l5000, 0, 0},
         true},
        {"odd byte length drops its last byte",
         {16384, 16384, 16384},
         5,
         false,
         1.0f,
         1.0f,
         256,
         {16380, 16380, 0, 0},
         true},
        {"byte length beyond the data is cut to the data",
         {1000, 2000},
         400,
         false,
         1.0f,
         1.0f,
         256,
         {l1000, l2000, 0},
         true},
        {"loop wraps to the start and keeps playing",
         {1000, 2000, 3000},
         -1,
         true,
         1.0f,
         1.0f,
         256,
         {l1000, l2000, l3000, l1000, l2000, l3000, l1000},
         false},
        // Seven samples per step over a three-sample loop: positions 0, 7, 14, ... wrap to 0, 1,
        // 2, 0, ... and never read past the data.
        {"loop at high pitch stays inside the sample",
         {1000, 2000, 3000},
         -1,
         true,
         1.0f,
         1.0f,
         7 * 256,
         {l1000, l2000, l3000, l1000, l2000, l3000},
         false},
        {"loop over an odd byte length stays on whole samples",
         {1000, 2000, 3000},
         5,
         true,
         1.0f,
         1.0f,
         256,
         {l1000, l2000, l1000, l2000},
         false},
        {"a fractional step repeats samples",
         {1000, 2000},
         -1,
         false,
         1.0f,
         1.0f,
         128,
         {l1000, l1000, l2000, l2000, 0},
         true},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoundSystem fresh{os::AudioBackend::Manual};
        auto sample = makeSample(c.data);
        if (c.byteLength >= 0) {
            sample->byteLength = c.byteLength;
            // loopEnd counts in 1/256 of a sample, and a sample is two bytes, hence 128 per byte.
            // Five bytes give 640, which is two and a half samples; the odd-length loop row
            // expects the mixer to wrap after two whole ones. It has to change together with
            // byteLength.
            sample->loopEnd = std::uint32_t(c.byteLength) * 128u;
        }
        sample->gain = c.sampleGain;
        ASSERT_EQ(fresh.playSample(sample.get(), c.loop, c.volume, c.pitch), 1);
        std::vector<std::int16_t> out(std::size_t(kDelay + c.expected.size()));
        fresh.mixVoices(out.data(), int(out.size()));
        EXPECT_EQ(std::vector<std::int16_t>(out.begin() + kDelay, out.end()), c.expected);
        EXPECT_EQ(fresh.activeVoices(), c.endsWithin ? 0 : 1);
        if (!c.endsWithin) {
            // A loop does not end by itself, so it is stopped here. The marker 99 must be
            // overwritten with 0 by the one sample mixed afterwards, and that same mix has to free
            // the voice.
            fresh.stopVoice(1);
            std::int16_t next = 99;
            fresh.mixVoices(&next, 1);
            EXPECT_EQ(next, 0) << "stopVoice ends a loop at the next sample";
            EXPECT_EQ(fresh.activeVoices(), 0);
        }
    }
}

// Adds voices before limiting. Two voices at 16384 sum to 32768, beyond 16 bits, yet come out as
// 21840 and not as twice the 16380 of a single voice.
TEST_F(Mixer, VoicesSumThroughTheSoftLimiter) {
    auto full = makeSample(std::vector<std::int16_t>(8, 32767));
    auto half = makeSample(std::vector<std::int16_t>(8, 16384));
    ASSERT_EQ(sound.playSample(half.get(), false, 1.0f, 256), 1);
    ASSERT_EQ(sound.playSample(half.get(), false, 1.0f, 256), 2);
    EXPECT_EQ(mixAfterDelay(1)[0], 21840) << "32760 x 32768 / 49152";
    sound.stopVoice(1);
    sound.stopVoice(2);
    // Frees the two stopped voices; without this mix ids 1 and 2 would still be taken and the loop
    // below would not start at 1.
    mix(1);
    for (int i = 0; i < SoundSystem::kVoiceCount; ++i) {
        ASSERT_EQ(sound.playSample(full.get(), false, 1.0f, 256), i + 1);
    }
    const std::int16_t loudest = mixAfterDelay(1)[0];
    EXPECT_EQ(loudest, 32091) << "24 full-scale voices: 32760 x 786408 / 802792";
    EXPECT_LE(loudest, 32760);
    // The limiter must keep the sign: -16384 has to give the exact mirror of +16384.
    auto negative = makeSample(std::vector<std::int16_t>(2, -16384));
    SoundSystem other{os::AudioBackend::Manual};
    ASSERT_EQ(other.playSample(negative.get(), false, 1.0f, 256), 1);
    std::vector<std::int16_t> out(kDelay + 1);
    other.mixVoices(out.data(), int(out.size()));
    EXPECT_EQ(out.back(), -16380);
}

// Fills the voices, frees two and refills them. The first fill loops, so none of those voices can
// run out and change the counts.
TEST_F(Mixer, VoiceAllocationTable) {
    auto sample = makeSample(std::vector<std::int16_t>(4000, 100));
    for (int i = 1; i <= SoundSystem::kVoiceCount; ++i) {
        ASSERT_EQ(sound.playSample(sample.get(), true, 1.0f, 256), i) << "lowest free id";
    }
    EXPECT_EQ(sound.activeVoices(), 24);
    EXPECT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 0) << "all 24 playing";
    EXPECT_EQ(sound.activeVoices(), 24);

    sound.stopVoice(7);
    sound.stopVoice(3);
    // Stops are carried out while mixing, so one sample is enough to release both voices. A null
    // sample pointer is what marks a voice as free.
    mix(1);
    EXPECT_EQ(sound.activeVoices(), 22);
    EXPECT_EQ(sound.voice(3).sample.load(), nullptr);
    EXPECT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 3) << "a freed id is reused";
    // The lower id was handed out first although voice 7 was stopped before voice 3: the choice
    // goes by id, not by how long a voice has been free.
    EXPECT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 7);

    for (const int id : {0, -1, 25, 1000}) {
        sound.stopVoice(id);
        sound.setVoiceVolume(id, 0.0f);
    }
    // A stop that had wrongly hit a real voice would show in the count only after a mix.
    mix(1);
    EXPECT_EQ(sound.activeVoices(), 24) << "ids outside 1..24 are ignored";
}

// A voice's gain is its volume times the sample's own gain, so changing the volume must keep the
// sample gain: 0.25 x 0.5 = 0.125, and 16384 x 0.125 = 2048 goes into the limiter.
TEST_F(Mixer, VolumeChangesOnlyPlayingVoices) {
    auto sample = makeSample(std::vector<std::int16_t>(400, 16384));
    sample->gain = 0.5f;
    ASSERT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 1);
    sound.setVoiceVolume(1, 0.25f);
    EXPECT_FLOAT_EQ(sound.voice(1).gain.load(), 0.125f);
    EXPECT_EQ(mixAfterDelay(1)[0], limit(2048.0f));
    sound.setVoiceVolume(2, 1.0f);
    EXPECT_EQ(sound.voice(2).gain.load(), 0.0f) << "a free voice is left alone";
    EXPECT_EQ(sound.voice(2).sample.load(), nullptr);
}

TEST_F(Mixer, StopEndsAVoiceStillInItsDelay) {
    auto sample = makeSample(std::vector<std::int16_t>(400, 16384));
    ASSERT_EQ(sound.playSample(sample.get(), true, 1.0f, 256), 1);
    mix(10);
    sound.stopVoice(1);
    // After 10 samples 115 of the delay remain, so mixing 125 more would let 10 loud samples
    // through if the stop were ignored or put off until the delay had passed.
    const auto out = mix(kDelay);
    for (const std::int16_t s : out) {
        ASSERT_EQ(s, 0);
    }
    EXPECT_EQ(sound.activeVoices(), 0);
}

// Each refusal is undone before the next one is tried, so a result of 0 comes from the condition
// under test. Being muted is the odd one out: it returns 1 as if the sample had started, while no
// voice is taken.
TEST_F(Mixer, RefusalsChangeNothing) {
    auto sample = makeSample({1, 2, 3});
    EXPECT_EQ(sound.playSample(nullptr, false, 1.0f, 256), 0);
    sound.setMuted(true);
    EXPECT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 1) << "muted: 1, nothing plays";
    EXPECT_EQ(sound.activeVoices(), 0);
    sound.setMuted(false);
    sound.setSfxVolume(0);
    EXPECT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 0) << "effects volume 0";
    sound.setSfxVolume(255);
    sound.close();
    EXPECT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 0) << "no wave output";
    EXPECT_EQ(sound.activeVoices(), 0);
}

// The start delay follows the output's position within its 1375-sample buffer.
TEST_F(Mixer, StartDelayTable) {
    auto sample = makeSample(std::vector<std::int16_t>(100, 1));
    struct Case {
        std::uint32_t position;
        int delay;
    };
    // The values fit 125 - (position mod 1375) / 11 in whole numbers: position 2000 is 625 into
    // its buffer, 625 / 11 = 56, and 125 - 56 = 69. Positions 11, 21 and 22 pin down where the
    // division steps, 1374 and 1375 where the buffer wraps.
    const Case cases[] = {{0, 125},  {11, 124},   {21, 124}, {22, 123},
                          {1374, 1}, {1375, 125}, {2000, 69}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position);
        SoundSystem fresh{os::AudioBackend::Manual};
        // The first effect starts the output; play on to the position wanted.
        ASSERT_EQ(fresh.playSample(sample.get(), true, 1.0f, 256), 1);
        // One element more than needed, so the buffer is not empty for position 0.
        std::vector<std::int16_t> sink(c.position + 1);
        fresh.waveOutput()->pump(sink.data(), int(c.position));
        ASSERT_EQ(fresh.waveOutput()->positionSamples(), c.position);
        // The first voice loops and still holds id 1, so the one measured here gets id 2.
        const int id = fresh.playSample(sample.get(), false, 1.0f, 256);
        ASSERT_EQ(id, 2);
        EXPECT_EQ(fresh.voice(id).delay, c.delay);
    }
}

// Through the wave output: the first effect queues both zeroed buffers; the first one back is
// mixed, so the effect sounds two buffers plus its delay after it starts.
TEST_F(Mixer, FirstEffectSoundsAfterTheTwoStartingBuffers) {
    auto sample = makeSample(std::vector<std::int16_t>(10, 16384));
    ASSERT_EQ(sound.playSample(sample.get(), false, 1.0f, 256), 1);
    // With 1375-sample buffers this is 2750 + 125 + 12 = 2887: the ten samples of the effect fill
    // 2875 to 2884, and two silent ones follow.
    const int total = 2 * SoundSystem::kWaveBufferSamples + kDelay + 12;
    std::vector<std::int16_t> out(std::size_t(total), 99);
    sound.waveOutput()->pump(out.data(), total);
    const int first = 2 * SoundSystem::kWaveBufferSamples + kDelay;
    for (int i = 0; i < first; ++i) {
        ASSERT_EQ(out[std::size_t(i)], 0) << "sample " << i;
    }
    for (int i = first; i < first + 10; ++i) {
        EXPECT_EQ(out[std::size_t(i)], 16380) << "sample " << i;
    }
    EXPECT_EQ(out[std::size_t(first + 10)], 0);
    EXPECT_EQ(sound.activeVoices(), 0);
    // The position counts samples since the output started and does not wrap at the buffer size.
    EXPECT_EQ(sound.waveOutput()->positionSamples(), std::uint32_t(total));
}

} // namespace

/*
 * Exercises the wave output on two backends. Most tests use the manual one, where samples are
 * produced when a test calls pump or render, so output, callback order and position can be
 * compared exactly. The fixture opens an output with its Recorder as the callback's instance
 * pointer and prepares three buffers, which a test then queues with write. The last test uses the
 * system backend, where the callback runs on another thread and the test can only poll a counter.
 */
#include "SoundTestSupport.h"

#include "os/audio/WaveOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

const os::WaveFormat kMono16 = os::pcmFormat(1, 22000, 16);

// Records the order buffers come back in; optionally queues each one again.
struct Recorder {
    std::vector<os::WaveHeader*> done;
    std::vector<std::uint32_t> flagsSeen;
    bool requeue = false;

    static void callback(os::WaveOutput& output, os::WaveHeader& header, void* instance) {
        auto& self = *static_cast<Recorder*>(instance);
        self.done.push_back(&header);
        // Copied before the write below, which may change the header's flags.
        self.flagsSeen.push_back(header.flags);
        if (self.requeue) {
            output.write(header);
        }
    }
};

struct Buffer {
    explicit Buffer(std::vector<std::int16_t> values) : samples(std::move(values)) {
        header.data = samples.data();
        // The length is in bytes, two per sample: four samples give 8.
        header.length = std::uint32_t(samples.size() * 2);
    }
    std::vector<std::int16_t> samples;
    os::WaveHeader header;
};

class ManualWaveOutput : public testing::Test {
protected:
    void SetUp() override {
        output =
            os::WaveOutput::open(kMono16, Recorder::callback, &recorder, os::AudioBackend::Manual);
        ASSERT_NE(output, nullptr);
        // write refuses a header that has not been prepared, so this comes before any test body.
        for (Buffer* b : {&a, &b2, &c}) {
            ASSERT_TRUE(output->prepare(b->header));
        }
    }
    std::vector<std::int16_t> pump(int n) {
        // Filled with 99 so that an expected 0 proves silence was written, not left over.
        std::vector<std::int16_t> out(std::size_t(n), 99);
        output->pump(out.data(), n);
        return out;
    }

    Recorder recorder;
    std::unique_ptr<os::WaveOutput> output;
    Buffer a{{1, 2, 3, 4}};
    Buffer b2{{5, 6}};
    Buffer c{{7, 8, 9}};
};

TEST_F(ManualWaveOutput, BuffersPlayBackToBackAndComeBackInOrder) {
    for (Buffer* b : {&a, &b2, &c}) {
        ASSERT_TRUE(output->write(b->header));
    }
    EXPECT_EQ(pump(3), (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_TRUE(recorder.done.empty()) << "a buffer comes back only when played to its end";
    EXPECT_EQ(output->positionSamples(), 3u);
    // Six of the nine samples remain, so a request for eight ends in two zeros and the position
    // stops at 3 + 6 = 9.
    EXPECT_EQ(pump(8), (std::vector<std::int16_t>{4, 5, 6, 7, 8, 9, 0, 0}));
    EXPECT_EQ(recorder.done, (std::vector<os::WaveHeader*>{&a.header, &b2.header, &c.header}));
    for (const std::uint32_t flags : recorder.flagsSeen) {
        EXPECT_EQ(flags & os::kWaveHeaderDone, os::kWaveHeaderDone);
        EXPECT_EQ(flags & os::kWaveHeaderQueued, 0u);
    }
    EXPECT_EQ(output->positionSamples(), 9u) << "silence while starved does not count";
}

TEST_F(ManualWaveOutput, RequeuedFromTheCallbackTheBuffersCirculate) {
    recorder.requeue = true;
    ASSERT_TRUE(output->write(a.header));
    ASSERT_TRUE(output->write(b2.header));
    // One round is 4 + 2 = 6 samples, so 14 is two full rounds plus two samples of the third: four
    // callbacks. Each write made in a callback has to take effect within this same pump call.
    EXPECT_EQ(pump(14), (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2}));
    EXPECT_EQ(recorder.done.size(), 4u);
    EXPECT_EQ(output->positionSamples(), 14u);
}

TEST_F(ManualWaveOutput, ResetReturnsQueuedBuffersAndZeroesThePosition) {
    ASSERT_TRUE(output->write(a.header));
    ASSERT_TRUE(output->write(b2.header));
    // Leaves the first buffer half played and the second untouched; reset must return both, in
    // queue order.
    pump(2);
    output->reset();
    EXPECT_EQ(recorder.done, (std::vector<os::WaveHeader*>{&a.header, &b2.header}));
    EXPECT_EQ(output->positionSamples(), 0u);
    EXPECT_EQ(pump(2), (std::vector<std::int16_t>{0, 0}));
    ASSERT_TRUE(output->write(a.header)) << "a returned buffer can be queued again";
    EXPECT_EQ(pump(2), (std::vector<std::int16_t>{1, 2})) << "played from its start";
}

TEST_F(ManualWaveOutput, RefusesMisuse) {
    Buffer unprepared{{1, 2}};
    EXPECT_FALSE(output->write(unprepared.header));
    ASSERT_TRUE(output->write(a.header));
    EXPECT_FALSE(output->write(a.header)) << "already queued";
    EXPECT_FALSE(output->unprepare(a.header)) << "queued";
    EXPECT_FALSE(output->prepare(a.header)) << "queued";
    // Plays all four samples, so the buffer leaves the queue and unprepare accepts it.
    pump(4);
    EXPECT_TRUE(output->unprepare(a.header));
    EXPECT_FALSE(output->write(a.header)) << "unprepared again";

    os::WaveHeader odd;
    std::int16_t one[2] = {};
    odd.data = one;
    // Three bytes are one and a half 16-bit samples.
    odd.length = 3;
    EXPECT_FALSE(output->prepare(odd));
    os::WaveHeader empty;
    EXPECT_FALSE(output->prepare(empty));

    // b2 is prepared and was never queued, so only the close can explain the refusal.
    output->close();
    EXPECT_FALSE(output->write(b2.header)) << "closed";
}

TEST_F(ManualWaveOutput, VolumeWordScalesEachChannel) {
    EXPECT_EQ(output->volume(), 0xFFFFFFFFu);
    output->setVolume(0x8000FFFFu); // left full, right about half
    EXPECT_EQ(output->volume(), 0x8000FFFFu);
    Buffer loud{{16384, -32768}};
    ASSERT_TRUE(output->prepare(loud.header));
    ASSERT_TRUE(output->write(loud.header));
    float stereo[6];
    // Three stereo frames from two mono samples: 16384 / 32768 = 0.5 and -32768 / 32768 = -1 go to
    // both channels, each scaled by its own volume, and the third frame is silence.
    output->render(stereo, 3);
    const float half = float(0x8000) / 65535.0f;
    EXPECT_FLOAT_EQ(stereo[0], 0.5f);
    EXPECT_FLOAT_EQ(stereo[1], 0.5f * half);
    EXPECT_FLOAT_EQ(stereo[2], -1.0f);
    EXPECT_FLOAT_EQ(stereo[3], -half);
    EXPECT_EQ(stereo[4], 0.0f);
    EXPECT_EQ(stereo[5], 0.0f);
    output->setVolume(0);
    // The earlier render played this buffer to its end, so it can be queued again without another
    // prepare.
    ASSERT_TRUE(output->write(loud.header));
    output->render(stereo, 2);
    EXPECT_EQ(stereo[0], 0.0f);
    EXPECT_EQ(stereo[3], 0.0f);
}

TEST(WaveOutputOpen, RefusesFormatsOtherThan16BitMono) {
    Recorder recorder;
    os::WaveFormat notPcm = kMono16;
    notPcm.formatTag = 2;
    // Each format departs from kMono16 in one property: channels, sample size, rate or tag.
    for (const os::WaveFormat& f : {os::pcmFormat(2, 22000, 16), os::pcmFormat(1, 22000, 8),
                                    os::pcmFormat(1, 500, 16), notPcm}) {
        EXPECT_EQ(os::WaveOutput::open(f, Recorder::callback, &recorder, os::AudioBackend::Manual),
                  nullptr);
    }
    EXPECT_EQ(os::waveOutputDeviceCount(os::AudioBackend::Manual), 1);
}

TEST(WaveOutputDevice, MissingDriverFailsQuietly) {
    // SDL takes its audio driver from this variable, so it must be set before the first call
    // below.
    const soundtest::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    Recorder recorder;
    EXPECT_EQ(os::waveOutputDeviceCount(os::AudioBackend::System), 0);
    EXPECT_EQ(
        os::WaveOutput::open(kMono16, Recorder::callback, &recorder, os::AudioBackend::System),
        nullptr);
}

// The real device path (SDL's dummy driver in the test environment): buffers are pulled by the
// device thread, come back and are queued again until close.
TEST(WaveOutputDevice, DeviceThreadPlaysAndCloseStopsCallbacks) {
    if (os::waveOutputDeviceCount(os::AudioBackend::System) == 0) {
        GTEST_SKIP() << "no audio driver (the test environment sets SDL_AUDIODRIVER=dummy)";
    }
    // Atomic because the device thread increments it while the test thread reads it.
    std::atomic<int> done{0};
    struct Counter {
        static void callback(os::WaveOutput& output, os::WaveHeader& header, void* instance) {
            static_cast<std::atomic<int>*>(instance)->fetch_add(1);
            output.write(header);
        }
    };
    auto output = os::WaveOutput::open(kMono16, Counter::callback, &done, os::AudioBackend::System);
    ASSERT_NE(output, nullptr);
    // 1375 samples at 22000 a second last 62.5 ms, so three returns need roughly 190 ms, far below
    // the five second limit.
    std::vector<std::int16_t> samples(1375, 1000);
    os::WaveHeader header;
    header.data = samples.data();
    header.length = std::uint32_t(samples.size() * 2);
    ASSERT_TRUE(output->prepare(header));
    ASSERT_TRUE(output->write(header));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (done.load() < 3 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(done.load(), 3);
    EXPECT_GT(output->positionSamples(), 0u);
    output->close();
    const int afterClose = done.load();
    // Longer than one buffer lasts, so playback that had carried on would show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(done.load(), afterClose) << "no callback after close";
    // unprepare refuses a queued header, so success shows that close took it off the queue.
    EXPECT_TRUE(output->unprepare(header));
}

} // namespace

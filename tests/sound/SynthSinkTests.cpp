#include "os/midi/MidiSink.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <cmath>
#include <string>
#include <vector>

namespace {

int threadsOfThisProcess() {
    int count = 0;
    DIR* const dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return -1;
    }
    while (const dirent* const entry = readdir(dir)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(dir);
    return count;
}

// The calling thread's OpenMP thread count, or 0 when no OpenMP runtime is in the process.
int openMpThreads() {
    const auto get = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
    return get != nullptr ? get() : 0;
}

// Loading the soundfont starts no threads that outlive the load (the library's parallel sample
// reading would leave one spinning thread per core), and the loading thread's own OpenMP setting
// is what it was. A thread left by an earlier test may end meanwhile: the count may fall, never
// rise.
TEST(SynthSink, LoadingTheSoundfontLeavesNoThreadsBehind) {
    const std::string path = os::soundfontPath();
    if (path.empty()) {
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    const int threadsBefore = threadsOfThisProcess();
    const int openMpBefore = openMpThreads();
    const std::unique_ptr<os::MidiSink> sink = os::createSynthSink(path);
    ASSERT_NE(sink, nullptr);
    EXPECT_LE(threadsOfThisProcess(), threadsBefore);
    EXPECT_EQ(openMpThreads(), openMpBefore);
    std::vector<float> out(2 * 256);
    sink->render(out.data(), 256);
    EXPECT_LE(threadsOfThisProcess(), threadsBefore) << "rendering on the loading thread";
}

// After the music stops, the output decays to exact zero instead of settling on a denormal value
// (the DC filter's tail would stay there for good, every sample on the processor's slow path),
// and the caller's floating-point mode is the same after every render as before.
TEST(SynthSink, SilenceAfterMusicIsExactZeroAndTheCallersFloatModeIsKept) {
    const std::string path = os::soundfontPath();
    if (path.empty()) {
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    // Without the effect units the voices' own release is the whole tail, so it is short.
    os::SynthSettings settings = os::gameSynthSettings();
    settings.reverb = false;
    settings.chorus = false;
    const std::unique_ptr<os::MidiSink> sink = os::createSynthSink(path, settings);
    ASSERT_NE(sink, nullptr);
    const int rate = sink->rate();
    // A square lead (off centre, so the DC filter has a tail) and a held chord on a second part.
    sink->shortMessage(0, 0xC0 | 80 << 8);
    sink->shortMessage(0, 0xC1 | 0 << 8);
    for (const std::uint32_t note : {48u, 55u, 64u}) {
        sink->shortMessage(0, 0x90 | note << 8 | 110u << 16);
        sink->shortMessage(0, 0x91 | note << 8 | 100u << 16);
    }
#if defined(__SSE__)
    // The control bits: rounding, exception masks, flush-to-zero, denormals-are-zero (the low six
    // are sticky status flags that any arithmetic may set).
    constexpr unsigned kControlBits = ~0x3Fu;
    const unsigned callersMode = _mm_getcsr() & kControlBits;
#endif
    std::vector<float> out(2 * std::size_t(rate));
    int denormals = 0;
    int zeroSecondsInARow = 0;
    for (int second = 0; second < 12 && zeroSecondsInARow < 2; ++second) {
        if (second == 1) {
            for (const std::uint32_t note : {48u, 55u, 64u}) {
                sink->shortMessage(0, 0x80 | note << 8);
                sink->shortMessage(0, 0x81 | note << 8);
            }
        }
        sink->render(out.data(), rate);
#if defined(__SSE__)
        ASSERT_EQ(_mm_getcsr() & kControlBits, callersMode)
            << "after the render of second " << second;
#endif
        bool silent = true;
        for (const float v : out) {
            denormals += std::fpclassify(v) == FP_SUBNORMAL ? 1 : 0;
            silent = silent && v == 0.0f;
        }
        zeroSecondsInARow = silent ? zeroSecondsInARow + 1 : 0;
    }
    EXPECT_EQ(denormals, 0);
    EXPECT_EQ(zeroSecondsInARow, 2) << "the output never reached exact zero";
}

double rmsOf(const std::vector<float>& samples) {
    double sum = 0.0;
    for (const float v : samples) {
        sum += double(v) * v;
    }
    return std::sqrt(sum / double(samples.size()));
}

// Once the music has died away the synthesiser may rest; the output stays exact zero meanwhile,
// and the next note sounds at once, as loud as the same note from a synthesiser just made.
TEST(SynthSink, ANoteAfterALongSilenceSoundsAtOnce) {
    const std::string path = os::soundfontPath();
    if (path.empty()) {
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    const std::unique_ptr<os::MidiSink> rested = os::createSynthSink(path);
    const std::unique_ptr<os::MidiSink> fresh = os::createSynthSink(path);
    ASSERT_NE(rested, nullptr);
    ASSERT_NE(fresh, nullptr);
    const int rate = rested->rate();
    std::vector<float> out(2 * std::size_t(rate));
    rested->shortMessage(0, 0x90 | 60u << 8 | 110u << 16);
    rested->render(out.data(), rate);
    rested->shortMessage(0, 0x80 | 60u << 8);
    // The reverb's tail takes several seconds to reach exact zero.
    int zeroSecondsInARow = 0;
    for (int second = 0; second < 40 && zeroSecondsInARow < 3; ++second) {
        rested->render(out.data(), rate);
        bool silent = true;
        for (const float v : out) {
            silent = silent && v == 0.0f;
        }
        zeroSecondsInARow = silent ? zeroSecondsInARow + 1 : 0;
    }
    ASSERT_EQ(zeroSecondsInARow, 3) << "the tail never reached exact zero";

    const int tenth = rate / 10;
    std::vector<float> woken(2 * std::size_t(tenth));
    std::vector<float> first(2 * std::size_t(tenth));
    rested->shortMessage(0, 0x90 | 64u << 8 | 110u << 16);
    fresh->shortMessage(0, 0x90 | 64u << 8 | 110u << 16);
    rested->render(woken.data(), tenth);
    fresh->render(first.data(), tenth);
    ASSERT_GT(rmsOf(first), 1e-3);
    EXPECT_NEAR(20.0 * std::log10(rmsOf(woken) / rmsOf(first)), 0.0, 0.5);
}

} // namespace

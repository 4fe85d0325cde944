// soundbench: prints the CPU cost of mixing one second of effects audio (22000 samples) with 1,
// 12 and 24 voices playing, as the audio thread does it: buffer by buffer through the wave
// output's done callback. Best and median of several runs of 30 seconds of audio each.
// soundbench SONG.mid also prints the cost of one second of music: the song played through the
// MIDI stream into the General MIDI synthesiser, rendered as the device thread renders it.

#include "core/Random.h"
#include "core/Stream.h"
#include "os/midi/MidiStream.h"
#include "sound/MidiSong.h"
#include "sound/SoundSample.h"
#include "sound/SoundSystem.h"
#include "tools/common/ToolArgs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSecondsPerRun = 30;
constexpr int kRuns = 7;

// Milliseconds of CPU per second of audio, for each run.
std::vector<double> measure(int voices, const SoundSample& sample) {
    SoundSystem sound{os::AudioBackend::Manual};
    for (int i = 0; i < voices; ++i) {
        // Different pitches, so the voices step through their data at different speeds.
        sound.playSample(&sample, true, 0.5f, 192 + 8 * i);
    }
    os::WaveOutput& output = *sound.waveOutput();
    std::vector<std::int16_t> out(SoundSystem::kWaveBufferSamples);
    const int buffersPerSecond = int(kMixRate) / SoundSystem::kWaveBufferSamples;
    std::vector<double> perSecond;
    std::int64_t checksum = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < kSecondsPerRun * buffersPerSecond; ++b) {
            output.pump(out.data(), int(out.size()));
            checksum += out[std::size_t(b) % out.size()];
        }
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        perSecond.push_back(spent.count() / kSecondsPerRun);
    }
    if (sound.activeVoices() != voices) {
        std::fprintf(stderr, "soundbench: %d voices expected, %d playing (checksum %lld)\n", voices,
                     sound.activeVoices(), static_cast<long long>(checksum));
    }
    return perSecond;
}

void countDone(os::MidiStream&, os::MidiHeader&, void* instance) {
    ++*static_cast<int*>(instance);
}

// Milliseconds of CPU per second of music, for each run; empty when the song or the soundfont
// cannot be loaded.
std::vector<double> measureMusic(const char* path) {
    std::unique_ptr<MidiSong> song;
    if (auto stream = openFileStream(path, false)) {
        song = readMidiFile(*stream);
    }
    auto sink = os::createSynthSink(os::soundfontPath());
    if (song == nullptr || sink == nullptr) {
        return {};
    }
    int done = 0;
    auto midi = os::MidiStream::open(countDone, &done, os::AudioBackend::Manual, std::move(sink));
    std::vector<os::MidiHeader> headers(song->buffers.size());
    std::vector<float> out(2 * 256);
    std::vector<double> perSecond;
    for (int run = 0; run < 3; ++run) {
        midi->stop();
        midi->setTimeDivision(song->timeDivision);
        midi->setTempo(song->tempo);
        for (std::size_t i = 0; i < headers.size(); ++i) {
            headers[i] = os::MidiHeader{};
            headers[i].data = song->buffers[i].data;
            headers[i].length = headers[i].bytesRecorded = song->buffers[i].length;
            midi->prepare(headers[i]);
            midi->out(headers[i]);
        }
        midi->restart();
        const auto start = std::chrono::steady_clock::now();
        for (int piece = 0; piece < kSecondsPerRun * os::MidiStream::kRate / 256; ++piece) {
            midi->render(out.data(), 256);
        }
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        perSecond.push_back(spent.count() / kSecondsPerRun);
    }
    return perSecond;
}

} // namespace

int main(int argc, char** argv) {
    // The one optional argument is a song file; nothing starting with '-' is taken as one.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        return printUsage("soundbench [SONG.mid]", argc == 2 && isHelpArgument(argv[1]));
    }
    RandomSource random(3);
    std::vector<std::int16_t> noise(kMixRate);
    for (std::int16_t& s : noise) {
        s = std::int16_t(random.next() - 16384);
    }
    const SoundSample sample(std::move(noise));
    std::printf("effects mixer, %d runs of %d s of audio at %u Hz\n", kRuns, kSecondsPerRun,
                unsigned(kMixRate));
    for (const int voices : {1, 12, 24}) {
        std::vector<double> runs = measure(voices, sample);
        std::sort(runs.begin(), runs.end());
        std::printf("%2d voices: %.3f ms per second of audio (best), %.3f ms (median), %.0fx "
                    "real time\n",
                    voices, runs.front(), runs[runs.size() / 2], 1000.0 / runs[runs.size() / 2]);
    }
    if (argc > 1) {
        std::vector<double> runs = measureMusic(argv[1]);
        if (runs.empty()) {
            std::fprintf(stderr, "soundbench: %s or the soundfont cannot be loaded\n", argv[1]);
            return 1;
        }
        std::sort(runs.begin(), runs.end());
        std::printf("music synthesiser, %s: %.3f ms per second of audio (best), %.3f ms "
                    "(median), %.0fx real time\n",
                    argv[1], runs.front(), runs[runs.size() / 2], 1000.0 / runs[runs.size() / 2]);
    }
    return 0;
}

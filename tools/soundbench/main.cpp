// soundbench [MUSIC_DIR] [--settings]
// Prints what the game's sound costs, as CPU time per second of audio and as a share of one core,
// each figure the median of 5 runs with the range of the 5. As in the game, each synthesiser is
// made once (its soundfont loaded on the main thread) and plays every run, and the outputs are
// pulled on a thread of their own, as the device thread pulls them; a figure is the process's
// CPU clock over the run, so it counts whatever threads the libraries keep busy besides.
//   - the effects mixer with 1, 12 and 24 looping voices, pulled through the wave output;
//   - with MUSIC_DIR (the built songs, build/data/Music): every song played whole through the
//     MIDI stream into the synthesiser with the game's settings, the synthesiser with no song
//     (runs of 20 s each, the first starting as the last song ends), then the mixer with 24
//     voices and the heaviest song together;
//   - with --settings also: candidate synthesiser settings against the full-quality ones, each
//     with its cost on the heaviest song and its largest difference over every song (loudness
//     block by block, octave bands, stereo correlation); "same" within 1 LU, 1 dB and 0.05.
// Exit status 1 when a song or the soundfont cannot be loaded, 2 for bad arguments.

#include "core/Random.h"
#include "os/midi/MidiStream.h"
#include "sound/MidiSong.h"
#include "sound/SoundSample.h"
#include "sound/SoundSystem.h"
#include "tools/soundcheck/SongRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kMixerSeconds = 20;
constexpr int kPieceFrames = 256;

// The median and range of kRuns figures.
struct Figure {
    double median = 0, low = 0, high = 0;
};

Figure figureOf(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.front(), runs.back()};
}

void printFigure(const char* what, const Figure& f) {
    std::printf("  %-34s %7.3f ms per s of audio (%.3f..%.3f), %.3f %% of one core\n", what,
                f.median, f.low, f.high, f.median / 10.0);
}

double cpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// CPU seconds of the whole process and of the thread that ran work, which runs on a thread of
// its own while this one waits.
struct Spent {
    double process = 0.0, renderThread = 0.0;
};

Spent onRenderThread(const std::function<void()>& work) {
    Spent spent;
    const double start = cpuSeconds();
    std::thread thread([&] {
        const double own = threadCpuSeconds();
        work();
        spent.renderThread = threadCpuSeconds() - own;
    });
    thread.join();
    spent.process = cpuSeconds() - start;
    return spent;
}

// The game's synthesiser is made once and plays song after song; a stream closes on it without
// deleting it.
class BorrowedSink final : public os::MidiSink {
public:
    explicit BorrowedSink(os::MidiSink& sink) : m_sink(sink) {}
    int rate() const override { return m_sink.rate(); }
    void shortMessage(std::uint64_t frame, std::uint32_t message) override {
        m_sink.shortMessage(frame, message);
    }
    void systemExclusive(std::uint64_t frame, const std::uint8_t* bytes, int length) override {
        m_sink.systemExclusive(frame, bytes, length);
    }
    void soundOff(std::uint64_t frame) override { m_sink.soundOff(frame); }
    void render(float* stereo, int frames) override { m_sink.render(stereo, frames); }

private:
    os::MidiSink& m_sink;
};

struct Song {
    std::string name;
    std::unique_ptr<MidiSong> song;
};

// The effects mixer with voices looping voices, as the device pulls the wave output.
class Mixer {
public:
    Mixer(int voices, const SoundSample& sample) : m_sound(os::AudioBackend::Manual) {
        for (int i = 0; i < voices; ++i) {
            // Different pitches, so the voices step through their data at different speeds.
            m_sound.playSample(&sample, true, 0.5f, 192 + 8 * i);
        }
    }
    int voices() const { return m_sound.activeVoices(); }
    void render(int frames) {
        while (frames > 0) {
            const int n = std::min(frames, kPieceFrames);
            m_sound.waveOutput()->render(m_out, n);
            frames -= n;
        }
    }

private:
    SoundSystem m_sound;
    float m_out[2 * kPieceFrames] = {};
};

// CPU milliseconds per second of audio of one whole play of the song on synth, with the mixer
// (when given) pulled alongside for the same stretch of time; what the render thread spent of it
// in renderThread.
double playCost(const MidiSong& song, os::MidiSink& synth, Mixer* mixer,
                double* renderThread = nullptr) {
    SongPlayer player(song, std::make_unique<BorrowedSink>(synth));
    if (!player.ready()) {
        return -1.0;
    }
    std::uint64_t frames = 0;
    const Spent spent = onRenderThread([&] {
        std::vector<float> out(2 * kPieceFrames);
        double mixerDue = 0.0;
        const double mixerPerFrame = double(kMixRate) / player.rate();
        while (!player.finished()) {
            player.render(out.data(), kPieceFrames);
            frames += kPieceFrames;
            if (mixer != nullptr) {
                mixerDue += kPieceFrames * mixerPerFrame;
                const int n = int(mixerDue);
                mixer->render(n);
                mixerDue -= n;
            }
        }
    });
    const double seconds = double(frames) / player.rate();
    if (renderThread != nullptr) {
        *renderThread = 1000.0 * spent.renderThread / seconds;
    }
    return 1000.0 * spent.process / seconds;
}

Figure mixerFigure(int voices, const SoundSample& sample) {
    Mixer mixer(voices, sample);
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        const Spent spent = onRenderThread([&] { mixer.render(kMixerSeconds * int(kMixRate)); });
        runs.push_back(1000.0 * spent.process / kMixerSeconds);
    }
    if (mixer.voices() != voices) {
        std::fprintf(stderr, "soundbench: %d voices expected, %d playing\n", voices,
                     mixer.voices());
    }
    return figureOf(runs);
}

// The figure of kRuns plays; the render thread's own median in renderThread when asked.
Figure songFigure(const MidiSong& song, os::MidiSink& synth, Mixer* mixer,
                  double* renderThread = nullptr) {
    std::vector<double> runs, own;
    for (int run = 0; run < kRuns; ++run) {
        double thread = 0.0;
        runs.push_back(playCost(song, synth, mixer, &thread));
        own.push_back(thread);
    }
    if (renderThread != nullptr) {
        *renderThread = figureOf(own).median;
    }
    return figureOf(runs);
}

// How far renderings are from the reference ones: the largest differences, and where.
struct Difference {
    double blockLu = 0.0; // a 400 ms block's loudness (blocks within 20 LU of the song's)
    double bandDb = 0.0;  // an octave band's level (bands within 40 dB of the song's loudest)
    double correlation = 0.0;
    std::string blockWhere, bandWhere, correlationWhere;
    bool same() const { return blockLu <= 1.0 && bandDb <= 1.0 && correlation <= 0.05; }
};

void compare(const std::string& name, const SongRendering& reference,
             const SongRendering& candidate, Difference& worst) {
    const StereoLevels levelsA = measureLevels(reference);
    const StereoLevels levelsB = measureLevels(candidate);
    const std::vector<double> a = blockLoudness(reference);
    const std::vector<double> b = blockLoudness(candidate);
    char where[64];
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const double d = std::fabs(a[i] - b[i]);
        if (a[i] > levelsA.loudness - 20.0 && d > worst.blockLu) {
            worst.blockLu = d;
            std::snprintf(where, sizeof where, "%s at %.1f s", name.c_str(), 0.1 * double(i));
            worst.blockWhere = where;
        }
    }
    const std::vector<double> bandsA = octaveBandLevels(reference);
    const std::vector<double> bandsB = octaveBandLevels(candidate);
    const double loudest = *std::max_element(bandsA.begin(), bandsA.end());
    for (std::size_t i = 0; i < bandsA.size(); ++i) {
        const double d = std::fabs(bandsA[i] - bandsB[i]);
        if (bandsA[i] > loudest - 40.0 && d > worst.bandDb) {
            worst.bandDb = d;
            std::snprintf(where, sizeof where, "%s at %.0f Hz", name.c_str(),
                          62.5 * double(1u << i));
            worst.bandWhere = where;
        }
    }
    const double d = std::fabs(levelsA.correlation - levelsB.correlation);
    if (d > worst.correlation) {
        worst.correlation = d;
        worst.correlationWhere = name;
    }
}

std::string describe(const os::SynthSettings& s) {
    char text[96];
    std::snprintf(text, sizeof text, "%5d Hz, reverb %s, chorus %s, %3d voices, cubic %04x", s.rate,
                  s.reverb ? "on " : "off", s.chorus ? "on " : "off", s.polyphony,
                  unsigned(s.cubicChannels));
    return text;
}

bool sameSettings(const os::SynthSettings& a, const os::SynthSettings& b) {
    return a.rate == b.rate && a.reverb == b.reverb && a.chorus == b.chorus &&
           a.polyphony == b.polyphony && a.cubicChannels == b.cubicChannels;
}

void compareSettings(const std::vector<Song>& songs, const MidiSong& heaviest) {
    const os::SynthSettings full;
    std::vector<os::SynthSettings> candidates;
    const auto add = [&](int rate, bool reverb, bool chorus, int polyphony,
                         std::uint16_t cubicChannels) {
        candidates.push_back(os::SynthSettings{rate, reverb, chorus, polyphony, cubicChannels});
    };
    constexpr std::uint16_t kAll = 0xFFFF, kNone = 0;
    // The game's choice: 4th order for the songs' melody and drum kit only.
    const std::uint16_t leadAndDrums = os::gameSynthSettings().cubicChannels;
    add(44100, true, true, 256, kAll);
    add(44100, true, true, 256, kNone);
    add(44100, true, true, 256, leadAndDrums);
    add(44100, true, false, 256, kAll);
    add(44100, false, true, 256, kAll);
    add(32000, true, true, 256, kAll);
    add(22050, true, true, 256, kAll);
    for (const int voices : {64, 48, 40, 32, 28, 24, 16}) {
        add(44100, true, true, voices, kAll);
    }
    add(44100, true, true, 32, kNone);
    add(44100, true, true, 32, leadAndDrums);
    std::vector<SongRendering> references;
    for (const Song& s : songs) {
        references.push_back(renderSong(*s.song, os::createSynthSink(os::soundfontPath(), full)));
    }
    std::printf("synthesiser settings against full quality (cost on the heaviest song; largest "
                "difference over every song):\n");
    const os::SynthSettings game = os::gameSynthSettings();
    for (const os::SynthSettings& candidate : candidates) {
        Difference worst;
        for (std::size_t i = 0; i < songs.size(); ++i) {
            compare(songs[i].name, references[i],
                    renderSong(*songs[i].song, os::createSynthSink(os::soundfontPath(), candidate)),
                    worst);
        }
        const std::unique_ptr<os::MidiSink> synth =
            os::createSynthSink(os::soundfontPath(), candidate);
        const Figure cost = songFigure(heaviest, *synth, nullptr);
        std::printf("  %s: %7.3f ms (%.3f..%.3f): %s%s\n", describe(candidate).c_str(), cost.median,
                    cost.low, cost.high, worst.same() ? "same" : "differs",
                    sameSettings(candidate, game) ? "  <- the game's" : "");
        std::printf("      block %.2f LU (%s), band %.2f dB (%s), correlation %.3f (%s)\n",
                    worst.blockLu, worst.blockWhere.c_str(), worst.bandDb, worst.bandWhere.c_str(),
                    worst.correlation, worst.correlationWhere.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* musicDir = nullptr;
    bool settings = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--settings") == 0) {
            settings = true;
        } else if (argv[i][0] != '-' && musicDir == nullptr) {
            musicDir = argv[i];
        } else {
            std::fprintf(stderr, "usage: soundbench [MUSIC_DIR] [--settings]\n");
            return 2;
        }
    }
    RandomSource random(3);
    std::vector<std::int16_t> noise(kMixRate);
    for (std::int16_t& s : noise) {
        s = std::int16_t(random.next() - 16384);
    }
    const SoundSample sample(std::move(noise));
    std::printf("effects mixer at %u Hz, %d runs of %d s of audio:\n", unsigned(kMixRate), kRuns,
                kMixerSeconds);
    for (const int voices : {1, 12, 24}) {
        const std::string what = std::to_string(voices) + " voices";
        printFigure(what.c_str(), mixerFigure(voices, sample));
    }
    if (musicDir == nullptr) {
        return 0;
    }

    std::vector<Song> songs;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(musicDir)) {
        if (entry.path().extension() == ".mid") {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    for (const std::filesystem::path& path : paths) {
        std::unique_ptr<MidiSong> song = readSongFile(path.c_str());
        if (song == nullptr) {
            std::fprintf(stderr, "soundbench: %s is not a playable MIDI file\n", path.c_str());
            return 1;
        }
        songs.push_back({path.stem().string(), std::move(song)});
    }
    const os::SynthSettings game = os::gameSynthSettings();
    const std::unique_ptr<os::MidiSink> synth = os::createSynthSink(os::soundfontPath(), game);
    if (songs.empty() || synth == nullptr) {
        std::fprintf(stderr, "soundbench: no songs in %s, or no soundfont\n", musicDir);
        return 1;
    }
    std::printf("music synthesiser (%s), every song whole, %d runs:\n", describe(game).c_str(),
                kRuns);
    std::size_t heaviest = 0;
    double heaviestCost = 0.0;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const Figure f = songFigure(*songs[i].song, *synth, nullptr);
        printFigure(songs[i].name.c_str(), f);
        if (f.median > heaviestCost) {
            heaviestCost = f.median;
            heaviest = i;
        }
    }
    // Between songs, and all the time with the music switched off, the synthesiser still renders.
    std::vector<double> silence;
    for (int run = 0; run < kRuns; ++run) {
        const Spent spent = onRenderThread([&] {
            std::vector<float> out(2 * kPieceFrames);
            for (int frame = 0; frame < kMixerSeconds * synth->rate(); frame += kPieceFrames) {
                synth->render(out.data(), kPieceFrames);
            }
        });
        silence.push_back(1000.0 * spent.process / kMixerSeconds);
    }
    printFigure("no song (after one has ended)", figureOf(silence));
    std::printf("effects mixer with 24 voices plus the heaviest song (%s), together, %d runs:\n",
                songs[heaviest].name.c_str(), kRuns);
    Mixer mixer(24, sample);
    double renderThread = 0.0;
    printFigure("mixer + synthesiser",
                songFigure(*songs[heaviest].song, *synth, &mixer, &renderThread));
    std::printf("  of which the render thread         %7.3f ms per s of audio (median), the other "
                "threads the rest\n",
                renderThread);
    if (settings) {
        compareSettings(songs, *songs[heaviest].song);
    }
    return 0;
}

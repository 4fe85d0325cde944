// soundbench [MUSIC_DIR] [--settings]
// Prints what the audio thread spends, as CPU time per second of audio and as a share of one
// core, each figure the median of 5 runs with the range of the 5 (the process's CPU clock: the
// benchmark pulls every output itself, on one thread, as the device thread would):
//   - the effects mixer with 1, 12 and 24 looping voices, pulled through the wave output;
//   - with MUSIC_DIR (the built songs, build/data/Music): every song played whole through the
//     MIDI stream into the synthesiser with the game's settings, then the mixer with 24 voices
//     and the heaviest song together;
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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kMixerSeconds = 20;
constexpr int kPieceFrames = 256;
constexpr auto kSettle = std::chrono::milliseconds(200);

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

// CPU milliseconds per second of audio of one whole play of the song, with the mixer (when
// given) pulled alongside for the same stretch of time.
double playCost(const MidiSong& song, const os::SynthSettings& settings, Mixer* mixer) {
    SongPlayer player(song, os::createSynthSink(os::soundfontPath(), settings));
    if (!player.ready()) {
        return -1.0;
    }
    // Loading the soundfont wakes the synthesiser library's worker threads, which spin a while
    // before they sleep; that is start-up work, not the audio thread's.
    std::this_thread::sleep_for(kSettle);
    std::vector<float> out(2 * kPieceFrames);
    std::uint64_t frames = 0;
    double mixerDue = 0.0;
    const double mixerPerFrame = double(kMixRate) / player.rate();
    const double start = cpuSeconds();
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
    const double spent = cpuSeconds() - start;
    return 1000.0 * spent / (double(frames) / player.rate());
}

Figure mixerFigure(int voices, const SoundSample& sample) {
    Mixer mixer(voices, sample);
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        const double start = cpuSeconds();
        mixer.render(kMixerSeconds * int(kMixRate));
        runs.push_back(1000.0 * (cpuSeconds() - start) / kMixerSeconds);
    }
    if (mixer.voices() != voices) {
        std::fprintf(stderr, "soundbench: %d voices expected, %d playing\n", voices,
                     mixer.voices());
    }
    return figureOf(runs);
}

Figure songFigure(const MidiSong& song, const os::SynthSettings& settings, Mixer* mixer) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        runs.push_back(playCost(song, settings, mixer));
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
    std::snprintf(text, sizeof text, "%5d Hz, reverb %s, chorus %s, %3d voices, %s", s.rate,
                  s.reverb ? "on " : "off", s.chorus ? "on " : "off", s.polyphony,
                  s.cubic ? "cubic " : "linear");
    return text;
}

bool sameSettings(const os::SynthSettings& a, const os::SynthSettings& b) {
    return a.rate == b.rate && a.reverb == b.reverb && a.chorus == b.chorus &&
           a.polyphony == b.polyphony && a.cubic == b.cubic;
}

void compareSettings(const std::vector<Song>& songs, const MidiSong& heaviest) {
    const os::SynthSettings full;
    std::vector<os::SynthSettings> candidates;
    const auto add = [&](int rate, bool reverb, bool chorus, int polyphony, bool cubic) {
        candidates.push_back(os::SynthSettings{rate, reverb, chorus, polyphony, cubic});
    };
    add(44100, true, true, 256, true);
    add(44100, true, true, 256, false);
    add(44100, true, false, 256, true);
    add(44100, false, true, 256, true);
    add(32000, true, true, 256, true);
    add(22050, true, true, 256, true);
    for (const int voices : {64, 48, 40, 32, 24, 16}) {
        add(44100, true, true, voices, true);
    }
    add(44100, true, true, 32, false);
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
        const Figure cost = songFigure(heaviest, candidate, nullptr);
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
    if (songs.empty() || os::createSynthSink(os::soundfontPath()) == nullptr) {
        std::fprintf(stderr, "soundbench: no songs in %s, or no soundfont\n", musicDir);
        return 1;
    }
    const os::SynthSettings game = os::gameSynthSettings();
    std::printf("music synthesiser (%s), every song whole, %d runs:\n", describe(game).c_str(),
                kRuns);
    std::size_t heaviest = 0;
    double heaviestCost = 0.0;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const Figure f = songFigure(*songs[i].song, game, nullptr);
        printFigure(songs[i].name.c_str(), f);
        if (f.median > heaviestCost) {
            heaviestCost = f.median;
            heaviest = i;
        }
    }
    std::printf("effects mixer with 24 voices plus the heaviest song (%s), together, %d runs:\n",
                songs[heaviest].name.c_str(), kRuns);
    Mixer mixer(24, sample);
    printFigure("mixer + synthesiser", songFigure(*songs[heaviest].song, game, &mixer));
    if (settings) {
        compareSettings(songs, *songs[heaviest].song);
    }
    return 0;
}

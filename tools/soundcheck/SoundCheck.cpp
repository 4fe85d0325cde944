/*
 * Runs one of three sound checks, chosen by the first argument, and turns its outcome into an exit
 * status. The fx check builds a tone as a WAV in memory, loads it and plays it; the midi check
 * plays a song file in real time; the render check turns a song into samples and writes them to a
 * WAV file. Both playing checks call SoundSystem::update in a loop paced by the steady clock, and
 * close the sound system before they judge the result.
 */
#include "tools/soundcheck/SoundCheck.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "sound/MidiSong.h"
#include "sound/SoundSample.h"
#include "sound/SoundSystem.h"
#include "tools/soundcheck/SongRender.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kToneRate = 44100;
// Used both as the time passed to update and as the spacing of the updates, so that the sound
// system's time keeps pace with the clock.
constexpr int kStepMs = 16;

int usage() {
    std::fprintf(stderr,
                 "usage: soundcheck fx --tone HZ --seconds S\n"
                 "       soundcheck midi --file FILE.mid --seconds S\n"
                 "       soundcheck render --file FILE.mid --out OUT.wav [--channels C,C...]\n");
    return 2;
}

// Accepts the text only when strtod used all of it: an empty string leaves end at text, and "5s"
// leaves it at the s. The range test is a negation so that NaN, which fails both comparisons, is
// refused too. On failure out keeps its value.
bool parseNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= low && value <= high)) {
        return false;
    }
    out = value;
    return true;
}

// A WAV file in memory: a sine at full scale with 5 ms fades, 16-bit mono at 44100 Hz.
std::vector<std::uint8_t> makeToneFile(double hz, double seconds) {
    const std::size_t frames = std::size_t(seconds * kToneRate);
    const double fade = 0.005 * kToneRate;
    std::vector<std::uint8_t> pcm(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // Smallest of the ramp up, the ramp down and 1: the first and last frames are exactly 0
        // and frame 110 is at about 0.5. A sine cut off at full height would click.
        const double edge = std::min({1.0, double(i) / fade, double(frames - 1 - i) / fade});
        const double v = std::sin(2.0 * std::numbers::pi * hz * double(i) / kToneRate) * edge;
        const auto sample = std::int16_t(std::lround(v * 32767.0));
        pcm[2 * i] = std::uint8_t(std::uint16_t(sample) & 0xFF);
        pcm[2 * i + 1] = std::uint8_t(std::uint16_t(sample) >> 8);
    }
    // The 64 spare bytes make room for the header; the stream's position after writing gives the
    // real length, and the rest is cut off.
    std::vector<std::uint8_t> file(pcm.size() + 64);
    MemoryStream out(file.data(), 0, int(file.size()), true);
    writeWaveFile(out, os::pcmFormat(1, kToneRate, 16), pcm.data(), pcm.size());
    file.resize(std::size_t(out.position));
    return file;
}

} // namespace

// Plays a song file through the reader, the sound system and the MIDI stream for a while,
// stepping like the game, so that a looping song starts again when it ends.
int runMidiCheck(int argc, char** argv) {
    const char* path = nullptr;
    double seconds = 5.0;
    for (int i = 2; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--file") == 0) {
            path = argv[++i];
        } else if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0) {
            if (!parseNumber(argv[++i], 0.1, 600.0, seconds)) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    if (path == nullptr) {
        return usage();
    }
    const std::unique_ptr<MidiSong> song = readSongFile(path);
    if (song == nullptr) {
        std::fprintf(stderr, "soundcheck: %s is not a playable MIDI file\n", path);
        return 1;
    }
    // Declared after the song, so it is destroyed first on every return and the song outlives it.
    SoundSystem sound;
    if (!sound.midiAvailable()) {
        std::printf("music unavailable (midiAvailable=0)\n");
        return 0;
    }
    std::printf("midiAvailable=1 buffers=%d tempo=%u division=%u\n", song->bufferCount(),
                unsigned(song->tempo), unsigned(song->timeDivision));
    if (!sound.playSong(song.get(), true)) {
        std::fprintf(stderr, "soundcheck: the song was refused\n");
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto until = started + std::chrono::milliseconds(int(seconds * 1000.0));
    auto next = started;
    int loops = 0;
    while (Clock::now() < until) {
        // The song has come to its end when no buffer is left; this update plays it again.
        const bool ended = !sound.isSongPlaying();
        sound.update(kStepMs);
        // Counts a restart only when the song was over before the update and plays after it.
        if (ended && sound.isSongPlaying()) {
            ++loops;
        }
        // The deadline moves on from the last deadline, not from now, so a late wake-up is made up
        // by shorter sleeps and delays do not add up.
        next += std::chrono::milliseconds(kStepMs);
        std::this_thread::sleep_until(next);
    }
    const bool stillPlaying = sound.currentSong() == song.get();
    sound.close();
    std::printf("played %s for %.1f s, loops=%d\n", path, seconds, loops);
    if (!stillPlaying) {
        std::fprintf(stderr, "soundcheck: the song stopped by itself\n");
        return 1;
    }
    return 0;
}

namespace {

// A list of MIDI channels "0,3,9" as a bit mask; false when malformed.
bool parseChannels(const char* text, std::uint16_t& mask) {
    // Starts from no channels, so the list replaces the caller's default of all sixteen. "0,3,9"
    // gives 1 | 8 | 512 = 0x209, and a repeated channel changes nothing. On failure mask may hold
    // part of the list.
    mask = 0;
    const char* at = text;
    while (true) {
        char* end = nullptr;
        const long channel = std::strtol(at, &end, 10);
        // No digits were read when end == at, which refuses an empty list, a doubled comma and a
        // trailing one.
        if (end == at || channel < 0 || channel > 15) {
            return false;
        }
        mask = std::uint16_t(mask | 1u << channel);
        if (*end == '\0') {
            return true;
        }
        if (*end != ',') {
            return false;
        }
        at = end + 1;
    }
}

// Renders a song to a WAV file and prints its levels.
int runRender(int argc, char** argv) {
    const char* path = nullptr;
    const char* outPath = nullptr;
    std::uint16_t channels = 0xFFFF;
    for (int i = 2; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--file") == 0) {
            path = argv[++i];
        } else if (i + 1 < argc && std::strcmp(argv[i], "--out") == 0) {
            outPath = argv[++i];
        } else if (i + 1 < argc && std::strcmp(argv[i], "--channels") == 0) {
            if (!parseChannels(argv[++i], channels)) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    if (path == nullptr || outPath == nullptr) {
        return usage();
    }
    const std::unique_ptr<MidiSong> song = readSongFile(path);
    if (song == nullptr) {
        std::fprintf(stderr, "soundcheck: %s is not a playable MIDI file\n", path);
        return 1;
    }
    // Rendered before the output file is opened, so a song that cannot be rendered leaves an
    // existing file at outPath alone.
    const SongRendering rendering =
        renderSong(*song, os::createSynthSink(os::soundfontPath()), channels);
    const std::vector<float>& stereo = rendering.stereo;
    if (stereo.empty()) {
        std::fprintf(stderr, "soundcheck: no soundfont to render with (TUMBLEWISP_SOUNDFONT)\n");
        return 1;
    }
    std::vector<std::uint8_t> pcm(stereo.size() * 2);
    for (std::size_t i = 0; i < stereo.size(); ++i) {
        // The mix can exceed full scale: 1.2 would become 39320, which a 16-bit sample cannot
        // hold.
        const float v = std::clamp(stereo[i], -1.0f, 1.0f);
        const auto sample = std::int16_t(std::lround(v * 32767.0f));
        pcm[2 * i] = std::uint8_t(std::uint16_t(sample) & 0xFF);
        pcm[2 * i + 1] = std::uint8_t(std::uint16_t(sample) >> 8);
    }
    const auto out = openFileStream(outPath, true);
    if (out == nullptr) {
        std::fprintf(stderr, "soundcheck: cannot write %s\n", outPath);
        return 1;
    }
    try {
        writeWaveFile(*out, os::pcmFormat(2, std::uint32_t(rendering.rate), 16), pcm.data(),
                      pcm.size());
        // Flushed inside the try, so that a write error that shows up only now is reported as
        // well.
        out->flush();
    } catch (const IOException&) {
        std::fprintf(stderr, "soundcheck: cannot write %s\n", outPath);
        return 1;
    }
    // Taken from the float samples, not from the clamped ones in the file, so a peak above 0 dB
    // shows that the file was clipped; 1.2 reads as about 1.58 dB.
    const StereoLevels levels = measureLevels(rendering);
    std::printf(
        "%s: %.1f s, loudness %.2f LUFS, rms %.2f dB (left %.2f, right %.2f), peak %.2f dB, "
        "correlation %.3f, dc %.6f\n",
        outPath, double(stereo.size() / 2) / rendering.rate, levels.loudness, levels.rmsDb,
        levels.leftRmsDb, levels.rightRmsDb, levels.peakDb, levels.correlation, levels.dc);
    return 0;
}

} // namespace

int runSoundCheck(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "midi") == 0) {
        return runMidiCheck(argc, argv);
    }
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0) {
        return runRender(argc, argv);
    }
    if (argc < 2 || std::strcmp(argv[1], "fx") != 0) {
        return usage();
    }
    double hz = 440.0;
    double seconds = 1.0;
    for (int i = 2; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--tone") == 0) {
            if (!parseNumber(argv[++i], 20.0, 10000.0, hz)) {
                return usage();
            }
        } else if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0) {
            if (!parseNumber(argv[++i], 0.1, 30.0, seconds)) {
                return usage();
            }
        } else {
            return usage();
        }
    }

    std::unique_ptr<SoundSample> sample;
    try {
        const std::vector<std::uint8_t> file = makeToneFile(hz, seconds);
        MemoryStream in(file.data(), 0, int(file.size()));
        sample = loadSoundSample(in);
    } catch (const IOException&) {
        sample = nullptr;
    }
    if (sample == nullptr) {
        std::fprintf(stderr, "soundcheck: the generated effect could not be read\n");
        return 1;
    }

    SoundSystem sound;
    if (!sound.waveAvailable()) {
        std::printf("sound unavailable (waveAvailable=0)\n");
        return 0;
    }
    std::printf("waveAvailable=1\n");
    const int voice = sound.playSample(sample.get(), false, 1.0f, 256);
    if (voice == 0) {
        std::fprintf(stderr, "soundcheck: the effect was refused\n");
        return 1;
    }
    // Step like the game, until the voice has been mixed to its end and the two buffers in
    // flight behind it have been heard.
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // Upper bound for a device that does not finish: the tone's length plus 3 s, so 4000 ms for a
    // tone of 1 s.
    const auto giveUp = started + std::chrono::milliseconds(int(seconds * 1000.0) + 3000);
    auto next = started;
    auto tailEnd = Clock::time_point::max();
    while (Clock::now() < tailEnd && Clock::now() < giveUp) {
        sound.update(kStepMs);
        // Sets the end of the tail once; without the second test each later step would push it 300
        // ms further and only giveUp would end the loop.
        if (sound.activeVoices() == 0 && tailEnd == Clock::time_point::max()) {
            tailEnd = Clock::now() + std::chrono::milliseconds(300);
        }
        next += std::chrono::milliseconds(kStepMs);
        std::this_thread::sleep_until(next);
    }
    const bool ended = sound.activeVoices() == 0;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    sound.close();
    // Printed before the verdict, so a failed run shows its elapsed time too. Two bytes make one
    // sample.
    std::printf("played %.0f Hz for %.2f s on voice %d (%d samples at 22000 Hz) in %lld ms\n", hz,
                seconds, voice, sample->byteLength / 2, static_cast<long long>(elapsed));
    if (!ended) {
        std::fprintf(stderr, "soundcheck: the device did not play the effect to its end\n");
        return 1;
    }
    return 0;
}

#include "core/Stream.h"
#include "os/midi/MidiSink.h"
#include "sound/MidiSong.h"
#include "tools/songc/SongCompiler.h"
#include "tools/soundcheck/SongRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A sine of the given amplitude on each side, for the meter's own check.
SongRendering sine(double left, double right) {
    SongRendering r;
    r.rate = 44100;
    for (int i = 0; i < 2 * r.rate; ++i) {
        const double v = std::sin(2.0 * std::numbers::pi * 997.0 * i / r.rate);
        r.stereo.push_back(float(left * v));
        r.stereo.push_back(float(right * v));
    }
    return r;
}

// The meter the song levels are judged by: a full-scale 997 Hz tone on both sides is 0 LUFS
// (the loudness measure's calibration), and opposite sides cancel in the mono sum.
TEST(SongLevelMeter, KnownSignals) {
    const struct {
        const char* name;
        double left, right;
        double loudness, correlation, rmsDb;
    } cases[] = {
        {"full scale on both sides", 1.0, 1.0, 0.0, 1.0, -3.01},
        {"a tenth on both sides", 0.1, 0.1, -20.0, 1.0, -23.01},
        {"one side alone", 1.0, 0.0, -3.01, 0.0, -9.03},
        {"opposite sides", 0.5, -0.5, -6.02, -1.0, -INFINITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StereoLevels levels = measureLevels(sine(c.left, c.right));
        EXPECT_NEAR(levels.loudness, c.loudness, 0.1);
        EXPECT_NEAR(levels.correlation, c.correlation, 1e-3);
        if (std::isinf(c.rmsDb)) {
            EXPECT_TRUE(std::isinf(levels.rmsDb) && levels.rmsDb < 0.0) << levels.rmsDb;
        } else {
            EXPECT_NEAR(levels.rmsDb, c.rmsDb, 0.05);
        }
        EXPECT_NEAR(levels.dc, 0.0, 1e-4);
    }
}

struct SongResult {
    std::string name;
    bool rendered = false;
    StereoLevels levels;
};

// Every song the game ships, compiled from its source and rendered whole through the MIDI
// stream into the synthesiser with the game's settings (one thread per song): the songs play at
// one loudness, no song cancels itself on a mono speaker (the mono sum keeps the power of the
// two sides, give or take 1.5 dB), and none carries a DC offset.
TEST(SongLevels, EverySongPlaysAtOneLoudnessKeepsItsLevelInMonoAndHasNoDc) {
    if (!os::isSoundfontFile(os::soundfontPath())) {
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    std::vector<SongResult> results;
    std::vector<std::unique_ptr<MidiSong>> songs;
    for (const char* name : {"theme", "dino", "egypt", "ghost", "oriental", "sideshow", "space",
                             "western", "ocean", "medieval"}) {
        std::ifstream in(std::string(TW_SOURCE_DIR) + "/assets/music/" + name + ".song");
        ASSERT_TRUE(in.good()) << name;
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::uint8_t> midi;
        SongError error;
        ASSERT_TRUE(compileSong(text.str(), midi, error)) << name << ":" << error.line;
        MemoryStream stream(midi.data(), 0, int(midi.size()));
        songs.push_back(readMidiFile(stream));
        ASSERT_NE(songs.back(), nullptr) << name;
        results.push_back({name, false, {}});
    }
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        threads.emplace_back([&, i] {
            const SongRendering rendering =
                renderSong(*songs[i], os::createSynthSink(os::soundfontPath()));
            results[i].rendered = !rendering.stereo.empty();
            results[i].levels = measureLevels(rendering);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    double loudest = -INFINITY;
    double quietest = INFINITY;
    for (const SongResult& r : results) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.rendered);
        loudest = std::max(loudest, r.levels.loudness);
        quietest = std::min(quietest, r.levels.loudness);
        const double sides = 10.0 * std::log10(0.5 * (std::pow(10.0, r.levels.leftRmsDb / 10.0) +
                                                      std::pow(10.0, r.levels.rightRmsDb / 10.0)));
        EXPECT_LE(sides - r.levels.rmsDb, 1.5) << "dB lost in the mono sum";
        EXPECT_LT(std::fabs(r.levels.dc), 0.002) << "DC offset";
        std::printf("%-9s %6.2f LUFS, mono sum %6.2f dB, sides %6.2f dB, correlation %.3f\n",
                    r.name.c_str(), r.levels.loudness, r.levels.rmsDb, sides, r.levels.correlation);
    }
    EXPECT_LE(loudest - quietest, 1.5) << "LU between the loudest and the quietest song";
}

} // namespace

/*
 * Checks the song compiler from its text language to the events the game plays. Text goes through
 * compileSong to MIDI file bytes, readMidiFile turns these into a MidiSong, and noteOns decodes
 * its event buffers into absolute ticks, so the tests cover writer and reader together. Faulty
 * texts are checked for the reported line and part of the message. The last test compiles the song
 * files found in the source tree.
 */
#include "core/Stream.h"
#include "sound/MidiSong.h"
#include "tools/songc/SongCompiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A decoded note-on with its time counted from the start of the song; the defaulted comparison
// lets whole vectors be compared.
struct NoteOn {
    std::uint32_t tick;
    int channel;
    int note;
    int velocity;
    bool operator==(const NoteOn&) const = default;
};

// A compile error is reported but does not stop the test here, as a function with a return value
// cannot use ASSERT. Callers therefore check the song for null before they use it.
std::unique_ptr<MidiSong> compileAndRead(const std::string& text) {
    std::vector<std::uint8_t> midi;
    SongError error;
    EXPECT_TRUE(compileSong(text, midi, error)) << error.line << ": " << error.message;
    MemoryStream stream(midi.data(), 0, int(midi.size()));
    return readMidiFile(stream);
}

// Walks the buffers in 12-byte events: four bytes of delta time with the lowest first, four that
// are skipped, then status, note, velocity and an event kind.
std::vector<NoteOn> noteOns(const MidiSong& song) {
    std::vector<NoteOn> out;
    std::uint32_t tick = 0;
    for (const MidiSongBuffer& buffer : song.buffers) {
        for (std::uint32_t at = 0; at < buffer.length; at += 12) {
            const std::uint8_t* const p = buffer.data + at;
            // Deltas of other events count too and carry on across buffers, so the sum is taken
            // before the filter. The top byte is widened to unsigned before its shift, as shifting
            // it by 24 as an int could reach the sign bit.
            tick += std::uint32_t(p[0] | p[1] << 8 | p[2] << 16) | std::uint32_t(p[3]) << 24;
            // Velocity 0 is a note-off. The kind byte must be 0, or a data byte of another kind of
            // event could pass for a note-on status.
            if ((p[8] & 0xF0) == 0x90 && p[10] != 0 && p[11] == 0) {
                out.push_back({tick, p[8] & 0x0F, p[9], p[10]});
            }
        }
    }
    return out;
}

// Drops channel and velocity for tests about pitch and rhythm; notes on the same tick stay in
// event order, which the comparisons rely on.
std::vector<std::pair<std::uint32_t, int>> ticksAndNotes(const MidiSong& song) {
    std::vector<std::pair<std::uint32_t, int>> out;
    for (const NoteOn& n : noteOns(song)) {
        out.emplace_back(n.tick, n.note);
    }
    return out;
}

// A duration holds until the next one is given, so f#4 is an eighth like e4, and the # in it is a
// sharp and not the start of a comment. With 96 ticks per quarter the notes fall at 0, 96, 144,
// then in sixteenths of 24 from 192. The dotted half of 288 and the quarter rest complete the
// second bar at 768.
TEST(SongCompiler, NotesDurationsRepeatsAndTiming) {
    const auto song = compileAndRead(R"(# a comment
title "Check"
tempo 100
meter 4/4
division 96
part lead channel 3 program 73 velocity 80
section a
lead: c4:4 e4:8 f#4 (g4:16 a4)*2 bb4:4 | c5+e5:2. r:4 |   # chord, rest
end
play a*2
)");
    ASSERT_NE(song, nullptr);
    // 60000000 us per minute / 100 beats = 600000 us per quarter.
    EXPECT_EQ(song->tempo, 600000u);
    EXPECT_EQ(song->timeDivision, 96);
    EXPECT_EQ(song->format, 1);
    const std::vector<NoteOn> notes = noteOns(*song);
    // One pass has ten notes, counting the chord as two, and the section is played twice.
    ASSERT_EQ(notes.size(), 20u);
    // Bar starts are accented by 10, other beats by 4.
    const std::vector<NoteOn> firstBar = {
        {0, 3, 60, 90},   {96, 3, 64, 84},  {144, 3, 66, 80}, {192, 3, 67, 84}, {216, 3, 69, 80},
        {240, 3, 67, 80}, {264, 3, 69, 80}, {288, 3, 70, 84}, {384, 3, 72, 90}, {384, 3, 76, 90}};
    EXPECT_EQ(std::vector<NoteOn>(notes.begin(), notes.begin() + 10), firstBar);
    EXPECT_EQ(notes[10].tick, 768u) << "the section plays again after its two bars";
}

// Plays a C chord one whole note long, 384 ticks, in each style and compares the notes with their
// ticks. Octave 4 puts the root at 60. In the arp row the steps are eighths of 48 ticks; they
// climb to the upper root at 72, come back down and begin again at 288.
TEST(SongCompiler, ChordStyleTable) {
    struct Case {
        const char* style;
        std::vector<std::pair<std::uint32_t, int>> notes;
    };
    const Case cases[] = {
        {"block", {{0, 60}, {0, 64}, {0, 67}}},
        {"root", {{0, 60}}},
        {"arp",
         {{0, 60}, {48, 64}, {96, 67}, {144, 72}, {192, 67}, {240, 64}, {288, 60}, {336, 64}}},
        {"pulse step 4",
         {{0, 60},
          {0, 64},
          {0, 67},
          {96, 60},
          {96, 64},
          {96, 67},
          {192, 60},
          {192, 64},
          {192, 67},
          {288, 60},
          {288, 64},
          {288, 67}}},
        {"oompah",
         {{0, 48}, {96, 60}, {96, 64}, {96, 67}, {192, 48}, {288, 60}, {288, 64}, {288, 67}}},
        {"waltz",
         {{0, 48}, {96, 60}, {96, 64}, {96, 67}, {192, 60}, {192, 64}, {192, 67}, {288, 48}}},
        {"bass", {{0, 60}, {96, 67}, {192, 60}, {288, 67}}},
        {"bass8 step 4", {{0, 60}, {96, 60}, {192, 60}, {288, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const auto song =
            compileAndRead(std::string("division 96\npart p channel 0 octave 4 style ") + c.style +
                           "\nsection s\np: C:1 |\nend\nplay s\n");
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(ticksAndNotes(*song), c.notes);
    }
    // In octave 3 the note C is 48, so F#m7 starts at 54 and adds 3, 7 and 10 to give 57, 61 and
    // 64. Esus4 replaces the third by a fourth: 52, 57, 59.
    const auto qualities =
        compileAndRead("division 96\npart p channel 0 octave 3 style block\nsection s\n"
                       "p: F#m7:4 Bbmaj7:4 Ddim:4 Esus4:4 |\nend\nplay s\n");
    ASSERT_NE(qualities, nullptr);
    EXPECT_EQ(ticksAndNotes(*qualities), (std::vector<std::pair<std::uint32_t, int>>{{0, 54},
                                                                                     {0, 57},
                                                                                     {0, 61},
                                                                                     {0, 64},
                                                                                     {96, 58},
                                                                                     {96, 62},
                                                                                     {96, 65},
                                                                                     {96, 69},
                                                                                     {192, 50},
                                                                                     {192, 53},
                                                                                     {192, 56},
                                                                                     {288, 52},
                                                                                     {288, 57},
                                                                                     {288, 59}}));
}

TEST(SongCompiler, MistakesAreReportedWithTheirLine) {
    // Lines are counted from 1; a missing play line belongs to no line and is reported as 0. None
    // of these texts sets a meter, yet three quarters are refused as a bar, because a bar then
    // holds four. A repeated channel is blamed on the second part, and a missing 'end' on the last
    // line of the text.
    const struct {
        const char* text;
        int line;
        const char* fragment;
    } cases[] = {
        {"part p channel 0\nsection s\np: c4:4 d4 e4 |\nend\nplay s\n", 3, "a bar of"},
        {"part p channel 0\nsection s\np: c4:4 d4 e4\nend\nplay s\n", 3, "last bar"},
        {"part p channel 0\nsection s\nq: c4:1 |\nend\nplay s\n", 3, "unknown part"},
        {"part p channel 0\nsection s\np: h4:1 |\nend\nplay s\n", 3, "bad note"},
        {"part p channel 0\nsection s\np: c4:3 |\nend\nplay s\n", 3, "bad duration"},
        {"part p channel 0\nsection s\np: (c4:4 d4 |\nend\nplay s\n", 3, "without ')'"},
        {"part p program 1\n", 1, "no channel"},
        {"part p channel 0\npart q channel 0\n", 2, "repeats"},
        {"part p channel 0 style swing\n", 1, "unknown style"},
        {"part p channel 0 style block\nsection s\np: Cx7:1 |\nend\nplay s\n", 3, "chord quality"},
        {"part p channel 0\nsection s\np: c4:1 |\n", 3, "no 'end'"},
        {"part p channel 0\nplay t\n", 2, "unknown section"},
        {"tempo 1000\n", 1, "bad tempo"},
        {"part p channel 0\n", 0, "play line"},
        {"volume 3\n", 1, "unknown statement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with content to show that a failed compile empties the output and leaves no stale
        // bytes behind.
        std::vector<std::uint8_t> midi{1, 2, 3};
        SongError error;
        EXPECT_FALSE(compileSong(c.text, midi, error));
        EXPECT_TRUE(midi.empty());
        EXPECT_EQ(error.line, c.line);
        // Only a fragment is looked for, so the rest of a message may be reworded freely.
        EXPECT_NE(error.message.find(c.fragment), std::string::npos) << error.message;
    }
}

// Every song the game ships compiles, always to the same bytes, and reads back as a song of a
// sensible length on its own channels.
TEST(SongCompiler, TheGamesSongs) {
    for (const char* name : {"theme", "dino", "egypt", "ghost", "oriental", "sideshow", "space",
                             "western", "ocean", "medieval"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(TW_SOURCE_DIR) + "/assets/music/" + name + ".song");
        ASSERT_TRUE(in.good());
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::uint8_t> first, second;
        SongError error;
        ASSERT_TRUE(compileSong(text.str(), first, error)) << error.line << ": " << error.message;
        // Compiling the same text twice must give equal bytes, so output that depended on leftover
        // state would fail here.
        ASSERT_TRUE(compileSong(text.str(), second, error));
        EXPECT_EQ(first, second);
        MemoryStream stream(first.data(), 0, int(first.size()));
        const auto song = readMidiFile(stream);
        ASSERT_NE(song, nullptr);
        const std::vector<NoteOn> notes = noteOns(*song);
        ASSERT_FALSE(notes.empty());
        // Ticks x microseconds per quarter / 1000000 / ticks per quarter: 768 ticks at 600000 us
        // and 96 per quarter would be 4.8 s. It uses the song's one stored tempo and measures to
        // the start of the last note, not to its end.
        const double seconds =
            double(notes.back().tick) * song->tempo / 1e6 / double(song->timeDivision);
        EXPECT_GT(seconds, 20.0);
        EXPECT_LT(seconds, 120.0);
    }
}

} // namespace

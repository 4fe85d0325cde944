/*
 * Builds MIDI files byte by byte in memory, has readMidiFile turn them into songs, and checks what
 * comes out. The usual path runs from Smf and body() to a byte vector, through read() into a
 * MidiSong, then through eventsOf(), which decodes the song's stream buffers back into events with
 * absolute times. A refused file shows up as a null song. One test goes through a real file on
 * disk instead, and others check where buffers are cut, how damaged input is met and how much
 * track data is let in.
 */
#include "SoundTestSupport.h"

#include "core/Stream.h"
#include "sound/MidiSong.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using soundtest::Smf;

namespace {

using Body = std::vector<std::uint8_t>;

// Takes ints, so hex literals and characters such as 'T' can stand in one list without casts.
Body body(std::initializer_list<int> values) {
    return Smf().bytes(values).data();
}

// One merged stream event of a song, with its time made absolute again.
struct Event {
    std::uint32_t time = 0;
    // Read from the low byte up: 0x643C90 is status 0x90, note 0x3C, velocity 0x64. With the top
    // bit set the word belongs to a long event, and its low 24 bits count the data bytes.
    std::uint32_t word = 0;
    std::vector<std::uint8_t> bytes; // long events only
    bool operator==(const Event&) const = default;
};

// Puts the word together byte by byte, so neither the host's byte order nor the alignment of p
// matters. Four bytes must be readable at p.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Walks every buffer in order, as the stream plays them.
std::vector<Event> eventsOf(const MidiSong& song) {
    std::vector<Event> out;
    // Kept outside the buffer loop: the first delta of a buffer counts from the last event of the
    // buffer before it.
    std::uint32_t time = 0;
    for (const MidiSongBuffer& buffer : song.buffers) {
        std::uint32_t at = 0;
        while (at < buffer.length) {
            const std::uint8_t* const p = buffer.data + at;
            Event e;
            time += le32(p);
            e.time = time;
            e.word = le32(p + 8);
            EXPECT_EQ(le32(p + 4), 0u) << "stream id";
            at += 12;
            if ((e.word & 0x80000000u) != 0) {
                const std::uint32_t n = e.word & 0xFFFFFF;
                e.bytes.assign(p + 12, p + 12 + n);
                // The count in the word leaves out the padding. With n = 11 the data takes up 12
                // bytes and the one at index 11 is checked here; with n = 4 there is no padding.
                for (std::uint32_t pad = n; pad < ((n + 3) & ~3u); ++pad) {
                    EXPECT_EQ(p[12 + pad], 0) << "padding";
                }
                at += (n + 3) & ~3u;
            }
            out.push_back(e);
        }
        // A last event that claims more bytes than the buffer has left carries the position past
        // the length, so equality means the buffer ends on an event boundary.
        EXPECT_EQ(at, buffer.length);
    }
    return out;
}

// Gives null when the reader refuses the file. The stream is gone on return, and the bytes of a
// temporary file soon after, so callers depend on the song holding its own copy of the events.
std::unique_ptr<MidiSong> read(const std::vector<std::uint8_t>& file) {
    MemoryStream stream(file.data(), 0, int(file.size()));
    return readMidiFile(stream);
}

// Delta 0, then the end-of-track meta event: 0xFF, type 0x2F, length 0.
constexpr int kEnd[] = {0x00, 0xFF, 0x2F, 0x00};

Body withEnd(Body b) {
    b.insert(b.end(), std::begin(kEnd), std::end(kEnd));
    return b;
}

// A small valid file: two tracks, a tempo, a text, running status, a sysex.
std::vector<std::uint8_t> goodFile() {
    // The tempo bytes 09 27 C0 make 0x0927C0, or 600000 microseconds per quarter. The second event
    // is a track name of three characters; neither event appears in the song's stream events.
    const Body conductor = withEnd(
        body({0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x03, 0x03, 'T', 'u', 'n'}));
    // The delta 0x60 is followed straight by 0x3C 0x00, which reuses status 0x90 at tick 96. The
    // system-exclusive message has a length of 3 but becomes 4 bytes in the stream, since 0xF0 is
    // counted there too. The last delta, 0x10, puts the controller event at tick 112.
    const Body notes = withEnd(body({0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x64, 0x60, 0x3C, 0x00,
                                     0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7, 0x10, 0xB0, 0x07, 0x50}));
    return Smf().header(1, 2, 96).track(conductor).track(notes).data();
}

// For a refused file the tempo and events are not looked at, so those rows leave them at 0 and
// empty.
struct ReadCase {
    const char* name;
    std::vector<std::uint8_t> file;
    bool accepted;
    std::uint32_t tempo;
    std::vector<Event> events;
};

TEST(MidiFileReader, CraftedFileTable) {
    // Falls on tick 16, the same tick as the second event of tie1. The table puts tie1 in the
    // first track, so its event 0x503191 must come out before this one.
    const Body tie0 = withEnd(body({0x10, 0x90, 0x40, 0x50}));
    const Body tie1 = withEnd(body({0x08, 0x91, 0x30, 0x50, 0x08, 0x91, 0x31, 0x50}));
    // A length of 300 takes two variable-length bytes, 0x82 0x2C (2 * 128 + 44). A reader that
    // took only one byte as the length would lose its place before the note at tick 5.
    Body cue = body({0x00, 0xFF, 0x07});
    cue = Smf().raw(cue).varLen(300).raw(Body(300, 'x')).bytes({0x05, 0x90, 0x45, 0x40}).data();
    // 2048 is one more than the longest message kept. The note-off after it must still come out at
    // tick 1, which shows that the skip ends at the right byte.
    Body longSysex = Smf().bytes({0x00, 0xF0}).varLen(2048).raw(Body(2048, 0x11)).data();
    longSysex = withEnd(Smf().raw(longSysex).bytes({0x01, 0x80, 0x40, 0x00}).data());

    // Some rows turn on their numbers. In the two-tempo row 0x0F4240 (1000000) is replaced by
    // 0x03D090 (250000), and 500000 is expected where no tempo is given. In an SMPTE division the
    // high byte is a negative frame rate: 0xE7 is -25 and accepted, 0xE9 is -23 and refused, and
    // the low byte 0x28 is 40 ticks per frame. The large deltas are the biggest a four-byte number
    // can hold, and two of them reach 0x1FFFFFFE.
    const std::vector<ReadCase> cases = {
        {"a small file of every kind of event",
         goodFile(),
         true,
         600000,
         {{0, 0x05C0, {}},
          {0, 0x643C90, {}},
          {96, 0x003C90, {}},
          {96, 0x80000000u | 4, {0xF0, 0x7E, 0x09, 0xF7}},
          {112, 0x5007B0, {}}}},
        {"on equal ticks the lower track comes first",
         Smf().header(1, 2, 96).track(tie1).track(tie0).data(),
         true,
         500000,
         {{8, 0x503091, {}}, {16, 0x503191, {}}, {16, 0x504090, {}}}},
        {"two tempo events: the last one read is the song's",
         Smf()
             .header(0, 1, 96)
             .track(withEnd(body({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x60, 0xFF, 0x51, 0x03,
                                  0x03, 0xD0, 0x90, 0x00, 0x90, 0x3C, 0x40})))
             .data(),
         true,
         0x03D090,
         {{96, 0x403C90, {}}}},
        {"a cue point of 300 bytes is skipped by its length",
         Smf().header(0, 1, 96).track(withEnd(cue)).data(),
         true,
         500000,
         {{5, 0x404590, {}}}},
        {"running status with one and two data bytes",
         Smf()
             .header(0, 1, 96)
             .track(withEnd(
                 body({0x00, 0xC2, 0x10, 0x01, 0x11, 0x00, 0xE3, 0x00, 0x40, 0x02, 0x10, 0x41})))
             .data(),
         true,
         500000,
         {{0, 0x10C2, {}}, {1, 0x11C2, {}}, {1, 0x4000E3, {}}, {3, 0x4110E3, {}}}},
        {"the escape form is skipped and clears running status",
         Smf()
             .header(0, 1, 96)
             .track(body({0x00, 0x90, 0x3C, 0x40, 0x00, 0xF7, 0x02, 0x01, 0x02, 0x00, 0x3C, 0x00}))
             .data(),
         false,
         0,
         {}},
        {"a system-exclusive message over 2047 data bytes is skipped",
         Smf().header(0, 1, 96).track(longSysex).data(),
         true,
         500000,
         {{1, 0x004080, {}}}},
        {"extra header bytes are skipped",
         Smf()
             .tag("MThd")
             .u32(8)
             .u16(0)
             .u16(1)
             .u16(96)
             .u16(0xABCD)
             .track(withEnd(body({0x00, 0x90, 0x3C, 0x40})))
             .data(),
         true,
         500000,
         {{0, 0x403C90, {}}}},
        {"an empty song has no buffers",
         Smf().header(0, 1, 96).track(withEnd({})).data(),
         true,
         500000,
         {}},
        {"wrong header magic", Smf().tag("MThx").u32(6).u16(0).u16(0).u16(96).data(), false, 0, {}},
        {"wrong track magic",
         Smf().header(0, 1, 96).tag("MTrx").u32(4).bytes({0x00, 0xFF, 0x2F, 0x00}).data(),
         false,
         0,
         {}},
        {"a header shorter than 6 bytes",
         Smf().tag("MThd").u32(4).u16(0).u16(0).data(),
         false,
         0,
         {}},
        {"a key signature with a length byte of 3",
         Smf()
             .header(0, 1, 96)
             .track(withEnd(body({0x00, 0xFF, 0x59, 0x03, 0x00, 0x00, 0x00})))
             .data(),
         false,
         0,
         {}},
        {"a meta event of an unknown type",
         Smf().header(0, 1, 96).track(withEnd(body({0x00, 0xFF, 0x21, 0x01, 0x00}))).data(),
         false,
         0,
         {}},
        {"a meta type with the top bit set",
         Smf().header(0, 1, 96).track(withEnd(body({0x00, 0xFF, 0x81, 0x00}))).data(),
         false,
         0,
         {}},
        {"a data byte without running status",
         Smf().header(0, 1, 96).track(withEnd(body({0x00, 0x3C, 0x40}))).data(),
         false,
         0,
         {}},
        {"a variable-length number of five bytes",
         Smf()
             .header(0, 1, 96)
             .track(withEnd(body({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40})))
             .data(),
         false,
         0,
         {}},
        {"an event that runs past the end of its track",
         Smf()
             .header(0, 2, 96)
             .tag("MTrk")
             .u32(3)
             .bytes({0x00, 0x90, 0x3C})
             .track(withEnd(body({0x00, 0x90, 0x3C, 0x40})))
             .data(),
         false,
         0,
         {}},
        {"a track longer than the file",
         Smf().header(0, 1, 96).tag("MTrk").u32(100).bytes({0x00, 0xFF, 0x2F, 0x00}).data(),
         false,
         0,
         {}},
        {"more tracks than the file holds",
         Smf().header(1, 3, 96).track(withEnd({})).data(),
         false,
         0,
         {}},
        {"a time division of 0",
         Smf().header(0, 1, 0).track(withEnd(body({0x00, 0x90, 0x3C, 0x40}))).data(),
         false,
         0,
         {}},
        {"an SMPTE division of 23 frames per second",
         Smf().header(0, 1, 0xE928).track(withEnd(body({0x00, 0x90, 0x3C, 0x40}))).data(),
         false,
         0,
         {}},
        {"an SMPTE division of 25 frames per second, 40 ticks each",
         Smf().header(0, 1, 0xE728).track(withEnd(body({0x00, 0x90, 0x3C, 0x40}))).data(),
         true,
         500000,
         {{0, 0x403C90, {}}}},
        {"a tempo of 0",
         Smf()
             .header(0, 1, 96)
             .track(withEnd(body({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00})))
             .data(),
         false,
         0,
         {}},
        {"large delta times add up",
         Smf()
             .header(0, 1, 96)
             .track(withEnd(Smf()
                                .varLen(0x0FFFFFFF)
                                .bytes({0x90, 0x3C, 0x40})
                                .varLen(0x0FFFFFFF)
                                .bytes({0x3C, 0x41})
                                .data()))
             .data(),
         true,
         500000,
         {{0x0FFFFFFF, 0x403C90, {}}, {0x1FFFFFFE, 0x413C90, {}}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto song = read(c.file);
        // Must be an ASSERT: a null song where one was expected would otherwise slip through the
        // check below as if the row were a refusal.
        ASSERT_EQ(song != nullptr, c.accepted);
        if (!song) {
            continue;
        }
        EXPECT_EQ(song->tempo, c.tempo);
        EXPECT_EQ(eventsOf(*song), c.events);
    }
}

TEST(MidiFileReader, TimesPastTwoToThe32AreRefused) {
    Smf track;
    // 17 is the smallest count that overflows: 16 * 0x0FFFFFFF is 0xFFFFFFF0 and still fits in 32
    // bits, while one more delta passes 2^32.
    for (int i = 0; i < 17; ++i) {
        track.varLen(0x0FFFFFFF).bytes({0x90, 0x3C, 0x40});
    }
    EXPECT_EQ(read(Smf().header(0, 1, 96).track(withEnd(track.data())).data()), nullptr);
}

TEST(MidiFileReader, HeaderWordsAreKept) {
    // 0xE728 has its top bit set, so the comparison below also shows that the division is kept as
    // the raw word and not as a signed or converted value.
    const auto song = read(Smf().header(1, 1, 0xE728).track(withEnd({})).data());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->format, 1);
    EXPECT_EQ(song->timeDivision, 0xE728);
    EXPECT_EQ(song->bufferCount(), 0);
}

TEST(MidiFileReader, LongSongsAreCutIntoBuffersTheStreamTakes) {
    // 6000 events of 12 bytes: 5460 fit in 65520 bytes (5461 would pass 65531).
    Smf notes;
    // Only this event carries a status byte; the rest use running status. It has delta 0 and the
    // others delta 1, so event i falls on tick i, which the loop at the end relies on.
    notes.bytes({0x00, 0x90, 0x3C, 0x40});
    for (int i = 1; i < 6000; ++i) {
        notes.bytes({0x01, 0x3C, i % 2 == 0 ? 0x40 : 0x00});
    }
    const auto song = read(Smf().header(0, 1, 96).track(withEnd(notes.data())).data());
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(song->bufferCount(), 2);
    EXPECT_EQ(song->buffers[0].length, 65520u);
    // The remaining 540 events: 540 * 12 = 6480.
    EXPECT_EQ(song->buffers[1].length, 6480u);
    EXPECT_EQ(song->buffers[0].data, song->events.data());
    // Both buffers point into the one events array, back to back, so they are valid only as long
    // as the song is.
    EXPECT_EQ(song->buffers[1].data, song->events.data() + 65520);
    const std::vector<Event> events = eventsOf(*song);
    ASSERT_EQ(events.size(), 6000u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        ASSERT_EQ(events[i].time, i) << "delta times continue across the cut, event " << i;
    }
}

TEST(MidiFileReader, LongEventsArePaddedAndNeverSplitAcrossBuffers) {
    // 4000 system-exclusive messages of 10 data bytes: 11 bytes padded to 12, 24 per event.
    Smf notes;
    for (int i = 0; i < 4000; ++i) {
        // The ten data bytes are 1 to 9 and the closing 0xF7. With 0xF0 in front the event has 11
        // bytes.
        notes.bytes({0x00, 0xF0, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7});
    }
    const auto song = read(Smf().header(0, 1, 96).track(withEnd(notes.data())).data());
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(song->bufferCount(), 2);
    EXPECT_EQ(song->buffers[0].length, 65520u); // 2730 events
    // 4000 events of 24 bytes make 96000 bytes. The first buffer is filled exactly by 2730 of
    // them, and the other 1270 take 30480.
    EXPECT_EQ(song->buffers[1].length, 96000u - 65520u);
    const std::vector<Event> events = eventsOf(*song);
    ASSERT_EQ(events.size(), 4000u);
    // The word counts 11 bytes, not the padded 12, so the padding is never taken for data.
    EXPECT_EQ(events[0].word, 0x80000000u | 11);
    EXPECT_EQ(events[0].bytes, (std::vector<std::uint8_t>{0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7}));
}

TEST(MidiFileReader, DamagedFilesAreRefusedWithoutReadingPastTheData) {
    const std::vector<std::uint8_t> file = goodFile();
    // If the whole file were refused, the refusal of its prefixes below would prove nothing.
    ASSERT_NE(read(file), nullptr);
    for (std::size_t n = 0; n < file.size(); ++n) {
        // Every prefix is refused: the last track always runs on past it. The copy sits in a
        // buffer of its own size, so AddressSanitizer sees any read past it.
        const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + std::ptrdiff_t(n));
        EXPECT_EQ(read(prefix), nullptr) << "prefix of " << n << " bytes";
    }
    for (std::size_t i = 0; i < file.size(); ++i) {
        // The masks change the lowest bit, the highest bit and all bits of a byte. Between them
        // they disturb lengths, the status bit and the variable-length continuation bit at each
        // position of the file.
        for (const int flip : {0x01, 0x80, 0xFF}) {
            std::vector<std::uint8_t> damaged = file;
            damaged[i] = std::uint8_t(damaged[i] ^ flip);
            const auto song = read(damaged); // accepted or not, never a fault
            if (song) {
                // Walking the song runs the checks on stream ids, padding and buffer ends for
                // damaged input as well.
                eventsOf(*song);
            }
        }
    }
}

// A file stream moves through the file itself, so every skip must move it too.
TEST(MidiFileReader, ReadsFromAFileStream) {
    const Body notes = withEnd(body({0x00, 0x90, 0x3C, 0x40}));
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        std::uint32_t tempo;
        std::size_t events;
    } cases[] = {
        {"a small file of every kind of event", goodFile(), 600000, 5},
        {"a header of 8 bytes: the extra two are skipped",
         Smf().tag("MThd").u32(8).u16(0).u16(1).u16(96).u16(0xABCD).track(notes).data(), 500000, 1},
    };
    const std::string path = std::string(TW_BINARY_DIR) + "/midi_reader_test.mid";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each case rewrites the same path, and "wb" empties it first. The file has to be
            // closed before it is opened for reading, or buffered bytes might not be there yet.
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.file.data(), 1, c.file.size(), f);
            std::fclose(f);
        }
        auto stream = openFileStream(path.c_str(), false);
        ASSERT_NE(stream, nullptr);
        const auto song = readMidiFile(*stream);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->tempo, c.tempo);
        EXPECT_EQ(eventsOf(*song).size(), c.events);
    }
    // Runs after the loop, when the last stream has been destroyed and no longer holds the file
    // open.
    std::remove(path.c_str());
}

// A track of running-status events grows sixfold into stream events, so the track data a file
// may hold is capped, and a file past the cap is refused before its tracks are read.
TEST(MidiFileReader, TrackDataIsCappedBeforeItIsRead) {
    // A track body of exactly n bytes (n >= 10): a program change, then running-status events
    // of two bytes (delta 0, one data byte), one of them with a two-byte delta when the
    // lengths need it, then the end of the track.
    const auto runningTrack = [](std::uint32_t n) {
        Body b = body({0x00, 0xC0, 0x01});
        // The program change takes 3 bytes and the track end 4, leaving n - 7 for events of two
        // bytes. If that is odd, one event of three bytes evens it out: its delta 0x81 0x00 is
        // 128. For n = 20 that gives 3 + 3 + 5 * 2 + 4.
        if ((n - 7) % 2 != 0) {
            b.insert(b.end(), {0x81, 0x00, 0x05});
        }
        const std::size_t pairs = b.size();
        // The zeros are the deltas. The loop below then sets every second byte, starting one past
        // the first delta, to the program number.
        b.resize(n - 4, 0x00);
        for (std::size_t i = pairs + 1; i < b.size(); i += 2) {
            b[i] = 0x05;
        }
        return withEnd(b);
    };
    // The sizes in the table are worked out from the reader's own limit, so they follow it when it
    // changes.
    const std::uint32_t cap = kMaxTrackDataBytes;
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        bool accepted;
    } cases[] = {
        {"one track of exactly the cap", Smf().header(0, 1, 96).track(runningTrack(cap)).data(),
         true},
        {"one track a byte over the cap",
         Smf().header(0, 1, 96).track(runningTrack(cap + 1)).data(), false},
        {"two tracks over the cap together",
         Smf()
             .header(1, 2, 96)
             .track(runningTrack(cap / 2 + 8))
             .track(runningTrack(cap / 2 + 8))
             .data(),
         false},
        {"a track of 64 MB", Smf().header(0, 1, 96).track(runningTrack(64u << 20)).data(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto song = read(c.file);
        ASSERT_EQ(song != nullptr, c.accepted);
        if (song) {
            // For an even cap the events are the program change, the one with the long delta and
            // (cap - 10) / 2 pairs, together (cap - 6) / 2, at 12 bytes each. With n = 20 that
            // would be 7 events. An odd cap needs another formula, because the long delta is then
            // left out.
            EXPECT_EQ(song->events.size(), std::size_t(cap - 6) / 2 * 12) << "every event read";
        }
    }
}

} // namespace

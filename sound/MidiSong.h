#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Stream;

// One buffer of a song as the MIDI stream takes it: stream events (see os/midi/MidiStream.h)
// with delta times, pointing into the song's event block.
struct MidiSongBuffer {
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0; // bytes
};

// A Standard MIDI file converted once at load time: every track's events merged by time into
// one block of stream events, cut into buffers of at most kMaxBufferBytes. Not copyable: the
// buffers point into the block.
class MidiSong {
public:
    static constexpr std::uint32_t kMaxBufferBytes = 0xFFFB;
    static constexpr std::uint32_t kDefaultTempo = 500000;

    MidiSong() = default;
    MidiSong(const MidiSong&) = delete;
    MidiSong& operator=(const MidiSong&) = delete;

    int bufferCount() const { return int(buffers.size()); }

    std::uint16_t format = 0;            // the header's format word
    std::uint16_t timeDivision = 0;      // the header's division word, given to the stream as it is
    std::uint32_t tempo = kDefaultTempo; // microseconds per quarter note: the last tempo event
    std::vector<std::uint8_t> events;    // the event block, owned
    std::vector<MidiSongBuffer> buffers; // in play order, covering the block
};

// The events of one track while a file is read: stream events whose first word holds the
// absolute time in ticks. Capacity is 0 at first, 256 bytes at the first growth, then doubles.
class MidiTrackBuffer {
public:
    // Appends {time, 0, message}.
    void appendShortEvent(std::uint32_t time, std::uint32_t message);
    // Appends {time, 0, 0x80000000 | length}, the bytes, then zeros up to a multiple of 4.
    void appendLongEvent(std::uint32_t time, const std::uint8_t* bytes, std::uint32_t length);

    std::vector<std::uint8_t> data; // data.size() is the capacity
    std::uint32_t used = 0;
    std::uint32_t capacity = 0;

private:
    void reserveFree(std::uint32_t bytes);
};

// Largest system-exclusive message kept, with its 0xF0: longer ones (bulk dumps, which a General
// MIDI synthesiser has no use for) are skipped by their length.
constexpr std::uint32_t kMaxSystemExclusiveBytes = 2048;

// Most bytes of track data one file may hold, its tracks together. The game's longest song holds
// under 10 KB, so this leaves a margin of fifty times; a larger file (a hostile track of
// running-status events grows sixfold into stream events) is refused before its tracks are read.
constexpr std::uint32_t kMaxTrackDataBytes = 512 * 1024;

// Reads a variable-length number: 7 bits per byte, most significant first, while the top bit is
// set. At most 4 bytes (28 bits); a fifth byte throws IOException.
std::uint32_t readVarLen(Stream& stream);

// Reads one "MTrk" chunk (big-endian) into stream events with absolute times. Running status,
// channel messages, system exclusive (kept as long events) and the escape form (skipped) are
// read; meta events are checked by type and length and dropped, except that a tempo event sets
// tempo. budget is the track data the file may still hold: the track's length is taken from it,
// checked before the track is read. Throws IOException on a wrong magic, a length past the
// stream's end or over the budget, an event that runs past the track's end, a data byte without
// running status, an unknown meta type or a wrong meta length, a tempo of 0, or times past
// 2^32 - 1 ticks.
MidiTrackBuffer readMidiTrack(Stream& stream, std::uint32_t& tempo, std::uint32_t& budget);

// Reads a Standard MIDI file ("MThd", any format, any number of tracks, a header of 6 bytes or
// more whose extra bytes are skipped, at most kMaxTrackDataBytes of tracks). The tracks are
// merged by time (on equal times the lower track first), cut into buffers of at most
// kMaxBufferBytes, and their times turned into deltas. Null for any malformed file, and for a
// time division of 0 or an SMPTE division with a frame rate other than 24, 25, 29 or 30 or no
// ticks per frame, which no stream can play.
std::unique_ptr<MidiSong> readMidiFile(Stream& stream);

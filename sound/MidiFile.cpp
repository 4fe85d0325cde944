/*
 * Converts a Standard MIDI file into one block of stream events ready to be played. The header is
 * checked first, then each track is read into its own buffer with absolute times, with the tempo
 * and the remaining byte budget carried from track to track. A heap merges the tracks into the
 * block, which is cut into buffers as it fills; a last pass turns the absolute times into deltas.
 * The helpers report bad data by throwing IOException, which readMidiFile catches and turns into
 * null.
 */
#include "sound/MidiSong.h"

#include "core/Exception.h"
#include "core/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <queue>

namespace {

constexpr std::uint32_t kHeaderMagic = 0x6468544D; // "MThd" read little-endian
constexpr std::uint32_t kTrackMagic = 0x6B72544D;  // "MTrk" read little-endian
// The fixed part of an event: three 32-bit words for time, zero, and the message or long-event
// length.
constexpr std::uint32_t kEventBytes = 12;

// Writes byte by byte, so the layout depends neither on the host's byte order nor on the alignment
// of p.
void putLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

std::uint32_t getLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Moves past n bytes through the stream's own seek, so that a file stream's file moves too.
void skip(Stream& stream, std::uint32_t n) {
    if (!stream.fits(n)) {
        throw IOException();
    }
    // seek takes an offset from origin, hence the subtraction. The test above keeps the target
    // within the stream.
    stream.seek(stream.position - stream.origin + int(n));
}

// The length is compared as a single byte, so a length of 2 written in the longer form 82 00 or 80
// 02 is refused.
void requireLength(Stream& stream, std::uint8_t wanted) {
    if (stream.readU8() != wanted) {
        throw IOException();
    }
}

// Bytes of the stream event that starts at p.
std::uint32_t eventSize(const std::uint8_t* p) {
    // The top bit of the third word marks a long event, whose low 24 bits hold its length. A short
    // message cannot set that bit, since it fills three bytes at most. A length of 5 is padded to
    // 8, giving 20 bytes in all.
    const std::uint32_t event = getLe32(p + 8);
    if ((event & 0x80000000u) == 0) {
        return kEventBytes;
    }
    return kEventBytes + (((event & 0xFFFFFFu) + 3u) & ~3u);
}

bool playableDivision(std::uint16_t division) {
    if (division == 0) {
        return false;
    }
    if ((division & 0x8000u) == 0) {
        return true;
    }
    // In the SMPTE form the high byte is the negative frame rate and the low byte the ticks per
    // frame: 0xE728 has 0xE7 = -25, so 25 frames of 40 ticks.
    const int fps = -int(std::int8_t(std::uint8_t(division >> 8)));
    return (fps == 24 || fps == 25 || fps == 29 || fps == 30) && (division & 0xFFu) != 0;
}

void readMeta(Stream& stream, std::uint32_t& tempo) {
    const std::uint8_t type = stream.readU8();
    if (type >= 0x80) {
        throw IOException();
    }
    switch (type) {
    case 0x00:
        requireLength(stream, 2);
        skip(stream, 2);
        break;
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x7F:
        // These types may have any length, so their own length field says how much to pass over.
        skip(stream, readVarLen(stream));
        break;
    case 0x20:
        requireLength(stream, 1);
        skip(stream, 1);
        break;
    case 0x2F:
        // The end-of-track event does not stop the reading; the loop in readMidiTrack runs until
        // the chunk's bytes are used up.
        requireLength(stream, 0);
        break;
    case 0x51: {
        requireLength(stream, 3);
        // The bytes 07 A1 20 give 500000. The last tempo event in file order wins, whatever its
        // time, because the tracks share one variable.
        const std::uint32_t value = stream.readU24();
        if (value == 0) {
            throw IOException(); // no time would ever pass
        }
        tempo = value;
        break;
    }
    case 0x54:
        requireLength(stream, 5);
        skip(stream, 5);
        break;
    case 0x58:
        requireLength(stream, 4);
        skip(stream, 4);
        break;
    case 0x59:
        requireLength(stream, 2);
        skip(stream, 2);
        break;
    default:
        throw IOException();
    }
}

} // namespace

void MidiTrackBuffer::reserveFree(std::uint32_t bytes) {
    // Capping the need below 2^31 lets capacity double without wrapping its 32 bits. The sum is
    // made in 64 bits so that it cannot wrap before the test.
    if (std::uint64_t(used) + bytes > std::numeric_limits<std::uint32_t>::max() / 2) {
        throw IOException();
    }
    // With 252 bytes used of 256, a 12-byte event finds 4 free, and capacity becomes 512.
    while (capacity - used < bytes) {
        capacity = capacity == 0 ? 256 : capacity * 2;
    }
    data.resize(capacity);
}

void MidiTrackBuffer::appendShortEvent(std::uint32_t time, std::uint32_t message) {
    reserveFree(kEventBytes);
    // Taken after reserveFree, because growing the vector can move its storage.
    std::uint8_t* const p = data.data() + used;
    putLe32(p, time);
    putLe32(p + 4, 0);
    putLe32(p + 8, message);
    used += kEventBytes;
}

void MidiTrackBuffer::appendLongEvent(std::uint32_t time, const std::uint8_t* bytes,
                                      std::uint32_t length) {
    // This rounding must match the one in eventSize, which is how the merge finds the next event.
    const std::uint32_t padded = (length + 3u) & ~3u;
    reserveFree(padded + kEventBytes);
    std::uint8_t* const p = data.data() + used;
    putLe32(p, time);
    putLe32(p + 4, 0);
    putLe32(p + 8, 0x80000000u | length);
    std::memcpy(p + kEventBytes, bytes, length);
    std::memset(p + kEventBytes + length, 0, padded - length);
    used += kEventBytes + padded;
}

std::uint32_t readVarLen(Stream& stream) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t byte = stream.readU8();
        // Each byte pushes the earlier ones up by seven bits: 81 48 gives 1 * 128 + 72 = 200.
        value = value << 7 | (byte & 0x7Fu);
        if ((byte & 0x80u) == 0) {
            return value;
        }
    }
    throw IOException();
}

MidiTrackBuffer readMidiTrack(Stream& stream, std::uint32_t& tempo, std::uint32_t& budget) {
    // The magic constants are written for little-endian reading while the lengths in the file are
    // big-endian, so the order is switched between the two reads.
    stream.useLittleEndian();
    if (stream.readU32() != kTrackMagic) {
        throw IOException();
    }
    stream.useBigEndian();
    const std::uint32_t length = stream.readU32();
    // Both tests come before the allocation, so a false length costs no memory, and the
    // subtraction from budget cannot wrap.
    if (length > budget || !stream.fits(length)) {
        throw IOException();
    }
    budget -= length;
    // The track is read from its own bytes, so no event can run on into the next chunk.
    std::vector<std::uint8_t> bytes(length);
    stream.readBytes(bytes.data(), int(length));
    MemoryStream track(bytes.data(), 0, int(length));
    track.useBigEndian();

    MidiTrackBuffer out;
    std::vector<std::uint8_t> scratch(kMaxSystemExclusiveBytes);
    // Kept in 64 bits so that a sum past the 32-bit range is noticed instead of wrapping.
    std::uint64_t time = 0;
    std::uint8_t running = 0;
    int runningData = 0;
    while (track.remaining() > 0) {
        // The delta is added before the event is examined, so the time of a dropped event still
        // counts for the ones after it.
        time += readVarLen(track);
        if (time > std::numeric_limits<std::uint32_t>::max()) {
            throw IOException();
        }
        const auto now = std::uint32_t(time);
        const std::uint8_t status = track.readU8();
        if (status == 0xF0) {
            const std::uint32_t n = readVarLen(track);
            // The stored message includes the 0xF0, which leaves room for 2047 bytes after it. The
            // length has at most 28 bits, so adding 1 cannot wrap.
            if (n + 1 > kMaxSystemExclusiveBytes) {
                skip(track, n);
            } else {
                scratch[0] = 0xF0;
                track.readBytes(scratch.data() + 1, int(n));
                out.appendLongEvent(now, scratch.data(), n + 1);
            }
            // System exclusive ends running status: a data byte that comes next is an error.
            running = 0;
        } else if (status == 0xF7) {
            skip(track, readVarLen(track));
            running = 0;
        } else if (status == 0xFF) {
            // Running status is left alone here, so a data byte after a meta event continues the
            // earlier channel message.
            readMeta(track, tempo);
        } else if (status >= 0xC0 && status <= 0xDF) {
            // Statuses 0xC0 to 0xDF carry one data byte; the other channel messages, below, carry
            // two.
            const std::uint8_t d1 = track.readU8();
            out.appendShortEvent(now, std::uint32_t(status) | std::uint32_t(d1) << 8);
            running = status;
            runningData = 1;
        } else if (status >= 0x80 && status <= 0xEF) {
            const std::uint8_t d1 = track.readU8();
            const std::uint8_t d2 = track.readU8();
            // The status sits in the lowest byte: 90 3C 64 becomes 0x00643C90.
            out.appendShortEvent(now, std::uint32_t(status) | std::uint32_t(d1) << 8 |
                                          std::uint32_t(d2) << 16);
            running = status;
            runningData = 2;
        } else {
            if (running == 0) {
                throw IOException();
            }
            // The byte just read is already the first data byte, so one more is read only for
            // two-byte messages. After 90 3C 64, the bytes 3E 64 give 0x00643E90.
            std::uint32_t message = std::uint32_t(running) | std::uint32_t(status) << 8;
            if (runningData == 2) {
                message |= std::uint32_t(track.readU8()) << 16;
            }
            out.appendShortEvent(now, message);
        }
    }
    return out;
}

std::unique_ptr<MidiSong> readMidiFile(Stream& stream) {
    try {
        auto song = std::make_unique<MidiSong>();
        std::uint32_t tempo = MidiSong::kDefaultTempo;
        stream.useLittleEndian();
        if (stream.readU32() != kHeaderMagic) {
            return nullptr;
        }
        stream.useBigEndian();
        const std::uint32_t headerLength = stream.readU32();
        if (headerLength < 6) {
            return nullptr;
        }
        song->format = stream.readU16();
        const std::uint16_t trackCount = stream.readU16();
        song->timeDivision = stream.readU16();
        if (!playableDivision(song->timeDivision)) {
            return nullptr;
        }
        skip(stream, headerLength - 6);

        std::vector<MidiTrackBuffer> tracks;
        tracks.reserve(trackCount);
        std::uint64_t total = 0;
        std::uint32_t budget = kMaxTrackDataBytes;
        for (int i = 0; i < trackCount; ++i) {
            tracks.push_back(readMidiTrack(stream, tempo, budget));
            total += tracks.back().used;
        }
        // Keeps the 32-bit offsets used below from wrapping.
        if (total > std::numeric_limits<std::uint32_t>::max() / 2) {
            return nullptr;
        }
        song->tempo = tempo;
        // Sized once, here: the buffers will point into this block, so it must not be resized
        // afterwards.
        song->events.resize(std::size_t(total));

        // Merge by (absolute time, track): a heap keeps this fast for files with many tracks.
        struct Cursor {
            std::uint32_t time;
            int track;
            bool operator>(const Cursor& other) const {
                // A priority queue gives no order among equal elements, so the track number
                // settles ties.
                return time != other.time ? time > other.time : track > other.track;
            }
        };
        std::priority_queue<Cursor, std::vector<Cursor>, std::greater<Cursor>> next;
        std::vector<std::uint32_t> offsets(tracks.size(), 0);
        for (int i = 0; i < int(tracks.size()); ++i) {
            // An empty track has no first event to read. Each track has at most one cursor in the
            // heap, which is enough because its own times never go down.
            if (tracks[std::size_t(i)].used != 0) {
                next.push({getLe32(tracks[std::size_t(i)].data.data()), i});
            }
        }
        std::uint32_t written = 0;
        std::uint32_t bufferStart = 0;
        while (!next.empty()) {
            const Cursor cursor = next.top();
            next.pop();
            MidiTrackBuffer& track = tracks[std::size_t(cursor.track)];
            std::uint32_t& offset = offsets[std::size_t(cursor.track)];
            const std::uint8_t* const event = track.data.data() + offset;
            const std::uint32_t size = eventSize(event);
            // An event never makes a buffer longer than the stream takes; a buffer holds at
            // least one event.
            if (written - bufferStart + size > MidiSong::kMaxBufferBytes &&
                written != bufferStart) {
                song->buffers.push_back({nullptr, written - bufferStart});
                bufferStart = written;
            }
            std::memcpy(song->events.data() + written, event, size);
            written += size;
            offset += size;
            if (offset < track.used) {
                next.push({getLe32(track.data.data() + offset), cursor.track});
            }
        }
        if (written != bufferStart) {
            song->buffers.push_back({nullptr, written - bufferStart});
        }
        std::uint32_t at = 0;
        for (MidiSongBuffer& buffer : song->buffers) {
            // The cuts lie end to end in the block, so the sum of the lengths so far is where the
            // next buffer starts.
            buffer.data = song->events.data() + at;
            at += buffer.length;
        }
        // Absolute times to deltas, across the buffer cuts.
        std::uint32_t previous = 0;
        // Times 0, 96, 96, 192 become 0, 96, 0, 96. The merge left them in rising order, so the
        // difference cannot wrap, and eventSize reads the third word, which this rewriting leaves
        // alone.
        for (std::uint32_t p = 0; p < written; p += eventSize(song->events.data() + p)) {
            std::uint8_t* const word = song->events.data() + p;
            const std::uint32_t time = getLe32(word);
            putLe32(word, time - previous);
            previous = time;
        }
        return song;
    } catch (const IOException&) {
        return nullptr;
    }
}

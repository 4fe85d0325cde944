#pragma once

#include "os/audio/AudioDevice.h"
#include "os/midi/MidiSink.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace os {

// Header flags, set by the stream.
constexpr std::uint32_t kMidiHeaderDone = 0x1;     // came back (played, or returned by stop)
constexpr std::uint32_t kMidiHeaderPrepared = 0x2; // between prepare and unprepare
constexpr std::uint32_t kMidiHeaderQueued = 0x4;   // handed to out and not yet back

// Stream events are three little-endian 32-bit words: delta time in ticks (from the previous
// event, across buffers), stream id (ignored), and the event word. The event word's top byte is
// the type (bit 0x40 of it, the callback flag, is ignored); a long event (bit 0x80) is followed
// by its length (the low 24 bits) in bytes, padded with zeros to a multiple of 4.
constexpr std::uint32_t kMidiEventLong = 0x80000000u;
constexpr std::uint8_t kMidiEventShort = 0x00;   // status | data1 << 8 | data2 << 16
constexpr std::uint8_t kMidiEventTempo = 0x01;   // microseconds per quarter note (24 bits)
constexpr std::uint8_t kMidiEventNop = 0x02;     // nothing
constexpr std::uint8_t kMidiEventLongMsg = 0x80; // system exclusive bytes
constexpr std::uint32_t kMidiEventBytes = 12;    // a short event

// One buffer of stream events. The caller owns the header and its data and keeps both alive and
// unchanged from prepare to unprepare; while queued, only the stream reads them.
struct MidiHeader {
    const void* data = nullptr;
    std::uint32_t length = 0;        // bytes of the buffer
    std::uint32_t bytesRecorded = 0; // bytes of events in it (at most length)
    std::uint32_t flags = 0;
    void* user = nullptr;       // the caller's
    MidiHeader* next = nullptr; // the stream's queue link
};

class MidiStream;

// Called once for every buffer that comes back, in queue order: on the audio thread when its
// last event has been sent, on the caller's thread when stop returns it. It runs under the
// stream's play lock and must not call the stream.
using MidiDoneCallback = void (*)(MidiStream& stream, MidiHeader& header, void* instance);

// MIDI streams the backend can open: the manual backend always 1; the system backend 1 when the
// machine's sound device can start and a soundfont file is there (see soundfontPath), else 0.
int midiOutputDeviceCount(AudioBackend backend);

// A MIDI stream: plays a FIFO of event buffers back to back on its own frame clock (the sink's
// rate, 44100 frames per second for the recorder), with the event times in ticks of a time division
// and tempo, and hands each buffer back through the done callback. Events are sent at the exact
// frame they fall due (the synthesiser itself then works in blocks of 64 frames). The sink's
// rendering is scaled by the volume word, ramped so that a change never clicks.
class MidiStream final : private AudioSource {
public:
    static constexpr int kBlockFrames = 64;

    // Opens a stream, paused, with division 96 ticks per quarter note and tempo 500000 us.
    // Without a sink, the system backend loads the soundfont into a synthesiser and the manual
    // backend records into a MidiRecorder. The system backend attaches to the shared device. Null
    // when there is no device or no soundfont (quietly: the caller runs without music).
    static std::unique_ptr<MidiStream> open(MidiDoneCallback callback, void* instance,
                                            AudioBackend backend,
                                            std::unique_ptr<MidiSink> sink = nullptr);
    // Closes (see close).
    ~MidiStream() override;

    AudioBackend backend() const { return m_backend; }
    // Frames per second of the frame clock and of render: the sink's rate.
    int rate() const { return m_rate; }

    // Time division: top bit clear, ticks per quarter note (1..32767); top bit set, SMPTE: the
    // high byte is minus the frames per second (24, 25, 29 for 29.97 drop-frame, 30) and the low
    // byte ticks per frame (1..255), and tempo has no effect. Applies from the current position.
    // False, with nothing changed, for any other value.
    bool setTimeDivision(std::uint32_t division);
    std::uint32_t timeDivision() const;
    // Microseconds per quarter note (1..0xFFFFFF), from the current position. False for 0 or
    // more, with nothing changed.
    bool setTempo(std::uint32_t microseconds);
    std::uint32_t tempo() const;

    // Marks a header usable. False when its data is null, its length 0, its recorded bytes more
    // than its length, or it is queued.
    bool prepare(MidiHeader& header);
    // Ends a header's use. False while it is queued.
    bool unprepare(MidiHeader& header);
    // Appends a prepared header to the queue; its first delta counts from the last event of the
    // buffer before it. False when not prepared, already queued, or the stream is closed.
    bool out(MidiHeader& header);
    // Lets time run (from where it stood). False when closed.
    bool restart();
    // Stops time and silences every sounding note at once; restart continues from here.
    bool pause();
    // Sends note-offs for every held note, releases the sustain pedal and resets the controllers
    // on all 16 channels, returns every queued buffer through the done callback (in order, on
    // this thread) and puts the position back to tick 0, paused. Cheap when nothing is queued.
    bool stop();
    // Stops, then leaves the device; afterwards no callback runs. Idempotent.
    void close();

    // Volume word: low 16 bits left, high 16 bits right, 0xFFFF full, linear. Starts at
    // 0xFFFFFFFF. A gain after the synthesiser, never the machine's mixer.
    std::uint32_t volume() const { return m_volume.load(std::memory_order_relaxed); }
    void setVolume(std::uint32_t word) { m_volume.store(word, std::memory_order_relaxed); }

    bool paused() const;
    // Buffers queued and not yet back.
    int queuedBuffers() const;
    // The position in ticks (since the last stop), and frames rendered since open.
    double tickPosition() const;
    std::uint64_t framesRendered() const;
    // The recorder when the stream plays into one, else null.
    MidiRecorder* recorder() const { return m_recorder; }

    // Plays frames stereo frames now, as the device would, with the volume applied. The device
    // calls it for the system backend; tests call it for the manual backend.
    void render(float* stereo, int frames);

private:
    MidiStream(MidiDoneCallback callback, void* instance, AudioBackend backend,
               std::unique_ptr<MidiSink> sink);

    int sourceRate() const override { return m_rate; }
    void renderAudio(float* stereo, int frames) override { render(stereo, frames); }

    // All below run with m_mutex held.
    double tickAt(std::uint64_t runFrames) const;
    void reanchor();
    void dispatchDue();
    bool peekEvent(std::uint64_t& due) const;
    void finishHead();
    void play(std::uint32_t event, const std::uint8_t* payload, std::uint32_t length);
    void noteTracking(std::uint32_t message);
    void applyGain(float* stereo, int frames);

    const MidiDoneCallback m_callback;
    void* const m_instance;
    const AudioBackend m_backend;
    std::unique_ptr<MidiSink> m_sink;
    const int m_rate;
    MidiRecorder* m_recorder = nullptr;
    bool m_attached = false;
    std::atomic<std::uint32_t> m_volume{0xFFFFFFFFu};

    // Guards everything below; held while rendering and by every operation of the caller.
    mutable std::mutex m_mutex;
    bool m_closed = false;
    bool m_running = false;
    std::uint32_t m_division = 96;
    std::uint32_t m_tempo = 500000;
    double m_ticksPerFrame = 0.0;
    // The tick position is m_anchorTick + (m_runFrames - m_anchorFrame) x m_ticksPerFrame,
    // re-anchored at every change of tempo or division, so long songs do not drift.
    double m_anchorTick = 0.0;
    std::uint64_t m_anchorFrame = 0;
    std::uint64_t m_runFrames = 0; // frames rendered while running
    std::uint64_t m_frame = 0;     // frames rendered
    std::uint64_t m_lastTick = 0;  // tick of the last event sent
    MidiHeader* m_head = nullptr;
    MidiHeader* m_tail = nullptr;
    std::uint32_t m_offset = 0; // bytes of the head already sent
    int m_queued = 0;
    std::uint16_t m_held[16][8] = {}; // one bit per sounding note, per channel
    float m_gainLeft = 1.0f;
    float m_gainRight = 1.0f;
};

} // namespace os

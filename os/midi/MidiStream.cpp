/*
 * Plays queued buffers of timed MIDI events into a sink and scales the sound it renders. out links
 * a prepared header into a list; while the stream runs, render sends the events that have fallen
 * due, renders up to the next one and applies the volume. m_frame counts all rendered frames and
 * stamps the messages, while m_runFrames stands still in a pause and gives the tick position. One
 * mutex guards this state. The done callback runs with it held, so it must not call a method that
 * locks it.
 */
#include "os/midi/MidiStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace os {
namespace {

// Events due within this many ticks of the position are sent now: the frame that reaches a due
// tick can land a rounding error short of it.
constexpr double kDueTolerance = 1e-6;
// Largest gain change per frame: a full-scale volume change takes 256 frames (5.8 ms).
constexpr float kGainStep = 1.0f / 256.0f;

std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Ticks per second of a valid division at a tempo; 0 for an invalid division.
double ticksPerSecond(std::uint32_t division, std::uint32_t tempo) {
    // Bit 15 clear means ticks per quarter note: 480 at 500000 microseconds a quarter gives 480 *
    // 1e6 / 500000 = 960 ticks a second.
    if ((division & 0x8000u) == 0) {
        return double(division) * 1e6 / double(tempo);
    }
    // With bit 15 set the high byte is a negative frame rate and the low byte the ticks per frame:
    // 0xE728 is -25 and 40, so 1000 ticks a second. A rate of 29 stands for 29.97.
    const int fps = -int(std::int8_t(std::uint8_t(division >> 8)));
    const double ticksPerFrame = double(division & 0xFFu);
    return (fps == 29 ? 29.97 : double(fps)) * ticksPerFrame;
}

// Zero ticks are refused in both forms, because render divides by the ticks per frame derived from
// the division.
bool validDivision(std::uint32_t division) {
    if (division == 0 || division > 0xFFFFu) {
        return false;
    }
    if ((division & 0x8000u) == 0) {
        return true;
    }
    const int fps = -int(std::int8_t(std::uint8_t(division >> 8)));
    return (fps == 24 || fps == 25 || fps == 29 || fps == 30) && (division & 0xFFu) != 0;
}

float gainOf(std::uint32_t word16) {
    return float(word16 & 0xFFFFu) / 65535.0f;
}

} // namespace

int midiOutputDeviceCount(AudioBackend backend) {
    if (backend == AudioBackend::Manual) {
        return 1;
    }
    if (!isSoundfontFile(soundfontPath())) {
        return 0;
    }
    return audioDeviceCount();
}

// With no sink given, the manual backend records and the other synthesises. Only a system stream
// is attached to the audio output; otherwise the owner has to call render.
std::unique_ptr<MidiStream> MidiStream::open(MidiDoneCallback callback, void* instance,
                                             AudioBackend backend, std::unique_ptr<MidiSink> sink) {
    if (callback == nullptr) {
        return nullptr;
    }
    if (sink == nullptr) {
        if (backend == AudioBackend::Manual) {
            sink = std::make_unique<MidiRecorder>();
        } else {
            if (audioDeviceCount() == 0) {
                return nullptr;
            }
            sink = createSynthSink(soundfontPath());
            if (sink == nullptr) {
                return nullptr;
            }
        }
    }
    std::unique_ptr<MidiStream> stream(
        new MidiStream(callback, instance, backend, std::move(sink)));
    if (backend == AudioBackend::System) {
        if (!attachAudioSource(*stream)) {
            return nullptr;
        }
        // Set only after the attach succeeded, so that close, run by the destructor on the failure
        // path, does not detach a stream that was never attached.
        stream->m_attached = true;
    }
    return stream;
}

MidiStream::MidiStream(MidiDoneCallback callback, void* instance, AudioBackend backend,
                       std::unique_ptr<MidiSink> sink)
    : m_callback(callback), m_instance(instance), m_backend(backend), m_sink(std::move(sink)),
      m_rate(m_sink->rate()) {
    m_recorder = dynamic_cast<MidiRecorder*>(m_sink.get());
    m_ticksPerFrame = ticksPerSecond(m_division, m_tempo) / m_rate;
}

MidiStream::~MidiStream() {
    close();
}

double MidiStream::tickAt(std::uint64_t runFrames) const {
    return m_anchorTick + double(runFrames - m_anchorFrame) * m_ticksPerFrame;
}

// Moves the anchor to the present position at the old rate, then takes the new rate, so a change
// affects only later frames. After 22050 frames at 960 ticks a second and 44100 Hz the anchor
// becomes tick 480; if the rate doubles there, the next 22050 frames add 960 ticks instead of 480.
void MidiStream::reanchor() {
    m_anchorTick = tickAt(m_runFrames);
    m_anchorFrame = m_runFrames;
    m_ticksPerFrame = ticksPerSecond(m_division, m_tempo) / m_rate;
}

bool MidiStream::setTimeDivision(std::uint32_t division) {
    if (!validDivision(division)) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (division != m_division) {
        reanchor();
        m_division = division;
        reanchor();
    }
    return true;
}

std::uint32_t MidiStream::timeDivision() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_division;
}

bool MidiStream::setTempo(std::uint32_t microseconds) {
    if (microseconds == 0 || microseconds > 0xFFFFFFu) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (microseconds != m_tempo) {
        reanchor();
        m_tempo = microseconds;
        reanchor();
    }
    return true;
}

std::uint32_t MidiStream::tempo() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_tempo;
}

bool MidiStream::prepare(MidiHeader& header) {
    // peekEvent reads as far as bytesRecorded, so that must lie within the buffer; out does not
    // check it again.
    if (header.data == nullptr || header.length == 0 || header.bytesRecorded > header.length) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    if ((header.flags & kMidiHeaderQueued) != 0) {
        return false;
    }
    header.flags |= kMidiHeaderPrepared;
    return true;
}

bool MidiStream::unprepare(MidiHeader& header) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if ((header.flags & kMidiHeaderQueued) != 0) {
        return false;
    }
    header.flags &= ~kMidiHeaderPrepared;
    return true;
}

// Links the caller's header itself into the list, so header and data must stay in place until the
// buffer is handed back. A paused stream accepts buffers too.
bool MidiStream::out(MidiHeader& header) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || (header.flags & kMidiHeaderPrepared) == 0 ||
        (header.flags & kMidiHeaderQueued) != 0) {
        return false;
    }
    header.flags = (header.flags | kMidiHeaderQueued) & ~kMidiHeaderDone;
    header.next = nullptr;
    if (m_tail != nullptr) {
        m_tail->next = &header;
    } else {
        m_head = &header;
        m_offset = 0;
    }
    m_tail = &header;
    ++m_queued;
    return true;
}

bool MidiStream::restart() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) {
        return false;
    }
    m_running = true;
    return true;
}

// The queue and the tick position are kept for restart, while render goes on calling the sink and
// advancing m_frame.
bool MidiStream::pause() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) {
        return false;
    }
    if (m_running) {
        m_running = false;
        m_sink->soundOff(m_frame);
        // The sounding notes are gone; their note-offs still come later and change nothing.
        std::memset(m_held, 0, sizeof(m_held));
    }
    return true;
}

// Ends the held notes, hands back every queued buffer and returns to tick 0, paused. Division and
// tempo stay as they are.
bool MidiStream::stop() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (int channel = 0; channel < 16; ++channel) {
        for (int note = 0; note < 128; ++note) {
            // Sixteen notes share a word: note 60 is bit 12 of word 3.
            if ((m_held[channel][note >> 4] >> (note & 15) & 1) != 0) {
                m_sink->shortMessage(m_frame, std::uint32_t(0x80 | channel) | std::uint32_t(note)
                                                                                  << 8);
            }
        }
    }
    std::memset(m_held, 0, sizeof(m_held));
    if (!m_closed) {
        for (int channel = 0; channel < 16; ++channel) {
            const std::uint32_t control = 0xB0u | std::uint32_t(channel);
            m_sink->shortMessage(m_frame, control | 64u << 8);  // sustain pedal up
            m_sink->shortMessage(m_frame, control | 121u << 8); // reset controllers (bend too)
        }
    }
    while (m_head != nullptr) {
        MidiHeader* const header = m_head;
        // The header is unlinked and flagged before the callback and not touched after it, so its
        // owner may reuse it from then on.
        m_head = header->next;
        header->next = nullptr;
        header->flags = (header->flags & ~kMidiHeaderQueued) | kMidiHeaderDone;
        --m_queued;
        m_callback(*this, *header, m_instance);
    }
    m_tail = nullptr;
    m_offset = 0;
    m_lastTick = 0;
    m_anchorTick = 0.0;
    // m_runFrames is not set back; anchoring tick 0 at its present value restarts the position.
    m_anchorFrame = m_runFrames;
    m_running = false;
    return true;
}

// stop takes the mutex itself, so it runs between the two locked blocks. A second call, as from
// the destructor, returns early.
void MidiStream::close() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) {
            return;
        }
    }
    stop();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    if (m_attached) {
        detachAudioSource(*this);
        m_attached = false;
    }
}

bool MidiStream::paused() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return !m_running;
}

int MidiStream::queuedBuffers() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_queued;
}

double MidiStream::tickPosition() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return tickAt(m_runFrames);
}

std::uint64_t MidiStream::framesRendered() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_frame;
}

// The due tick of the head buffer's next event; false when the head has no whole event left
// (it is then finished by the caller). A long event whose bytes run past the recorded end
// counts as no event: the rest of that buffer is dropped.
bool MidiStream::peekEvent(std::uint64_t& due) const {
    const MidiHeader& header = *m_head;
    const std::uint64_t available = header.bytesRecorded;
    if (std::uint64_t(m_offset) + kMidiEventBytes > available) {
        return false;
    }
    const auto* const bytes = static_cast<const std::uint8_t*>(header.data) + m_offset;
    const std::uint32_t event = readLe32(bytes + 8);
    if ((event & kMidiEventLong) != 0) {
        // Long data is padded to a multiple of four: 5 bytes take up 8.
        const std::uint64_t padded = ((event & 0xFFFFFFu) + 3u) & ~std::uint64_t(3);
        if (std::uint64_t(m_offset) + kMidiEventBytes + padded > available) {
            return false;
        }
    }
    due = m_lastTick + readLe32(bytes);
    return true;
}

// m_lastTick is kept, so the first delta of the next buffer counts from the last event of this
// one.
void MidiStream::finishHead() {
    MidiHeader* const header = m_head;
    m_head = header->next;
    if (m_head == nullptr) {
        m_tail = nullptr;
    }
    header->next = nullptr;
    header->flags = (header->flags & ~kMidiHeaderQueued) | kMidiHeaderDone;
    m_offset = 0;
    --m_queued;
    m_callback(*this, *header, m_instance);
}

void MidiStream::dispatchDue() {
    // Stays valid through the loop: a tempo event changes the rate, but reanchor keeps the tick at
    // m_runFrames.
    const double position = tickAt(m_runFrames) + kDueTolerance;
    while (m_head != nullptr) {
        std::uint64_t due = 0;
        if (!peekEvent(due)) {
            finishHead();
            continue;
        }
        if (double(due) > position) {
            return;
        }
        const auto* const bytes = static_cast<const std::uint8_t*>(m_head->data) + m_offset;
        const std::uint32_t event = readLe32(bytes + 8);
        std::uint32_t length = 0;
        std::uint32_t stride = kMidiEventBytes;
        if ((event & kMidiEventLong) != 0) {
            length = event & 0xFFFFFFu;
            stride += (length + 3u) & ~3u;
        }
        // The next delta counts from the due tick, not from the position reached, so rounding to
        // whole frames does not add up.
        m_lastTick = due;
        m_offset += stride;
        play(event, bytes + kMidiEventBytes, length);
        // A buffer comes back as soon as its last event is sent.
        if (m_head != nullptr &&
            std::uint64_t(m_offset) + kMidiEventBytes > m_head->bytesRecorded) {
            finishHead();
        }
    }
}

// Keeps one bit per channel and note for stop. A note-on with velocity 0 counts as a note-off:
// 0x643C90 sets note 60 on channel 0, 0x003C90 clears it.
void MidiStream::noteTracking(std::uint32_t message) {
    const std::uint32_t status = message & 0xF0u;
    const int channel = int(message & 0x0Fu);
    const int note = int((message >> 8) & 0x7Fu);
    const std::uint16_t bit = std::uint16_t(1u << (note & 15));
    if (status == 0x90u && ((message >> 16) & 0x7Fu) != 0) {
        m_held[channel][note >> 4] |= bit;
    } else if (status == 0x80u || status == 0x90u) {
        m_held[channel][note >> 4] &= std::uint16_t(~bit);
    }
}

void MidiStream::play(std::uint32_t event, const std::uint8_t* payload, std::uint32_t length) {
    const std::uint8_t type = std::uint8_t((event >> 24) & ~0x40u);
    if ((event & kMidiEventLong) != 0) {
        if (type == kMidiEventLongMsg && length > 0) {
            m_sink->systemExclusive(m_frame, payload, int(length));
        }
        return;
    }
    switch (type) {
    case kMidiEventShort: {
        const std::uint32_t message = event & 0xFFFFFFu;
        // Passes on status bytes 0x80 to 0xEF; a message without a status byte or a system message
        // (0xF0 and up) is dropped.
        if ((message & 0x80u) != 0 && (message & 0xF0u) != 0xF0u) {
            noteTracking(message);
            m_sink->shortMessage(m_frame, message);
        }
        break;
    }
    case kMidiEventTempo:
        if ((event & 0xFFFFFFu) != 0) {
            reanchor();
            m_tempo = event & 0xFFFFFFu;
            reanchor();
        }
        break;
    default:
        break; // no-operation and unknown events are skipped
    }
}

// Moves each side's gain towards its target by at most kGainStep a frame, so a volume change does
// not click. The gains persist between calls, so a ramp carries on across pieces.
void MidiStream::applyGain(float* stereo, int frames) {
    const std::uint32_t word = volume();
    const float targetLeft = gainOf(word);
    const float targetRight = gainOf(word >> 16);
    for (int i = 0; i < frames; ++i) {
        if (m_gainLeft != targetLeft) {
            m_gainLeft = m_gainLeft < targetLeft ? std::min(m_gainLeft + kGainStep, targetLeft)
                                                 : std::max(m_gainLeft - kGainStep, targetLeft);
        }
        if (m_gainRight != targetRight) {
            m_gainRight = m_gainRight < targetRight
                              ? std::min(m_gainRight + kGainStep, targetRight)
                              : std::max(m_gainRight - kGainStep, targetRight);
        }
        stereo[2 * i] *= m_gainLeft;
        stereo[2 * i + 1] *= m_gainRight;
    }
}

// Cuts the request into pieces so that an event is sent at the frame where it falls due rather
// than at the next block border.
void MidiStream::render(float* stereo, int frames) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    while (frames > 0) {
        int n = std::min(frames, kBlockFrames);
        if (m_running && !m_closed) {
            dispatchDue();
            std::uint64_t due = 0;
            if (m_head != nullptr && peekEvent(due)) {
                // End this piece at the frame where the next event falls due.
                const double wait = (double(due) - tickAt(m_runFrames)) / m_ticksPerFrame;
                if (wait < double(n)) {
                    // Rounds up: at 960 ticks a second and 44100 Hz an event 10 ticks away is
                    // 459.375 frames off, so the piece is 460 if the block allows it. The 1e-9
                    // keeps rounding noise from costing a frame, and the minimum of 1 keeps the
                    // loop moving.
                    n = std::max(1, int(std::ceil(wait - 1e-9)));
                }
            }
        }
        m_sink->render(stereo, n);
        applyGain(stereo, n);
        stereo += 2 * n;
        frames -= n;
        m_frame += std::uint64_t(n);
        if (m_running && !m_closed) {
            m_runFrames += std::uint64_t(n);
        }
    }
}

} // namespace os

#pragma once

#include "os/audio/AudioDevice.h"
#include "os/audio/WaveFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace os {

// Header flags, set by the wave output.
constexpr std::uint32_t kWaveHeaderDone = 0x1;     // came back (played, or returned by reset)
constexpr std::uint32_t kWaveHeaderPrepared = 0x2; // between prepare and unprepare
constexpr std::uint32_t kWaveHeaderQueued = 0x10;  // written and not yet back

// One buffer of 16-bit samples handed to a wave output. The caller owns the header and its data
// and keeps both alive and in place from prepare to unprepare; while queued, only the output
// touches them.
struct WaveHeader {
    void* data = nullptr;     // 16-bit signed samples in host order, 2-byte aligned
    std::uint32_t length = 0; // bytes; a multiple of the format's block alignment
    std::uint32_t flags = 0;
    void* user = nullptr;       // the caller's
    WaveHeader* next = nullptr; // the output's queue link
};

class WaveOutput;

// Called once for every buffer that comes back, in queue order: on the audio thread when it has
// been played to its end (on the pumping thread with the manual backend), on the resetting thread
// when reset returns it. It may call `WaveOutput::write` (to queue a buffer again) and nothing
// else of the output.
using WaveDoneCallback = void (*)(WaveOutput& output, WaveHeader& header, void* instance);

// Wave outputs the backend can open: the manual backend always 1, the system backend 1 when
// the machine's sound device can start, else 0.
int waveOutputDeviceCount(AudioBackend backend);

// A wave output: plays a FIFO of caller buffers back to back at the format's rate, hands each
// one back through the done callback, counts the samples played and scales them by a volume
// word. Silence is played while the queue is empty; the sample count then stands still.
class WaveOutput final : private AudioSource {
public:
    // Opens an output for 16-bit mono PCM at 1000 to 192000 samples per second. Null when the
    // format is anything else or the backend has no device (quietly: the caller runs silent).
    static std::unique_ptr<WaveOutput> open(const WaveFormat& format, WaveDoneCallback callback,
                                            void* instance, AudioBackend backend);
    // Closes (see close).
    ~WaveOutput() override;

    const WaveFormat& format() const { return m_format; }
    AudioBackend backend() const { return m_backend; }

    // Marks a header usable. False when its data is null, its length is 0 or not a multiple of
    // the block alignment, or it is queued.
    bool prepare(WaveHeader& header);
    // Ends a header's use. False while it is queued.
    bool unprepare(WaveHeader& header);
    // Appends a prepared header to the queue and clears its done flag. False when the header is
    // not prepared, is already queued, or the output is closed.
    bool write(WaveHeader& header);
    // Samples played since open or the last reset (wraps at 2^32).
    std::uint32_t positionSamples() const { return m_position.load(std::memory_order_acquire); }
    // Volume word: low 16 bits left, high 16 bits right; 0xFFFF is full, linear. Starts at
    // 0xFFFFFFFF. Applied to what the device hears, never to the machine's mixer.
    std::uint32_t volume() const { return m_volume.load(std::memory_order_relaxed); }
    void setVolume(std::uint32_t word) { m_volume.store(word, std::memory_order_relaxed); }
    // Returns every queued buffer through the done callback (in queue order, on this thread) and
    // sets the position to 0. Waits for a done callback running on the audio thread to finish
    // first. Must not be called from a done callback.
    void reset();
    // The output is never paused, so there is nothing to resume; kept for the callers' shape.
    void restart() {}
    // Resets, then leaves the device; afterwards no callback runs. Idempotent.
    void close();

    // Manual backend only: plays frames samples now, as the device would, writing them unscaled.
    void pump(std::int16_t* out, int frames);
    // Plays frames samples as stereo float pairs in [-1, 1) with the volume word applied, as
    // the device hears them. The device calls it for the system backend; tests call it for the
    // manual backend.
    void render(float* stereo, int frames);

private:
    WaveOutput(const WaveFormat& format, WaveDoneCallback callback, void* instance,
               AudioBackend backend);

    int sourceRate() const override { return int(m_format.samplesPerSecond); }
    void renderAudio(float* stereo, int frames) override { render(stereo, frames); }

    void consume(std::int16_t* out, int frames);

    const WaveFormat m_format;
    const WaveDoneCallback m_callback;
    void* const m_instance;
    const AudioBackend m_backend;
    bool m_attached = false;
    bool m_closed = false;

    // Held while samples are taken and their done callbacks run; reset takes it first, so it
    // never returns buffers while a callback is still filling one.
    std::mutex m_playMutex;
    // Guards the queue; held only for short copies, never across a callback.
    std::mutex m_queueMutex;
    WaveHeader* m_head = nullptr;
    WaveHeader* m_tail = nullptr;
    std::uint32_t m_offset = 0; // samples of the head already played
    std::atomic<std::uint32_t> m_position{0};
    std::atomic<std::uint32_t> m_volume{0xFFFFFFFFu};
};

} // namespace os

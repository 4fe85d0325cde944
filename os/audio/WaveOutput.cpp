/*
 * Plays a queue of caller-owned buffers as 16-bit mono sound and reports each one through a
 * callback when it is done. A header is prepared, written to the queue, drained by consume and
 * handed back, after which it may be written again. The queue mutex guards the list and the header
 * flags; the play mutex keeps consume and reset from running at once. Callbacks run with the queue
 * mutex free but the play mutex held, so they may call write but not reset or close.
 */
#include "os/audio/WaveOutput.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace os {
namespace {

constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 192000;
constexpr int kRenderChunk = 256;

} // namespace

int waveOutputDeviceCount(AudioBackend backend) {
    return backend == AudioBackend::Manual ? 1 : audioDeviceCount();
}

std::unique_ptr<WaveOutput> WaveOutput::open(const WaveFormat& format, WaveDoneCallback callback,
                                             void* instance, AudioBackend backend) {
    if (format.formatTag != kWaveFormatPcm || format.channels != 1 || format.bitsPerSample != 16 ||
        format.blockAlign != 2 || format.samplesPerSecond < kMinRate ||
        format.samplesPerSecond > kMaxRate || callback == nullptr) {
        return nullptr;
    }
    std::unique_ptr<WaveOutput> output(new WaveOutput(format, callback, instance, backend));
    if (backend == AudioBackend::System) {
        // On failure the unique_ptr destroys the output, and close then skips the detach because
        // m_attached is still false. On success the device thread may ask for samples at once.
        if (!attachAudioSource(*output)) {
            return nullptr;
        }
        output->m_attached = true;
    }
    return output;
}

WaveOutput::WaveOutput(const WaveFormat& format, WaveDoneCallback callback, void* instance,
                       AudioBackend backend)
    : m_format(format), m_callback(callback), m_instance(instance), m_backend(backend) {}

WaveOutput::~WaveOutput() {
    close();
}

bool WaveOutput::prepare(WaveHeader& header) {
    // Only whole frames are accepted, so the sample count in consume uses up the buffer exactly.
    if (header.data == nullptr || header.length == 0 || header.length % m_format.blockAlign != 0) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_queueMutex);
    if ((header.flags & kWaveHeaderQueued) != 0) {
        return false;
    }
    header.flags |= kWaveHeaderPrepared;
    return true;
}

bool WaveOutput::unprepare(WaveHeader& header) {
    const std::lock_guard<std::mutex> lock(m_queueMutex);
    // A queued buffer is still being read, so it has to come back before it can be unprepared.
    if ((header.flags & kWaveHeaderQueued) != 0) {
        return false;
    }
    header.flags &= ~kWaveHeaderPrepared;
    return true;
}

bool WaveOutput::write(WaveHeader& header) {
    const std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_closed || (header.flags & kWaveHeaderPrepared) == 0 ||
        (header.flags & kWaveHeaderQueued) != 0) {
        return false;
    }
    // Done is cleared here, so a header that is written again does not look finished while it
    // waits.
    header.flags = (header.flags | kWaveHeaderQueued) & ~kWaveHeaderDone;
    header.next = nullptr;
    if (m_tail != nullptr) {
        m_tail->next = &header;
    } else {
        m_head = &header;
    }
    m_tail = &header;
    return true;
}

// Copies queued samples across buffer borders. With buffers of 100 and 300 frames, a request for
// 256 takes 100, calls back for the first, then takes 156 and leaves m_offset at 156. The head is
// read afresh each round, so a buffer written by the callback can follow without a gap.
void WaveOutput::consume(std::int16_t* out, int frames) {
    const std::lock_guard<std::mutex> play(m_playMutex);
    while (frames > 0) {
        WaveHeader* finished = nullptr;
        {
            // This scope ends before the callback, which could not call write while the mutex was
            // held.
            const std::lock_guard<std::mutex> lock(m_queueMutex);
            WaveHeader* const head = m_head;
            if (head == nullptr) {
                break;
            }
            const std::uint32_t total = head->length / 2;
            const int n = int(std::min<std::uint32_t>(total - m_offset, std::uint32_t(frames)));
            std::memcpy(out, static_cast<const std::int16_t*>(head->data) + m_offset,
                        std::size_t(n) * sizeof(std::int16_t));
            out += n;
            frames -= n;
            m_offset += std::uint32_t(n);
            m_position.fetch_add(std::uint32_t(n), std::memory_order_acq_rel);
            if (m_offset == total) {
                m_head = head->next;
                if (m_head == nullptr) {
                    m_tail = nullptr;
                }
                head->next = nullptr;
                // The header is already out of the list when its flags change, so the callback may
                // write or unprepare it.
                head->flags = (head->flags & ~kWaveHeaderQueued) | kWaveHeaderDone;
                m_offset = 0;
                finished = head;
            }
        }
        if (finished != nullptr) {
            m_callback(*this, *finished, m_instance);
        }
    }
    // Whatever the queue could not supply becomes silence.
    std::fill(out, out + frames, std::int16_t(0));
}

void WaveOutput::pump(std::int16_t* out, int frames) {
    assert(m_backend == AudioBackend::Manual);
    consume(out, frames);
}

void WaveOutput::render(float* stereo, int frames) {
    std::int16_t chunk[kRenderChunk];
    const std::uint32_t word = volume();
    // The low half of the volume word is left, the high half right, with 0xFFFF as full volume.
    // The second division maps 16-bit samples to floats, so -32768 at full volume becomes -1.0.
    const float left = float(word & 0xFFFFu) / 65535.0f / 32768.0f;
    const float right = float(word >> 16) / 65535.0f / 32768.0f;
    while (frames > 0) {
        const int n = std::min(frames, kRenderChunk);
        consume(chunk, n);
        for (int i = 0; i < n; ++i) {
            stereo[2 * i] = float(chunk[i]) * left;
            stereo[2 * i + 1] = float(chunk[i]) * right;
        }
        stereo += 2 * n;
        frames -= n;
    }
}

// Hands back all queued buffers unplayed, in order, and sets the position to 0. The whole list is
// taken off first, so buffers that a callback writes meanwhile start a new queue and are not
// returned by this call.
void WaveOutput::reset() {
    const std::lock_guard<std::mutex> play(m_playMutex);
    WaveHeader* returned = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_queueMutex);
        returned = m_head;
        m_head = nullptr;
        m_tail = nullptr;
        m_offset = 0;
        m_position.store(0, std::memory_order_release);
    }
    while (returned != nullptr) {
        WaveHeader* const header = returned;
        // Read before the callback, since writing the header again would overwrite next.
        returned = header->next;
        {
            const std::lock_guard<std::mutex> lock(m_queueMutex);
            header->next = nullptr;
            // Cleared one header at a time: those still waiting in the taken list stay marked as
            // queued, so write refuses them and their links stay intact.
            header->flags = (header->flags & ~kWaveHeaderQueued) | kWaveHeaderDone;
        }
        m_callback(*this, *header, m_instance);
    }
}

void WaveOutput::close() {
    if (m_closed) {
        return;
    }
    reset();
    {
        const std::lock_guard<std::mutex> lock(m_queueMutex);
        // From here write refuses every buffer, so callbacks of the second reset cannot fill the
        // queue again.
        m_closed = true;
    }
    // A callback during the reset may have queued a buffer again; closed outputs keep nothing.
    reset();
    // Detaching comes after reset has let go of m_playMutex. The device thread may be waiting for
    // that mutex while it holds the device lock, which the detach needs.
    if (m_attached) {
        detachAudioSource(*this);
        m_attached = false;
    }
}

} // namespace os

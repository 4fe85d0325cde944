#include "sound/SoundSample.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// What the mixer keeps per voice for one buffer. The loop points are clamped to the voice's end,
// so a loop never reads past the data, whatever the sample states.
struct MixSlot {
    SoundVoice* voice = nullptr;
    const SoundSample* sample = nullptr;
    const std::int16_t* data = nullptr;
    std::uint32_t loopStart = 0;
    std::uint32_t loopSpan = 0; // 0: the voice cannot loop and ends at its end
    std::uint32_t loopEnd = 0;
};

void bindSlot(MixSlot& slot, const SoundSample* sample) {
    slot.sample = sample;
    slot.data = sample->data.data();
    const std::uint32_t end = slot.voice->end;
    slot.loopEnd = std::min(sample->loopEnd, end);
    slot.loopStart = sample->loopStart;
    slot.loopSpan = slot.loopEnd > slot.loopStart ? slot.loopEnd - slot.loopStart : 0;
}

} // namespace

int SoundSystem::playSample(const SoundSample* sample, bool loop, float volume, int pitch) {
    if (m_waveOutput == nullptr || sample == nullptr || m_sfxCurrent == 0 ||
        activeVoices() >= kVoiceCount) {
        return 0;
    }
    if (m_muted) {
        return 1;
    }
    SoundVoice* voice = nullptr;
    for (SoundVoice& candidate : m_voices) {
        if (candidate.sample.load(std::memory_order_acquire) == nullptr) {
            voice = &candidate;
            break;
        }
    }
    if (voice == nullptr) {
        return 0;
    }
    // Start where the output stands in its buffer, so that effects started in one game step keep
    // their spacing instead of all sounding at the next buffer boundary.
    const std::uint32_t position = m_waveOutput->positionSamples();
    const int delay = 125 - int((position % kWaveBufferSamples) / 11);
    // Counted before the voice is handed over, so the mixer's decrement never comes first.
    m_activeVoices.fetch_add(1, std::memory_order_acq_rel);
    voice->start(*sample, loop, volume, pitch, delay);
    if (!m_waveStarted) {
        std::memset(m_waveBuffers, 0, sizeof(m_waveBuffers));
        m_waveStarted = true;
        m_waveOutput->write(m_waveHeaders[0]);
        m_waveOutput->write(m_waveHeaders[1]);
    }
    return voice->id;
}

void SoundSystem::stopVoice(int id) {
    if (id < 1 || id > kVoiceCount) {
        return;
    }
    m_voices[id - 1].stopRequested.store(true, std::memory_order_release);
}

void SoundSystem::setVoiceVolume(int id, float volume) {
    if (id < 1 || id > kVoiceCount) {
        return;
    }
    SoundVoice& voice = m_voices[id - 1];
    const SoundSample* const sample = voice.sample.load(std::memory_order_acquire);
    if (sample != nullptr) {
        voice.gain.store(sample->gain * volume, std::memory_order_relaxed);
    }
}

void SoundSystem::mixVoices(os::WaveHeader& header) {
    header.flags &= ~os::kWaveHeaderDone;
    mixVoices(static_cast<std::int16_t*>(header.data), int(header.length / 2));
}

void SoundSystem::mixVoices(std::int16_t* out, int count) {
    MixSlot slots[kVoiceCount];
    int slotCount = 0;
    for (SoundVoice& voice : m_voices) {
        const SoundSample* const sample = voice.sample.load(std::memory_order_acquire);
        if (sample != nullptr) {
            MixSlot& slot = slots[slotCount++];
            slot.voice = &voice;
            bindSlot(slot, sample);
        }
    }
    for (int j = 0; j < count; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < slotCount; ++k) {
            MixSlot& slot = slots[k];
            SoundVoice& voice = *slot.voice;
            const SoundSample* const sample = voice.sample.load(std::memory_order_acquire);
            if (sample == nullptr) {
                continue; // ended during this buffer
            }
            if (sample != slot.sample) {
                bindSlot(slot, sample); // ended and started again during this buffer
            }
            if (voice.stopRequested.load(std::memory_order_acquire)) {
                voice.sample.store(nullptr, std::memory_order_release);
                m_activeVoices.fetch_sub(1, std::memory_order_acq_rel);
                continue;
            }
            if (voice.delay > 0) {
                --voice.delay;
                continue;
            }
            const float gain = voice.gain.load(std::memory_order_relaxed);
            if (voice.loop && slot.loopSpan != 0) {
                // However far a high pitch steps past the loop end, wrap back inside the loop.
                if (voice.position >= slot.loopEnd) {
                    voice.position =
                        slot.loopStart + (voice.position - slot.loopStart) % slot.loopSpan;
                }
                sum += float(slot.data[voice.position >> 8]) * gain;
                voice.position += std::uint32_t(voice.step);
            } else if (voice.position < voice.end) {
                sum += float(slot.data[voice.position >> 8]) * gain;
                voice.position += std::uint32_t(voice.step);
            } else {
                voice.sample.store(nullptr, std::memory_order_release);
                m_activeVoices.fetch_sub(1, std::memory_order_acq_rel);
            }
        }
        out[j] = std::int16_t(std::trunc(32760.0f * sum / (16384.0f + std::fabs(sum))));
    }
}

#pragma once

#include "os/audio/AudioDevice.h"
#include "os/audio/WaveOutput.h"
#include "sound/SoundVoice.h"

#include <atomic>
#include <cstdint>
#include <memory>

class SoundSample;

// Set while the sound system closes: returned wave buffers are then not refilled or queued.
extern std::atomic<bool> gSoundClosing;

// The device volume word of a volume v (taken as unsigned): trunc(v x k x 65535) with k the
// single-precision float just below 1/255, so 255 gives 0xFFFE, 128 0x807F and 1 0x100.
std::uint16_t deviceVolumeWord(int volume);

// The wave output's done callback: unless the system is closing, refills the returned buffer
// from the voices and queues it again (on the audio thread). instance is the SoundSystem.
void waveDoneCallback(os::WaveOutput& output, os::WaveHeader& header, void* instance);

// The one sound object: 24 software voices mixed at 22000 Hz into a double-buffered wave output,
// with base, current and target volumes for the effects, ramped once per game step.
//
// Threads: the main thread calls every operation; mixing runs on the audio thread from the wave
// output's done callback. The voices and the active voice count are shared with it through
// atomics (see SoundVoice).
class SoundSystem {
public:
    static constexpr int kVoiceCount = 24;
    static constexpr int kWaveBufferSamples = 1375; // 62.5 ms at 22000 Hz

    // Opens the wave output (22000 Hz mono 16-bit) and prepares both buffers; on any failure
    // `waveAvailable` is false and effects are refused quietly. Remembers the output's volume.
    // Voices are numbered 1..24. Volumes start at 255, the pushed volume word at 0xBEEF so
    // that the first update always pushes.
    explicit SoundSystem(os::AudioBackend backend = os::AudioBackend::System);
    // Closes when close was not called.
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Sets gSoundClosing; with a wave output: puts the remembered volume back, resets it (the
    // returned buffers are not queued again), unprepares both buffers and closes it; clears
    // gSoundClosing. Effects are refused afterwards. Idempotent.
    void close();

    bool waveAvailable() const { return m_waveAvailable; }
    bool muted() const { return m_muted; }
    // While muted, playSample plays nothing (and answers 1).
    void setMuted(bool mute) { m_muted = mute; }

    // Effects volumes, 0..255: set sets base, current and target; fade sets the target to
    // trunc(f x base), reached by update.
    void setSfxVolume(int volume);
    void fadeSfxVolume(float factor);
    int sfxBase() const { return m_sfxBase; }
    int sfxCurrent() const { return m_sfxCurrent; }
    int sfxTarget() const { return m_sfxTarget; }

    // Pushes the current effects volume to the wave output now (both channels).
    void applyVolumes();
    // Once per game step of ms milliseconds: moves the effects volume toward its target by
    // trunc(ms x 0.01 x 300), not past it, and pushes the wave volume word when it changed.
    void update(int ms);

    // Starts a voice on the first free one (lowest id) with the volume (a factor) and pitch in
    // 1/256, returning its id 1..24. 0 when refused: no wave output, no sample, effects volume 0,
    // or 24 voices playing. While muted: 1, and nothing plays. The voice waits 1 to 125 output
    // samples by the output's position in its buffer, so effects keep their spacing. The first
    // effect queues both wave buffers, which then circulate until close.
    int playSample(const SoundSample* sample, bool loop, float volume, int pitch);
    // Ends voice id (1..24) at the mixer's next sample, looping or not. Other ids do nothing.
    void stopVoice(int id);
    // A playing voice's gain = its sample's gain x volume; a free voice or another id is left
    // alone.
    void setVoiceVolume(int id, float volume);

    // Fills one returned wave buffer from the voices and clears its done flag.
    void mixVoices(os::WaveHeader& header);
    // Mixes count output samples (voices in id order, nearest source sample, a soft limiter that
    // keeps every output within +-32760) into out.
    void mixVoices(std::int16_t* out, int count);

    // Voices playing (changed by both threads).
    int activeVoices() const { return m_activeVoices.load(std::memory_order_acquire); }
    // Voice id 1..24 (for inspection).
    const SoundVoice& voice(int id) const { return m_voices[id - 1]; }
    // The wave output, null without one (the manual backend is pumped through it).
    os::WaveOutput* waveOutput() const { return m_waveOutput.get(); }

private:
    std::unique_ptr<os::WaveOutput> m_waveOutput;
    os::WaveHeader m_waveHeaders[2];
    bool m_waveAvailable = true;
    bool m_muted = false;
    int m_sfxBase = 255;
    int m_sfxCurrent = 255;
    int m_sfxTarget = 255;
    std::uint16_t m_pushedWaveWord = 0xBEEF;
    std::int16_t m_waveBuffers[2][kWaveBufferSamples] = {};
    bool m_waveStarted = false;
    SoundVoice m_voices[kVoiceCount];
    std::atomic<int> m_activeVoices{0};
    std::uint32_t m_startWaveVolume = 0;
};

// The sound system, made by the game after loading; null before that and after it stops.
extern SoundSystem* gSoundSystem;

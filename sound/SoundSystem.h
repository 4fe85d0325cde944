#pragma once

#include "os/audio/AudioDevice.h"
#include "os/audio/WaveOutput.h"
#include "os/midi/MidiStream.h"
#include "sound/SoundVoice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MidiSong;
class SoundSample;

// Set while the sound system closes: returned wave buffers are then not refilled or queued.
extern std::atomic<bool> gSoundClosing;

// The device volume word of a volume v (taken as unsigned): trunc(v x k x 65535) with k the
// single-precision float just below 1/255, so 255 gives 0xFFFE, 128 0x807F and 1 0x100.
std::uint16_t deviceVolumeWord(int volume);

// MIDI buffers handed to the stream and not yet returned (changed by the stream's callback).
extern std::atomic<int> gMidiBuffersQueued;

// The MIDI stream's done callback: counts one returned buffer.
void midiDoneCallback(os::MidiStream& stream, os::MidiHeader& header, void* instance);

// The wave output's done callback: unless the system is closing, refills the returned buffer
// from the voices and queues it again (on the audio thread). instance is the SoundSystem.
void waveDoneCallback(os::WaveOutput& output, os::WaveHeader& header, void* instance);

// The one sound object: music from converted MIDI songs played through the MIDI stream, and
// effects from 24 software voices mixed at 22000 Hz into a double-buffered wave output. It keeps
// a base, a current and a target volume for music and for effects, ramped once per game step.
//
// Threads: the main thread calls every operation; mixing runs on the audio thread from the wave
// output's done callback, and the MIDI stream counts returned buffers down from its own. The
// voices and the active voice count are shared with the mixer through atomics (see SoundVoice).
class SoundSystem {
public:
    static constexpr int kVoiceCount = 24;
    static constexpr int kWaveBufferSamples = 1375; // 62.5 ms at 22000 Hz

    // Opens the MIDI stream (paused; with the manual backend it plays into a recorder) and the
    // wave output (22000 Hz mono 16-bit) with both buffers prepared; either failing only clears
    // `midiAvailable` or `waveAvailable`, and music or effects are then refused quietly.
    // Remembers both outputs' volumes. Voices are numbered 1..24. Volumes start at 255, tempo at
    // 500000, the pushed volume words at 0xBEEF so that the first update always pushes.
    explicit SoundSystem(os::AudioBackend backend = os::AudioBackend::System);
    // Closes when close was not called.
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Sets gSoundClosing; stops the song; with a MIDI stream: puts its remembered volume back and
    // closes it; with a wave output: puts the remembered volume back, resets it (the returned
    // buffers are not queued again), unprepares both buffers and closes it; clears
    // gSoundClosing. Music and effects are refused afterwards. Idempotent.
    void close();

    bool midiAvailable() const { return m_midiAvailable; }
    bool waveAvailable() const { return m_waveAvailable; }
    bool muted() const { return m_muted; }
    // Switching on with a song current stops it but keeps it as the current song; switching off
    // with a song current plays it again from the start with its loop flag. While muted,
    // playSample plays nothing (and answers 1) and playSong only remembers the song.
    void setMuted(bool mute);

    // Music. playSong stops the current song and queues every buffer of song (which must outlive
    // its playing) with its time division and tempo, then lets the stream run; a looping song is
    // played again by update when it ends. False without MIDI, without a song, with a music base
    // volume of 0, or when the stream refuses a buffer (nothing then stays queued). While muted it
    // only remembers the song (true).
    bool playSong(const MidiSong* song, bool loop);
    // Stops the stream (every buffer comes back at once, held notes end), ends the headers' use
    // and forgets the song. True with no song; false when the stream or a header refuses.
    bool stopSong();
    // Lets a paused stream run again; false without a stream.
    bool resumeSong();
    // True while song buffers are queued.
    bool isSongPlaying() const;
    // While the window is inactive: both outputs silent, the stream paused (held notes silenced),
    // 500 ms of sleep, then both outputs back at the volumes found at start; the next update
    // pushes the music volume again.
    void pause();
    const MidiSong* currentSong() const { return m_currentSong; }
    bool loopSong() const { return m_loopSong; }

    // Music volumes, 0..255: set sets base, current and target; scale sets current and target to
    // trunc(f x base); fade sets only the target, reached by update.
    void setMusicVolume(int volume);
    void scaleMusicVolume(float factor);
    void fadeMusicVolume(float factor);
    int musicBase() const { return m_musicBase; }
    int musicCurrent() const { return m_musicCurrent; }
    int musicTarget() const { return m_musicTarget; }
    // Microseconds per quarter note given to the stream, and where it ramps to.
    std::uint32_t tempoCurrent() const { return m_tempoCurrent; }
    std::uint32_t tempoTarget() const { return m_tempoTarget; }

    // Effects volumes, 0..255: set sets base, current and target; fade sets the target to
    // trunc(f x base), reached by update.
    void setSfxVolume(int volume);
    void fadeSfxVolume(float factor);
    int sfxBase() const { return m_sfxBase; }
    int sfxCurrent() const { return m_sfxCurrent; }
    int sfxTarget() const { return m_sfxTarget; }

    // Pushes both current volumes to the outputs now (both channels).
    void applyVolumes();
    // Once per game step of ms milliseconds: moves the tempo toward its target by 1000, the music
    // volume up by 30 (whatever ms) or down by trunc(ms x 0.01 x 15), the effects volume by
    // trunc(ms x 0.01 x 300) either way, none past its target. While song buffers are queued: the
    // tempo and (when it changed) the music volume word go to the stream, and a music volume of
    // 0 stops the song. When the song has ended: a looping one plays again (unless muted) at the
    // tempo it had, any other is stopped and forgotten. The wave volume word is pushed when it
    // changed.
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
    // The MIDI stream, null without one (the manual backend renders through it).
    os::MidiStream* midiStream() const { return m_midiStream.get(); }

private:
    void unprepareHeaders(int count);

    std::unique_ptr<os::MidiStream> m_midiStream;
    std::vector<os::MidiHeader> m_midiHeaders; // one per song buffer; grows, never shrinks
    std::unique_ptr<os::WaveOutput> m_waveOutput;
    os::WaveHeader m_waveHeaders[2];
    const MidiSong* m_currentSong = nullptr; // not owned
    bool m_loopSong = false;
    bool m_midiAvailable = true;
    bool m_waveAvailable = true;
    bool m_muted = false;
    int m_musicBase = 255;
    int m_sfxBase = 255;
    int m_musicCurrent = 255;
    int m_sfxCurrent = 255;
    std::uint32_t m_tempoCurrent = 500000;
    int m_musicTarget = 255;
    int m_sfxTarget = 255;
    std::uint32_t m_tempoTarget = 500000;
    std::uint16_t m_pushedMidiWord = 0xBEEF;
    std::uint16_t m_pushedWaveWord = 0xBEEF;
    std::int16_t m_waveBuffers[2][kWaveBufferSamples] = {};
    bool m_waveStarted = false;
    SoundVoice m_voices[kVoiceCount];
    std::atomic<int> m_activeVoices{0};
    std::uint32_t m_startWaveVolume = 0;
    std::uint32_t m_startMidiVolume = 0;
};

// The sound system, made by the game after loading; null before that and after it stops.
extern SoundSystem* gSoundSystem;

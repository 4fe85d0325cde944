#pragma once

class MidiSong;
class SoundSample;

// The sound system as the game object drives it: the music and effects controls of one step, and
// the effect calls behind the sound wrappers below. The program's port works on gSoundSystem
// (nothing at all while there is none); tests install a recording port. Volumes are 0..255,
// factors 0..1, pitch in 1/256. Main thread only.
class SoundPort {
public:
    virtual ~SoundPort() = default;

    // A sound system exists (made by the build after loading).
    virtual bool exists() const = 0;
    virtual bool muted() const = 0;
    virtual bool midiAvailable() const = 0;
    virtual bool waveAvailable() const = 0;
    // Silences everything while the window is minimised or inactive.
    virtual void pause() = 0;
    virtual bool resumeSong() = 0;
    virtual bool isSongPlaying() const = 0;
    // Starts song (not owned) from its beginning.
    virtual bool playSong(const MidiSong* song, bool loop) = 0;
    virtual bool stopSong() = 0;
    // Base, current and target music volume.
    virtual void setMusicVolume(int volume) = 0;
    virtual int musicBase() const = 0;
    // Current and target music volume = trunc(factor x base).
    virtual void scaleMusicVolume(float factor) = 0;
    virtual void setSfxVolume(int volume) = 0;
    virtual int sfxBase() const = 0;
    virtual void applyVolumes() = 0;
    virtual void fadeSfxVolume(float factor) = 0;
    // The volume ramps of one step of ms milliseconds.
    virtual void update(int ms) = 0;
    // A voice id 1..24, 0 when refused, 1 while muted.
    virtual int playSample(const SoundSample* sample, bool loop, float volume, int pitch) = 0;
    virtual void setVoiceVolume(int voice, float volume) = 0;
    virtual void stopVoice(int voice) = 0;
    // Closes and deletes the sound system (the game's stop).
    virtual void close() = 0;
};

// The port in use: the program's port over gSoundSystem unless one was installed.
SoundPort& soundPort();
// Installs port (not owned; null puts the program's port back).
void setSoundPort(SoundPort* port);

// The sound wrappers: the only way gameplay and the UI play effects. An effect plays only while
// the sound system is not muted, effects are enabled (setSfxEnabled), the game window is active
// and pitch > 0.
//
// Plays sample once or looping at volume (a factor) and pitch (1.0 normal speed).
void playSound(const SoundSample* sample, bool loop, float volume, float pitch);
// Starts sample looping; its voice id, or -1 when a condition above fails (0 when the sound
// system refused it).
int playLoopingSound(const SoundSample* sample, float volume, float pitch);
// Sets a playing voice's volume while effects are enabled and the window is active.
void setSoundVoiceVolume(int voice, float volume);
// Stops a voice, always.
void stopSoundVoice(int voice);

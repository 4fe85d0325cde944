/*
 * Decides whether a sound effect may play and passes sound control to the installed SoundPort, or
 * to one working on gSoundSystem. The free functions hold the rules about muting, the effects
 * switch, the active window and pitch; the fallback port checks only that a sound system exists.
 * Both pointers are looked up at every call, so a port or sound system may come or go between
 * calls.
 */
#include "shell/GameSound.h"

#include <cmath>

#include "shell/Game.h"
#include "shell/GameHost.h"
#include "sound/SoundSystem.h"

namespace {

// A host without the callback counts as inactive, which keeps effects silent.
bool appActive() {
    const GameHost& host = gameHost();
    return host.isAppActive != nullptr && host.isAppActive();
}

// The program's port: gSoundSystem, and nothing at all while there is none.
class SystemSoundPort final : public SoundPort {
public:
    bool exists() const override { return gSoundSystem != nullptr; }
    bool muted() const override { return gSoundSystem != nullptr && gSoundSystem->muted(); }
    bool midiAvailable() const override {
        return gSoundSystem != nullptr && gSoundSystem->midiAvailable();
    }
    bool waveAvailable() const override {
        return gSoundSystem != nullptr && gSoundSystem->waveAvailable();
    }
    void pause() override {
        if (gSoundSystem != nullptr) {
            gSoundSystem->pause();
        }
    }
    bool resumeSong() override { return gSoundSystem != nullptr && gSoundSystem->resumeSong(); }
    bool isSongPlaying() const override {
        return gSoundSystem != nullptr && gSoundSystem->isSongPlaying();
    }
    bool playSong(const MidiSong* song, bool loop) override {
        return gSoundSystem != nullptr && gSoundSystem->playSong(song, loop);
    }
    // With no sound system there is nothing to stop, so this reports success, unlike the other
    // bool calls, which answer false.
    bool stopSong() override { return gSoundSystem == nullptr || gSoundSystem->stopSong(); }
    void setMusicVolume(int volume) override {
        if (gSoundSystem != nullptr) {
            gSoundSystem->setMusicVolume(volume);
        }
    }
    int musicBase() const override {
        return gSoundSystem != nullptr ? gSoundSystem->musicBase() : 0;
    }
    void scaleMusicVolume(float factor) override {
        if (gSoundSystem != nullptr) {
            gSoundSystem->scaleMusicVolume(factor);
        }
    }
    void setSfxVolume(int volume) override {
        if (gSoundSystem != nullptr) {
            gSoundSystem->setSfxVolume(volume);
        }
    }
    int sfxBase() const override { return gSoundSystem != nullptr ? gSoundSystem->sfxBase() : 0; }
    void applyVolumes() override {
        if (gSoundSystem != nullptr) {
            gSoundSystem->applyVolumes();
        }
    }
    void fadeSfxVolume(float factor) override {
        if (gSoundSystem != nullptr) {
            gSoundSystem->fadeSfxVolume(factor);
        }
    }
    void update(int ms) override {
        if (gSoundSystem != nullptr) {
            gSoundSystem->update(ms);
        }
    }
    int playSample(const SoundSample* sample, bool loop, float volume, int pitch) override {
        return gSoundSystem != nullptr ? gSoundSystem->playSample(sample, loop, volume, pitch) : 0;
    }
    void setVoiceVolume(int voice, float volume) override {
        if (gSoundSystem != nullptr) {
            gSoundSystem->setVoiceVolume(voice, volume);
        }
    }
    void stopVoice(int voice) override {
        if (gSoundSystem != nullptr) {
            gSoundSystem->stopVoice(voice);
        }
    }
    // The pointer is cleared after the delete, so later calls through this port take their null
    // branches and a second close does nothing.
    void close() override {
        if (gSoundSystem != nullptr) {
            gSoundSystem->close();
            delete gSoundSystem;
            gSoundSystem = nullptr;
        }
    }
};

// This port keeps no state of its own, so installing another one and going back loses nothing.
SystemSoundPort systemPort;
SoundPort* installedPort = nullptr;

// The guards every effect passes: not muted, effects enabled, window active, a positive pitch.
bool effectsMayPlay(float pitch) {
    // With no sound system the fallback port reports not muted, so the guard can still pass; the
    // play call then returns 0.
    return !soundPort().muted() && gSfxEnabled && appActive() && pitch > 0.0f;
}

int pitchWord(float pitch) {
    // Converts to 1/256 steps, dropping the fraction: 1.5 becomes 384, and 0.7 gives 179.2 and
    // becomes 179.
    return static_cast<int>(std::trunc(pitch * 256.0f));
}

} // namespace

SoundPort& soundPort() {
    return installedPort != nullptr ? *installedPort : systemPort;
}

// The port is kept as a bare pointer, so it must stay alive until it is replaced or null is set.
void setSoundPort(SoundPort* port) {
    installedPort = port;
}

void playSound(const SoundSample* sample, bool loop, float volume, float pitch) {
    if (effectsMayPlay(pitch)) {
        soundPort().playSample(sample, loop, volume, pitchWord(pitch));
    }
}

int playLoopingSound(const SoundSample* sample, float volume, float pitch) {
    if (!effectsMayPlay(pitch)) {
        // -1 tells a blocked effect apart from the 0 of a refused one; neither is a voice that was
        // started.
        return -1;
    }
    return soundPort().playSample(sample, true, volume, pitchWord(pitch));
}

void setSoundVoiceVolume(int voice, float volume) {
    // A change that arrives while effects are off or the window is inactive is dropped, not kept
    // for later, so the caller has to send it again.
    if (gSfxEnabled && appActive()) {
        soundPort().setVoiceVolume(voice, volume);
    }
}

// No guard here: a loop begun earlier must still be stoppable after effects are switched off or
// the window loses focus. The id is passed on as it is, including a -1 or 0 from playLoopingSound.
void stopSoundVoice(int voice) {
    soundPort().stopVoice(voice);
}

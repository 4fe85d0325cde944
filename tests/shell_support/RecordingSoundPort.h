#pragma once

#include <vector>

#include "shell/GameSound.h"

// A sound port in an active window that records the samples started and the effects volumes set,
// in order, and does nothing else: songs never play, the volumes it answers stay 0. Install it with
// setSoundPort for the test's lifetime.
class RecordingSoundPort : public SoundPort {
public:
    bool exists() const override { return true; }
    bool muted() const override { return false; }
    bool midiAvailable() const override { return midi; }
    bool waveAvailable() const override { return wave; }
    void pause() override {}
    bool resumeSong() override { return false; }
    bool isSongPlaying() const override { return false; }
    bool playSong(const MidiSong*, bool) override { return false; }
    bool stopSong() override { return false; }
    void setMusicVolume(int) override {}
    int musicBase() const override { return 0; }
    void scaleMusicVolume(float) override {}
    void setSfxVolume(int volume) override { sfxVolumes.push_back(volume); }
    int sfxBase() const override { return 0; }
    void applyVolumes() override {}
    void fadeSfxVolume(float) override {}
    void update(int) override {}
    // Appends sample to `played`; voice 1.
    int playSample(const SoundSample* sample, bool loop, float volume, int pitch) override;
    void setVoiceVolume(int, float) override {}
    void stopVoice(int) override {}
    void close() override {}

    bool midi = false; // what midiAvailable answers
    bool wave = true;  // what waveAvailable answers
    std::vector<const SoundSample*> played;
    std::vector<int> sfxVolumes; // every effects volume set, in order
};

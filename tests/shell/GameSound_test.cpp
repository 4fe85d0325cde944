/*
 * Checks the game's side of sound: the music cross-fade, pausing with the window, the guards in
 * front of effects, and the volumes. The tests change a global or the fake window, run 16 ms steps
 * that carry levels and volumes to the sound port, and compare the port's state or the event log.
 * A fake port records the requests, except in the last test, which puts the real sound system
 * behind the port.
 */
#include <gtest/gtest.h>

#include "platform/AppSettings.h"
#include "shell/BuildAfterLoading.h"
#include "shell/GameResources.h"
#include "sound/SoundSample.h"
#include "sound/SoundSystem.h"
#include "tests/shell/GameTestSupport.h"
#include "ui/UiWidgets.h"

namespace {

using MusicTest = GameFixture;
using PauseTest = GameFixture;
using SoundWrapperTest = GameFixture;

// Songs are only compared by address here.
MidiSong* songA() {
    return reinterpret_cast<MidiSong*>(0x1000);
}
MidiSong* songB() {
    return reinterpret_cast<MidiSong*>(0x2000);
}

// The game's song, playing at full level.
void startWithSong(FakeSoundPort& sound, const MidiSong* song) {
    // The port gets the song too, so the game finds its song already playing and doesn't start it.
    gCurrentSong = song;
    sound.song = song;
    gMusicLevel = 1.0f;
}

TEST_F(MusicTest, CrossFadeStopsSwitchesAndFadesBackIn) {
    struct Case {
        const char* name;
        MidiSong* playing;
        MidiSong* requested;
        bool songAfter;      // a song plays after the fade
        int startsAfterFade; // playSong calls in the step after the switch
    };
    // Asking for the song that is playing still fades it out and starts it again. Silence runs the
    // same fade but ends with no start.
    const Case cases[] = {
        {"another song", songA(), songB(), true, 1},
        {"silence", songA(), nullptr, false, 0},
        {"the same song restarts", songA(), songA(), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a new game, so the objects of the previous one are deleted first;
        // deleting null does nothing. The two UI pointers are then cleared so that the rebuild
        // doesn't find freed objects.
        delete gFrontEndScreen;
        delete gPlayScreen;
        delete gEditorScreen;
        delete gUiAnimations;
        delete gUiContext;
        gUiAnimations = nullptr;
        gUiContext = nullptr;
        resetGameState();
        buildRunningGame();
        startWithSong(sound, c.playing);
        sound.songStarts = 0;
        steps(1);
        EXPECT_EQ(sound.songStarts, 0) << "a playing song is left alone";
        EXPECT_FLOAT_EQ(sound.musicScale, 1.0f);

        requestMusic(c.requested);
        EXPECT_TRUE(gMusicFadingOut);
        // 0.75 a second over 16 ms steps: 0.012 a step, so level 1 is used up in 84 steps.
        steps(83);
        // 83 steps use up 0.996 and leave 0.004, so the next step ends the fade.
        EXPECT_EQ(sound.song, c.playing) << "still fading at 1328 ms";
        EXPECT_NEAR(sound.musicScale, 1.0f - 83 * 0.012f, 1e-4f);
        steps(1);
        EXPECT_EQ(sound.song, nullptr) << "stopped at 1344 ms";
        EXPECT_FALSE(gMusicFadingOut);
        EXPECT_EQ(gCurrentSong, c.requested);
        EXPECT_EQ(gRequestedSong, nullptr);
        EXPECT_FLOAT_EQ(sound.musicScale, 0.0f);

        // The step that ended the fade stopped the old song without starting another. The start
        // comes in this step, which also raises the level from 0 to 0.012.
        steps(1);
        EXPECT_EQ(sound.songStarts, c.startsAfterFade);
        EXPECT_EQ(sound.song != nullptr, c.songAfter);
        steps(82);
        EXPECT_NEAR(gMusicLevel, 83 * 0.012f, 1e-4f);
        // The 84th step would reach 1.008. In the silence case the level climbs the same way with
        // nothing playing.
        steps(1);
        EXPECT_FLOAT_EQ(gMusicLevel, 1.0f) << "clamped at full level";
        EXPECT_EQ(sound.songStarts, c.startsAfterFade) << "started once";
    }
}

TEST_F(PauseTest, MinimisePausesOnceAndRestoreResumes) {
    buildRunningGame();
    steps(64);
    gMusVolume = 150;
    gSfxVolume = 100;
    // Done before the log is cleared, so a volume entry found later can only come from the resume.
    steps(1); // the volumes reach the sound system
    eventLog().clear();

    fakeWindow().minimised = true;
    const int updatesBefore = sound.updates;
    steps(30);
    EXPECT_EQ(countEvents("front.pause"), 1);
    EXPECT_EQ(countEvents("sound.pause"), 1);
    EXPECT_TRUE(gGamePaused);
    EXPECT_EQ(sound.updates, updatesBefore) << "a minimised game runs no sound ramps";

    fakeWindow().minimised = false;
    setMouseCapture(true);
    steps(1);
    EXPECT_FALSE(gGamePaused);
    EXPECT_EQ(countEvents("sound.resumeSong"), 1);
    // The values are the same as before the pause, yet the resume sends them again; after that,
    // unchanged volumes stay unsent.
    EXPECT_EQ(countEvents("sound.setMusicVolume 150"), 1);
    EXPECT_EQ(countEvents("sound.setSfxVolume 100"), 1);
    EXPECT_EQ(countEvents("sound.applyVolumes"), 1);
    EXPECT_TRUE(gMouseLook) << "the capture is set again";
    EXPECT_FLOAT_EQ(sound.sfxFade, 1.0f);
    steps(10);
    EXPECT_EQ(countEvents("sound.resumeSong"), 1) << "resumed once";
    EXPECT_EQ(countEvents("sound.applyVolumes"), 1) << "unchanged volumes are not pushed again";
}

TEST_F(PauseTest, DeactivationPausesOnceButKeepsTheRampsAndFullScreenChangePauses) {
    buildRunningGame();
    steps(64);
    eventLog().clear();
    fakeWindow().active = false;
    const int updatesBefore = sound.updates;
    steps(20);
    EXPECT_EQ(countEvents("sound.pause"), 1);
    EXPECT_EQ(countEvents("front.pause"), 1);
    // Unlike a minimised window, an inactive one keeps the sound updates going: 20 steps add 20.
    EXPECT_EQ(sound.updates, updatesBefore + 20);
    fakeWindow().active = true;
    steps(1);
    EXPECT_EQ(countEvents("sound.resumeSong"), 1);

    eventLog().clear();
    // The change of mode pauses the screen, not the mode itself: five more steps in full screen
    // add no pause.
    fakeWindow().fullScreen = true;
    steps(1);
    EXPECT_EQ(countEvents("front.pause"), 1);
    steps(5);
    EXPECT_EQ(countEvents("front.pause"), 1);
}

TEST_F(PauseTest, PausedUpdateRunsAStepOfNothing) {
    buildRunningGame();
    steps(64);
    switchScreen(kPlayScreenId);
    // Two normal steps would bring the wipe down to 968 ms.
    game->pausedUpdate();
    game->pausedUpdate();
    EXPECT_EQ(screenFade().remaining, 1000);
    EXPECT_EQ(gCurrentScreen, front);
}

TEST_F(SoundWrapperTest, EffectsPlayOnlyWhenEveryGuardPasses) {
    SoundSample sample(std::vector<std::int16_t>(8, 0));
    struct Case {
        const char* name;
        bool muted;
        bool enabled;
        bool active;
        float pitch;
        bool plays;
    };
    // Each refused row breaks one guard and leaves the others open, so the traced name tells which
    // guard let a sound through. Pitch must be above 0.
    const Case cases[] = {
        {"all clear", false, true, true, 1.5f, true},
        {"muted", true, true, true, 1.0f, false},
        {"effects off", false, false, true, 1.0f, false},
        {"window inactive", false, true, false, 1.0f, false},
        {"pitch 0", false, true, true, 0.0f, false},
        {"negative pitch", false, true, true, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sound.played.clear();
        sound.isMuted = c.muted;
        setSfxEnabled(c.enabled);
        fakeWindow().active = c.active;
        // A voice number for the fake to hand out, distinct from the -1 that means nothing was
        // played.
        sound.nextVoice = 7;
        playSound(&sample, false, 0.5f, c.pitch);
        const int voice = playLoopingSound(&sample, 0.25f, c.pitch);
        if (c.plays) {
            ASSERT_EQ(sound.played.size(), 2u);
            EXPECT_FALSE(sound.played[0].loop);
            EXPECT_FLOAT_EQ(sound.played[0].volume, 0.5f);
            // Pitch 1.5 times 256.
            EXPECT_EQ(sound.played[0].pitch, 384);
            EXPECT_TRUE(sound.played[1].loop);
            EXPECT_EQ(voice, 7);
        } else {
            EXPECT_TRUE(sound.played.empty());
            EXPECT_EQ(voice, -1);
        }
    }

    eventLog().clear();
    setSfxEnabled(false);
    // With effects off a volume change is dropped, but a stop still goes through, so a voice
    // started earlier can be silenced.
    setSoundVoiceVolume(3, 0.5f);
    stopSoundVoice(3);
    setSfxEnabled(true);
    fakeWindow().active = true;
    setSoundVoiceVolume(4, 0.5f);
    const std::vector<std::string> expected = {"sound.stopVoice 3", "sound.setVoiceVolume 4"};
    EXPECT_EQ(eventLog(), expected);
}

TEST_F(SoundWrapperTest, EffectGainsAreSetEveryStep) {
    buildRunningGame();
    SoundSample door(std::vector<std::int16_t>(8, 0));
    SoundSample grow(std::vector<std::int16_t>(8, 0));
    // 0.9 is neither of the expected gains, so the values checked below must have been written by
    // the step.
    door.gain = 0.9f;
    grow.gain = 0.9f;
    gSfxDoor = &door;
    gPowerUpSounds[2] = &grow;
    steps(1);
    EXPECT_FLOAT_EQ(door.gain, 0.5f);
    EXPECT_FLOAT_EQ(grow.gain, 0.15f);
    gSfxDoor = nullptr;
    gPowerUpSounds[2] = nullptr;
}

// The options' volume sliders are the settings: each step takes their values into the stored
// volumes, which reach the sound system.
TEST_F(SoundWrapperTest, VolumeSlidersSetTheStoredVolumes) {
    buildRunningGame();
    steps(64);
    UiSlider effects(0.0f, 0.0f, 200.0f, 16.0f);
    UiSlider music(0.0f, 0.0f, 200.0f, 16.0f);
    effects.value = 77;
    music.value = 201;
    gEffectsVolumeSlider = &effects;
    gMusicVolumeSlider = &music;
    eventLog().clear();
    steps(1);
    EXPECT_EQ(gSfxVolume, 77);
    EXPECT_EQ(gMusVolume, 201);
    EXPECT_EQ(countEvents("sound.setSfxVolume 77"), 1);
    EXPECT_EQ(countEvents("sound.setMusicVolume 201"), 1);
    gEffectsVolumeSlider = nullptr;
    gMusicVolumeSlider = nullptr;
}

} // namespace

namespace {

using ProgramPortTest = GameFixture;

// The program's port drives the real sound system: the game's volumes reach it, the cross-fade
// scales its music volume, and the game's stop closes and deletes it.
TEST_F(ProgramPortTest, GameVolumesAndFadeReachTheSoundSystem) {
    // With no port set, the game falls back on the program's own, which works on gSoundSystem.
    setSoundPort(nullptr);
    gSoundSystem = new SoundSystem(os::AudioBackend::Manual);
    buildRunningGame();
    gMusVolume = 150;
    gSfxVolume = 100;
    steps(1);
    EXPECT_EQ(gSoundSystem->musicBase(), 150);
    EXPECT_EQ(gSoundSystem->musicCurrent(), 150) << "full level";
    EXPECT_EQ(gSoundSystem->sfxBase(), 100);

    requestMusic(nullptr);
    steps(42); // half way: level 1 - 42 x 0.012
    // 1 - 0.504 leaves 0.496, and 0.496 x 150 = 74.4 is cut to 74. That is far enough from a whole
    // number that small float errors in the running level don't matter.
    EXPECT_EQ(gSoundSystem->musicCurrent(), static_cast<int>((1.0f - 42 * 0.012f) * 150.0f));
    steps(42);
    EXPECT_EQ(gSoundSystem->musicCurrent(), 0);
    EXPECT_EQ(gCurrentSong, nullptr);

    game->stop();
    EXPECT_EQ(gSoundSystem, nullptr);
}

} // namespace

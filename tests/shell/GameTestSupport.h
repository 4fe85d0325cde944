#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/InputState.h"
#include "platform/WorkerThread.h"
#include "scene/Screen.h"
#include "shell/Game.h"
#include "shell/GameHost.h"
#include "shell/GameParts.h"
#include "shell/GameSound.h"
#include "shell/ScreenFade.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "tests/support/TempConfigHome.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"

// Every call the doubles below receive, in order, as one shared log ("front.activate 0",
// "sound.pause", "parts.saveSettings", ...).
std::vector<std::string>& eventLog();
// Whether the log holds entry, and how often.
int countEvents(const std::string& entry);

// The window as a test sets it, behind the game's host.
struct FakeWindow {
    bool active = true;
    bool minimised = false;
    bool fullScreen = false;
    bool canToggle = true;
    int cursorX = 100;
    int cursorY = 100;
    bool cursorReadable = true;
    int quitRequests = 0;
};
FakeWindow& fakeWindow();
GameHost fakeGameHost();

// A screen that logs every operation as "<name>.<operation>" and counts the left-button edges it
// sees in its updates.
class StubScreen : public Screen {
public:
    explicit StubScreen(std::string screenName) : name(std::move(screenName)) {}
    ~StubScreen() override;
    void onCommand(int commandId) override;
    void onPause() override;
    void activate(int flag) override;
    void deactivate(int arg) override;
    void draw() override;
    void update(int elapsedMs) override;
    void drawBackground(Renderer& renderer) override;
    void drawWorld() override {}
    void drawAfterWorld() override {}
    void drawOverlay(Renderer& renderer) override;
    Geometry2D* transitionShape() override { return shape; }

    std::string name;
    Geometry2D* shape = nullptr; // not owned
    int clicksSeen = 0;          // updates during which the left-button edge was set
};

// A sound system double: volumes and the song as the game set them, every call logged.
class FakeSoundPort : public SoundPort {
public:
    bool exists() const override { return true; }
    bool muted() const override { return isMuted; }
    bool midiAvailable() const override { return hasMidi; }
    bool waveAvailable() const override { return hasWave; }
    void pause() override;
    bool resumeSong() override;
    bool isSongPlaying() const override { return song != nullptr; }
    bool playSong(const MidiSong* newSong, bool loop) override;
    bool stopSong() override;
    void setMusicVolume(int volume) override;
    int musicBase() const override { return musicVolume; }
    void scaleMusicVolume(float factor) override { musicScale = factor; }
    void setSfxVolume(int volume) override;
    int sfxBase() const override { return sfxVolume; }
    void applyVolumes() override;
    void fadeSfxVolume(float factor) override { sfxFade = factor; }
    void update(int ms) override;
    int playSample(const SoundSample* sample, bool loop, float volume, int pitch) override;
    void setVoiceVolume(int voice, float volume) override;
    void stopVoice(int voice) override;
    void close() override;

    bool isMuted = false;
    bool hasMidi = true;
    bool hasWave = true;
    const MidiSong* song = nullptr; // the song playing, or null
    int songStarts = 0;
    int musicVolume = 255;
    int sfxVolume = 255;
    float musicScale = -1.0f;
    float sfxFade = -1.0f;
    int updates = 0;
    struct Played {
        const SoundSample* sample;
        bool loop;
        float volume;
        int pitch;
    };
    std::vector<Played> played;
    int nextVoice = 1;
};

// The game object with every double in place: the recording renderer, the fake window and
// sound, an input state and a UI root of 800 x 600, loader flags clear, the game state reset.
// Loading is the test's to drive: the installed loader only counts its starts; tests set
// gLoaderDone and gLoaderFailed themselves.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps update(16, true) n times.
    void steps(int n);
    // Presses the left button before the next poll (and lets it go after it).
    void clickAtNextPoll(int x, int y);
    // The game as the build leaves it: three stand-in screens, the front end pending, a UI context
    // with the game as handler and a scheduler, start-up done.
    void buildRunningGame();

    TempConfigHome config;
    RecordingRenderer renderer;
    FakeSoundPort sound;
    GameLoop loop{&renderer};
    std::unique_ptr<Game> game;
    StubScreen* front = nullptr;
    StubScreen* play = nullptr;
    StubScreen* editor = nullptr;
};

// Starts counted by the fixture's loader.
extern int gFixtureLoaderStarts;

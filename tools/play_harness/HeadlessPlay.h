#pragma once

#include "game/PlayScreen.h"
#include "game/PlayScreenHost.h"
#include "game/PlayState.h"
#include "tools/play_harness/PlayHarness.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FrameCaptureRequest;

// A host for the play screen that records what the screen asks of the layers above it and
// answers from plain fields. A capture request goes pending at once; grabFrame plays the game
// loop's part.
class RecordingPlayHost : public PlayScreenHost {
public:
    explicit RecordingPlayHost(RecordingPlaySeams& seams) : m_seams(seams) {}

    void requestFrameCapture(FrameCaptureRequest* request) override;
    void setCaptureHiddenElementVisible(bool visible) override { captureElementVisible = visible; }
    void hideFrameRate() override { ++frameRateHidden; }
    void playUiAnimation(int n) override { uiAnimations.push_back(n); }
    void runActionList(int n) override { actionLists.push_back(n); }
    void setElementText(int element, int text) override { texts.emplace_back(element, text); }
    void fillResults(int scope, bool placed) override { results.emplace_back(scope, placed); }
    int playAmbientLoop(AmbientLoop loop) override;
    void setVoiceVolume(int voice, float volume) override;
    void stopVoice(int voice) override { stoppedVoices.push_back(voice); }
    bool soundMuted() const override { return muted; }
    void requestWorldSong(int bank) override { musicRequests.push_back(bank); }
    void requestTitleSong() override { musicRequests.push_back(-1); }
    void fadeOutMusic() override { musicRequests.push_back(-2); }
    void setMouseCapture(bool on) override { mouseCaptures.push_back(on); }
    float mouseMotionX() const override { return mouseMotion; }
    void clearMouseMotion() override { mouseMotion = 0.0f; }
    int tickMs() const override { return tick; }
    PlayProfile* profile() override { return player; }
    void resetLevelStats() override;
    void addPlayTime(float dt) override { m_seams.levelClock += dt; }
    void countShot() override { ++shots; }
    void countLevelCompleted() override { ++levelsCompleted; }
    void recordCompletion(Level&, float seconds, std::int32_t score) override {
        completions.emplace_back(seconds, score);
    }
    void resetGameStats() override { ++gameStatResets; }
    // Gives the pending request a frame of flat colour and marks it done; false when none waits.
    bool grabFrame(std::uint32_t colour);

    FrameCaptureRequest* pendingCapture = nullptr;
    int captureRequests = 0;
    bool captureElementVisible = true;
    int frameRateHidden = 0;
    std::vector<int> uiAnimations;
    std::vector<int> actionLists;
    std::vector<std::pair<int, int>> texts;
    std::vector<std::pair<int, bool>> results;
    // Ambient loops: voices are numbered from 1 in start order; refuseLoops makes every start
    // fail.
    bool refuseLoops = false;
    bool muted = false;
    std::vector<AmbientLoop> loopsStarted;
    std::vector<int> stoppedVoices;
    float voiceVolume[64] = {};
    std::vector<int> musicRequests; // a world's song, -1 the title song, -2 a fade to silence
    std::vector<bool> mouseCaptures;
    float mouseMotion = 0.0f;
    int tick = 16;
    PlayProfile* player = nullptr; // not owned
    int levelStatResets = 0;
    int shots = 0;
    int levelsCompleted = 0;
    int gameStatResets = 0;
    std::vector<std::pair<float, std::int32_t>> completions;

private:
    RecordingPlaySeams& m_seams;
};

// A whole level played headless through the real play screen: the play harness (catalogue,
// recording seams, play field), the input state, a recording host and the screen, with the real
// power-up drops and the screen's own shell seam installed. Levels are built in code into
// harness.level, which start makes current. Each step is what the game does for one 16 ms step:
// the input polled (the left-button edge lives for one step), PlayScreen::update(16) and the
// bat's frame placement. Construction resets the gameplay random stream and the play camera;
// destruction uninstalls everything.
class HeadlessPlay {
public:
    HeadlessPlay();
    ~HeadlessPlay();
    HeadlessPlay(const HeadlessPlay&) = delete;
    HeadlessPlay& operator=(const HeadlessPlay&) = delete;

    // A busy level: three rows of eight cubes in three materials, an
    // unbreakable cube, a bumper, a hut opened by one Rail Target, and a rail carrying two cubes.
    void buildBusyLevel();
    // Makes harness.level current, sets the play mode, lives and the requested screen (the
    // front end makes balls bounce at the bat line), and activates the screen (demo or not).
    void start(PlayMode mode, int lives, bool demo = false, int requestedScreen = kPlayScreenId);
    // One step; `autopilot` first moves the mouse toward the lowest ball and clicks while a ball
    // waits on the bat.
    void step(bool autopilot = false);
    // One step steered by the mouse as the attract demo's autopilot steers, clicking while a
    // ball waits on the bat.
    void stepWithDemoAutopilot();
    // The game's own effects (particles that move and age, effects that come and go) in place
    // of the recording ones; `effects` is not owned and must outlive this object, which deletes
    // its effects when the play ends (make it first).
    void useEffects(PlayEffects& effects);
    // The left button goes down for the next step; a key is queued.
    void pressLeft();
    void pushKey(int code);

    // The first broken play invariant, or empty: the harness's field invariants, every ball
    // that is in play (not riding, not behind the bat line) inside the play area, step speeds
    // at most 29, the score never falling, the effect count bounded.
    std::string invariantFailure();
    // A digest of the play: the harness digest, the step count and the play state.
    std::string digest() const;
    bool levelOver() const { return gPlayState.levelOver; }
    long steps() const { return m_steps; }

    PlayHarness harness;
    RecordingPlayHost host;
    std::unique_ptr<PlayScreen> screen;

private:
    long m_steps = 0;
    std::int32_t m_lastScore = 0;
    bool m_pressLeft = false;
};

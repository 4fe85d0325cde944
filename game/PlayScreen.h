#pragma once

#include "game/PlaySeams.h"
#include "game/PlayState.h"
#include "game/Thumbnail.h"
#include "scene/Screen.h"

#include <cstdint>
#include <memory>

class Ball;
class Bat;
class Level;
class PlayProfile;
class PlayScreenHost;
class Renderer;

// The number of world banks (worlds) of the game.
constexpr int kPlayWorldCount = 9;

// The attract demo's steering for this step (gPlayField, gBat): toward the lowest ball beyond
// the bat line that comes at the bat, else the lowest falling capsule (both x 0.01 per unit of
// sideways distance), else the lowest ball beyond the bat line (x 0.003); with none of them the
// previous steering x 0.9.
float autopilotSteering(float previous);

// Screen 1 of the game: it plays one level at a time on the one play field. It starts a level
// (play field built from the current level, the bat with one held ball, the camera, the
// music), steps the play every 16 ms game step (world-map flight, help and intro panels, pause,
// weapons, steering, the play field, level completion, the fade to the next level), draws the
// 3D world and the 2D overlay, and answers the UI commands of the pause menu and the
// end-of-level panels. Its state is gPlayState (and gPlayCamera); the layers above gameplay are
// reached through its PlayScreenHost. Main thread only.
class PlayScreen : public Screen {
public:
    // The camera's field of view 30 degrees and near plane 8; the host is not owned and must
    // outlive the screen (null: a PlayScreenHost that does nothing).
    explicit PlayScreen(PlayScreenHost* host = nullptr);
    // Withdraws a pending capture and frees the water surface.
    ~PlayScreen() override;

    // A UI command of the pause menu and the end-of-level panels (ids 40..237; others ignored).
    void onCommand(int commandId) override;
    // Opens the pause menu when the play runs (not paused, not over, lives left, no help panel,
    // no flight).
    void onPause() override;
    // demo != 0: the attract demo (no keys, no music, the autopilot). Starts the pending flight
    // or the current level.
    void activate(int demo) override;
    // Stops every ambient loop.
    void deactivate(int arg) override;
    // One step of ms milliseconds.
    void update(int ms) override;
    void drawBackground(Renderer&) override {}
    void drawWorld() override;
    void drawAfterWorld() override {}
    void drawOverlay(Renderer& renderer) override;

    // The level start: lights, camera path, statistics, the player's level made current and its
    // records shown, the play field from gCurrentLevel, a new bat with a held ball, the camera
    // preset, the music.
    void startLevel();
    // Dresses the bat for the level's theme or in the player's looks; with a player also the
    // help countdown (30 s until the help panel was seen) and the bat-speed slider.
    void setCarLooks();

    // The seam through which the ball and the bat reach the play screen (install it in the
    // play seams).
    PlayShell& shellSeam();
    PlayScreenHost& host() { return *m_host; }
    ThumbnailCapture& capture() { return m_capture; }
    // The running level (not owned), or null.
    Level* runningLevel() const { return m_level; }
    // Steps run since the current level started (steps of a screen switch not counted).
    long levelSteps() const { return m_levelSteps; }

    // The left mouse button's held, pressed and released bits cleared.
    static void forgetLeftButton();

private:
    void stepAmbientLoops(float dt);
    void stopAmbientLoops();
    void fireWeapons();
    void handleKey(int key);
    void openPauseMenu();
    void showLevelIntro(PlayProfile* profile);
    // The fade's step; true when the level switch left the screen (steps after it are skipped).
    bool stepFade(float dt);
    void stepPlay(float dt);
    void stepCompletion(float dt);
    void stepFireworks(float dt);
    void copyBatSpeedSlider();
    void startResumeCountdown(float seconds, bool ringFlashes);
    void startFadeOut();
    bool testPlay() const;
    PlayProfile* profile() const;
    // The game is over for the player: every world done (and played on, or ended on the last
    // level), or the editor's player.
    bool finishedSituation() const;
    void requestLevelMusic();
    // The steps of commands: moving on after a level, the rewards of the unlock panel.
    void moveOnAfterLevel();
    void acceptReward();
    void continueWithoutReward();
    void stepBatSpeed(int delta);

    PlayScreenHost* m_host;
    std::unique_ptr<PlayShell> m_shell;
    ThumbnailCapture m_capture;
    Level* m_level = nullptr; // not owned
    long m_levelSteps = 0;
};

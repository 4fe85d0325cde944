#pragma once

#include <memory>

#include "game/PlaySeams.h"
#include "platform/GameLoop.h"
#include "platform/GameState.h"

class MidiSong;
class Renderer;
class Screen;
class Texture;

// The game object: the program's one GameState. It runs the start-up sequence (splash image,
// loader image, waiting for the asset loader, the build), then every step the UI, the sound
// ramps, the music cross-fade, the pause while minimised or inactive, the screen switch behind the
// wipe and the current screen; it draws through the current screen and adds the frame rate, the
// cursor and the wipe. All of its state is process-wide (below). Main thread only.
class Game final : public GameState {
public:
    // Stores owner in gGameLoop (read program-wide for the window size and the frame rate).
    explicit Game(GameLoop* owner);
    ~Game() override;

    // Commands while the game is the command handler: none is used.
    void onCommand(int command) override;
    // Resets the start-up state, loads "splash.png" and "loader.png" from the start directory
    // (a missing or undecodable image is left null and only shortens the sequence) and starts
    // the asset loader; false when the loader cannot start.
    bool start() override;
    // One step; see Game.cpp for the order of its parts.
    void update(int stepMs, bool firstStep) override;
    // The overlay pass: the start-up image while starting up, else the current screen's overlay,
    // the frame rate, the wipe and the cursor. Nothing once the game asked to quit or while the
    // build settles.
    void drawOverlay(Renderer* renderer) override;
    // The current screen's background (nothing while starting up or without a screen).
    void drawBackground(Renderer* renderer) override;
    // The current screen's 3D pass (nothing while starting up or without a screen).
    void drawScene() override;
    void postDraw(Renderer* renderer) override;
    // Closes and deletes the sound system.
    void stop() override;
    // Waits for the loader, then frees what the game built, in order (see Game.cpp).
    void shutdown() override;
    // update(0, false).
    void pausedUpdate() override;

    // The start-up step, while gStartupState != 0.
    void startupStep(int stepMs, bool firstStep);
};

// The application object: the fixed-step loop driving the game at 60 steps per second.
class GameApp : public GameLoop {
public:
    explicit GameApp(Renderer* loopRenderer);
    // Shuts the game down, deletes it, then the loop.
    ~GameApp() override;

    std::unique_ptr<Game> game;
};

// A new application object over renderer (not owned; it must outlive the object).
std::unique_ptr<GameApp> createGameApp(Renderer* renderer);

// Start-up states of gStartupState.
constexpr int kStartupRunning = 0;
constexpr int kStartupSplash = 1;
constexpr int kStartupLoaderImage = 2;
constexpr int kStartupWaiting = 3;
// How long each start-up image shows, in ms; it fades in over the first and out over the last
// kStartupFadeMs.
constexpr int kStartupImageMs = 5000;
constexpr int kStartupFadeMs = 1000;

// Ids of the three screens for switchScreen: the front end and play (game/PlaySeams.h) and the
// editor.
constexpr int kEditorScreenId = 2;

// The game state (main thread only).
extern GameLoop* gGameLoop;            // the application object; null while there is none
extern int gStartupState;              // kStartup*
extern int gStartupTimer;              // ms left of the current start-up image
extern Texture* gSplashTexture;        // the start-up image shown now, owned; null when none
extern Texture* gLoaderTexture;        // the one shown next, owned; null when none
extern bool gQuitIssued;               // the game raised its quit request
extern int gSettleDelay;               // ms every update waits after the build
extern bool gGamePaused;               // screen and sound paused for minimise or deactivation
extern int gLastFullScreen;            // full-screen state seen by the last update; -1 before
extern bool gMusicFadingOut;           // the current song fades out toward gRequestedSong
extern float gMusicLevel;              // music level of the cross-fade, 0..1
extern const MidiSong* gRequestedSong; // the song to play after the fade-out, not owned
extern const MidiSong* gCurrentSong;   // the song started whenever none plays, not owned
extern Screen* gFrontEndScreen;        // the three screens, owned (made by the build)
extern Screen* gPlayScreen;
extern Screen* gEditorScreen;
extern Screen* gCurrentScreen; // the screen updated and drawn, or null
extern Screen* gPendingScreen; // the screen that takes over when the wipe ends, or null
extern int gRequestedScreenId; // id last passed to switchScreen
extern bool gMouseLook;        // mouse-look: the cursor is held at the window centre
extern bool gSfxEnabled;       // effects may play
extern bool gShowFps;          // draw the frame rate

// Music cross-fade speed: level per second.
constexpr float kMusicFadePerSecond = 0.75f;

// Asks for screen id (kFrontEndScreenId, kPlayScreenId, kEditorScreenId) behind a closing wipe
// with the new screen's shape; the switch happens when the wipe has run out. Any other id ends
// the game: the wipe closes over the current screen and its end raises the quit request.
void switchScreen(int id);
int requestedScreenId();
Screen* playScreen();
// Fades the current song out and then starts song (null: silence). Requesting the song that
// plays restarts it after the fade.
void requestMusic(const MidiSong* song);
// Mouse-look on or off (served at the next update's input poll); returns !on.
bool setMouseCapture(bool on);
// Effects may play (the front end clears it around its attract demo).
void setSfxEnabled(bool enabled);
// The asset loader failed.
bool loaderFailed();
// Ends every UI animation and takes every element off the UI root.
void stopAllUiAnimations();
// Puts every game state variable above back to its start value (the screens are not deleted).
void resetGameState();

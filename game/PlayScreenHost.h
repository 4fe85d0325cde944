#pragma once

#include "game/Thumbnail.h"

#include <cstdint>

class Bat;
class Camera;
class Level;
class PlayProfile;
class Renderer;

// The five ambient loops of play, in voice order.
enum class AmbientLoop : std::int32_t {
    RollerCoaster = 0, // a ball rides a hut path
    FireCrackle = 1,   // a fire ball
    Sonar = 2,         // a homing ball of normal size
    Bowling = 3,       // a big ball
    ForceField = 4,    // the shield is on
};
constexpr int kAmbientLoopCount = 5;

// What the play screen needs of the layers above gameplay: the UI definition's animations,
// texts, panels and counters, the sound system and the music, the mouse, the records and the
// screens of the shell. The game shell implements it over the real subsystems; headless runs
// and tests use this base, whose every call does nothing and whose every query gives the
// neutral answer written beside it. Main thread only.
class PlayScreenHost : public ThumbnailHost {
public:
    void requestFrameCapture(FrameCaptureRequest*) override {}

    // UI: animation n, action list n, an element given UI text n, the UI tree, the two counters
    // (score, lives) and the tip panel; a message box answer (button bit 1, 2 or 4).
    virtual void playUiAnimation(int) {}
    virtual void runActionList(int) {}
    virtual void setElementText(int, int) {}
    // An element given an 8-bit text of the program (a player's name).
    virtual void setElementString(int, const char*) {}
    virtual void drawUi(Renderer&) {}
    virtual void setCounterTargets(std::int32_t, std::int32_t) {}
    virtual void showRandomTip() {}
    virtual void answerMessage(int) {}
    // The results panel: scope 0 the level, 1 the whole game; placed: the score entered the
    // high-score table.
    virtual void fillResults(int, bool) {}
    // The records panel of the level about to start, for the current player: the level's best
    // score and time with their holders, its place in its world and its name, the world's
    // picture.
    virtual void fillRecordsPanel(const Level&, const PlayProfile&) {}
    // The unlock panel for what the last completion brought (flags of PlayProfile::completeLevel).
    virtual void showUnlockPanel(std::uint32_t) {}
    // The question whether every record and high score is to be reset (a message box whose
    // answers do the rest).
    virtual void askResetRecords() {}
    // Enters a name with a score in the high-score table; true when it placed.
    virtual bool insertHighScore(const char*, std::int32_t) { return false; }
    // The help panel's pages (first, next, previous) and the scrolling text panel.
    virtual void helpPage(int) {}
    virtual void resetTextScroll() {}
    // The pause menu's buttons for the finished game (true) or the ordinary one, and the panel
    // parts shown every step.
    virtual void arrangePauseMenu(bool) {}

    // Sound: a looping ambient sample's voice, or -1 when it cannot start (no voice, sound off).
    virtual int playAmbientLoop(AmbientLoop) { return -1; }
    virtual void setVoiceVolume(int, float) {}
    virtual void stopVoice(int) {}
    virtual bool soundMuted() const { return false; }
    virtual void toggleSoundMuted() {}
    // Music: the song of a world bank (0..8), the theme song, or a fade to silence.
    virtual void requestWorldSong(int) {}
    virtual void requestTitleSong() {}
    virtual void fadeOutMusic() {}

    // The game window is the active window.
    virtual bool appActive() const { return true; }
    virtual void requestFullScreenToggle() {}
    // Mouse-look on or off.
    virtual void setMouseCapture(bool) {}
    // Horizontal mouse motion of the current tick in pixels, and the tick's milliseconds; the
    // level start sets the motion to 0.
    virtual float mouseMotionX() const { return 0.0f; }
    virtual void clearMouseMotion() {}
    virtual int tickMs() const { return 16; }
    // The bat sensitivity that steers the bat while no player is current (0..255), and the
    // editor player's bat speed (which the sensitivity follows) set from the slider.
    virtual int batSensitivity() const { return 128; }
    virtual void setBatSensitivity(int) {}
    virtual void setEditorBatSpeed(int) {}
    // The bat-speed slider of the options (0..255; -1 without one) and its value set.
    virtual int batSpeedSlider() const { return -1; }
    virtual void setBatSpeedSlider(int) {}
    virtual bool detailLevelAbove0() const { return true; }
    // The current player, or null.
    virtual PlayProfile* profile() { return nullptr; }

    // The shell: the front end's return mode and the renderer's textures released by kind.
    virtual void setFrontEndReturnMode(int) {}
    virtual void releaseTextures() {}
    // The two scene lights aimed for play.
    virtual void aimPlayLights() {}
    // Dresses the bat model for the level's theme, or in the current player's looks.
    virtual void dressBat(int) {}
    // Level 0 of the final level set becomes the current level; whether a level is it.
    virtual void enterFinalLevel() {}
    virtual bool isFinalLevel(const Level*) const { return false; }
    // Drawing parts made by the asset side: the theme's scenery (queued only; the play screen
    // flushes it), the bat model.
    virtual void drawScenery(int) {}
    virtual void drawBat(Bat&, bool) {}

    // Records: the level statistics reset, play time added (seconds; the level clock of the
    // play records), a shot and a completed level counted, the level's record updated, the game
    // statistics reset.
    virtual void resetLevelStats() {}
    virtual void addPlayTime(float) {}
    virtual void countShot() {}
    virtual void countLevelCompleted() {}
    virtual void recordCompletion(Level&, float, std::int32_t) {}
    virtual void resetGameStats() {}

    // World-map flight before a level: centred, jumped to `from` and flying to `world`; each
    // step true once it has arrived (no world map: at once). Its drawing.
    virtual void startWorldFlight(int, int) {}
    virtual bool stepWorldFlight(float) { return true; }
    virtual void drawWorldMap(Camera&) {}
    virtual void drawWorldTitle(Renderer&) {}
};

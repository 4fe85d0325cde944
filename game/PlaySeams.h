#pragma once

#include "core/Math.h"

#include <cstdint>
#include <memory>

class Ball;
class Hut;
class HutDoorwayEffect;
class BlockBody;
class PlayField;

// The services that play calls in the layers above it (records, screens, sounds, the UI, the
// effects, power-ups and drawing). The play build (shell/PlayBuild.cpp) installs the program's
// implementations after loading; tests install recording ones. Each pointer may be null: the
// call is then skipped (and a query gives the neutral answer written beside it).

// Sound effects that play asks for; the shell maps each to its loaded sample.
enum class GameSound : std::uint8_t {
    PowerUpAppear,
    PowerUpPickup,
    Explode,
    SmashGlass,
    WoodSnap,
    Shoot,
    Boing,
    PuckHit,
    Thud,
    Whoosh,
    Door,
    FireStart, // a fire ball starts
    Grow,      // a ball or the bat grows
    Shrink,    // a ball or the bat shrinks
    Reload,    // a weapon is mounted
};
// The break sounds by material kind: 0 plain, 1 glass, 2 wood.
constexpr GameSound kBreakSounds[3] = {GameSound::Explode, GameSound::SmashGlass,
                                       GameSound::WoodSnap};

// Screen ids.
constexpr int kFrontEndScreenId = 0;
constexpr int kPlayScreenId = 1;

// Score, lives and play statistics of the current game.
class PlayRecords {
public:
    virtual ~PlayRecords() = default;
    virtual void addScore(std::int32_t points) = 0;
    virtual std::int32_t score() const = 0;
    virtual std::int32_t lives() const = 0;
    virtual void setLives(std::int32_t lives) = 0;
    // Statistics: blocks broken, power-up capsules the bat caught, balls brought into play.
    virtual void countBlockDestroyed(std::int32_t n) = 0;
    virtual void countCapsulesCaught(std::int32_t n) = 0;
    virtual void countNewBall() = 0;
    // Distance statistics in units: a ball riding a hut path, a ball rolling freely, the bat's
    // sideways travel.
    virtual void addBallDistance(float) {}
    virtual void addFreeBallDistance(float) {}
    virtual void addBatDistance(float) {}
    // The level's play time in seconds, counted while a ball is in play (0 without records).
    virtual float levelSeconds() const { return 0.0f; }
    // Extra lives the current player has earned over all games (0 without a player, or for the
    // editor's test player); countExtraLifeEarned adds one to the player's count.
    virtual std::int32_t extraLivesEarned() const { return 0; }
    virtual void countExtraLifeEarned() {}
};

// Screen requests: the last requested screen id (no screens: kPlayScreenId) and a switch.
class PlayScreens {
public:
    virtual ~PlayScreens() = default;
    virtual int requestedScreenId() const = 0;
    virtual void switchScreen(int screenId) = 0;
};

class PlaySounds {
public:
    virtual ~PlaySounds() = default;
    // volume 0..1; pitch 1 is the sample's own rate.
    virtual void playSound(GameSound sound, bool loop, float volume, float pitch) = 0;
};

class PlayUi {
public:
    virtual ~PlayUi() = default;
    // Starts UI animation n of the UI definition.
    virtual void playUiAnimation(int n) = 0;
};

// An effect started for an owner that follows or controls it. Deleting the handle ends the
// effect (it fades out and deletes itself later); the effects system keeps the handle valid
// when the effect ends first, so an owner may always move or delete its handle.
class PlayEffectHandle {
public:
    virtual ~PlayEffectHandle() = default;
    // Moves the effect's centre (world units).
    virtual void moveTo(const Vec3&) {}
    // Turns the effect (rows: its axes in the world).
    virtual void orient(const Mat3&) {}
    // Runs or pauses the effect (the catch fan runs only while catching).
    virtual void setRunning(bool) {}
};

// The effects system: timed 3D effects and the per-step motion of the play field's particle
// and pop-up lists.
class PlayEffects {
public:
    virtual ~PlayEffects() = default;
    // A burst at a broken block: centre, colour 0xAARRGGBB, size.
    virtual void startBurst(const Vec3& centre, ColorRGBA colour, float size) = 0;
    // A ring flash at a struck bumper or an opening hut door.
    virtual void startRingFlash(const Vec3& centre, float size) = 0;
    // The effect of an open hut doorway at centre facing the unit direction, of the given size;
    // deleting it ends the effect. Null when effects are off.
    virtual std::unique_ptr<HutDoorwayEffect> startDoorway(const Vec3& centre, const Vec3& facing,
                                                           float size) = 0;
    // The glow around a falling capsule. Null when effects are off (as for every start below).
    virtual std::unique_ptr<PlayEffectHandle> startCapsuleGlow(const Vec3&, ColorRGBA, float) {
        return nullptr;
    }
    // The shield beam along the bat line: centre, colour, size and strength.
    virtual std::unique_ptr<PlayEffectHandle> startShield(const Vec3&, ColorRGBA, float, float) {
        return nullptr;
    }
    // The fan in front of the bat while catching; starts paused.
    virtual std::unique_ptr<PlayEffectHandle> startCatchFan() { return nullptr; }
    // A repeating ring flash that ends by itself (the hint on a waiting ball).
    virtual void startRepeatingRingFlash(const Vec3&, float) {}
    // A ripple on the water surface at x, z (skipped without a water surface).
    virtual void dropOnWater(float, float) {}
    // Stops the texture scrolling of the scrolling effect materials (the world is frozen).
    virtual void stopScrolling() {}
    // Moves, ages and removes the particles and pop-ups of the play field's lists.
    virtual void updateParticles(PlayField& field, float dt) = 0;
    virtual void updateAllEffects(float dt) = 0;
    virtual void deleteAllEffects() = 0;
};

// Power-up drops and capsules.
class PlayPowerUps {
public:
    virtual ~PlayPowerUps() = default;
    // A breaking hit on a breakable block, before it is destroyed: may drop a capsule there.
    virtual void onBreakingHit(BlockBody& block, Ball* ball) = 0;
};

// The play field's draw passes.
class PlayDrawing {
public:
    virtual ~PlayDrawing() = default;
    virtual void drawSolid(const PlayField& field) = 0;
    virtual void drawShadows(const PlayField& field) = 0;
    virtual void drawEffects(const PlayField& field) = 0;
    virtual void drawFaceLines(const PlayField& field) = 0;
    // Builds a hut's play visuals (track mesh, model instance) into hut.visuals; the hut's
    // preparePlay has run.
    virtual void buildHutVisuals(Hut& hut) = 0;
};

// The play screen and the shell around it, as the ball and the bat need them.
class PlayShell {
public:
    virtual ~PlayShell() = default;
    // 0 world game, 1 test play from the editor, 2 a user level.
    virtual int playMode() const { return 0; }
    // The left mouse button went down in this step.
    virtual bool leftButtonPressed() const { return false; }
    // The display detail level (0 lowest); ripples and shadows need more than 0.
    virtual int detailLevel() const { return 0; }
    virtual void setMouseCapture(bool) {}
    // Enters the current player's name with the game score in the high-score table; true when
    // it placed.
    virtual bool insertHighScore() { return false; }
    // Fills the results panel: scope 1 is the whole game.
    virtual void fillResults(int, bool) {}
    // The play camera: the preset applied again after a new ball, set up again on a lost one.
    virtual void reapplyCameraPreset() {}
    virtual void setupPlayCamera() {}
    // The third axis (forward row) of the play camera's orientation.
    virtual Vec3 cameraForward() const { return Vec3{0.0f, 0.0f, 1.0f}; }
    // The world bank (0..8) of the current player, whose world's ball new balls take; -1
    // without a player and for the editor's player.
    virtual int playerBank() const { return -1; }
};

struct PlaySeams {
    PlayRecords* records = nullptr;
    PlayScreens* screens = nullptr;
    PlaySounds* sounds = nullptr;
    PlayUi* ui = nullptr;
    PlayEffects* effects = nullptr;
    PlayPowerUps* powerUps = nullptr;
    PlayDrawing* drawing = nullptr;
    PlayShell* shell = nullptr;
};

// Installs the seams (copied; the objects stay the caller's and must outlive the installation).
void setPlaySeams(const PlaySeams& seams);
const PlaySeams& playSeams();

// Shorthands that skip a missing seam.
void playAddScore(std::int32_t points);
int playRequestedScreenId(); // kPlayScreenId without screens
void playGameSound(GameSound sound, float volume, float pitch);
// The shell's answers (the neutral ones without a shell).
int playMode();
bool playLeftButtonPressed();
int playDetailLevel();
// The current level's theme, or -1 without a current level.
int playLevelTheme();
// Play records shorthands: lives (0 without records), the game score, the level clock in
// seconds and in whole milliseconds.
std::int32_t playLives();
std::int32_t playScore();
float playLevelSeconds();
std::int32_t playLevelClockMs();

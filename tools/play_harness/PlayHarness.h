#pragma once

#include "core/Math.h"
#include "game/Ball.h"
#include "game/PlayCatalogue.h"
#include "game/PlayField.h"
#include "game/PlaySeams.h"
#include "tools/recording_renderer/RecordingRenderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Hut;
class Level;
class LevelElement;
class Rail;

// The headless harness shared by gameplay tests: a renderer of kind 4 (memory textures), the
// block catalogue on its real hulls, recording stand-ins for every seam that play calls in the
// layers above (records, screens, sounds, UI, effects, power-ups, drawing), a play field made
// current as gPlayField, and levels built in code. Construction resets the gameplay random
// stream to its start; destruction uninstalls everything it installed.

// One call that reached a recording seam.
struct RecordedSound {
    GameSound sound;
    bool loop;
    float volume;
    float pitch;
};
struct RecordedBurst {
    Vec3 centre;
    ColorRGBA colour;
    float size;
};
struct RecordedFlash {
    Vec3 centre;
    float size;
};

// Every seam, recording what it is asked and answering from plain fields.
class RecordingPlaySeams : public PlayRecords,
                           public PlayScreens,
                           public PlaySounds,
                           public PlayUi,
                           public PlayEffects,
                           public PlayPowerUps,
                           public PlayDrawing,
                           public PlayShell {
public:
    // The seams to install: every pointer set to this object.
    PlaySeams seams();

    // Records.
    std::int32_t scoreValue = 0;
    std::int32_t livesValue = 3;
    std::int32_t blocksDestroyed = 0;
    std::int32_t capsulesCaught = 0;
    std::int32_t newBalls = 0;
    std::vector<std::int32_t> scoreAdds; // every addScore in order
    // Screens.
    int requestedScreen = kPlayScreenId;
    std::vector<int> screenSwitches;
    // Sounds and UI.
    std::vector<RecordedSound> sounds;
    std::vector<int> uiAnimations;
    // Effects.
    std::vector<RecordedBurst> bursts;
    std::vector<RecordedFlash> ringFlashes;
    int doorwaysStarted = 0;
    int doorwaysEnded = 0; // doorway effects deleted by their owner
    int particleUpdates = 0;
    int effectUpdates = 0;
    int effectDeletes = 0;
    // Power-ups: bodies that got a breaking hit, in order.
    std::vector<BlockBody*> breakingHits;
    // Drawing.
    int solidPasses = 0, shadowPasses = 0, effectPasses = 0, faceLinePasses = 0;
    int hutVisualsBuilt = 0;

    // Statistics and the level clock.
    float ballDistance = 0.0f, rollDistance = 0.0f, batDistance = 0.0f;
    float levelClock = 0.0f; // seconds
    std::int32_t extraLivesEarnedValue = 0;
    int extraLivesCounted = 0;
    // Effects started for an owner, and how many of their handles are still held.
    int capsuleGlowsStarted = 0, shieldsStarted = 0, catchFansStarted = 0;
    int handlesAlive = 0;
    std::vector<bool> catchFanRuns; // every setRunning of a catch fan
    Vec3 catchFanPlace;             // where the catch fan was last moved to
    std::vector<RecordedFlash> repeatingFlashes;
    int waterDrops = 0;
    // The shell.
    int playModeValue = 0;
    bool leftPressed = false;
    int detail = 2;
    std::vector<bool> mouseCaptures;
    bool highScorePlaces = true;
    int highScoreInserts = 0;
    std::vector<std::pair<int, bool>> results;
    int cameraPresetsReapplied = 0, cameraSetups = 0;

    int countSounds(GameSound sound) const;

    void addScore(std::int32_t points) override;
    std::int32_t score() const override { return scoreValue; }
    std::int32_t lives() const override { return livesValue; }
    void setLives(std::int32_t lives) override { livesValue = lives; }
    void countBlockDestroyed(std::int32_t n) override { blocksDestroyed += n; }
    void countCapsulesCaught(std::int32_t n) override { capsulesCaught += n; }
    void countNewBall() override { ++newBalls; }
    void addBallDistance(float d) override { ballDistance += d; }
    void addFreeBallDistance(float d) override { rollDistance += d; }
    void addBatDistance(float d) override { batDistance += d; }
    float levelSeconds() const override { return levelClock; }
    std::int32_t extraLivesEarned() const override { return extraLivesEarnedValue; }
    void countExtraLifeEarned() override { ++extraLivesCounted; }
    std::unique_ptr<PlayEffectHandle> startCapsuleGlow(const Vec3&, ColorRGBA, float) override;
    std::unique_ptr<PlayEffectHandle> startShield(const Vec3&, ColorRGBA, float, float) override;
    std::unique_ptr<PlayEffectHandle> startCatchFan() override;
    void startRepeatingRingFlash(const Vec3& centre, float size) override {
        repeatingFlashes.push_back({centre, size});
    }
    void dropOnWater(float, float) override { ++waterDrops; }
    int playMode() const override { return playModeValue; }
    bool leftButtonPressed() const override { return leftPressed; }
    int detailLevel() const override { return detail; }
    void setMouseCapture(bool on) override { mouseCaptures.push_back(on); }
    bool insertHighScore() override {
        ++highScoreInserts;
        return highScorePlaces;
    }
    void fillResults(int scope, bool placed) override { results.emplace_back(scope, placed); }
    void reapplyCameraPreset() override { ++cameraPresetsReapplied; }
    void setupPlayCamera() override { ++cameraSetups; }
    int requestedScreenId() const override { return requestedScreen; }
    void switchScreen(int screenId) override { screenSwitches.push_back(screenId); }
    void playSound(GameSound sound, bool loop, float volume, float pitch) override;
    void playUiAnimation(int n) override { uiAnimations.push_back(n); }
    void startBurst(const Vec3& centre, ColorRGBA colour, float size) override;
    void startRingFlash(const Vec3& centre, float size) override;
    std::unique_ptr<HutDoorwayEffect> startDoorway(const Vec3& centre, const Vec3& facing,
                                                   float size) override;
    void updateParticles(PlayField&, float) override { ++particleUpdates; }
    void updateAllEffects(float) override { ++effectUpdates; }
    void deleteAllEffects() override { ++effectDeletes; }
    void onBreakingHit(BlockBody& block, Ball*) override { breakingHits.push_back(&block); }
    void drawSolid(const PlayField&) override { ++solidPasses; }
    void drawShadows(const PlayField&) override { ++shadowPasses; }
    void drawEffects(const PlayField&) override { ++effectPasses; }
    void drawFaceLines(const PlayField&) override { ++faceLinePasses; }
    void buildHutVisuals(Hut&) override { ++hutVisualsBuilt; }
};

// A ball that moves in a straight line by velocity x dt each step and asks to be kept
// `stepsToLive` times (negative: always). For play-field tests that need balls on the list
// before the real balls exist in a test.
class DriftingBall : public Ball {
public:
    explicit DriftingBall(float ballRadius = 0.25f, bool projectile = false)
        : Ball(ballRadius), m_projectile(projectile) {}
    bool isProjectile() const override { return m_projectile; }
    int update(float dt) override;

    int stepsToLive = -1;
    int updates = 0;

private:
    bool m_projectile;
};

// How one element is placed; extent 0 means counts x brick size.
struct ElementSpec {
    std::uint16_t type = 1;
    std::uint16_t material = 1;
    Vec3 position;
    int nx = 1, ny = 1, nz = 1;
    Vec3 brickSize{1.0f, 1.0f, 1.0f};
    Vec3 extent{0.0f, 0.0f, 0.0f};
    float heading = 0.0f;
    float rowBase = 0.0f;
    std::uint32_t tint = 0x80000000u;
    std::uint8_t hutLink = 0;
    const LevelElement* standsOn = nullptr; // the element linked to
};

class Bat;

class PlayHarness {
public:
    // Also resets the power-up state (timers, flags, icons, game speed) and gBat.
    PlayHarness();
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    // Level building (into `level`, which the harness owns).
    LevelElement* addElement(const ElementSpec& spec);
    // A hut at position with path points (relative), the first being the door; end kind given.
    Hut* addHut(const Vec3& position, const std::vector<Vec3>& points, std::uint8_t endKind = 0);
    // A rail at position with path points and one car carrying the element.
    Rail* addRail(const Vec3& position, const std::vector<Vec3>& points, LevelElement* carried);
    // buildWorldFromLevel of the harness level into the harness field.
    BuildReport build();

    // Live blocks that are breakable and have a block type (what breakableCount must equal).
    int liveBreakableTypedBlocks() const;
    // The first broken invariant of the field, or empty: ballCount equals the ball list's
    // length, breakableCount equals liveBreakableTypedBlocks, blockCount covers the live and
    // dying blocks, particle lists within capacity, every position a number.
    std::string invariantFailure() const;
    // The live blocks in list order.
    std::vector<BlockBody*> liveBlocks() const;
    // Adds a drifting ball at position with velocity.
    DriftingBall* addBall(const Vec3& position, const Vec3& velocity, bool projectile = false);
    // Adds a real ball (radius 0.25) at position with velocity.
    Ball* addRealBall(const Vec3& position, const Vec3& velocity);
    // The five walls of the play area, as the builder adds them.
    void addWalls();
    // A bat of width 2 at x (as the play screen makes it), current as gBat, placed for a frame.
    Bat* addBat(float x = 0.0f);
    // One play step of dt seconds in the play screen's order: the lost-ball test, the level
    // clock, the play field, the HUD tick, the bat and its frame placement.
    void step(float dt = kStepSeconds);
    // A digest of the moving state (balls, bat, counts, score, random stream position) for
    // comparing two runs step by step.
    std::string digest() const;

    static constexpr float kStepSeconds = 16 * 0.001f;

    RecordingRenderer renderer;
    std::unique_ptr<HullCatalogue> catalogue;
    RecordingPlaySeams seams;
    std::unique_ptr<PlayField> field;
    std::unique_ptr<Level> level;
};

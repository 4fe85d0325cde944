#pragma once

#include "game/Ball.h"
#include "game/PlaySeams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Ball;
class PowerUpCapsule;

// The 20 power-ups: the table, their conflicts, effects and expiry, the weapon uses, the drop
// choice when a block breaks, the help drop, and the HUD icon rows. Process-wide state of the
// level being played; main thread only.

constexpr int kPowerUpTypeCount = 20;

enum class PowerUpKind : std::int32_t {
    TimedBall = 0,   // a ball power-up that runs for its seconds
    Bat = 1,         // a bat power-up, timed or counted in uses
    InstantBall = 2, // acts on the balls once
    InstantBat = 3,  // acts on the bat once
};

// Power-up type numbers.
enum PowerUpId : int {
    kMultiBall = 0,
    kFireBall = 1,
    kBigBall = 2,
    kSmallBall = 3,
    kLauncherBall = 4,
    kFasterBalls = 5,
    kSlowerBalls = 6,
    kNormalBalls = 7,
    kHomingBall = 8,
    kCatchingBat = 9,
    kLongerBat = 10,
    kShorterBat = 11,
    kLasers = 12,
    kGuns = 13,
    kMissiles = 14,
    kNormalBat = 15,
    kFastGame = 16,
    kSlowGame = 17,
    kShield = 18,
    kExtraLife = 19,
};

// One row of the power-up table.
struct PowerUpType {
    PowerUpKind kind;
    std::int32_t seconds; // 0: not timed
    std::int32_t uses;
    std::int32_t iconColumn; // 48-pixel cell of the icon image
    std::int32_t iconRow;
    std::int32_t capsulesInPlay = 0; // kept by the capsules
    const char16_t* name = nullptr;  // the UI text, filled by initPowerUpNames
};
extern PowerUpType gPowerUpTypes[kPowerUpTypeCount];
// The sound each type plays when collected (none for most).
std::optional<GameSound> powerUpSound(int type);

// A HUD icon of a collected power-up.
struct PowerUpIcon {
    float x = 400.0f, y = 40.0f; // HUD pixels
    float targetX = 400.0f, targetY = 40.0f;
    float fade = 1.0f;
    bool active = true;
    std::int32_t type = 0;
    bool timed = false;
    bool showCount = true;
    float remaining = 0.0f; // seconds when timed, else uses
};
// Bat power-ups (kinds 1 and 3) and ball power-ups (kinds 0 and 2), in collection order.
extern std::vector<std::unique_ptr<PowerUpIcon>> gLeftIcons;
extern std::vector<std::unique_ptr<PowerUpIcon>> gRightIcons;
extern std::int32_t gPowerUpBannerType;
extern float gPowerUpBannerTimer; // seconds the name banner still shows

// Drop state: level-clock milliseconds of the last drop and the last break, the last type
// dropped (-1 none) and whether an extra-life capsule may still drop in this level.
extern std::int32_t gLastDropTime;
extern std::int32_t gLastBreakTime;
extern std::int32_t gLastDropType;
extern bool gExtraLifeAllowed;

// Power-up state.
extern bool gCatching;
extern bool gShieldOn;
extern float gGameSpeed; // 1 at start

float gameSpeed();
bool isCatching();

// Collects a caught capsule's power-up: its sound, a new icon (instant kinds show for 1 s, timed
// ones count their seconds, others their uses), activatePowerUp, and the name banner for 5 s.
void collectPowerUp(const PowerUpCapsule& capsule);
// Cancels the power-ups the type conflicts with, then applies it.
void activatePowerUp(int type);
void applyPowerUp(int type);
// Ends a type: its active icons fade out, and what it did is undone.
void expirePowerUp(int type);
// Every type expired (the banner cut to 1 s) and the bat's target size back to 1.
void expireAllPowerUps();
// Capsules of the type in play, plus 1 with an active icon of it.
int powerUpCount(int type);
// The first active icon of the type (left row, then right), or null.
PowerUpIcon* findPowerUpIcon(int type);
// Weapon uses: false without an active icon; a counted icon loses a use and, on its last,
// goes out and the bat's weapon switches off (that shot still fires: true).
bool useMissile();
bool useLaser();
bool useGun();

// Acting on every ball in play and every held ball that is not a projectile.
void setBallMode(BallMode mode);
void resetBallMode(BallMode from, BallMode to);
void setBallRadius(float radius);
void addBallSpeed(float delta);  // base speed + delta, kept in [4, 15]
void setBallSpeed(float speed);  // base speed = speed, kept in [4, 15]
void setRiderBallMode(Ball& ball);   // hut point kind 1: normal size, fire
void setRiderBallRadius(Ball& ball); // hut point kind 2: big, fire kept, others normal mode
void setShield(bool on);
void gainExtraLife();
// One copy of each ball in play (22.5 degrees apart) and of each held ball (45 degrees), while
// held balls + balls in play are 15 or fewer; riding balls get a copy 1.25 units behind.
void multiBall();
// A hut point of kind 3: the ball and one copy, 22.5 degrees apart (ball beyond z -8 only).
void splitBall(Ball& ball);

// The weights and the chance of a drop from a break, before the rolls (what choosePowerUpDrop
// weighs once the drop timing allows one); pure, no random numbers. n is the breakable count
// with the broken block still counted, t the level clock in milliseconds.
struct DropWeights {
    float weight[kPowerUpTypeCount] = {};
    float chance = 0.0f;       // h; the drop happens when h^2 >= a roll in [0, 1]
    float effectiveBalls = 0;  // B
    float pressure = 0;        // f
    float slack = 0;           // s
};
DropWeights computeDropWeights(int n, std::int32_t t);
// A breaking hit on a breakable block: maybe a new capsule (position not set), or null.
std::unique_ptr<PowerUpCapsule> choosePowerUpDrop();
// The help drop, once per step from the play screen: with few blocks left and nothing broken
// for a while, a capsule of a helpful type at x -4, 0 or 4; the capsule added, or null.
PowerUpCapsule* dropHelpPowerUp();

// The HUD: names from the UI texts 154.. (20 entries; null leaves them unnamed), icon rows,
// countdown and layout.
void initPowerUpNames(const char16_t* const* names);
void clearPowerUpHud();
void resetPowerUpHud();
void tickPowerUpHud(float dt);
// One icon's step; false when it is to be removed.
bool tickPowerUpIcon(PowerUpIcon& icon, float dt);

// The power-up seam of the game: a breaking hit asks choosePowerUpDrop and adds the capsule at
// the block.
class GamePowerUps : public PlayPowerUps {
public:
    void onBreakingHit(BlockBody& block, Ball* ball) override;
};
GamePowerUps& gamePowerUps();

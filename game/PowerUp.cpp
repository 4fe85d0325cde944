/*
 * Decides which power-up a broken block drops, what a caught one does to the balls, bat and game
 * speed, and when that effect ends. Breaking hits go through choosePowerUpDrop, whose weights come
 * from computeDropWeights; a caught capsule goes to collectPowerUp, which clears clashing effects,
 * applies the new one and adds an icon. The icon then holds the remaining seconds or shots:
 * tickPowerUpHud runs the timed ones down and useWeapon the counted ones. Effects, icons and drop
 * history live in globals shared by these functions, so each play session must begin from a reset.
 */
#include "game/PowerUp.h"

#include "core/Random.h"
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/PlayField.h"
#include "level/Hut.h"
#include "level/PathRider.h"

#include <algorithm>
#include <cmath>

using K = PowerUpKind;

// Indexed by power-up type, so the row order must match the type constants; computeDropWeights
// also uses bare row numbers. A row with seconds runs on time, and a row with none but a use
// count, such as the lasers' 5, runs on shots.
PowerUpType gPowerUpTypes[kPowerUpTypeCount] = {
    {K::InstantBall, 0, 0, 0, 2}, // multi-ball
    {K::TimedBall, 10, 0, 1, 1},  // fire ball
    {K::TimedBall, 10, 0, 0, 1},  // big ball
    {K::TimedBall, 10, 0, 2, 3},  // small ball
    {K::TimedBall, 10, 0, 2, 2},  // missile-launcher ball
    {K::InstantBall, 0, 0, 2, 0}, // faster balls
    {K::InstantBall, 0, 0, 3, 3}, // slower balls
    {K::InstantBall, 0, 0, 1, 3}, // normal balls
    {K::TimedBall, 8, 0, 1, 2},   // homing ball
    {K::Bat, 30, 0, 0, 0},        // catching bat
    {K::InstantBat, 0, 0, 1, 0},  // longer bat
    {K::InstantBat, 0, 0, 0, 3},  // shorter bat
    {K::Bat, 0, 5, 3, 0},         // lasers
    {K::Bat, 0, 10, 3, 1},        // guns
    {K::Bat, 0, 5, 2, 1},         // missiles
    {K::InstantBat, 0, 0, 3, 2},  // normal bat size
    {K::TimedBall, 5, 0, 2, 0},   // game speed x2
    {K::TimedBall, 5, 0, 3, 3},   // game speed x0.5
    {K::Bat, 20, 0, 4, 0},        // shield
    {K::InstantBat, 0, 0, 4, 1},  // extra life
};

// Bat power-ups go in the left list, ball and game speed ones in the right. An icon that has gone
// out stays in its list while it fades, so searches must test active as well as type.
std::vector<std::unique_ptr<PowerUpIcon>> gLeftIcons;
std::vector<std::unique_ptr<PowerUpIcon>> gRightIcons;
std::int32_t gPowerUpBannerType = 0;
float gPowerUpBannerTimer = 0.0f;
// Level clock milliseconds. choosePowerUpDrop also moves this back to shorten the wait, so it
// isn't strictly the moment of the last drop.
std::int32_t gLastDropTime = 0;
std::int32_t gLastBreakTime = 0;
// -1 until the first drop; validType screens that value out before it is used as an index.
std::int32_t gLastDropType = -1;
// Cleared when an extra life is chosen as a drop, whether or not the capsule is then caught, and
// set again by resetPowerUpHud.
bool gExtraLifeAllowed = true;
bool gCatching = false;
bool gShieldOn = false;
float gGameSpeed = 1.0f;

namespace {

std::unique_ptr<PlayEffectHandle> gShieldEffect;

bool validType(int type) {
    return type >= 0 && type < kPowerUpTypeCount;
}

// Every ball in play and every held ball that is not a projectile.
template <typename F> void forEachBall(F&& f) {
    // The next pointer is read after the callback has run, so a callback may change a ball but
    // must not unlink or destroy it.
    if (gPlayField)
        for (Ball* ball = gPlayField->balls.head; ball; ball = ball->next)
            if (!ball->isProjectile())
                f(*ball);
    if (gBat)
        for (Ball* ball = gBat->heldBalls.head; ball; ball = ball->next)
            if (!ball->isProjectile())
                f(*ball);
}

// Held balls + non-projectile balls in play.
int ballTotal() {
    // Counted afresh on each call, because multiBall asks again before every split to keep to its
    // limit.
    return (gBat ? gBat->heldCount : 0) + (gPlayField ? ballsInPlay(*gPlayField) : 0);
}

// Icons of the type go out without undoing what the power-up did.
void deactivateIcons(int type) {
    for (auto* list : {&gLeftIcons, &gRightIcons})
        for (auto& icon : *list)
            if (icon->active && icon->type == type) {
                // Clearing active takes the icon out of every search at once; the fade of 1 leaves
                // it on screen for about a second before tickPowerUpIcon lets it be removed.
                icon->active = false;
                icon->fade = 1.0f;
            }
}

void setBatWeapons(bool on) {
    if (!gBat)
        return;
    gBat->setGuns(on);
    gBat->setMissiles(on);
    gBat->setLasers(on);
}

// The distance a rider has covered from the door: every chord before its current one, plus
// what it travelled on that one.
float riddenDistance(const PathRider& rider) {
    // Example: in segment 1 at subStep 3, this sums all the chords of segment 0, then the first
    // two of segment 1, and adds the part travelled on the third. The lengths are those of
    // straight chords, not of the true curve.
    const PathPointList& path = rider.hut->path;
    float total = 0.0f;
    for (int segment = 0; segment <= rider.segment && segment < path.count; ++segment) {
        Vec3 start = path.points[segment].vec();
        const int chords = segment < rider.segment ? kHutChordsPerSegment : rider.subStep - 1;
        for (int k = 1; k <= chords; ++k) {
            const Vec3 end = path.curvePoint(segment, float(k) / float(kHutChordsPerSegment));
            total += vec3Length(vec3Sub(end, start));
            start = end;
        }
    }
    return total + rider.travelled;
}

// Turns the held place of two split held balls apart by 0.1 each, within [-1, 1]; an overshoot
// past one end goes to the other ball.
void spreadHeldPlaces(float& first, float& copy) {
    // Example: a ball at -0.95 gives -1.05 and -0.85; the overshoot of 0.05 moves the second to
    // -0.80 and the first stops at -1, so they stay 0.2 apart.
    float a = first - 0.1f;
    float b = first + 0.1f;
    if (a < -1.0f) {
        b += -1.0f - a;
        a = -1.0f;
    }
    if (b > 1.0f) {
        a -= b - 1.0f;
        b = 1.0f;
    }
    first = std::clamp(a, -1.0f, 1.0f);
    copy = std::clamp(b, -1.0f, 1.0f);
}

// Applied to both balls in opposite directions, so a split pair in play parts by 45 degrees. The
// held angle below is 45 degrees on the copy alone, which gives the same spread.
constexpr float kSplitAngle = 0.3926991f; // 22.5 degrees
constexpr float kHeldSplitAngle = 0.7853982f;

} // namespace

std::optional<GameSound> powerUpSound(int type) {
    switch (type) {
    case kFireBall:
        return GameSound::FireStart;
    case kBigBall:
    case kLongerBat:
        return GameSound::Grow;
    case kSmallBall:
    case kShorterBat:
        return GameSound::Shrink;
    case kLasers:
    case kGuns:
    case kMissiles:
        return GameSound::Reload;
    default:
        return std::nullopt;
    }
}

float gameSpeed() {
    return gGameSpeed;
}

bool isCatching() {
    return gCatching;
}

// The icon joins its list only after activatePowerUp, which puts out the icons of clashing types
// and often of the same type. Added earlier, the new icon would be put out by its own activation.
void collectPowerUp(const PowerUpCapsule& capsule) {
    const int type = capsule.type;
    if (!validType(type))
        return;
    if (auto sound = powerUpSound(type))
        playGameSound(*sound, 1.0f, 1.0f);
    auto icon = std::make_unique<PowerUpIcon>();
    icon->type = type;
    activatePowerUp(type);
    const PowerUpType& row = gPowerUpTypes[type];
    if (row.kind == K::InstantBall || row.kind == K::InstantBat) {
        // An instant power-up shows its icon for one second without a count. When that second
        // ends, expirePowerUp has no case for these types, so the change itself stays.
        icon->timed = true;
        icon->remaining = 1.0f;
        icon->showCount = false;
    } else {
        // Fire ball gets 10 seconds; guns have no seconds, so the same field holds their 10 shots.
        icon->timed = row.seconds != 0;
        icon->remaining = float(icon->timed ? row.seconds : row.uses);
    }
    const bool batKind = row.kind == K::Bat || row.kind == K::InstantBat;
    (batKind ? gLeftIcons : gRightIcons).push_back(std::move(icon));
    gPowerUpBannerType = type;
    gPowerUpBannerTimer = 5.0f;
}

// Clears whatever can't coexist with the new power-up, then applies it. The order matters:
// expiring after applying would undo the new effect, since both write the same ball, bat and speed
// settings.
void activatePowerUp(int type) {
    // Expiring fire already sets every ball to normal mode; the other two calls are needed to put
    // out their icons.
    auto expireFire = [] {
        expirePowerUp(kFireBall);
        expirePowerUp(kLauncherBall);
        expirePowerUp(kHomingBall);
    };
    auto expireLauncher = [&] {
        expirePowerUp(kBigBall);
        expirePowerUp(kSmallBall);
        expireFire();
    };
    switch (type) {
    // A fire ball is left burning, so size and fire combine. Launcher and homing don't combine
    // with size: each side expires the other.
    case kBigBall:
    case kSmallBall:
        expirePowerUp(kBigBall);
        expirePowerUp(kSmallBall);
        expirePowerUp(kLauncherBall);
        expirePowerUp(kHomingBall);
        break;
    case kNormalBalls:
        deactivateIcons(kFasterBalls);
        deactivateIcons(kSlowGame);
        deactivateIcons(kFastGame);
        gGameSpeed = 1.0f;
        expireLauncher();
        break;
    case kLauncherBall:
    case kHomingBall:
        expireLauncher();
        break;
    case kFireBall:
        expireFire();
        break;
    // Catching and the three weapons exclude one another, and the normal bat ends them all. The
    // longer and shorter bats aren't listed, so they change the size and leave a weapon in place.
    case kCatchingBat:
    case kLasers:
    case kGuns:
    case kMissiles:
    case kNormalBat:
        deactivateIcons(kLasers);
        deactivateIcons(kGuns);
        deactivateIcons(kMissiles);
        deactivateIcons(kCatchingBat);
        gCatching = false;
        setBatWeapons(false);
        break;
    // The speed goes back to 1 first and the other icon goes out, so double and half speed replace
    // each other rather than multiply.
    case kFastGame:
    case kSlowGame:
        deactivateIcons(kSlowGame);
        deactivateIcons(kFastGame);
        gGameSpeed = 1.0f;
        break;
    // The old shield is ended before a new one starts, so catching a second gives a fresh 20
    // seconds, not a longer sum.
    case kShield:
        deactivateIcons(kShield);
        setShield(false);
        break;
    default:
        break;
    }
    applyPowerUp(type);
}

// Only makes the change itself: it neither touches icons nor ends other power-ups. activatePowerUp
// does that first.
void applyPowerUp(int type) {
    switch (type) {
    case kMultiBall:
        multiBall();
        break;
    case kFireBall:
        setBallMode(BallMode::Fire);
        break;
    case kBigBall:
        setBallRadius(kBigBallRadius);
        break;
    case kSmallBall:
        setBallRadius(kSmallBallRadius);
        break;
    case kLauncherBall:
        setBallMode(BallMode::MissileLauncher);
        break;
    case kFasterBalls:
        addBallSpeed(1.0f);
        break;
    case kSlowerBalls:
        addBallSpeed(-1.0f);
        break;
    case kNormalBalls:
        setBallSpeed(kStartBallSpeed);
        break;
    case kHomingBall:
        setBallMode(BallMode::Homing);
        break;
    case kCatchingBat:
        gCatching = true;
        break;
    // Sizes move in quarter steps from 0.75 to 2.0: from 1.0, four longer bats reach the top and
    // one shorter bat the bottom. Quarters are exact in a float, which the equality tests in
    // computeDropWeights depend on.
    case kLongerBat:
        if (gBat)
            gBat->targetSize = std::min(gBat->targetSize + 0.25f, 2.0f);
        break;
    case kShorterBat:
        if (gBat)
            gBat->targetSize = std::max(gBat->targetSize - 0.25f, 0.75f);
        break;
    case kLasers:
        if (gBat)
            gBat->setLasers(true);
        break;
    case kGuns:
        if (gBat)
            gBat->setGuns(true);
        break;
    case kMissiles:
        if (gBat)
            gBat->setMissiles(true);
        break;
    case kNormalBat:
        if (gBat)
            gBat->targetSize = 1.0f;
        break;
    case kFastGame:
        gGameSpeed = 2.0f;
        break;
    case kSlowGame:
        gGameSpeed = 0.5f;
        break;
    case kShield:
        setShield(true);
        break;
    case kExtraLife:
        gainExtraLife();
        break;
    default:
        break;
    }
}

// Puts the icons out and undoes the effect. Types without a case, the instant ones and the bat
// weapons, only lose their icon here.
void expirePowerUp(int type) {
    deactivateIcons(type);
    switch (type) {
    case kFireBall:
        setBallMode(BallMode::Normal);
        break;
    case kBigBall:
    case kSmallBall:
        setBallRadius(kBallRadius);
        break;
    // Only balls still in this mode change, so running out of launcher or homing leaves a burning
    // ball alone; fire, above, resets every mode.
    case kLauncherBall:
        resetBallMode(BallMode::MissileLauncher, BallMode::Normal);
        break;
    case kHomingBall:
        resetBallMode(BallMode::Homing, BallMode::Normal);
        break;
    case kCatchingBat:
        gCatching = false;
        break;
    case kFastGame:
    case kSlowGame:
        gGameSpeed = 1.0f;
        break;
    case kShield:
        setShield(false);
        break;
    default:
        break;
    }
}

// The banner isn't cut off but shortened to its last second. The bat size needs its own line, as
// no type's expiry restores it.
void expireAllPowerUps() {
    if (gPowerUpBannerTimer > 1.0f)
        gPowerUpBannerTimer = 1.0f;
    for (int type = 0; type < kPowerUpTypeCount; ++type)
        expirePowerUp(type);
    if (gBat)
        gBat->targetSize = 1.0f;
}

PowerUpIcon* findPowerUpIcon(int type) {
    for (auto* list : {&gLeftIcons, &gRightIcons})
        for (auto& icon : *list)
            if (icon->active && icon->type == type)
                return icon.get();
    return nullptr;
}

// Falling capsules plus one if the type is in force. Several active icons of one type still add
// only one, and zero means neither falling nor in force.
int powerUpCount(int type) {
    if (!validType(type))
        return 0;
    return gPowerUpTypes[type].capsulesInPlay + (findPowerUpIcon(type) ? 1 : 0);
}

namespace {

// Tells the caller whether a shot may be fired and takes it from the icon's count. The last shot
// also returns true: the fifth laser shot brings 5 down to 0, disarms the bat and still counts,
// and the sixth call finds no active icon.
bool useWeapon(int type) {
    PowerUpIcon* icon = findPowerUpIcon(type);
    if (!icon)
        return false;
    if (!icon->timed) {
        icon->remaining -= 1.0f;
        if (icon->remaining <= 0.0f) {
            icon->active = false;
            icon->fade = 1.0f;
            if (gBat) {
                if (type == kMissiles)
                    gBat->setMissiles(false);
                else if (type == kLasers)
                    gBat->setLasers(false);
                else
                    gBat->setGuns(false);
            }
        }
    }
    return true;
}

} // namespace

bool useMissile() {
    return useWeapon(kMissiles);
}

bool useLaser() {
    return useWeapon(kLasers);
}

bool useGun() {
    return useWeapon(kGuns);
}

void setBallMode(BallMode mode) {
    forEachBall([mode](Ball& ball) { ball.mode = mode; });
}

void resetBallMode(BallMode from, BallMode to) {
    forEachBall([from, to](Ball& ball) {
        if (ball.mode == from)
            ball.mode = to;
    });
}

// Sets the target radius, not the current one.
void setBallRadius(float radius) {
    forEachBall([radius](Ball& ball) { ball.targetRadius = radius; });
}

// The 4 to 15 range is the one the pressure formula in computeDropWeights scales by, so the two
// must change together.
void addBallSpeed(float delta) {
    forEachBall([delta](Ball& ball) { ball.baseSpeed = std::clamp(ball.baseSpeed + delta, 4.0f, 15.0f); });
}

void setBallSpeed(float speed) {
    forEachBall([speed](Ball& ball) { ball.baseSpeed = std::clamp(speed, 4.0f, 15.0f); });
}

// Changes one ball only and adds no icon, so no timer from here ends the effect. The size returns
// to normal, as fire is given without a big ball.
void setRiderBallMode(Ball& ball) {
    if (ball.isProjectile())
        return;
    ball.targetRadius = kBallRadius;
    ball.mode = BallMode::Fire;
}

// A burning ball keeps its fire, any other mode is dropped: the same pairing activatePowerUp
// allows for a big ball.
void setRiderBallRadius(Ball& ball) {
    ball.targetRadius = kBigBallRadius;
    if (ball.mode != BallMode::Fire)
        ball.mode = BallMode::Normal;
}

void setShield(bool on) {
    // The old handle goes first, so at most one shield effect is held. With no effects service the
    // flag below is still set, and the shield counts as on without a visual.
    gShieldEffect.reset();
    if (on)
        if (PlayEffects* effects = playSeams().effects)
            gShieldEffect = effects->startShield(Vec3{0.0f, 0.3f, -8.3f}, 0xFFFFFFFFu, 16.0f, 1.0f);
    gShieldOn = on;
}

void gainExtraLife() {
    PlayRecords* records = playSeams().records;
    if (!records)
        return;
    const std::int32_t lives = records->lives();
    // Lives stop at 4. The earned count rises even then, which raises the score needed before
    // another extra life can drop.
    if (lives < 4)
        records->setLives(lives + 1);
    records->countExtraLifeEarned();
}

void multiBall() {
    if (gPlayField) {
        // The next ball is read before addBall changes the list.
        for (Ball* ball = gPlayField->balls.head; ball;) {
            Ball* const following = ball->next;
            // At 15 balls one more split is allowed, at 16 none, so multi-ball stops at 16 in all.
            if (ballTotal() > 15)
                break;
            if (ball->isProjectile() || !(ball->position.z > -8.0f)) {
                ball = following;
                continue;
            }
            std::unique_ptr<Ball> copy = ball->clone();
            // A ball still riding a hut path can't be split by angle, so its copy gets its own
            // rider on the same path, 1.25 behind. With 3.0 ridden the copy is advanced 1.75; with
            // 1.25 or less it stays where attach put it.
            if (ball->rider && ball->rider->hut) {
                const float behind = riddenDistance(*ball->rider) - 1.25f;
                copy->rider = new PathRider();
                copy->rider->attach(*ball->rider->hut);
                if (behind > 0.0f)
                    copy->rider->advance(behind);
            } else {
                // The copy must be turned first, because the next line overwrites the velocity
                // both are derived from.
                copy->velocity = turnedAboutY(ball->velocity, kSplitAngle);
                ball->velocity = turnedAboutY(ball->velocity, -kSplitAngle);
            }
            gPlayField->addBall(std::move(copy));
            ball = following;
        }
    }
    if (gBat) {
        for (Ball* ball = gBat->heldBalls.head; ball;) {
            Ball* const following = ball->next;
            if (ballTotal() > 15)
                break;
            if (ball->isProjectile()) {
                ball = following;
                continue;
            }
            std::unique_ptr<Ball> copy = ball->clone();
            copy->velocity = turnedAboutY(ball->velocity, kHeldSplitAngle);
            // Held balls also part along the bat, or the copy would sit exactly on the original.
            spreadHeldPlaces(ball->position.x, copy->position.x);
            // release passes ownership to the bat through a raw pointer.
            gBat->holdBall(copy.release());
            ball = following;
        }
    }
}

// The free-ball split of multiBall for one ball, with the same limits: nothing happens at z -8 or
// lower, or with 16 balls already. A rider gets no special treatment here.
void splitBall(Ball& ball) {
    if (!gPlayField || !(ball.position.z > -8.0f) || ballTotal() > 15)
        return;
    std::unique_ptr<Ball> copy = ball.clone();
    copy->velocity = turnedAboutY(ball.velocity, kSplitAngle);
    ball.velocity = turnedAboutY(ball.velocity, -kSplitAngle);
    gPlayField->addBall(std::move(copy));
}

// n is the number of breakable blocks left and t the level clock in milliseconds. Later steps
// mostly multiply, so a weight set to zero usually stays zero; the few plain assignments depend on
// their place in the order.
DropWeights computeDropWeights(int n, std::int32_t t) {
    DropWeights out;
    float* w = out.weight;
    // Grows with the blocks left: 100 give 0.4, 250 or more give 1. It holds back the slowing
    // types when the level is nearly cleared.
    const float a = std::min(1.0f, float(n) * 0.004f);
    // The allowance grows with the square of the time: 0.75 at the start, 2.75 after 50 seconds,
    // 8.75 after 100.
    const float T = playLevelSeconds() / 100.0f;
    const float base = 8.0f * T * T + 0.75f;

    // B, the balls in play and held, doubled for each multi-ball capsule still falling (at most
    // 16); the last ball in play (or the first held) gives the reference speed v.
    int B = ballTotal();
    const Ball* reference = nullptr;
    if (gPlayField)
        for (const Ball* ball = gPlayField->balls.head; ball; ball = ball->next)
            if (!ball->isProjectile())
                reference = ball;
    if (!reference && gBat)
        reference = gBat->heldBalls.head;
    // Example: 3 balls and two falling capsules count as 12; a third capsule makes 24, cut to 16
    // below.
    for (int i = 0; i < gPowerUpTypes[kMultiBall].capsulesInPlay; ++i) {
        if (B >= 16 || B == 0)
            break;
        B *= 2;
    }
    B = std::min(B, 16);
    // Speeds 4 to 15 give each ball a pressure of 0.5 to 1.5, so two balls at 9.5 make 2.0.
    const float v = reference ? reference->baseSpeed : 0.0f;

    // f, the pressure: how much the player has going for them (balls, speed, the power-ups in
    // force, weapons falling or loaded). The slack s is what the level's time allows beyond it.
    float f = float(B) * ((v - 4.0f) / 11.0f + 0.5f);
    if (powerUpCount(kLauncherBall) > 0)
        f *= 1.5f;
    if (powerUpCount(kBigBall) > 0 || powerUpCount(kFireBall) > 0)
        f *= 3.0f;
    if (powerUpCount(kHomingBall) > 0)
        f *= 2.0f;
    // A small ball lowers the pressure, and only once in force; the types above already count
    // while their capsule falls.
    if (findPowerUpIcon(kSmallBall))
        f *= 0.75f;
    if (powerUpCount(kShield) > 0)
        f += 2.0f;
    // A falling weapon counts as a full load: 5 lasers at 2 each or 10 guns at 0.5 match the
    // capsule figures. Once caught it counts by shots left, so 3 lasers add 6.
    auto weaponPressure = [&](int type, float capsule, float perUse) {
        if (gPowerUpTypes[type].capsulesInPlay > 0)
            f += capsule;
        else if (const PowerUpIcon* icon = findPowerUpIcon(type))
            f += perUse * icon->remaining;
    };
    weaponPressure(kMissiles, 10.0f, 2.0f);
    weaponPressure(kLasers, 10.0f, 2.0f);
    weaponPressure(kGuns, 5.0f, 0.5f);
    const float s = base - f;

    // Every type not in force weighs 1 (multi-ball by B instead); the chance h grows with the
    // time since the last drop.
    for (int type = 1; type < kPowerUpTypeCount; ++type)
        w[type] = powerUpCount(type) == 0 ? 1.0f : 0.0f;
    // One ball gives 4, four give 0.5, eight or more give 0.
    w[0] = B == 1 ? 4.0f : std::max(0.0f, 1.0f - float(B) * 0.125f);
    // Three seconds give 0.2 and fifteen give 1. The caller squares the chance, so the early
    // values are rarer than they look.
    float h = float(t - gLastDropTime) / 15000.0f;

    // No slack (the player is doing well): none of the helping types, and drops less often.
    // Much slack: drops sooner, and multi-ball and the three weapons weigh more.
    if (s < 0.0f) {
        // By number: multi-ball, fire, big, launcher and homing balls, longer bat, lasers, guns,
        // missiles and shield.
        for (int type : {0, 1, 2, 4, 8, 10, 12, 13, 14, 18})
            w[type] = 0.0f;
        w[kExtraLife] = 0.5f;
        h *= 0.5f;
    } else if (s > 4.0f) {
        h += 0.2f;
        w[0] *= 4.0f;
        for (int type : {12, 13, 14})
            w[type] *= 3.0f;
    } else {
        if (f <= 2.0f)
            w[0] *= 4.0f;
        h += 0.05f;
    }
    // With few blocks left drops come more often, multi-ball most, then the big, launcher and
    // homing balls and the weapons.
    if (n < 20 && s > -2.0f) {
        // With 10 blocks left g is 1.5: multi-ball weighs 2.25 times as much, the listed types 1.5
        // times, and the chance gains 0.15.
        const float g = 1.0f + 0.05f * float(20 - n);
        w[0] *= g * g;
        for (int type : {2, 4, 8, 12, 13, 14})
            w[type] *= g;
        h += 0.1f * g;
    }
    // The chance is final here; what follows changes only which type is picked.
    out.chance = h;

    // A hut whose path ends in fire or a big ball rules those out, a splitting end halves
    // multi-ball, and a hut with targets left favours the catching bat.
    bool targetsLeft = false;
    if (gPlayField)
        for (const auto& hut : gPlayField->huts) {
            // Applied per hut, so two splitting huts cut multi-ball to a quarter.
            if (hut->endKind == 1 || hut->endKind == 2)
                w[kFireBall] = w[kBigBall] = 0.0f;
            else if (hut->endKind == 3)
                w[kMultiBall] *= 0.5f;
            targetsLeft = targetsLeft || hut->targetCount > 0;
        }
    if (targetsLeft)
        w[kCatchingBat] *= 2.0f;
    // An extra life is likelier with fewer lives and a lower score; never before the score earns
    // the next one (100000 E (E + 1) for E lives earned), and at most one drops in a level.
    const std::int32_t lives = playLives();
    const std::int32_t score = playScore();
    // Example: 2 lives give 0.5, and a score of 500000 halves again, so the weight is multiplied
    // by 2 x 0.25 x 0.5 = 0.25. With 4 lives it becomes zero; the score alone never takes it below
    // a tenth.
    const float lifeFactor = 1.0f - float(lives) * 0.25f;
    w[kExtraLife] *= 2.0f * lifeFactor * lifeFactor *
                     (1.0f - std::min(float(score) * 0.000001f, 0.9f));
    const PlayRecords* records = playSeams().records;
    // After 3 earned lives the score must reach 1200000. Doubles keep the product from overflowing
    // an integer.
    const double E = records ? double(records->extraLivesEarned()) : 0.0;
    if (double(score) < 100000.0 * E * (E + 1.0) || !gExtraLifeAllowed)
        w[kExtraLife] = 0.0f;
    // No bat size the bat already has or is growing to.
    if (gBat) {
        if (gBat->targetSize == 1.0f)
            w[kNormalBat] = 0.0f;
        if (gBat->targetSize == 0.75f)
            w[kShorterBat] = 0.0f;
        if (gBat->targetSize == 2.0f)
            w[kLongerBat] = 0.0f;
    }
    // Ball types by how many balls there are and which ball power-up is in force.
    if (B > 8)
        w[kMultiBall] = w[kFireBall] = w[kBigBall] = w[kHomingBall] = 0.0f;
    if (B < 2)
        w[kFastGame] = 0.0f;
    if (findPowerUpIcon(kFireBall) || findPowerUpIcon(kBigBall)) {
        w[kFireBall] *= 0.25f;
        w[kBigBall] *= 0.25f;
    }
    // Normal balls are offered only while one of these five ball power-ups is in force for them to
    // end.
    if (!findPowerUpIcon(kFireBall) && !findPowerUpIcon(kBigBall) &&
        !findPowerUpIcon(kHomingBall) && !findPowerUpIcon(kLauncherBall) &&
        !findPowerUpIcon(kSmallBall))
        w[kNormalBalls] = 0.0f;
    w[kSlowerBalls] *= a;
    w[kSlowGame] = a * (B >= 3 ? float(B) * 0.25f : 0.0f);
    // Never the same type twice in a row, and gentler drops in a level's first 20 seconds.
    if (validType(gLastDropType))
        w[gLastDropType] = 0.0f;
    if (playLevelSeconds() < 20.0f) {
        w[kHomingBall] *= 0.3f;
        w[kSlowerBalls] *= 0.2f;
        w[kSlowGame] *= 0.1f;
        w[kMultiBall] = 0.0f;
    }
    out.effectiveBalls = float(B);
    out.pressure = f;
    out.slack = s;
    return out;
}

// Returns a capsule at the origin for the caller to place, or null for no drop. The last breakable
// block drops nothing.
std::unique_ptr<PowerUpCapsule> choosePowerUpDrop() {
    if (!gPlayField)
        return nullptr;
    const int n = gPlayField->breakableCount;
    if (n <= 1)
        return nullptr;
    const std::int32_t t = playLevelClockMs();
    // Noted before any of the refusals below, so every break, with or without a drop, puts off the
    // help drop.
    gLastBreakTime = t;
    // No second drop within 2 seconds, but each block broken meanwhile takes 100 ms off the wait,
    // so ten breaks save a second. A negative difference means the level clock has restarted; the
    // stored time is then brought back to just before now.
    if (t - gLastDropTime < 2000) {
        if (t - gLastDropTime < 0)
            gLastDropTime = t - 100;
        else
            gLastDropTime -= 100;
        return nullptr;
    }
    const DropWeights weights = computeDropWeights(n, t);
    const float roll = float(rand15()) / 32767.0f;
    // A chance of 0.5 drops one time in four; 1 or more always passes.
    if (weights.chance * weights.chance < roll)
        return nullptr;
    float sum = 0.0f;
    for (float w : weights.weight)
        if (w > 0.0f)
            sum += w;
    if (!(sum > 0.0f))
        return nullptr;
    // Each type owns a share of 0 to 1 as wide as its weight: weights 1, 1 and 2 end at 0.25, 0.5
    // and 1. Rounding can leave the last end just below 1, so a pick at the very top may choose
    // nothing, hence the check after the loop.
    const float pick = float(rand15()) / 32767.0f;
    float running = 0.0f;
    int chosen = -1;
    for (int type = 0; type < kPowerUpTypeCount; ++type) {
        const float w = weights.weight[type];
        if (!(w > 0.0f))
            continue;
        running += w / sum;
        if (pick <= running) {
            chosen = type;
            break;
        }
    }
    if (chosen < 0)
        return nullptr;
    gLastDropTime = t;
    auto capsule = std::make_unique<PowerUpCapsule>(chosen, Vec3{});
    if (chosen == kExtraLife)
        gExtraLifeAllowed = false;
    gLastDropType = chosen;
    return capsule;
}

// Helps a player who hasn't broken a block for a while with 1 to 40 left. The play field owns the
// capsule; the returned pointer is only for access, and null means no drop.
PowerUpCapsule* dropHelpPowerUp() {
    if (!gPlayField || ballsInPlay(*gPlayField) == 0)
        return nullptr;
    const int n = gPlayField->breakableCount;
    const std::int32_t t = playLevelClockMs();
    if (n > 40 || n <= 0 || t - gLastDropTime < 2000)
        return nullptr;
    // Fewer blocks mean a shorter wait and a start nearer the front of the order below: with 5 or
    // fewer, 15 seconds and one of the first three.
    int candidates = 8;
    std::int32_t interval = 35000;
    if (n <= 5) {
        candidates = 3;
        interval = 15000;
    } else if (n <= 10) {
        candidates = 4;
        interval = 15000;
    } else if (n <= 20) {
        candidates = 5;
        interval = 25000;
    }
    if (t - gLastBreakTime < interval || powerUpCount(kHomingBall) > 0)
        return nullptr;
    static constexpr int kOrder[8] = {kHomingBall, kLauncherBall, kLasers, kMultiBall,
                                      kMissiles,   kGuns,         kBigBall, kFireBall};
    // k is only the starting place; the search runs on through the whole order without wrapping.
    // If lasers are picked but already in force, multi-ball is tried next.
    const int k = int(randomFloat(1.0f) * float(candidates));
    int chosen = -1;
    for (int i = k; i < 8; ++i)
        if (powerUpCount(kOrder[i]) == 0) {
            chosen = kOrder[i];
            break;
        }
    if (chosen < 0)
        return nullptr;
    // Both times are set, so the next help drop waits a full interval again.
    gLastDropTime = gLastBreakTime = t;
    // The three outcomes 0, 1 and 2 become x = -4, 0 and 4.
    const float x = float(int(randomFloat(1.0f) * 3.0f) * 4 - 4);
    PowerUpCapsule* capsule =
        gPlayField->addCapsule(std::make_unique<PowerUpCapsule>(chosen, Vec3{x, 0.0f, 0.0f}));
    gLastDropType = chosen;
    return capsule;
}

// A names array must hold an entry for each type; null clears all the names.
void initPowerUpNames(const char16_t* const* names) {
    for (int type = 0; type < kPowerUpTypeCount; ++type)
        gPowerUpTypes[type].name = names ? names[type] : nullptr;
    gPowerUpBannerType = 0;
    gPowerUpBannerTimer = 0.0f;
}

// Drops the icons at once, without fading and without undoing their effects; expireAllPowerUps
// does the undoing.
void clearPowerUpHud() {
    gLeftIcons.clear();
    gRightIcons.clear();
    for (PowerUpType& row : gPowerUpTypes)
        row.capsulesInPlay = 0;
}

void resetPowerUpHud() {
    clearPowerUpHud();
    gPowerUpBannerType = 0;
    gPowerUpBannerTimer = 0.0f;
    gExtraLifeAllowed = true;
}

// Returns false once an inactive icon has finished fading, which tells tickPowerUpHud to erase it.
bool tickPowerUpIcon(PowerUpIcon& icon, float dt) {
    if (icon.fade > 0.0f) {
        icon.fade -= dt;
        if (!icon.active && icon.fade < 0.0f)
            return false;
    }
    if (icon.x < icon.targetX)
        icon.x = std::min(icon.x + 512.0f * dt, icon.targetX);
    else if (icon.x > icon.targetX)
        icon.x = std::max(icon.x - 512.0f * dt, icon.targetX);
    // Moves stop exactly at the target. Rising y goes at 512 a second, falling y at only 32.
    if (icon.y < icon.targetY)
        icon.y = std::min(icon.y + 512.0f * dt, icon.targetY);
    else if (icon.y > icon.targetY)
        icon.y = std::max(icon.y - 32.0f * dt, icon.targetY);
    if (icon.active && icon.timed && icon.remaining >= 0.0f) {
        icon.remaining -= dt;
        if (icon.remaining <= 0.0f) {
            // Expiry only marks icons and never erases them, so the list tickPowerUpHud is walking
            // stays valid.
            icon.active = false;
            icon.fade = 1.0f;
            expirePowerUp(icon.type);
        }
    }
    return true;
}

void tickPowerUpHud(float dt) {
    if (gPowerUpBannerTimer > 0.0f)
        gPowerUpBannerTimer -= dt;
    for (auto* list : {&gLeftIcons, &gRightIcons}) {
        for (std::size_t i = 0; i < list->size();) {
            if (tickPowerUpIcon(*(*list)[i], dt))
                ++i;
            else
                list->erase(list->begin() + std::ptrdiff_t(i));
        }
    }
    // Slots are recomputed after the removals, so the rest slide up to close gaps: left icons at
    // 240, 288, 336, right ones at 560, 512, 464. A fading icon keeps its slot until erased.
    for (std::size_t i = 0; i < gLeftIcons.size(); ++i)
        gLeftIcons[i]->targetX = 240.0f + 48.0f * float(i);
    for (std::size_t i = 0; i < gRightIcons.size(); ++i)
        gRightIcons[i]->targetX = 560.0f - 48.0f * float(i);
}

void GamePowerUps::onBreakingHit(BlockBody& block, Ball*) {
    std::unique_ptr<PowerUpCapsule> capsule = choosePowerUpDrop();
    if (!capsule || !gPlayField)
        return;
    // The capsule was made at the origin, so it takes the block's position before the play field
    // receives it.
    capsule->placeAt(block.position);
    gPlayField->addCapsule(std::move(capsule));
}

GamePowerUps& gamePowerUps() {
    // Built on the first call and shared by all callers for the rest of the program.
    static GamePowerUps instance;
    return instance;
}

// Whole play on the play field alone: a code-built level with cubes, a bumper, a hut locked by
// a Rail Target, real power-up drops, the bat steered towards the lowest ball and firing its
// weapons. Every step keeps the play field's invariants, and two runs from the start of the
// random stream give identical step-by-step digests.

#include "game/Ball.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/PowerUp.h"
#include "level/BlockIds.h"
#include "level/LevelElement.h"
#include "tools/play_harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Plays a built level step by step with scripted input and compares two runs of the same script.
// In each step run steers the bat, may fire a weapon, offers a help drop, advances the harness,
// checks the invariants and only then records a digest. A run ends at the step limit, on a broken
// invariant, when no breakable block is left or when the lives fall below zero. The tests differ
// in whether the bat follows the ball.
constexpr float kDt = PlayHarness::kStepSeconds;

// There is one digest for each step that passed the invariants; a failing step ends the run
// without one.
struct RunResult {
    std::vector<std::string> digests;
    int score = 0;
    int blocksBroken = 0;
    int capsulesCaught = 0;
    int shots = 0;
    int livesLost = 0;
    bool completed = false;
};

void buildLevel(PlayHarness& h) {
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 8; ++i) {
            ElementSpec spec;
            // The columns run from x -5.25 to 5.25 in steps of 1.5, three blocks high.
            spec.position = Vec3{float(i) * 1.5f - 5.25f, float(row), 5.0f};
            spec.material = std::uint16_t(1 + (i % 3) * 10); // mixed materials
            if (row == 0 && i == 3)
                spec.material = 41; // one unbreakable
            h.addElement(spec);
        }
    ElementSpec bumper;
    bumper.type = kBumperType;
    bumper.position = Vec3{3.0f, 0.0f, 1.0f};
    h.addElement(bumper);
    h.addHut(Vec3{-5.0f, 0.0f, 1.0f}, {Vec3{0, 0, 0}, Vec3{0, 0, 1.5f}, Vec3{0, 0, 3.0f}}, 1);
    ElementSpec target;
    target.type = kRailTargetType;
    target.position = Vec3{-2.0f, 0.0f, 2.0f};
    target.hutLink = 1;
    h.addElement(target);
    h.build();
}

// The lowest ball in front of the bat line, or null.
const Ball* lowestBall(const PlayField& field) {
    const Ball* best = nullptr;
    for (const Ball* b = field.balls.head; b; b = b->next)
        if (!b->isProjectile() && b->position.z > -8.0f &&
            (!best || b->position.z < best->position.z))
            best = b;
    return best;
}

// An empty string means that everything holds; otherwise the text names the first broken rule.
std::string checkInvariants(const PlayHarness& h) {
    std::string failure = h.invariantFailure();
    if (!failure.empty())
        return failure;
    for (const Ball* b = h.field->balls.head; b; b = b->next) {
        const Vec3& p = b->position;
        // Projectiles, balls behind the bat line and balls with a rider are exempt, so the box
        // below needs no lower limit for z.
        if (b->isProjectile() || p.z < -8.0f || b->rider)
            continue;
        const float e = 1e-3f;
        if (p.x < -8.0f - e || p.x > 8.0f + e || p.y < -e || p.y > 10.0f + e || p.z > 8.0f + e)
            return "a ball left the play area";
        if (b->kick + b->speed > 29.0f + e)
            return "a step speed above 29";
    }
    return {};
}

RunResult run(int steps, bool steer) {
    RunResult out;
    PlayHarness h;
    buildLevel(h);
    PlaySeams seams = h.seams.seams();
    // The recorder's seams are copied and only the power-up part is replaced by the real one, so
    // breaks can drop capsules while scores and lives are still recorded.
    seams.powerUps = &gamePowerUps();
    setPlaySeams(seams);
    h.seams.livesValue = 2;
    Bat* bat = h.addBat(0.0f);
    bat->resetPowerUps();
    bat->spawnHeldBall();
    int lastScore = 0;
    for (int i = 0; i < steps; ++i) {
        // Held balls are released at steps 10, 60, 110 and so on, never by chance, which keeps the
        // runs repeatable.
        if (bat->awaitingLaunch && i % 50 == 10)
            bat->launchHeldBalls();
        if (const Ball* target = steer ? lowestBall(*h.field) : nullptr) {
            // The limit shrinks as the bat grows: 6.9 at size 1 and 5.8 at size 2.
            const float limit = 8.0f - 1.1f * bat->sizeFactor;
            // The speed is 20 times the distance to the ball, so from 2 units on the bat moves at
            // its full 40.
            float v = std::clamp((target->position.x - bat->position.x) * 20.0f, -40.0f, 40.0f);
            const float x = bat->position.x + v * kDt;
            if (x > limit)
                v = (limit - bat->position.x) / kDt;
            else if (x < -limit)
                v = (-limit - bat->position.x) / kDt;
            bat->velocity.x = v;
        }
        // The weapons fire now and then, as the play screen fires them on a click.
        if (i % 40 == 0 && !bat->lostBall) {
            ProjectileKind kind = ProjectileKind::Bullet;
            bool fires = false;
            // The mounted flag is tested first, so a use is spent only on a weapon the bat
            // carries, and at most one weapon fires.
            if (bat->gunsOn && useGun()) {
                fires = true;
                bat->markGunFired();
            } else if (bat->lasersOn && useLaser()) {
                fires = true;
                kind = ProjectileKind::LaserBolt;
                bat->markLaserFired();
            } else if (bat->missilesOn && useMissile()) {
                fires = true;
                kind = ProjectileKind::Missile;
                bat->markMissileFired();
            }
            if (fires) {
                const bool missile = kind == ProjectileKind::Missile;
                h.field->addBall(makeWeaponShot(
                    kind, missile ? 0.5f : 0.15f,
                    vec3Add(bat->position, Vec3{0.0f, 0.1f, 0.5f}),
                    missile ? Vec3{0.0f, 1.0f, 1.0f} : Vec3{0.0f, 0.0f, 1.0f}));
                ++out.shots;
            }
        }
        if (!bat->lostBall)
            dropHelpPowerUp();
        const int livesBefore = h.seams.livesValue;
        h.step();
        if (h.seams.livesValue < livesBefore)
            ++out.livesLost;
        const std::string failure = checkInvariants(h);
        // The check comes before the digest, and the loop stops at the first failure instead of
        // reporting every later step.
        if (!failure.empty()) {
            ADD_FAILURE() << "step " << i << ": " << failure;
            break;
        }
        EXPECT_GE(h.seams.scoreValue, lastScore) << "step " << i;
        lastScore = h.seams.scoreValue;
        out.digests.push_back(h.digest());
        // Completion is tested before the lives, so a last block broken in the step that ends the
        // game still counts as completed.
        if (h.field->breakableCount == 0) {
            out.completed = true;
            break;
        }
        if (h.seams.livesValue < 0)
            break;
    }
    out.score = h.seams.scoreValue;
    out.blocksBroken = h.seams.blocksDestroyed;
    out.capsulesCaught = h.seams.capsulesCaught;
    return out;
}

TEST(PlayScenario, TwoRunsGiveIdenticalDigestsAndKeepTheInvariants) {
    const RunResult first = run(12000, true);
    const RunResult second = run(12000, true);
    // Equal lengths are required first, because the loop indexes both lists by the first one's
    // size.
    ASSERT_EQ(first.digests.size(), second.digests.size());
    for (std::size_t i = 0; i < first.digests.size(); ++i)
        ASSERT_EQ(first.digests[i], second.digests[i]) << "step " << i;
    EXPECT_EQ(first.score, second.score);
    EXPECT_GT(first.score, 0);
    EXPECT_GT(first.blocksBroken, 5);
    ::testing::Test::RecordProperty("score", first.score);
    ::testing::Test::RecordProperty("capsules", first.capsulesCaught);
    ::testing::Test::RecordProperty("shots", first.shots);
}

// The bat is never steered here, but it still launches held balls and fires any weapons it has.
TEST(PlayScenario, AStillBatLosesItsBallsToTheGameOverTheSameWayTwice) {
    const RunResult first = run(40000, false);
    const RunResult second = run(40000, false);
    ASSERT_EQ(first.digests.size(), second.digests.size());
    for (std::size_t i = 0; i < first.digests.size(); ++i)
        ASSERT_EQ(first.digests[i], second.digests[i]) << "step " << i;
    EXPECT_GE(first.livesLost, 1);
}

} // namespace

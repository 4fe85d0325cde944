// Every play scenario runs the same way twice: each is set up on a fresh harness (the random
// stream from its start) and stepped in the play screen's order; the step-by-step digests of
// the two runs must be identical, and the play field's invariants hold in every step.

#include "game/Ball.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/PowerUp.h"
#include "level/LevelElement.h"
#include "tools/play_harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The setup is called once for each of the two runs, so it must build everything from the harness
// it is given and keep nothing between calls. The step count is also the exact number of digests a
// good run has to yield.
struct Scenario {
    const char* name;
    std::function<void(PlayHarness&)> setUp;
    int steps;
};

void cube(PlayHarness& h, float x, float z) {
    ElementSpec spec;
    spec.position = Vec3{x, 0.0f, z};
    h.addElement(spec);
}

// Returns one digest for each step that kept the invariants. A failing step ends the run before
// its digest is stored, so the caller sees a shorter list: a failure at step 12 leaves 12 entries,
// for steps 0 to 11.
std::vector<std::string> play(const Scenario& scenario) {
    PlayHarness h;
    PlaySeams seams = h.seams.seams();
    // The game's own power-ups replace the harness's entry, and the seams are installed before the
    // setup runs so that whatever it creates already finds them.
    seams.powerUps = &gamePowerUps();
    setPlaySeams(seams);
    scenario.setUp(h);
    std::vector<std::string> digests;
    // Launches are tried at steps 30, 90, 150 and so on, before the step itself, so they show in
    // that same step's digest. A run of 900 steps has 15 such chances, the last at step 870.
    for (int i = 0; i < scenario.steps; ++i) {
        // The player launches a waiting ball now and then.
        if (gBat && gBat->awaitingLaunch && i % 60 == 30)
            gBat->launchHeldBalls();
        h.step();
        const std::string failure = h.invariantFailure();
        EXPECT_EQ(failure, "") << scenario.name << " step " << i;
        if (!failure.empty())
            break;
        digests.push_back(h.digest());
    }
    return digests;
}

const Scenario kScenarios[] = {
    {"straight hit",
     [](PlayHarness& h) {
         cube(h, 0.0f, 4.0f);
         h.build();
         h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
     },
     120},
    {"fire-ball combo",
     [](PlayHarness& h) {
         for (float z : {3.0f, 5.0f, 7.0f})
             cube(h, 0.0f, z);
         h.build();
         h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.3f, 0.0f, 6.0f})->mode = BallMode::Fire;
     },
     300},
    {"bumper",
     [](PlayHarness& h) {
         ElementSpec spec;
         spec.type = kBumperType;
         spec.position = Vec3{0.0f, 0.0f, 3.0f};
         h.addElement(spec);
         h.build();
         h.addRealBall(Vec3{0.1f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
     },
     300},
    {"stuck ball",
     [](PlayHarness& h) {
         // Two planes face each other, one normal up and one down, with the ball starting at
         // height 0.25. This setup adds no elements and makes no build call.
         h.field->addBoundaryPlane(BoundaryPlane{Vec3{0.0f, 1.0f, 0.0f}, 0.0f});
         h.field->addBoundaryPlane(BoundaryPlane{Vec3{0.0f, -1.0f, 0.0f}, -0.5f});
         h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{6.0f, 0.0f, 1.0f});
     },
     40},
    {"lost ball, burn and a new ball",
     [](PlayHarness& h) {
         cube(h, 0.0f, 6.0f);
         h.build();
         h.seams.livesValue = 1;
         h.addBat(6.0f);
         h.addRealBall(Vec3{0.0f, 0.25f, -6.0f}, Vec3{0.5f, 0.0f, -6.0f});
     },
     900},
    {"shield",
     [](PlayHarness& h) {
         cube(h, 0.0f, 6.0f);
         h.build();
         h.addBat(6.0f);
         setShield(true);
         h.addRealBall(Vec3{0.0f, 0.25f, -7.0f}, Vec3{1.0f, 0.0f, -6.0f});
     },
     300},
    {"catching and launching",
     [](PlayHarness& h) {
         cube(h, 0.0f, 6.0f);
         h.build();
         h.addBat(0.0f);
         // Catching is a global flag rather than part of the harness, so the setup turns it on
         // itself for both runs.
         gCatching = true;
         h.addRealBall(Vec3{0.4f, 0.25f, -5.0f}, Vec3{0.0f, 0.0f, -6.0f});
     },
     400},
    {"hut ride with a split",
     [](PlayHarness& h) {
         h.addHut(Vec3{0.0f, 0.0f, 2.0f}, {Vec3{0, 0, 0}, Vec3{0, 0, 1.5f}, Vec3{0, 0, 3.0f}}, 3);
         cube(h, -5.0f, 6.0f);
         h.build();
         h.addRealBall(Vec3{0.0f, 0.25f, -1.0f}, Vec3{0.0f, 0.0f, 6.0f});
     },
     300},
    {"capsules caught",
     [](PlayHarness& h) {
         cube(h, 0.0f, 6.0f);
         h.build();
         h.addBat(0.0f);
         h.addRealBall(Vec3{3.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
         // The type number is also the offset along z, so different types start at different
         // places: type 2 would start at z -5.
         for (int type : {kMultiBall, kFireBall, kGuns, kLongerBat})
             h.field->addCapsule(
                 std::make_unique<PowerUpCapsule>(type, Vec3{0.0f, 1.0f, -3.0f - float(type)}));
     },
     600},
};

TEST(ScenarioDeterminism, EveryScenarioRunsTheSameTwice) {
    for (const Scenario& scenario : kScenarios) {
        // Both runs share one process, so global state left over from the first can show up as a
        // difference in the second.
        const std::vector<std::string> first = play(scenario);
        const std::vector<std::string> second = play(scenario);
        // Without this check, two runs that broke off at the same step would still compare equal.
        // It also stops the test before an empty list could reach front() and back().
        ASSERT_EQ(first.size(), std::size_t(scenario.steps)) << scenario.name;
        ASSERT_EQ(first.size(), second.size()) << scenario.name;
        for (std::size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(first[i], second[i]) << scenario.name << " step " << i;
        // Something happened: the state changed over the run.
        EXPECT_NE(first.front(), first.back()) << scenario.name;
    }
}

} // namespace

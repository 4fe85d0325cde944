/*
 * Plays the game's play screen without a window and checks what comes out of it. A test places
 * cubes, starts the level, feeds input through the host, the key queue or onCommand, and advances
 * time by stepping, usually 16 ms at a time. Results are read from shared globals such as
 * gPlayState, gBat and gPlayCamera and from what the host, seams and renderer recorded. Cubes have
 * to be added before start, because starting builds the field from them, and gBat can be used only
 * once a level has begun. Most waiting loops carry a step limit, so a condition that never comes
 * true fails an expectation instead of hanging the run.
 */
#include "tools/play_harness/HeadlessPlay.h"

#include "game/Ball.h"
#include "game/Bat.h"
#include "game/PlayCamera.h"
#include "game/PlayField.h"
#include "game/PowerUp.h"
#include "level/Level.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Built as 16 times 0.001f so that the countdown helper subtracts the float value of a 16 ms step;
// another spelling of 0.016 could round differently and shift a step count by one.
constexpr float kDt = 16 * 0.001f;

// Steps a countdown of `seconds` takes by the screen's rule: minus dt each step until below 0.
int stepsBelowZero(float seconds) {
    int n = 0;
    // Repeats the subtraction instead of dividing, so rounding builds up as it does in a real
    // countdown. 0.25 s leaves 0.01 after 15 steps and goes negative on step 16. For 2.0 s the
    // quotient is exactly 125, so float rounding decides whether one more step is needed. A value
    // of exactly 0 still takes another step.
    while (seconds >= 0.0f) {
        seconds -= kDt;
        ++n;
    }
    return n;
}

bool contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

void addCube(HeadlessPlay& p, float x, float z, std::uint16_t material) {
    ElementSpec spec;
    spec.type = 1;
    spec.material = material;
    spec.position = Vec3{x, 0.0f, z};
    p.harness.addElement(spec);
}

// Projectiles share the list with the balls, so they are skipped here. The result is null when no
// real ball exists, which is why callers check it before use. The pointer refers to the field's
// own ball and is good only while that ball stays in play.
Ball* firstBall(HeadlessPlay& p) {
    for (Ball* b = p.harness.field->balls.head; b; b = b->next)
        if (!b->isProjectile())
            return b;
    return nullptr;
}

TEST(PlayScreen, LevelStartBuildsTheFieldAndPutsABallOnTheBat) {
    HeadlessPlay p;
    addCube(p, 0.0f, 4.0f, 1);
    p.start(PlayMode::TestPlay, 4);
    ASSERT_NE(gBat, nullptr);
    EXPECT_EQ(p.harness.field->breakableCount, 1);
    EXPECT_EQ(gBat->heldCount, 1);
    EXPECT_FALSE(gBat->lostBall);
    EXPECT_EQ(gPlayCamera.cameraPreset, 0);
    EXPECT_FALSE(gPlayCamera.cameraMoving);
    EXPECT_FALSE(gPlayState.paused);
    EXPECT_TRUE(contains(p.host.uiAnimations, 37));
    EXPECT_TRUE(contains(p.host.uiAnimations, 29));
    EXPECT_EQ(p.screen->camera().fov, 0.52358335f);
    EXPECT_EQ(p.screen->camera().nearClip, 8.0f);
    EXPECT_EQ(p.host.musicRequests, (std::vector<int>{themeWorldBank(int(kDefaultTheme))}));
}

TEST(PlayScreen, ALevelWithoutBreakableBlocksCompletesTwoSecondsAfterPlayStarts) {
    HeadlessPlay p;
    addCube(p, 0.0f, 4.0f, 41); // unbreakable only
    p.start(PlayMode::TestPlay, 4);
    // The first running step starts the delay; completion comes when it falls below 0.
    const int expected = 1 + stepsBelowZero(2.0f);
    int steps = 0;
    while (!p.levelOver() && steps < 1000) {
        p.step();
        ++steps;
        if (steps == 1) {
            EXPECT_EQ(gPlayState.completeDelay, 2.0f);
        }
    }
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(p.host.completions.size(), 1u);
    EXPECT_EQ(p.host.levelsCompleted, 1);
    EXPECT_EQ(p.host.results, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_TRUE(contains(p.host.uiAnimations, 44));
    EXPECT_TRUE(contains(p.host.uiAnimations, 30));
    EXPECT_EQ(p.host.musicRequests.back(), -1);
    // Over: nothing more completes, and the camera flies (or holds the preset without paths).
    for (int i = 0; i < 50; ++i)
        p.step();
    EXPECT_EQ(p.host.completions.size(), 1u);
    EXPECT_TRUE(gPlayCamera.followingPath);
}

TEST(PlayScreen, CompletionWaitsWhileTheBatBurns) {
    HeadlessPlay p;
    addCube(p, 0.0f, 4.0f, 41);
    p.start(PlayMode::TestPlay, 4);
    // Started by hand, with no ball actually lost, so that the burn and the wish to complete the
    // level overlap from the first step.
    gBat->resetPowerUps(); // the lost-ball sequence runs
    // 200 steps stay inside the burn, which lasts 250 steps. A negative completeDelay means the
    // delay is not armed, so the burn holds back the start of the delay and not merely its end.
    for (int i = 0; i < 200; ++i) {
        p.step();
        ASSERT_LT(gPlayState.completeDelay, 0.0f);
        ASSERT_FALSE(p.levelOver());
    }
    int steps = 0;
    while (!p.levelOver() && steps < 1000) {
        p.step();
        ++steps;
    }
    EXPECT_TRUE(p.levelOver());
    // The burn still costs its life even though the level had nothing left to break; completion
    // comes afterwards.
    EXPECT_EQ(p.harness.seams.livesValue, 3);
}

TEST(PlayScreen, OneLostBallResetsThePowerUpsOnceAndAHeldBallIsNeverLost) {
    HeadlessPlay p;
    addCube(p, -6.0f, 6.0f, 1); // something left to break, out of the ball's way
    p.start(PlayMode::TestPlay, 4);
    p.pressLeft();
    p.step();
    ASSERT_NE(firstBall(p), nullptr);
    int resets = 0;
    bool wasLost = false;
    int lostAt = -1;
    // The loop ends on the step that first reports the loss, so the lives check below sees the
    // moment before the burn has taken its toll. 3000 steps are 48 seconds of play.
    for (int i = 0; i < 3000 && lostAt < 0; ++i) {
        p.host.mouseMotion = 400.0f; // the bat runs to the right, away from the ball
        p.step();
        if (gBat->lostBall && !wasLost) {
            ++resets;
            lostAt = i;
        }
        // Remembering the previous state counts only changes from not lost to lost. The value
        // carries over into the burn loop, so the long stretch with lostBall set adds nothing to
        // resets, while a second loss would.
        wasLost = gBat->lostBall;
    }
    ASSERT_GE(lostAt, 0) << "the ball was never lost";
    EXPECT_EQ(p.harness.seams.livesValue, 4);
    // The burn: 250 steps, then one life less and a new ball waiting on the bat.
    int burn = 0;
    while (gBat->lostBall && burn < 400) {
        p.host.mouseMotion = 0.0f;
        p.step();
        ++burn;
        if (gBat->lostBall && !wasLost)
            ++resets;
        wasLost = gBat->lostBall;
    }
    // The burn loop therefore counts 249 steps, and the losing step makes 250, or 4 seconds at 16
    // ms each.
    EXPECT_EQ(burn + 1, 250); // the step that lost the ball burnt first
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(p.harness.seams.livesValue, 3);
    EXPECT_EQ(gBat->heldCount, 1);
    EXPECT_TRUE(gBat->awaitingLaunch);
    // The held ball waits as long as it likes: no life is lost for it.
    for (int i = 0; i < 500; ++i) {
        p.step();
        ASSERT_FALSE(gBat->lostBall) << "step " << i;
    }
    EXPECT_EQ(p.harness.seams.livesValue, 3);
    ASSERT_EQ(p.invariantFailure(), "");
}

TEST(PlayScreen, IntroPauseAndResumeCountdowns) {
    HeadlessPlay p;
    addCube(p, 0.0f, 4.0f, 1);
    p.start(PlayMode::WorldGame, 4);
    // Without a player: the full intro panel, paused, the mouse released.
    EXPECT_TRUE(gPlayState.paused);
    EXPECT_EQ(gPlayState.introState, 2);
    EXPECT_TRUE(contains(p.host.uiAnimations, 83));
    // Escape during the full intro does nothing.
    p.pushKey(kInputEscape);
    p.step();
    // -1 stands for no countdown running, so Escape has neither started a resume nor closed the
    // panel.
    EXPECT_EQ(gPlayState.resumeDelay, -1.0f);
    // 176 closes the intro with a 0.25 s countdown.
    p.screen->onCommand(176);
    EXPECT_EQ(gPlayState.introState, 0);
    int steps = 0;
    while (gPlayState.paused && steps < 100) {
        p.step();
        ++steps;
    }
    // 0.25 s at 0.016 s a step gives 16 steps.
    EXPECT_EQ(steps, stepsBelowZero(0.25f));
    // The pause menu: Escape, then the world stands still while the camera flies.
    p.pressLeft();
    p.step();
    Ball* ball = firstBall(p);
    ASSERT_NE(ball, nullptr);
    // Emptied so that the comparison below can demand exactly the pause menu's two animations, in
    // their order, without those left from the intro.
    p.host.uiAnimations.clear();
    p.pushKey(kInputEscape);
    p.step();
    EXPECT_TRUE(gPlayState.paused);
    EXPECT_EQ(gPlayState.resumeDelay, -1.0f);
    EXPECT_EQ(p.host.uiAnimations, (std::vector<int>{42, 51}));
    EXPECT_EQ(p.host.mouseCaptures.back(), false);
    const Vec3 held = ball->position;
    for (int i = 0; i < 30; ++i)
        p.step();
    EXPECT_EQ(ball->position.z, held.z);
    EXPECT_TRUE(gPlayCamera.followingPath);
    // 188 resumes after 1.3 s with a ring flash on every ball.
    const std::size_t flashes = p.harness.seams.repeatingFlashes.size();
    p.screen->onCommand(188);
    EXPECT_EQ(p.harness.seams.repeatingFlashes.size(), flashes + 1);
    steps = 0;
    while (gPlayState.paused && steps < 200) {
        p.step();
        ++steps;
    }
    // 1.3 / 0.016 is 81.25, so the pause lifts on step 82. The position is compared only after one
    // further step, which runs wholly unpaused.
    EXPECT_EQ(steps, stepsBelowZero(1.3f));
    p.step();
    EXPECT_NE(ball->position.z, held.z);
    // Back from the flight: the preset at once.
    EXPECT_FALSE(gPlayCamera.followingPath);
    EXPECT_EQ(p.screen->camera().transform.translation.z, kCameraPresets[0].eye.z);
}

TEST(PlayScreen, TheHelpPanelFreezesWorldCameraAndFadeUntilClosed) {
    HeadlessPlay p;
    addCube(p, 0.0f, 4.0f, 1);
    p.start(PlayMode::TestPlay, 4);
    p.pressLeft();
    p.step();
    // helpDelay has three meanings: a positive value counts down to the panel, exactly 0 means the
    // panel is open, and -1 means no help is due. The short 0.05 replaces a long wait. The fade
    // and the preset change are set up as well, so there is something for the panel to freeze.
    gPlayState.helpDelay = 0.05f;
    gPlayState.fadeActive = true;
    gPlayState.fadeAlpha = 0.8f;
    setCameraPreset(8, false);
    int steps = 0;
    while (gPlayState.helpDelay != 0.0f && steps < 20) {
        p.step();
        ++steps;
    }
    ASSERT_EQ(gPlayState.helpDelay, 0.0f);
    EXPECT_TRUE(contains(p.host.uiAnimations, 84));
    Ball* ball = firstBall(p);
    ASSERT_NE(ball, nullptr);
    const Vec3 at = ball->position;
    const Vec3 eye = gPlayCamera.cameraEye;
    const float fade = gPlayState.fadeAlpha;
    for (int i = 0; i < 100; ++i)
        p.step();
    EXPECT_EQ(ball->position.z, at.z);
    EXPECT_EQ(gPlayCamera.cameraEye.y, eye.y);
    EXPECT_EQ(gPlayState.fadeAlpha, fade);
    // 237 closes it: paused with a 1.3 s countdown, no further help.
    p.screen->onCommand(237);
    EXPECT_TRUE(gPlayState.paused);
    EXPECT_EQ(gPlayState.helpDelay, -1.0f);
    EXPECT_EQ(gPlayState.resumeDelay, 1.3f);
    // 100 steps cover the 82 of the 1.3 s countdown and leave some for the ball to move again.
    for (int i = 0; i < 100; ++i)
        p.step();
    EXPECT_FALSE(gPlayState.paused);
    EXPECT_NE(ball->position.z, at.z);
}

TEST(PlayScreen, SpaceTakesAThumbnailInTestPlayAndFreezesPlayMeanwhile) {
    HeadlessPlay p;
    addCube(p, 0.0f, 6.0f, 1);
    p.start(PlayMode::TestPlay, 4);
    p.pressLeft();
    p.step();
    Ball* ball = firstBall(p);
    ASSERT_NE(ball, nullptr);
    p.pushKey(' ');
    p.step();
    // captureDelay marks a capture in progress and is not waited out: the request already goes to
    // the host on the next step, and the value returns to 0 once the frame has arrived.
    EXPECT_EQ(p.screen->capture().captureDelay, 1.0f);
    EXPECT_FALSE(p.host.captureElementVisible);
    // While the capture runs the overlay draws nothing: the frame holds the 3D scene only.
    p.harness.renderer.clearCalls();
    p.screen->drawOverlay(p.harness.renderer);
    EXPECT_TRUE(p.harness.renderer.calls.empty());
    const Vec3 at = ball->position;
    // Cleared first, so that finding it set after the step shows that the capture marks the level
    // as changed.
    p.harness.level->modified = false;
    p.step();
    EXPECT_EQ(p.host.captureRequests, 1);
    EXPECT_TRUE(p.harness.level->modified);
    p.pushKey(' '); // a second Space waits in the queue while the capture runs
    p.step();
    EXPECT_EQ(ball->position.z, at.z);
    ASSERT_TRUE(p.host.grabFrame(0x00336699u));
    p.step();
    EXPECT_EQ(p.screen->capture().previewTime, 2.0f);
    EXPECT_TRUE(p.host.captureElementVisible);
    p.harness.renderer.clearCalls();
    p.screen->drawOverlay(p.harness.renderer);
    EXPECT_EQ(p.harness.renderer.countOf("drawSpriteTinted"), 1);
    EXPECT_EQ(p.harness.renderer.countOf("drawLineWidth"), 4);
    ASSERT_TRUE(p.harness.level->preview.pixels);
    // The grabbed pixel has a zero top byte and the stored one has 0xFF there: the preview is made
    // opaque while the colour 336699 is kept.
    EXPECT_EQ(p.harness.level->preview.pixels[0], 0xFF336699u);
    EXPECT_EQ(p.host.captureRequests, 1);
    EXPECT_EQ(p.screen->capture().captureDelay, 0.0f);
    p.step();
    EXPECT_NE(ball->position.z, at.z);
    // The queued second Space was read once play went on: a new capture started.
    EXPECT_EQ(p.screen->capture().captureDelay, 1.0f);
}

TEST(PlayScreen, SpaceOpensThePauseMenuOutsideTestPlay) {
    HeadlessPlay p;
    addCube(p, 0.0f, 6.0f, 1);
    p.start(PlayMode::UserLevel, 4);
    p.screen->onCommand(176);
    // 30 steps outlast the 16 of the intro's closing countdown, so the Space below meets running
    // play.
    for (int i = 0; i < 30; ++i)
        p.step();
    ASSERT_FALSE(gPlayState.paused);
    p.pushKey(' ');
    p.step();
    EXPECT_TRUE(gPlayState.paused);
    EXPECT_EQ(p.screen->capture().captureDelay, 0.0f);
    EXPECT_EQ(p.host.captureRequests, 0);
}

TEST(PlayScreen, AmbientLoopsFollowTheBallsAndRetryARefusedStart) {
    HeadlessPlay p;
    addCube(p, 0.0f, 6.0f, 1);
    p.start(PlayMode::TestPlay, 4);
    p.pressLeft();
    p.step();
    Ball* ball = firstBall(p);
    ASSERT_NE(ball, nullptr);
    struct Case {
        BallMode mode;
        float radius;
        AmbientLoop loop;
    } cases[] = {
        {BallMode::Fire, 0.5f, AmbientLoop::FireCrackle}, // a big fire ball is fire only
        {BallMode::Homing, 0.5f, AmbientLoop::Bowling},   // a homing big ball is big
        {BallMode::Homing, 0.25f, AmbientLoop::Sonar},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that a size of 1 proves a single loop started, even for a ball
        // that is both big and in a special mode.
        p.host.loopsStarted.clear();
        ball->mode = c.mode;
        // Current, drawn and target radius are set together, so that the ball is already at its
        // goal size and the chosen case holds during the step.
        ball->radius = ball->drawRadius = ball->targetRadius = c.radius;
        p.step();
        ASSERT_EQ(p.host.loopsStarted.size(), 1u);
        EXPECT_EQ(p.host.loopsStarted[0], c.loop);
        // Faded out and stopped once the ball no longer triggers it.
        ball->mode = BallMode::Normal;
        ball->radius = ball->drawRadius = ball->targetRadius = 0.25f;
        for (int i = 0; i < 10; ++i)
            p.step();
        for (int v : gPlayState.ambientVoice)
            EXPECT_EQ(v, -1);
    }
    p.host.refuseLoops = true;
    gShieldOn = true;
    // The refused start must leave the voice at -1, the mark for no voice. That lets the next step
    // try again; a stored failure would keep the loop silent for as long as the shield is on.
    p.step();
    EXPECT_EQ(gPlayState.ambientVoice[int(AmbientLoop::ForceField)], -1);
    p.host.refuseLoops = false;
    p.step();
    EXPECT_GE(gPlayState.ambientVoice[int(AmbientLoop::ForceField)], 0);
    gShieldOn = false;
    // No step runs after the shield goes off, so it is deactivate itself that must give up the
    // voice, not the fade-out seen above.
    p.screen->deactivate(0);
    EXPECT_EQ(gPlayState.ambientVoice[int(AmbientLoop::ForceField)], -1);
}

TEST(PlayScreen, TheDemoLaunchesAndFiresByItselfAndReadsNoKeys) {
    HeadlessPlay p;
    p.buildBusyLevel();
    p.start(PlayMode::WorldGame, 4, true, kFrontEndScreenId);
    EXPECT_FALSE(gPlayState.paused);
    p.pushKey('3');
    for (int i = 0; i < 2000; ++i) {
        p.step();
        ASSERT_EQ(p.invariantFailure(), "") << "step " << i;
    }
    // The key pushed before the loop is still queued after 2000 steps, which shows the demo left
    // it unread.
    EXPECT_EQ(gInput->keyCount, 1);
    EXPECT_EQ(gPlayCamera.cameraPreset, 0);
    EXPECT_EQ(gBat->heldCount, 0);
    EXPECT_GT(p.harness.seams.scoreValue, 0);
    EXPECT_EQ(p.host.musicRequests.size(), 0u);
    EXPECT_EQ(p.harness.seams.livesValue, 4); // balls bounce at the bat line in the demo
}

TEST(PlayScreen, LeavingCommandsGoBackToTheEditorInTestPlay) {
    HeadlessPlay p;
    addCube(p, 0.0f, 6.0f, 1);
    p.start(PlayMode::TestPlay, 4);
    int switched = -1;
    // The handler is a lambda without captures, so it reaches the local variable through a static
    // pointer, which needs no capture.
    static int* target = nullptr;
    target = &switched;
    const ScreenSwitchHandler previous =
        setScreenSwitchHandler([](int screen) { *target = screen; });
    for (int id : {178, 193, 195, 202}) {
        switched = -1;
        p.screen->onCommand(id);
        EXPECT_EQ(switched, kScreenEditor) << id;
        // The command leaves the screen in its switching state; clearing it gives each id a fresh
        // start.
        p.screen->clearSwitching();
    }
    gPlayMode = PlayMode::UserLevel;
    p.screen->onCommand(193);
    EXPECT_EQ(switched, kScreenFrontEnd);
    // While switching, the play stands still.
    const long before = p.screen->levelSteps();
    p.step();
    EXPECT_EQ(p.screen->levelSteps(), before);
    // Put back before the test ends, because the installed handler writes through a pointer to a
    // local variable of this test.
    setScreenSwitchHandler(previous);
    // Ids outside the table do nothing.
    p.screen->clearSwitching();
    p.screen->onCommand(39);
    p.screen->onCommand(238);
    p.screen->onCommand(0x7000);
}

TEST(PlayScreen, RetryFadesOutAndRestartsTheLevel) {
    HeadlessPlay p;
    addCube(p, 0.0f, 6.0f, 1);
    p.start(PlayMode::TestPlay, 4);
    p.harness.seams.livesValue = 1;
    p.screen->onCommand(194);
    EXPECT_EQ(p.harness.seams.livesValue, 4);
    EXPECT_TRUE(gPlayState.fadeOut);
    // Read after the command, so the one extra reset belongs to the restart at the end of the
    // fade-out. The lives, by contrast, are refilled by the command at once.
    const int resets = p.host.levelStatResets;
    int steps = 0;
    while (gPlayState.fadeOut && steps < 200) {
        p.step();
        ++steps;
    }
    EXPECT_EQ(p.host.levelStatResets, resets + 1);
    EXPECT_TRUE(gPlayState.fadeActive);
    // steps runs on from the first loop, so 400 limits the fade-out and fade-in together.
    while (gPlayState.fadeActive && steps < 400) {
        p.step();
        ++steps;
    }
    EXPECT_FALSE(gPlayState.fadeActive);
    EXPECT_EQ(gBat->heldCount, 1);
}

} // namespace

namespace {

// One whole level of the busy test level in test play, steered by the harness autopilot, with
// every invariant checked every step; a digest every 1000 steps and at the end.
std::vector<std::string> playWholeLevel(long& completedAt, int& breakableAtStart,
                                        std::int32_t& destroyed, std::int32_t& score) {
    HeadlessPlay p;
    p.buildBusyLevel();
    p.start(PlayMode::TestPlay, 4);
    breakableAtStart = p.harness.field->breakableCount;
    std::vector<std::string> digests;
    completedAt = -1;
    // 300000 ms / 16 gives 18750 steps.
    const long bound = 5 * 60 * 1000 / 16; // five minutes of play
    for (long i = 0; i < bound && !p.levelOver(); ++i) {
        p.step(true);
        const std::string failure = p.invariantFailure();
        if (!failure.empty()) {
            // ADD_FAILURE with a break is used because GoogleTest's ASSERT macros return without a
            // value and cannot stand in a function that returns the digests.
            ADD_FAILURE() << "step " << i << ": " << failure;
            break;
        }
        if (i % 1000 == 0)
            digests.push_back(p.digest());
    }
    // If the level is not over, completedAt stays at -1, which the caller's check for a value
    // above 0 turns into a failure.
    if (p.levelOver())
        completedAt = p.steps();
    digests.push_back(p.digest());
    destroyed = p.harness.seams.blocksDestroyed;
    score = p.harness.seams.scoreValue;
    EXPECT_EQ(p.harness.field->breakableCount, 0);
    return digests;
}

// Both runs share one process, so equal digests require that play is deterministic and that the
// first run leaves nothing in the globals that changes the second. Digests taken along the way
// help to narrow down where two runs part.
TEST(WholeLevel, PlaysToTheEndTwiceWithIdenticalDigests) {
    long first = 0, second = 0;
    int breakable1 = 0, breakable2 = 0;
    std::int32_t destroyed1 = 0, destroyed2 = 0, score1 = 0, score2 = 0;
    const std::vector<std::string> a = playWholeLevel(first, breakable1, destroyed1, score1);
    const std::vector<std::string> b = playWholeLevel(second, breakable2, destroyed2, score2);
    ASSERT_GT(first, 0) << "the level did not complete within five minutes";
    EXPECT_EQ(destroyed1, breakable1);
    EXPECT_GT(score1, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(score1, score2);
    EXPECT_EQ(a, b);
}

} // namespace

namespace {

TEST(PlayScreenSteering, MouseSteersTheBatWithinTheWallsEvenOnATickOfNoTime) {
    HeadlessPlay p;
    addCube(p, 0.0f, 6.0f, 1);
    p.start(PlayMode::TestPlay, 4);
    // The first tick after a start or resume measures 0 ms.
    p.host.tick = 0;
    p.host.mouseMotion = 50.0f;
    p.step();
    ASSERT_TRUE(std::isfinite(gBat->position.x));
    EXPECT_GT(gBat->velocity.x, 0.0f);
    p.host.tick = 16;
    for (int i = 0; i < 200; ++i) {
        p.host.mouseMotion = 1000.0f;
        p.step();
        // The limit keeps the bat's edge, not its centre, within 8: with a sizeFactor of 1 the
        // centre may reach 6.9. The small tolerance absorbs float rounding.
        ASSERT_LE(gBat->position.x, 8.0f - 1.1f * gBat->sizeFactor + 1e-4f);
    }
    EXPECT_NEAR(gBat->position.x, 8.0f - 1.1f * gBat->sizeFactor, 1e-3f);
    for (int i = 0; i < 400; ++i) {
        p.host.mouseMotion = -1000.0f;
        p.step();
        ASSERT_GE(gBat->position.x, -(8.0f - 1.1f * gBat->sizeFactor) - 1e-4f);
    }
    EXPECT_LT(gPlayState.steering, 0.0f);
    EXPECT_GE(gPlayState.steering, -0.3f);
}

} // namespace

namespace {

// A world map that arrives after a set number of steps.
class FlyingHost : public RecordingPlayHost {
public:
    using RecordingPlayHost::RecordingPlayHost;
    void startWorldFlight(int world, int from) override {
        flights.emplace_back(world, from);
        left = 30;
    }
    // The count drops before the comparison, so with left at 30 the thirtieth call is the first to
    // report arrival. The elapsed time is ignored.
    bool stepWorldFlight(float) override { return --left <= 0; }
    std::vector<std::pair<int, int>> flights;
    int left = 0;
};

TEST(PlayScreenFlight, AFlightShowsTheMapUntilArrivalThenFadesInFromLightBlue) {
    HeadlessPlay p;
    addCube(p, 0.0f, 6.0f, 1);
    FlyingHost host(p.harness.seams);
    PlayScreen screen(&host);
    PlaySeams seams = p.harness.seams.seams();
    // This test runs its own screen and host beside the harness, so the shell seam has to point at
    // that screen while the other seams remain the harness's.
    seams.shell = &screen.shellSeam();
    setPlaySeams(seams);
    setCurrentLevel(p.harness.level.get());
    gPlayMode = PlayMode::TestPlay;
    requestLevelStart(3, 1);
    EXPECT_EQ(gPlayState.fadeColour, 0x00C0C0FFu);
    screen.activate(0);
    EXPECT_EQ(host.flights, (std::vector<std::pair<int, int>>{{3, 1}}));
    // Activating takes over the pending request and resets it to -1, so the same flight cannot
    // start again.
    EXPECT_EQ(gPlayState.pendingFlightWorld, -1);
    EXPECT_EQ(gBat, nullptr); // no level yet
    int steps = 0;
    while (gPlayState.flightWorld >= 0 && steps < 100) {
        screen.update(16);
        ++steps;
    }
    EXPECT_EQ(steps, 30);
    ASSERT_NE(gBat, nullptr);
    EXPECT_TRUE(gPlayState.fadeActive);
    EXPECT_FALSE(gPlayState.fadeOut);
    EXPECT_LT(gPlayState.fadeAlpha, 1.0f); // the arrival step already began the fade-in
    while (gPlayState.fadeActive && steps < 300) {
        screen.update(16);
        ++steps;
    }
    EXPECT_FALSE(gPlayState.fadeActive);
    // Without a flight the fade is black.
    requestLevelStart(-1, 0);
    EXPECT_EQ(gPlayState.fadeColour, 0u);
    EXPECT_EQ(gPlayState.flightWorld, -1);
    // screen and host are declared after p and so are destroyed before it. Leaving the screen,
    // clearing the field and restoring the harness's seams must come first, or the installed seams
    // would still point into a destroyed screen while p is torn down.
    screen.deactivate(0);
    p.harness.field->clear();
    setPlaySeams(p.harness.seams.seams());
}

} // namespace

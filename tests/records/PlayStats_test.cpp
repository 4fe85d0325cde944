// The play statistics: the game and level halves, the score floor and the lives counter.
#include <climits>

#include "game/Ball.h"
#include "game/PlayField.h"
#include "shell/PlayStats.h"
#include "tests/records/RecordsTestSupport.h"
#include "ui/UiWidgets.h"

namespace {

using PlayStatsTest = RecordsTest;

TEST_F(PlayStatsTest, ScoresNeverGoBelowZero) {
    struct Step {
        bool newLevel; // resetLevelStats first
        std::int32_t points;
        std::int32_t game;
        std::int32_t level;
    };
    // The steps build on each other. At -50 the level half stops at 0 while the game half goes
    // from 140 to 90, so each half has its own floor. Adding 10 to INT_MAX leaves it there instead
    // of overflowing.
    const Step steps[] = {
        {false, 100, 100, 100},
        {true, 40, 140, 40},
        {false, -50, 90, 0},
        {false, -1000, 0, 0},
        {false, INT_MAX, INT_MAX, INT_MAX},
        {false, 10, INT_MAX, INT_MAX},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.points);
        if (s.newLevel) {
            resetLevelStats();
        }
        addScore(s.points);
        EXPECT_EQ(gPlayStats.game.score, s.game);
        EXPECT_EQ(gPlayStats.level.score, s.level);
    }
}

// Each counter gets a different amount, so a value added to the wrong one would show.
TEST_F(PlayStatsTest, CountersFeedBothHalves) {
    countCapsulesCaught(2);
    countNewBall(3);
    countBlockDestroyed(4);
    countShotsFired(5);
    addBatDistance(1.5f);
    addFreeBallDistance(2.5f);
    addBallDistance(3.5f);
    countLevelFinished(1);
    for (const PlayCounters* half : {&gPlayStats.game, &gPlayStats.level}) {
        EXPECT_EQ(half->capsulesCaught, 2);
        EXPECT_EQ(half->ballsCreated, 3);
        EXPECT_EQ(half->blocksDestroyed, 4);
        EXPECT_EQ(half->shotsFired, 5);
        EXPECT_FLOAT_EQ(half->batDistance, 1.5f);
        EXPECT_FLOAT_EQ(half->freeBallDistance, 2.5f);
        EXPECT_FLOAT_EQ(half->pathBallDistance, 3.5f);
    }
    EXPECT_EQ(gPlayStats.game.levelsFinished, 1);
    EXPECT_EQ(gPlayStats.level.levelsFinished, 0) << "levels are counted for the game only";

    // Clears the level half only; the game half keeps its 4 until resetGameStats.
    resetLevelStats();
    EXPECT_EQ(gPlayStats.level.blocksDestroyed, 0);
    EXPECT_EQ(gPlayStats.game.blocksDestroyed, 4);
    resetGameStats();
    EXPECT_EQ(gPlayStats.game.blocksDestroyed, 0);
    EXPECT_EQ(gPlayStats.game.levelsFinished, 0);
}

TEST_F(PlayStatsTest, BallTimeCountsOnlyWithABallInPlay) {
    // Play time runs in all three calls, 1 + 2 + 0.5 = 3.5, while ball time takes only the 0.5
    // that passed with a ball on the field.
    addPlayTime(1.0f); // no play field
    PlayField field;
    gPlayField = &field;
    addPlayTime(2.0f); // no ball
    field.addBall(std::make_unique<Ball>(0.3f));
    addPlayTime(0.5f);
    // The field is a local, so the global must not point at it after the test.
    gPlayField = nullptr;
    for (const PlayCounters* half : {&gPlayStats.game, &gPlayStats.level}) {
        EXPECT_FLOAT_EQ(half->playTime, 3.5f);
        EXPECT_FLOAT_EQ(half->ballTime, 0.5f);
    }
}

TEST_F(PlayStatsTest, LivesAndScoreReachTheCounters) {
    UiElement host(0, 0, 100, 20);
    auto* score = new UiCounter(&host, 0);
    auto* lives = new UiCounter(&host, 0);
    // Gives the counter a value other than 0, so the jump back to 0 by resetScore can be seen.
    score->setValue(5000);
    setHudCounters(score, lives);
    setLives(3);
    EXPECT_EQ(currentLives(), 3);
    EXPECT_EQ(lives->target, 3);
    EXPECT_FLOAT_EQ(lives->shown, 0.0f) << "the lives count toward their target";
    addScore(70);
    resetScore();
    EXPECT_EQ(gPlayStats.game.score, 0);
    EXPECT_EQ(score->target, 0);
    EXPECT_FLOAT_EQ(score->shown, 0.0f) << "the score is shown at 0 at once";
    // With the counters detached, setLives still changes the number of lives, even to -1, but the
    // old counter keeps its target of 3.
    setHudCounters(nullptr, nullptr);
    setLives(-1);
    EXPECT_EQ(currentLives(), -1);
    EXPECT_EQ(lives->target, 3);
}

} // namespace

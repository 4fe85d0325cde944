/*
 * Keeps the running statistics of the game and of the level, and passes lives and score resets on
 * to the HUD counters. Most counts go through addToBoth, which raises both halves by the same
 * amount. The halves differ because resetLevelStats clears only the level's, and because finished
 * levels count for the game alone.
 */
#include "shell/PlayStats.h"

#include <algorithm>
#include <climits>

#include "game/PlayField.h"
#include "ui/UiWidgets.h"

PlayStats gPlayStats;
std::int32_t gLives = 0;

namespace {

UiCounter* sScoreCounter = nullptr;
UiCounter* sLivesCounter = nullptr;

// The sum of a counter and an amount, held inside 0..INT32_MAX.
std::int32_t addScoreTo(std::int32_t score, std::int32_t points) {
    // The sum is made in 64 bits so it cannot overflow before the clamp: 50 plus -80 gives 0, and
    // INT32_MAX plus 10 stays INT32_MAX.
    const std::int64_t sum = std::int64_t(score) + points;
    return std::int32_t(std::clamp<std::int64_t>(sum, 0, INT32_MAX));
}

// The member pointer names one counter, which is then raised in both halves.
template <class T, class Add> void addToBoth(T PlayCounters::*field, Add amount) {
    gPlayStats.game.*field += amount;
    gPlayStats.level.*field += amount;
}

} // namespace

void setHudCounters(UiCounter* scoreCounter, UiCounter* livesCounter) {
    sScoreCounter = scoreCounter;
    sLivesCounter = livesCounter;
}

void addScore(std::int32_t points) {
    gPlayStats.game.score = addScoreTo(gPlayStats.game.score, points);
    gPlayStats.level.score = addScoreTo(gPlayStats.level.score, points);
}

void resetScore() {
    gPlayStats.game.score = 0;
    gPlayStats.level.score = 0;
    if (sScoreCounter != nullptr) {
        sScoreCounter->setValue(0);
    }
}

void resetGameStats() {
    // Clears the level's half too, but leaves gLives and the HUD counters alone.
    gPlayStats = PlayStats{};
}

void resetLevelStats() {
    gPlayStats.level = PlayCounters{};
}

void addPlayTime(float seconds) {
    addToBoth(&PlayCounters::playTime, seconds);
    // The ball list's head is null when no ball is in play, and then only the play time advances.
    if (gPlayField != nullptr && gPlayField->balls.head != nullptr) {
        addToBoth(&PlayCounters::ballTime, seconds);
    }
}

void countCapsulesCaught(std::int32_t n) {
    addToBoth(&PlayCounters::capsulesCaught, n);
}

void countNewBall(std::int32_t n) {
    addToBoth(&PlayCounters::ballsCreated, n);
}

void countBlockDestroyed(std::int32_t n) {
    addToBoth(&PlayCounters::blocksDestroyed, n);
}

void countShotsFired(std::int32_t n) {
    addToBoth(&PlayCounters::shotsFired, n);
}

void addBatDistance(float d) {
    addToBoth(&PlayCounters::batDistance, d);
}

void addFreeBallDistance(float d) {
    addToBoth(&PlayCounters::freeBallDistance, d);
}

void addBallDistance(float d) {
    addToBoth(&PlayCounters::pathBallDistance, d);
}

void countLevelFinished(std::int32_t n) {
    gPlayStats.game.levelsFinished += n;
}

void setLives(std::int32_t n) {
    gLives = n;
    if (sLivesCounter != nullptr) {
        sLivesCounter->setTarget(n);
    }
}

std::int32_t currentLives() {
    return gLives;
}

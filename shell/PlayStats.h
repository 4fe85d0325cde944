#pragma once

#include <cstdint>

class UiCounter;

// The counters of one half of the play statistics.
struct PlayCounters {
    std::int32_t score = 0;          // never below 0
    float playTime = 0.0f;           // seconds
    float ballTime = 0.0f;           // seconds with at least one ball in the play field
    std::int32_t capsulesCaught = 0; // power-up capsules
    std::int32_t ballsCreated = 0;
    float batDistance = 0.0f;      // units the bat moved
    float freeBallDistance = 0.0f; // units balls moved freely
    float pathBallDistance = 0.0f; // units balls were carried along hut paths
    std::int32_t blocksDestroyed = 0;
    std::int32_t shotsFired = 0;
    std::int32_t levelsFinished = 0; // counted for the game only
};

// The play statistics the results panel shows: the game in progress and the level in progress,
// both fed by every counter below (levels finished: the game only). Main thread only.
struct PlayStats {
    PlayCounters game;
    PlayCounters level;
};

extern PlayStats gPlayStats;
// Lives of the current game; below 0: the game is over.
extern std::int32_t gLives;

// The play screen's score and lives counters, which setLives and resetScore keep in step; null
// (skipped) while there are none. Not owned.
void setHudCounters(UiCounter* scoreCounter, UiCounter* livesCounter);

// Adds points to both scores, each kept at 0 or above.
void addScore(std::int32_t points);
// Both scores 0, the score counter shown at 0 at once.
void resetScore();
void resetGameStats();
void resetLevelStats();
// Adds seconds of play; also to the ball time while the play field has a ball.
void addPlayTime(float seconds);
void countCapsulesCaught(std::int32_t n);
void countNewBall(std::int32_t n);
void countBlockDestroyed(std::int32_t n);
void countShotsFired(std::int32_t n);
void addBatDistance(float d);
void addFreeBallDistance(float d);       // distance a ball rolls freely
void addBallDistance(float d);           // ball distance along hut paths
void countLevelFinished(std::int32_t n); // the game's half only
// gLives = n, and the lives counter's target.
void setLives(std::int32_t n);
std::int32_t currentLives();

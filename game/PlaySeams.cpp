/*
 * Holds the one installed set of service pointers and forwards the play code's shorthand calls
 * through it, testing the pointer on each call so that a missing service gives a skipped call or a
 * neutral answer.
 */
#include "game/PlaySeams.h"

#include "level/Level.h"

namespace {

PlaySeams gSeams;

} // namespace

void setPlaySeams(const PlaySeams& seams) {
    gSeams = seams;
}

// The reference is to the installed set itself, so a later setPlaySeams shows through it.
const PlaySeams& playSeams() {
    return gSeams;
}

void playAddScore(std::int32_t points) {
    if (gSeams.records)
        gSeams.records->addScore(points);
}

int playRequestedScreenId() {
    return gSeams.screens ? gSeams.screens->requestedScreenId() : kPlayScreenId;
}

void playGameSound(GameSound sound, float volume, float pitch) {
    if (gSeams.sounds)
        gSeams.sounds->playSound(sound, false, volume, pitch);
}

int playMode() {
    return gSeams.shell ? gSeams.shell->playMode() : 0;
}

bool playLeftButtonPressed() {
    return gSeams.shell && gSeams.shell->leftButtonPressed();
}

int playDetailLevel() {
    return gSeams.shell ? gSeams.shell->detailLevel() : 0;
}

int playLevelTheme() {
    return gCurrentLevel ? int(gCurrentLevel->theme) : -1;
}

std::int32_t playLives() {
    return gSeams.records ? gSeams.records->lives() : 0;
}

std::int32_t playScore() {
    return gSeams.records ? gSeams.records->score() : 0;
}

float playLevelSeconds() {
    return gSeams.records ? gSeams.records->levelSeconds() : 0.0f;
}

// The conversion cuts off the fraction: 1.9996 seconds gives 1999, not 2000.
std::int32_t playLevelClockMs() {
    return std::int32_t(playLevelSeconds() * 1000.0f);
}

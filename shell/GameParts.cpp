/*
 * Keeps one process-wide table of callbacks, all null until setGameParts overwrites it.
 */
#include "shell/GameParts.h"

namespace {
GameParts& installedParts() {
    static GameParts parts;
    return parts;
}
} // namespace

const GameParts& gameParts() {
    return installedParts();
}

void setGameParts(const GameParts& parts) {
    installedParts() = parts;
}

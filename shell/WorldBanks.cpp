/*
 * Defines the shared level-set pointers, all null at start, and checks index and pointer before
 * reading a count.
 */
#include "shell/WorldBanks.h"

#include "level/LevelSet.h"

LevelSet* gWorldSets[kWorldBankCount] = {};
LevelSet* gPlayedLevelSet = nullptr;
TexCoordAnimator* gEnvMapper = nullptr;

int worldBankLevelCount(int bank) {
    if (bank < 0 || bank >= kWorldBankCount || gWorldSets[bank] == nullptr) {
        return 0;
    }
    return gWorldSets[bank]->count;
}

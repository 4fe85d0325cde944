// Moving through the worlds: the current and return levels, the next-incomplete searches and
// advancing after a level.
#include "shell/Profile.h"

#include <algorithm>

#include "game/PlayState.h"
#include "level/LevelSet.h"

namespace {

// A continue-mode round looks at levels up to this one before it moves on to the next bank.
constexpr int kLastLevelOfRound = 10;

} // namespace

// A target that is out of range or not loaded is refused before anything changes. Success also
// clears the return place, so the next advanceLevel steps on from here instead of going back.
bool Profile::setCurrentLevel(int level, int bank) {
    if (bank < 0 || bank >= kWorldBankCount || !isLoadedLevel(level, bank)) {
        return false;
    }
    if (bank != 0) {
        setDirty();
        save();
    }
    currLevel = level;
    currBank = bank;
    returnLevel = -1;
    returnBank = -1;
    return true;
}

// Takes the pair unchecked; returnToSavedLevel tests it later. A value other than -1 in either
// field sends the next advanceLevel there first.
void Profile::setReturnLevel(int level, int bank) {
    returnLevel = level;
    returnBank = bank;
}

bool Profile::jumpToLevel(int level, int bank) {
    // The place being left is stored before the target is checked, so a refused jump has replaced
    // the return place as well.
    returnBank = currBank;
    returnLevel = currLevel;
    if (bank < 0 || bank >= kWorldBankCount || !isLoadedLevel(level, bank)) {
        return false;
    }
    currBank = bank;
    currLevel = level;
    return true;
}

bool Profile::returnToSavedLevel() {
    if (returnBank < 0 || returnBank >= kWorldBankCount ||
        !isLoadedLevel(returnLevel, returnBank)) {
        return false;
    }
    // The call needs the bank being left, so it comes before currBank is overwritten.
    requestLevelStart(returnBank, currBank);
    currBank = returnBank;
    currLevel = returnLevel;
    // Cleared before advanceLevel, which would otherwise call this method again without end.
    // advanceLevel then steps on from the restored level.
    returnBank = -1;
    returnLevel = -1;
    advanceLevel();
    return true;
}

// limit is a count and not a last index: 5 covers levels 0..4. A shorter bank ends the search
// sooner.
int Profile::firstIncompleteLevel(int bank, int limit) const {
    const int end = std::min(limit, worldBankLevelCount(bank));
    for (int level = 0; level < end; ++level) {
        if (!isLevelCompleted(level, bank)) {
            return level;
        }
    }
    return -1;
}

// Tries the bank last played, then banks 1 upward, then bank 0, and always returns true with both
// outputs set. With every bank complete, or with progress[0] still 0, the answer is level 0 of
// bank 0; if all the searches fail it is the last level of the last bank.
bool Profile::searchNextIncomplete(int& level, int& bank, int lastPlayedLimit) const {
    if (allBanksComplete() || progress[0] == 0) {
        level = 0;
        bank = 0;
        return true;
    }
    // With a limit of 5, a bank that lacks only level 7 is passed over here but can still be found
    // by the loop over the banks below.
    if (lastPlayed >= 1 && lastPlayed < kWorldBankCount && !bankComplete(lastPlayed)) {
        const int found = firstIncompleteLevel(lastPlayed, lastPlayedLimit);
        if (found >= 0) {
            level = found;
            bank = lastPlayed;
            return true;
        }
    }
    for (int b = 1; b < kWorldBankCount; ++b) {
        if (!bankComplete(b)) {
            const int found = firstIncompleteLevel(b, LevelSet::kSlotCount);
            if (found >= 0) {
                level = found;
                bank = b;
                return true;
            }
        }
    }
    const int found = firstIncompleteLevel(0, LevelSet::kSlotCount);
    if (found >= 0) {
        level = found;
        bank = 0;
        return true;
    }
    level = worldBankLevelCount(kWorldBankCount - 1) - 1;
    bank = kWorldBankCount - 1;
    return true;
}

bool Profile::goToNextIncompleteLevel(int& level, int& bank) {
    searchNextIncomplete(level, bank, LevelSet::kSlotCount);
    currLevel = level;
    currBank = bank;
    return true;
}

bool Profile::findNextIncompleteLevel(int& level, int& bank) const {
    // Of the bank last played only its first five levels count here.
    return searchNextIncomplete(level, bank, 5);
}

bool Profile::advanceLevel() {
    if (returnBank != -1 || returnLevel != -1) {
        return returnToSavedLevel();
    }

    if (continueMode != 0) {
        if (allBanksComplete()) {
            return false;
        }
        if (progress[1] == 0) {
            lastPlayed = 1;
            setDirty();
            currBank = 1;
            currLevel = 0;
            save();
            return true;
        }
        // Each round scans one bank, the first round only the levels after currLevel. currLevel
        // and currBank are themselves the search position, so a hit needs no further assignment.
        for (int round = 0; round < kWorldBankCount - 1; ++round) {
            const int end = std::min(worldBankLevelCount(currBank), kLastLevelOfRound + 1);
            while (++currLevel < end) {
                if (!isLevelLocked(currLevel, currBank) && !isLevelCompleted(currLevel, currBank)) {
                    return true;
                }
            }
            // Banks 1..8 in a ring; a search that starts outside them enters at bank 1.
            currBank = currBank >= 1 && currBank < kWorldBankCount - 1 ? currBank + 1 : 1;
            // The scan increments before it tests, so -1 makes the next bank start at level 0.
            currLevel = -1;
        }
        currBank = 0;
        const int found = firstIncompleteLevel(0, 10);
        currLevel = found >= 0 ? found : 0;
        return true;
    }

    if (allBanksComplete() && currBank == kWorldBankCount - 1 && currLevel == 9) {
        continueMode = 1;
        return true;
    }
    if (currBank == 0) {
        // Level 9 follows level 8 only when the low nine bits of progress[0] are all set.
        if (currLevel == 8 && (progress[0] & 0x1FFu) == 0x1FFu) {
            currLevel = 9;
        } else {
            // Bank 0's levels 1..8 open as their worlds are finished: go to the next one whose
            // world is done, else on to the first world.
            int openWorld = -1;
            // From level 2, with progress[3] and progress[4] unfinished and the low ten bits of
            // progress[5] set, this stops at 5. From level 8 or 9 the loop does not run and play
            // moves to bank 1.
            for (int level = std::max(currLevel + 1, 1); level <= 8; ++level) {
                if ((progress[level] & 0x3FFu) == 0x3FFu) {
                    openWorld = level;
                    break;
                }
            }
            if (openWorld >= 0) {
                currLevel = openWorld;
            } else {
                currBank = 1;
                currLevel = 0;
            }
        }
    } else {
        ++currLevel;
        if (currLevel >= worldBankLevelCount(currBank)) {
            // Past the end of the last bank the walk wraps round to bank 0.
            currBank = currBank >= 0 && currBank < kWorldBankCount - 1 ? currBank + 1 : 0;
            currLevel = 0;
        }
    }
    int nextLevel = -1;
    int nextBank = -1;
    findNextIncompleteLevel(nextLevel, nextBank);
    // Continue mode is updated only when the plain step landed on the same level that the search
    // would have picked.
    if (nextLevel == currLevel && nextBank == currBank) {
        updateContinueMode(1);
    }
    return true;
}

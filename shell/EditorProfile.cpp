/*
 * Answers the questions of a player profile for one played level set, with fixed looks and no
 * saving. Progress lives in bits of progress[0], one per slot: choosing a level clears them,
 * completing one sets its bit, and advancing stops once as many bits are set as the set has
 * levels.
 */
#include "shell/EditorProfile.h"

#include <bit>

#include "level/Level.h"
#include "level/LevelSet.h"
#include "shell/GameSettings.h"

namespace {

// The look every editor play shows.
constexpr int kEditorLook = 2;

Level* playedLevel(int slot) {
    return gPlayedLevelSet ? gPlayedLevelSet->levelAt(slot) : nullptr;
}

} // namespace

EditorProfile gEditorProfile("Editor");

EditorProfile::EditorProfile(const char* profileName) : Profile(profileName) {
    currBank = 0;
    infoFlags = 0xFFFFFFFFu;
    batSpeed = gBatSensitivity;
}

void EditorProfile::setDirty() {}

bool EditorProfile::save() {
    return true;
}

int EditorProfile::currentSkin() const {
    return kEditorLook;
}

TexCoordAnimator* EditorProfile::specialHelmetAnimator() const {
    return nullptr;
}

TexCoordAnimator* EditorProfile::specialUniformAnimator() const {
    return nullptr;
}

int EditorProfile::currentHelmet() const {
    return kEditorLook;
}

int EditorProfile::currentUniform() const {
    return kEditorLook;
}

// With levels in slots 0, 3 and 7 the count is 3; after 0 and 3 the word is binary 1001, two bits,
// so not yet complete. Without a set, zero bits equal a count of 0.
bool EditorProfile::allBanksComplete() const {
    const int count = gPlayedLevelSet ? gPlayedLevelSet->count : 0;
    return std::popcount(progress[0]) == count;
}

bool EditorProfile::allBanksButFirstComplete() const {
    return allBanksComplete();
}

void EditorProfile::enterCurrentLevel() {
    ::setCurrentLevel(currentLevel());
}

bool EditorProfile::setCurrentLevel(int level, int) {
    if (playedLevel(level) == nullptr) {
        return false;
    }
    currLevel = level;
    progress[0] = 0;
    return true;
}

std::uint32_t EditorProfile::completeLevel() {
    if (currLevel >= 0 && currLevel < LevelSet::kSlotCount) {
        progress[0] |= 1u << currLevel;
    }
    return 0;
}

bool EditorProfile::advanceLevel() {
    if (allBanksComplete()) {
        return false;
    }
    // A current level out of range becomes -1, so the search starts at slot 0.
    int slot = currLevel >= 0 && currLevel < LevelSet::kSlotCount ? currLevel : -1;
    // The last step comes back to the starting slot, so a set with one level offers that level
    // again.
    for (int step = 0; step < LevelSet::kSlotCount; ++step) {
        slot = slot + 1 < LevelSet::kSlotCount ? slot + 1 : 0;
        if (playedLevel(slot) != nullptr) {
            currLevel = slot;
            return true;
        }
    }
    return false; // no set, or an empty one
}

Level* EditorProfile::levelInCurrentBank(int index) const {
    return playedLevel(index);
}

Level* EditorProfile::currentLevel() const {
    return playedLevel(currLevel);
}

LevelSet* EditorProfile::currentBankSet() const {
    return gPlayedLevelSet;
}

bool EditorProfile::isEditorProfile() const {
    return true;
}

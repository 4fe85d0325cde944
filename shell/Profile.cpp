/*
 * Tracks which levels of the nine world banks a player has finished and which skins, helmets and
 * uniforms the player owns and wears. Progress and ownership are 32-bit words with one bit per
 * level or item, so tests, counts and awards are bit operations. completeLevel sets progress bits
 * and grants what they bring; isLevelLocked and the completion tests derive their answers from the
 * same bits. Awards and setCamera call setDirty before save, because save writes only a dirty
 * profile.
 */
#include "shell/Profile.h"

#include <bit>

#include "level/Level.h"
#include "level/LevelSet.h"
#include "shell/WorldBanks.h"

namespace {

// Item indexes live in 32-bit owned-flag words.
constexpr int kItemSlots = 32;

// Guards the shifts in this code: shifting a 32-bit word by a negative count or by 32 or more is
// undefined.
bool isItemSlot(int n) {
    return n >= 0 && n < kItemSlots;
}

// Steps worn to the previous (step -1) or next (+1) item set in owned, wrapping between 0 and
// 31; unchanged when nothing is owned. A worn index outside 0..31 starts from 0.
void stepItem(std::int32_t& worn, std::uint32_t owned, int step) {
    if (owned == 0) {
        return;
    }
    int index = isItemSlot(worn) ? worn : 0;
    // Moves before it tests, so the worn item is tried last and stays when it is the only one
    // owned. The loop ends because owned has a bit set and 32 steps visit every slot. With owned
    // 1011 in binary and worn 3, step +1 passes 4..31 and stops at 0.
    do {
        index = (index + step + kItemSlots) % kItemSlots;
    } while (((owned >> index) & 1u) == 0);
    worn = index;
}

int ownedBelow(std::uint32_t owned, int worn) {
    if (worn <= 0) {
        return 0;
    }
    if (worn >= kItemSlots) {
        return std::popcount(owned);
    }
    // The mask keeps the bits under worn: for owned 15 and worn 2 it is 3, which leaves two items.
    return std::popcount(owned & ((1u << worn) - 1u));
}

} // namespace

Profile::Profile(const char* profileName) {
    const std::string_view given = profileName ? std::string_view(profileName) : "";
    name = String(given.substr(0, kMaxNameLength));
}

Profile::~Profile() {
    // Unlinked one by one, so a long list never recurses through its destructors.
    while (next) {
        next = std::move(next->next);
    }
}

void Profile::setDirty() {
    dirty = true;
}

int Profile::currentSkin() const {
    return currSkin;
}

TexCoordAnimator* Profile::specialHelmetAnimator() const {
    return currHelmet == kSpecialItem ? gEnvMapper : nullptr;
}

TexCoordAnimator* Profile::specialUniformAnimator() const {
    return currUniform == kSpecialItem ? gEnvMapper : nullptr;
}

int Profile::currentHelmet() const {
    return currHelmet;
}

int Profile::currentUniform() const {
    return currUniform;
}

// A bank of ten levels gives 0x3FF. Counts of 32 or more take the full word, since 1u << 32 is
// undefined.
std::uint32_t Profile::bankMask(int bank) {
    const int count = worldBankLevelCount(bank);
    return count >= kItemSlots ? 0xFFFFFFFFu : (1u << count) - 1u;
}

bool Profile::isLoadedLevel(int level, int bank) {
    return level >= 0 && level < worldBankLevelCount(bank);
}

// Compares the whole word, so a stray bit above the bank's levels would make it incomplete, and a
// bank without levels counts as complete while its word is 0.
bool Profile::bankComplete(int bank) const {
    return bank >= 0 && bank < kWorldBankCount && progress[bank] == bankMask(bank);
}

bool Profile::allBanksComplete() const {
    return bankComplete(0) && allBanksButFirstComplete();
}

bool Profile::allBanksButFirstComplete() const {
    for (int bank = 1; bank < kWorldBankCount; ++bank) {
        if (!bankComplete(bank)) {
            return false;
        }
    }
    return true;
}

Level* Profile::levelInCurrentBank(int index) const {
    if (!isLoadedLevel(index, currBank)) {
        return nullptr;
    }
    return gWorldSets[currBank]->levelAt(index);
}

Level* Profile::currentLevel() const {
    return levelInCurrentBank(currLevel);
}

LevelSet* Profile::currentBankSet() const {
    return currBank >= 0 && currBank < kWorldBankCount ? gWorldSets[currBank] : nullptr;
}

void Profile::enterCurrentLevel() {
    ::setCurrentLevel(currentLevel());
}

bool Profile::isEditorProfile() const {
    return false;
}

bool Profile::setCamera(int c) {
    camera = c;
    setDirty();
    return save();
}

std::uint32_t Profile::previousSkin() {
    setDirty();
    stepItem(currSkin, skinFlags, -1);
    return skinFlags;
}

std::uint32_t Profile::nextSkin() {
    setDirty();
    stepItem(currSkin, skinFlags, 1);
    return skinFlags;
}

std::uint32_t Profile::previousHelmet() {
    setDirty();
    stepItem(currHelmet, helmetFlags, -1);
    return helmetFlags;
}

std::uint32_t Profile::nextHelmet() {
    setDirty();
    stepItem(currHelmet, helmetFlags, 1);
    return helmetFlags;
}

std::uint32_t Profile::previousUniform() {
    setDirty();
    stepItem(currUniform, uniformFlags, -1);
    return uniformFlags;
}

std::uint32_t Profile::nextUniform() {
    setDirty();
    stepItem(currUniform, uniformFlags, 1);
    return uniformFlags;
}

int Profile::skinPosition() const {
    return ownedBelow(skinFlags, currSkin);
}

int Profile::helmetPosition() const {
    return ownedBelow(helmetFlags, currHelmet);
}

int Profile::uniformPosition() const {
    return ownedBelow(uniformFlags, currUniform);
}

// The result of save is dropped: after a failed write the profile stays dirty, so a later save
// tries again.
void Profile::awardSkin(int n) {
    if (!isItemSlot(n)) {
        return;
    }
    skinFlags |= 1u << n;
    setDirty();
    save();
}

void Profile::awardHelmetAndUniform(int n) {
    if (!isItemSlot(n)) {
        return;
    }
    helmetFlags |= 1u << n;
    uniformFlags |= 1u << n;
    setDirty();
    save();
}

int Profile::countCompletedLevels() const {
    int count = 0;
    for (const std::uint32_t word : progress) {
        count += std::popcount(word);
    }
    return count;
}

bool Profile::isLevelCompleted(int level, int bank) const {
    if (bank < 0 || bank >= kWorldBankCount || !isItemSlot(level)) {
        return false;
    }
    return ((progress[bank] >> level) & 1u) != 0;
}

// Works from progress alone, without unlockFlags. For example, level 3 of bank 0 opens once level
// 9 of bank 3 is done, and level 0 of bank 3 once level 4 of bank 2 is.
bool Profile::isLevelLocked(int level, int bank) const {
    if (bank < 0 || bank >= kWorldBankCount || !isLoadedLevel(level, bank)) {
        return false;
    }
    if (bank == 0) {
        if (level == 9) {
            return (progress[0] & 0x1FFu) != 0x1FFu;
        }
        if (level >= 1 && level <= 8) {
            return !isLevelCompleted(9, level);
        }
        return false;
    }
    if (level == 0) {
        return bank == 1 ? !isLevelCompleted(0, 0) : !isLevelCompleted(4, bank - 1);
    }
    return !isLevelCompleted(level - 1, bank);
}

std::uint32_t Profile::completeLevel() {
    const int bank = currBank;
    const int level = currLevel;
    if (bank < 0 || bank >= kWorldBankCount || !isLoadedLevel(level, bank)) {
        return 0;
    }
    const std::uint32_t bit = 1u << level;
    std::uint32_t& done = progress[bank];
    if (bank == 0) {
        // The bit is set before awardSkin, which saves at once, so the file holds both the
        // completion and the skin.
        if (level == 0 && (done & 1u) == 0) {
            done |= 1u;
            setDirty();
            awardSkin(4);
            return kAwardedSkin;
        }
        const std::uint32_t before = done;
        done |= bit;
        setDirty();
        if (done == before) {
            return 0;
        }
        if (done == 0x1FFu) {
            return kCompletedFirstBankLevels;
        }
        if (done == 0x3FFu) {
            return kCompletedFirstBank;
        }
        return 0;
    }

    const bool odd = (bank & 1) != 0;
    // In bank 3, level 2 brings helmet and uniform 6 and level 7 brings skin 7; in bank 4, level 7
    // brings helmet and uniform 7 and level 2 brings skin 8.
    const int helmetLevel = odd ? 2 : 7;
    const int skinLevel = odd ? 7 : 2;
    // Bank 8 has no world after it, so its level 4 falls through to the plain case at the end.
    if (level == 4 && bank < 8) {
        const std::uint32_t before = unlockFlags;
        unlockFlags |= 1u << (bank + 1);
        done |= bit;
        setDirty();
        // The exclusive or leaves just the newly set bit: finishing level 4 of bank 3 returns 0x10
        // the first time and 0 after that.
        return unlockFlags ^ before;
    }
    if (level == 9) {
        unlockFlags |= kCompletedLevelNine;
        if ((done & bit) != 0) {
            return 0;
        }
        done |= bit;
        setDirty();
        return kCompletedLevelNine;
    }
    if (level == helmetLevel && (done & bit) == 0) {
        done |= bit;
        setDirty();
        awardHelmetAndUniform(bank + 3);
        return kAwardedHelmetAndUniform;
    }
    if (level == skinLevel && (done & bit) == 0) {
        done |= bit;
        setDirty();
        awardSkin(bank + 4);
        return kAwardedSkin;
    }
    done |= bit;
    setDirty();
    return 0;
}

// With no current level the completion test is false, so the mode becomes 1 unless everything is
// done.
void Profile::updateContinueMode(int mode) {
    if (allBanksComplete()) {
        continueMode = 0;
    } else if (isLevelCompleted(currLevel, currBank)) {
        continueMode = mode;
    } else {
        continueMode = 1;
    }
}

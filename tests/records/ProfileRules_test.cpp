// The rules a profile applies to progress: locks, completion with its unlocks and awards, the
// next-incomplete searches, advancing in both continue modes, item stepping and the editor
// profile.
#include <utility>
#include <vector>

#include "game/PlayState.h"
#include "os/files/Files.h"
#include "scene/RenderMaterial.h"
#include "shell/EditorProfile.h"
#include "shell/GameSettings.h"
#include "tests/records/RecordsTestSupport.h"

namespace {

using Levels = std::vector<std::pair<int, int>>; // (bank, level)

// Sets the bits directly and not through completeLevel, so there are no awards, no saves and no
// change of position. Marking a level twice does no harm.
void mark(Profile& p, const Levels& levels) {
    for (const auto& [bank, level] : levels) {
        p.progress[bank] |= 1u << level;
    }
}

// Levels 0..n-1 of a bank.
Levels firstLevels(int bank, int n) {
    // The count is exclusive: firstLevels(0, 8) gives levels 0-7, so level 8 is still open.
    Levels out;
    for (int level = 0; level < n; ++level) {
        out.emplace_back(bank, level);
    }
    return out;
}

// Takes the first list by value, so the caller's list stays as it was and can be used in several
// cases.
Levels join(Levels a, const Levels& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using ProfileRulesTest = RecordsTest;

// Three kinds of lock are covered. A world opens with a level of the bank before it: level 0 of
// bank 0 for bank 1, level 4 for the next ones. Inside a world each level needs the one before. In
// bank 0, level 3 needs the last level of bank 3, and level 9 needs levels 0-8.
TEST_F(ProfileRulesTest, LockGraph) {
    struct Case {
        const char* what;
        Levels done;
        int bank;
        int level;
        bool locked;
    };
    // Positions that do not exist count as not locked, so the answer "not locked" alone does not
    // prove that a level can be played.
    const Case cases[] = {
        {"the first level is open", {}, 0, 0, false},
        {"western waits for the first level", {}, 1, 0, true},
        {"western opens after it", {{0, 0}}, 1, 0, false},
        {"oriental waits for western's level 4", {{0, 0}, {1, 3}}, 2, 0, true},
        {"oriental opens after it", {{1, 4}}, 2, 0, false},
        {"space needs oriental's level 4, not western's", {{1, 4}}, 3, 0, true},
        {"a level waits for the one before", {{5, 0}, {5, 1}}, 5, 3, true},
        {"and opens after it", {{5, 2}}, 5, 3, false},
        {"bank 0 level 3 waits for space's finale", {{3, 8}}, 0, 3, true},
        {"and opens after it", {{3, 9}}, 0, 3, false},
        {"bank 0 level 9 waits for levels 0-8", firstLevels(0, 8), 0, 9, true},
        {"and opens after them", firstLevels(0, 9), 0, 9, false},
        {"no bank 9", {}, 9, 0, false},
        {"no bank -1", {}, -1, 0, false},
        {"no level beyond the bank", {}, 2, 10, false},
        {"no level 40", {}, 2, 40, false},
        {"no negative level", {}, 2, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile p("Ada");
        mark(p, c.done);
        // The methods take the level first and the bank second, while the pairs in these tables
        // hold the bank first. Both are plain integers, so the compiler does not notice a swap.
        EXPECT_EQ(p.isLevelLocked(c.level, c.bank), c.locked);
    }

    Profile p("Ada");
    // With every bit set, a false answer can only come from the range checks and not from a
    // missing bit. Shifting a 32-bit value by 32 or by a negative count is undefined in C++.
    p.progress[1] = 0xFFFFFFFFu;
    EXPECT_FALSE(p.isLevelCompleted(32, 1)) << "no shift by 32 or more";
    EXPECT_FALSE(p.isLevelCompleted(-1, 1));
    EXPECT_FALSE(p.isLevelCompleted(3, 9));
    // With its levels in place, bank 4 would be locked here, as level 4 of bank 3 is not done.
    // Without levels the position does not exist, and so it is not locked.
    setBankLevels(4, 0);
    EXPECT_FALSE(p.isLevelLocked(0, 4)) << "an unloaded bank holds no level";
}

// Runs completeLevel from a prepared state and checks all it may change: progress, unlocks, items,
// the file and the dirty flag. Awards are given only when the level was not done before.
TEST_F(ProfileRulesTest, CompletingALevel) {
    struct Case {
        const char* what;
        int bank;
        int level;
        Levels done;
        std::uint32_t unlockBefore;
        std::uint32_t flags;
        std::uint32_t unlockAfter;
        std::uint32_t skinsAdded;
        std::uint32_t helmetsAdded; // also the uniforms
        bool saved;                 // an award saves at once
        bool dirty;                 // changed since the last save
    };
    // The item numbers follow the bank. Skins are bank + 4, so bank 3 gives skin 7, bank 4 skin 8
    // and bank 0 skin 4. Helmets and uniforms are bank + 3, so bank 3 gives 6 and bank 4 gives 7.
    // Level 4 sets the unlock bit of the next bank: from bank 3 that is 1 << 4. Repeating a finale
    // is the one case that leaves the profile unchanged.
    const Case cases[] = {
        {"level 4 unlocks the next world", 3, 4, {}, 0, 1u << 4, 1u << 4, 0, 0, false, true},
        {"only the first time", 3, 4, {{3, 4}}, 1u << 4, 0, 1u << 4, 0, 0, false, true},
        {"bank 8 has no next world", 8, 4, {}, 0, 0, 0, 0, 0, false, true},
        {"odd bank: level 2 awards helmet and uniform",
         3,
         2,
         {},
         0,
         kAwardedHelmetAndUniform,
         0,
         0,
         1u << 6,
         true,
         false},
        {"once", 3, 2, {{3, 2}}, 0, 0, 0, 0, 0, false, true},
        {"odd bank: level 7 awards a skin", 3, 7, {}, 0, kAwardedSkin, 0, 1u << 7, 0, true, false},
        {"even bank: level 2 awards a skin", 4, 2, {}, 0, kAwardedSkin, 0, 1u << 8, 0, true, false},
        {"even bank: level 7 awards helmet and uniform",
         4,
         7,
         {},
         0,
         kAwardedHelmetAndUniform,
         0,
         0,
         1u << 7,
         true,
         false},
        {"a finale", 5, 9, {}, 0, kCompletedLevelNine, kCompletedLevelNine, 0, 0, false, true},
        {"a finale again",
         5,
         9,
         {{5, 9}},
         kCompletedLevelNine,
         0,
         kCompletedLevelNine,
         0,
         0,
         false,
         false},
        {"a plain level", 1, 5, {}, 0, 0, 0, 0, 0, false, true},
        {"the first level awards skin 4", 0, 0, {}, 0, kAwardedSkin, 0, 1u << 4, 0, true, false},
        {"the first level again", 0, 0, {{0, 0}}, 0, 0, 0, 0, 0, false, true},
        {"bank 0 levels 0-8 done", 0, 8, firstLevels(0, 8), 0, kCompletedFirstBankLevels, 0, 0, 0,
         false, true},
        {"bank 0 all done", 0, 9, firstLevels(0, 9), 0, kCompletedFirstBank, 0, 0, 0, false, true},
        {"bank 0, another level", 0, 5, {{0, 0}}, 0, 0, 0, 0, 0, false, true},
        {"bank 0 level 9 with a gap", 0, 9, {{0, 0}, {0, 1}, {0, 2}}, 0, 0, 0, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the case before, so that a file found afterwards was written by this
        // one.
        std::remove(profilesPath("Ada.twp").c_str());
        Profile p("Ada");
        mark(p, c.done);
        p.unlockFlags = c.unlockBefore;
        // A new profile starts out dirty, which would hide whether completeLevel marked it.
        p.dirty = false;
        p.currBank = c.bank;
        p.currLevel = c.level;
        EXPECT_EQ(p.completeLevel(), c.flags);
        EXPECT_TRUE(p.isLevelCompleted(c.level, c.bank));
        EXPECT_EQ(p.unlockFlags, c.unlockAfter);
        // A new profile owns items 0-3, which is the 15; an award must add its bit and keep these.
        EXPECT_EQ(p.skinFlags, 15u | c.skinsAdded);
        EXPECT_EQ(p.helmetFlags, 15u | c.helmetsAdded);
        EXPECT_EQ(p.uniformFlags, 15u | c.helmetsAdded);
        EXPECT_EQ(os::fileExists(profilesPath("Ada.twp")), c.saved);
        // An award ends with the flag clear, because its save has just written everything.
        EXPECT_EQ(p.dirty, c.dirty);
    }

    // The award is in the file at once, with the level that brought it.
    std::remove(profilesPath("Ada.twp").c_str());
    Profile p("Ada");
    p.currBank = 3;
    p.currLevel = 7;
    ASSERT_EQ(p.completeLevel(), kAwardedSkin);
    // A second profile object reads the file, so the check does not rest on what is still in
    // memory.
    Profile saved("Ada");
    ASSERT_TRUE(saved.load());
    EXPECT_TRUE(saved.isLevelCompleted(7, 3));
    EXPECT_EQ(saved.skinFlags, 15u | 1u << 7);
}

TEST_F(ProfileRulesTest, CompletingOutsideTheWorldsChangesNothing) {
    // Each position fails a different check: no position at all, the first bank too many, the
    // first level too many, a negative level, and level 31, whose shift would be legal, so only
    // the size of the bank rules it out.
    const std::pair<int, int> positions[] = {{-1, -1}, {9, 0}, {2, 10}, {2, -3}, {2, 31}};
    for (const auto& [bank, level] : positions) {
        SCOPED_TRACE(testing::Message() << bank << " " << level);
        Profile p("Ada");
        p.currBank = bank;
        p.currLevel = level;
        EXPECT_EQ(p.completeLevel(), 0u);
        EXPECT_EQ(p.countCompletedLevels(), 0);
        EXPECT_EQ(p.unlockFlags, 0u);
    }
}

// The two searches differ in how they treat the world last played. With six levels of bank 3 done,
// goToNextIncompleteLevel stays there at level 6, while findNextIncompleteLevel returns to the
// first incomplete world, 1/0. With only two levels done, both give 3/2.
TEST_F(ProfileRulesTest, NextIncompleteLevel) {
    struct Case {
        const char* what;
        Levels done;
        int lastPlayed;
        std::pair<int, int> go;   // (bank, level)
        std::pair<int, int> find; // (bank, level)
    };
    Profile all("x");
    completeBanks(all, 0, 8);
    Levels everything;
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        const Levels bankLevels = firstLevels(bank, 10);
        everything.insert(everything.end(), bankLevels.begin(), bankLevels.end());
    }
    // Leaves out bank 0, which is offered again only when the worlds 1-8 are complete.
    Levels worldsDone;
    for (int bank = 1; bank < kWorldBankCount; ++bank) {
        const Levels bankLevels = firstLevels(bank, 10);
        worldsDone.insert(worldsDone.end(), bankLevels.begin(), bankLevels.end());
    }
    // Two limits show here. With everything done the answer is still true, with position 0/0, so
    // callers cannot use the result to detect the end of the game. A lastPlayed of 0 or 9 is
    // ignored and the first incomplete world is taken.
    const Case cases[] = {
        {"nothing done", {}, -1, {0, 0}, {0, 0}},
        {"nothing done in bank 0", {{1, 0}, {1, 1}}, 1, {0, 0}, {0, 0}},
        {"everything done", everything, 8, {0, 0}, {0, 0}},
        {"the first incomplete world", {{0, 0}}, -1, {1, 0}, {1, 0}},
        {"the world last played", join({{0, 0}}, firstLevels(3, 6)), 3, {3, 6}, {1, 0}},
        {"early in the world last played", join({{0, 0}}, firstLevels(3, 2)), 3, {3, 2}, {3, 2}},
        {"bank 0 does not count as played", join({{0, 0}}, firstLevels(1, 3)), 0, {1, 3}, {1, 3}},
        {"a bank beyond the worlds", {{0, 0}}, 9, {1, 0}, {1, 0}},
        {"only bank 0 left", join(worldsDone, firstLevels(0, 4)), 5, {0, 4}, {0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile p("Ada");
        mark(p, c.done);
        p.lastPlayed = c.lastPlayed;
        // A position that no case expects, so that any move made by the search would show.
        p.currBank = 7;
        p.currLevel = 7;
        // Values that are no position, so both outputs must really be written.
        int level = -5;
        int bank = -5;
        // The pure search has to come first, as the second call moves the profile.
        EXPECT_TRUE(p.findNextIncompleteLevel(level, bank));
        EXPECT_EQ(std::make_pair(bank, level), c.find);
        EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), std::make_pair(7, 7))
            << "the search alone moves nothing";
        EXPECT_TRUE(p.goToNextIncompleteLevel(level, bank));
        EXPECT_EQ(std::make_pair(bank, level), c.go);
        EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), c.go);
    }
}

// A new profile advances to the next level still to be done, going round through the worlds from
// the current place, and returns false only when nothing is left.
TEST_F(ProfileRulesTest, AdvancingInContinueMode) {
    struct Case {
        const char* what;
        Levels done;
        std::pair<int, int> from; // (bank, level)
        bool result;
        std::pair<int, int> to;
    };
    Levels allWorlds;
    for (int bank = 1; bank < kWorldBankCount; ++bank) {
        const Levels bankLevels = firstLevels(bank, 10);
        allWorlds.insert(allWorlds.end(), bankLevels.begin(), bankLevels.end());
    }
    Levels allButWestern5 = allWorlds;
    // Leaves a single gap in the worlds, bank 1 level 5. Starting at 8/9 the search must wrap to
    // find it, and it must prefer it to bank 0, where only level 0 is done.
    std::erase(allButWestern5, std::make_pair(1, 5));
    const Case cases[] = {
        {"everything done", join(allWorlds, firstLevels(0, 10)), {8, 9}, false, {8, 9}},
        {"on to the next level", join({{0, 0}}, firstLevels(1, 3)), {1, 2}, true, {1, 3}},
        {"past completed levels", {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 4}}, {1, 1}, true, {1, 3}},
        {"into the next world", join({{0, 0}}, firstLevels(1, 10)), {1, 9}, true, {2, 0}},
        {"from bank 8 round to bank 1", join({{0, 0}}, allButWestern5), {8, 9}, true, {1, 5}},
        {"past locked levels of bank 0", {{0, 0}, {1, 0}}, {0, 0}, true, {1, 1}},
        {"bank 0 when the worlds are done",
         join(allWorlds, firstLevels(0, 3)),
         {8, 9},
         true,
         {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile p("Ada");
        mark(p, c.done);
        // The position is written directly, because setCurrentLevel may save the profile first.
        p.currBank = c.from.first;
        p.currLevel = c.from.second;
        EXPECT_EQ(p.advanceLevel(), c.result);
        EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), c.to);
        EXPECT_EQ(p.continueMode, 1);
    }

    // The first time into the worlds the profile goes to Western's first level and is saved.
    Profile p("Ada");
    // Bank 0's first level is what opens bank 1, the state right after a player's first win.
    mark(p, {{0, 0}});
    p.currBank = 0;
    p.currLevel = 0;
    ASSERT_TRUE(p.advanceLevel());
    EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), std::make_pair(1, 0));
    EXPECT_EQ(p.lastPlayed, 1);
    // Clear because the move was saved. The copy loaded below must hold the new position and the
    // world last played.
    EXPECT_FALSE(p.dirty);
    Profile saved("Ada");
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.currBank, 1);
    EXPECT_EQ(saved.lastPlayed, 1);
}

// With continueMode 0 the profile goes through the levels in their order, done or not: 2/3 leads
// to 2/4 although bank 2 was never begun. After bank 8 comes bank 0.
TEST_F(ProfileRulesTest, AdvancingInOrder) {
    struct Case {
        const char* what;
        Levels done;
        std::pair<int, int> from;
        std::pair<int, int> to;
        // Becomes 1 when the step lands on the level that the search for incomplete levels would
        // pick, so the profile goes on in continue mode from there. At the end of the game it
        // becomes 1 as well, without a move.
        int modeAfter;
    };
    Levels everything;
    for (int bank = 0; bank < kWorldBankCount; ++bank) {
        const Levels bankLevels = firstLevels(bank, 10);
        everything.insert(everything.end(), bankLevels.begin(), bankLevels.end());
    }
    // Puts the next incomplete level at 1/5. None of the steps that use this list lands there, so
    // their mode has to stay 0.
    const Levels westernStarted = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}};
    // In bank 0 the step goes to the next level that is open: with bank 5 finished, 0/2 leads to
    // 0/5, past the locked levels 3 and 4. If none is open it goes on to 1/0.
    const Case cases[] = {
        {"the end of the game", everything, {8, 9}, {8, 9}, 1},
        {"bank 0's finale after its levels", join(firstLevels(0, 9), {{1, 0}}), {0, 8}, {0, 9}, 0},
        {"bank 0's next reward level",
         join(join({{0, 0}}, firstLevels(5, 10)), {{1, 0}}),
         {0, 2},
         {0, 5},
         0},
        {"from bank 0 on to the first world", {{0, 0}, {1, 0}, {1, 1}}, {0, 2}, {1, 0}, 0},
        {"the next level of a world", westernStarted, {2, 3}, {2, 4}, 0},
        {"past a world's last level", westernStarted, {2, 9}, {3, 0}, 0},
        {"past bank 8 to bank 0", westernStarted, {8, 9}, {0, 0}, 0},
        {"catching up with the search", {{0, 0}, {1, 0}, {1, 1}, {1, 2}}, {1, 2}, {1, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile p("Ada");
        mark(p, c.done);
        p.continueMode = 0;
        p.currBank = c.from.first;
        p.currLevel = c.from.second;
        // True even at the end of the game, where the position stays 8/9; continue mode answers
        // false in that state.
        EXPECT_TRUE(p.advanceLevel());
        EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), c.to);
        EXPECT_EQ(p.continueMode, c.modeAfter);
    }
}

TEST_F(ProfileRulesTest, DetoursAndPositions) {
    Profile p("Ada");
    mark(p, join({{0, 0}}, firstLevels(1, 3)));
    // The arguments are level 2, bank 1, whereas the pairs compared below give the bank first.
    ASSERT_TRUE(p.setCurrentLevel(2, 1));
    EXPECT_EQ(std::make_pair(p.returnBank, p.returnLevel), std::make_pair(-1, -1));
    EXPECT_FALSE(p.setCurrentLevel(10, 1));
    EXPECT_FALSE(p.setCurrentLevel(0, 9));
    // The two refused moves left the position as it was.
    EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), std::make_pair(1, 2));

    // A detour to bank 0 and back: the return level starts (a flight to its world) and the
    // profile goes on after it.
    EXPECT_FALSE(p.jumpToLevel(12, 0)) << "not a level";
    // The place to return to is noted even though the jump was refused. The profile has not moved,
    // so the next jump notes the same place.
    EXPECT_EQ(std::make_pair(p.returnBank, p.returnLevel), std::make_pair(1, 2));
    ASSERT_TRUE(p.jumpToLevel(5, 0));
    EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), std::make_pair(0, 5));
    // Set to a value that is no world, so that the flight seen below must come from advanceLevel.
    gPlayState.pendingFlightWorld = -1;
    ASSERT_TRUE(p.advanceLevel());
    EXPECT_EQ(gPlayState.pendingFlightWorld, 1);
    EXPECT_EQ(gPlayState.pendingFlightFrom, 0);
    // The return level itself was 1/2, which is already done, so the profile stands at the one
    // after it. The return place is used up and cleared.
    EXPECT_EQ(std::make_pair(p.currBank, p.currLevel), std::make_pair(1, 3));
    EXPECT_EQ(std::make_pair(p.returnBank, p.returnLevel), std::make_pair(-1, -1));

    // Level 14 of bank 3 does not exist. While it is noted as the return place, advanceLevel fails
    // too, because it tries the return first.
    p.setReturnLevel(14, 3);
    EXPECT_FALSE(p.returnToSavedLevel()) << "not a level";
    EXPECT_FALSE(p.advanceLevel());

    // Outside bank 0 the move is saved first, so the file holds the level left.
    std::remove(profilesPath("Ada.twp").c_str());
    // Clears the return place that cannot be reached, so the steps below start without a detour.
    p.setReturnLevel(-1, -1);
    ASSERT_TRUE(p.setCurrentLevel(0, 0));
    EXPECT_FALSE(os::fileExists(profilesPath("Ada.twp")));
    // Moves to bank 2, level 4. The save comes before the change of position, so the file still
    // says 0/0, and a profile loaded from it would start at the level that was left.
    ASSERT_TRUE(p.setCurrentLevel(4, 2));
    Profile saved("Ada");
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(std::make_pair(saved.currBank, saved.currLevel), std::make_pair(0, 0));

    EXPECT_EQ(p.currentBankSet(), gWorldSets[2]);
    EXPECT_EQ(p.currentLevel(), gWorldSets[2]->levelAt(4));
    EXPECT_EQ(p.levelInCurrentBank(9), gWorldSets[2]->levelAt(9));
    EXPECT_EQ(p.levelInCurrentBank(10), nullptr);
    p.enterCurrentLevel();
    EXPECT_EQ(gCurrentLevel, gWorldSets[2]->levelAt(4));
    // Without a current bank the lookups give null; callers have to check for it before they use
    // the level or the set.
    p.currBank = -1;
    EXPECT_EQ(p.currentLevel(), nullptr);
    EXPECT_EQ(p.currentBankSet(), nullptr);
}

// The asked mode is only a wish: an incomplete current level forces 1, and a finished game forces
// 0.
TEST_F(ProfileRulesTest, ContinueModeFollowsTheCurrentLevel) {
    Profile p("Ada");
    mark(p, {{0, 0}, {1, 0}});
    p.currBank = 1;
    p.currLevel = 0;
    p.updateContinueMode(0);
    EXPECT_EQ(p.continueMode, 0) << "a completed level keeps the asked mode";
    p.currLevel = 1;
    p.updateContinueMode(0);
    EXPECT_EQ(p.continueMode, 1) << "an incomplete one continues";
    // Both ends of the range are included, so this fills all nine banks.
    completeBanks(p, 0, 8);
    p.updateContinueMode(1);
    EXPECT_EQ(p.continueMode, 0) << "everything done";
}

// The three kinds of items step by the same rule, so every case is run on skins, helmets and
// uniforms alike. Bit n of the flags stands for item n, and a step goes to the nearest owned item
// in its direction.
TEST_F(ProfileRulesTest, ItemsStepThroughWhatIsOwned) {
    struct Case {
        std::uint32_t owned;
        int worn;
        int step; // -1 previous, +1 next
        int after;
        int position; // owned items below the worn one afterwards
    };
    // 0x91 has bits 0, 4 and 7. From 4 the next is 7, with two owned items below it, so its
    // position is 2. From 7 the search passes 31 and wraps to 0. When only item 31 is owned its
    // position is 0, as nothing lies below it.
    const Case cases[] = {
        {15, 0, 1, 1, 1},        {15, 0, -1, 3, 3}, {0x91, 4, 1, 7, 2}, // items 0, 4, 7
        {0x91, 7, 1, 0, 0},                                             // wraps after 31
        {0x91, 0, -1, 7, 2},                                            // wraps before 0
        {1u << 31, 3, 1, 31, 0}, {0, 5, 1, 5, 0},                       // nothing owned: stays
        {15, 40, 1, 1, 1}, // a worn index outside 0..31 starts from 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.owned << std::dec << " " << c.worn);
        Profile p("Ada");
        p.dirty = false;
        p.skinFlags = p.helmetFlags = p.uniformFlags = c.owned;
        p.currSkin = p.currHelmet = p.currUniform = c.worn;
        // Each step returns the owned flags and not the new item, which has to be read from the
        // field.
        EXPECT_EQ(c.step > 0 ? p.nextSkin() : p.previousSkin(), c.owned);
        EXPECT_EQ(c.step > 0 ? p.nextHelmet() : p.previousHelmet(), c.owned);
        EXPECT_EQ(c.step > 0 ? p.nextUniform() : p.previousUniform(), c.owned);
        EXPECT_EQ(p.currSkin, c.after);
        EXPECT_EQ(p.currHelmet, c.after);
        EXPECT_EQ(p.currUniform, c.after);
        EXPECT_EQ(p.skinPosition(), c.position);
        EXPECT_EQ(p.helmetPosition(), c.position);
        EXPECT_EQ(p.uniformPosition(), c.position);
        // Set after each step, even when nothing is owned and the item stays the same.
        EXPECT_TRUE(p.dirty);
    }

    Profile p("Ada");
    // Numbers outside 0-31 are ignored without an error. Number 31 is accepted, although a load
    // keeps only the bits of the 14 skins that exist.
    p.awardSkin(32);
    p.awardSkin(-1);
    p.awardHelmetAndUniform(40);
    EXPECT_EQ(p.skinFlags, 15u) << "no shift by 32 or more";
    EXPECT_EQ(p.helmetFlags, 15u);
    p.awardSkin(31);
    EXPECT_EQ(p.skinFlags, 15u | 1u << 31);

    TexCoordEnvMapper mapper;
    // The global now points to a local object, so it must be reset before the test ends; the
    // checks up to there are EXPECTs, which do not return early.
    gEnvMapper = &mapper;
    p.currHelmet = Profile::kSpecialItem;
    EXPECT_EQ(p.specialHelmetAnimator(), &mapper);
    // Helmet and uniform are judged separately: the special helmet alone does not animate the
    // uniform.
    EXPECT_EQ(p.specialUniformAnimator(), nullptr);
    p.currUniform = Profile::kSpecialItem;
    EXPECT_EQ(p.specialUniformAnimator(), &mapper);
    gEnvMapper = nullptr;
}

TEST_F(ProfileRulesTest, TheEditorProfilePlaysTheUserSet) {
    // Set before the editor profile is made, because the constructor copies the value; a later
    // change would not reach it.
    gBatSensitivity = 77;
    EditorProfile editor("Editor");
    EXPECT_EQ(editor.batSpeed, 77);
    EXPECT_EQ(editor.infoFlags, 0xFFFFFFFFu);
    EXPECT_EQ(editor.currBank, 0);
    EXPECT_TRUE(editor.isEditorProfile());
    EXPECT_EQ(gEditorProfile.name.view(), "Editor");

    // Fills slots 0, 2 and 5 and leaves gaps, so that advancing has something to skip.
    setPlayedSlots({0, 2, 5});
    EXPECT_FALSE(editor.setCurrentLevel(1, 0)) << "an empty slot";
    // Marks slots 0 and 2 as done, to show that choosing a level clears the whole run and not just
    // its own bit.
    editor.progress[0] = 0x5;
    ASSERT_TRUE(editor.setCurrentLevel(2, 0));
    EXPECT_EQ(editor.progress[0], 0u) << "a new run of the set";
    EXPECT_EQ(editor.currentLevel(), gPlayedLevelSet->levelAt(2));
    EXPECT_EQ(editor.currentBankSet(), gPlayedLevelSet);
    // Completing a slot sets its progress bit but brings no awards or unlocks, so the flags are 0.
    EXPECT_EQ(editor.completeLevel(), 0u);
    EXPECT_EQ(editor.progress[0], 1u << 2);

    // Goes from slot 2 to 5, past the empty slots 3 and 4.
    ASSERT_TRUE(editor.advanceLevel());
    EXPECT_EQ(editor.currLevel, 5);
    ASSERT_TRUE(editor.advanceLevel());
    EXPECT_EQ(editor.currLevel, 0) << "wraps after slot 14";
    // Marks the three filled slots, 0x25. Empty slots do not count, so the set is complete and
    // there is nothing to advance to.
    editor.progress[0] = 1u << 0 | 1u << 2 | 1u << 5;
    EXPECT_TRUE(editor.allBanksComplete());
    EXPECT_FALSE(editor.advanceLevel());

    // Every look is item 2, nothing special, and nothing is ever written.
    editor.currSkin = editor.currHelmet = editor.currUniform = Profile::kSpecialItem;
    EXPECT_EQ(editor.currentSkin(), 2);
    EXPECT_EQ(editor.currentHelmet(), 2);
    EXPECT_EQ(editor.currentUniform(), 2);
    EXPECT_EQ(editor.specialHelmetAnimator(), nullptr);
    editor.setDirty();
    // Reports success without writing, so code that saves any profile needs no special case for
    // the editor.
    EXPECT_TRUE(editor.save());
    EXPECT_FALSE(os::fileExists(profilesPath("Editor.twp")));

    // Both methods must check for a missing set, as the editor profile outlives the set it plays.
    gPlayedLevelSet = nullptr;
    EXPECT_FALSE(editor.advanceLevel()) << "no set, nothing to play";
    EXPECT_EQ(editor.currentLevel(), nullptr);
}

} // namespace

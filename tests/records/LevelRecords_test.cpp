/*
 * Checks the best time and best score kept for each level: when a result replaces them, how they
 * are stored and read back, and when a completed level changes its own times instead. The records
 * form a linked list at gLevelRecords, which loading replaces as a whole and findLevelRecord
 * extends when a key is new. Only records marked to persist are saved. A load has to come before
 * saveAndFreeLevelRecords, which otherwise leaves the stored value alone. The tests either save
 * real records or store hand-made bytes, then reload and look at the list.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/PlayState.h"
#include "level/Level.h"
#include "platform/AppSettings.h"
#include "platform/RegistryKey.h"
#include "platform/ValueStore.h"
#include "shell/EditorProfile.h"
#include "shell/LevelRecords.h"
#include "shell/ProfileList.h"
#include "tests/records/RecordsTestSupport.h"
#include "tests/shell_support/StoredRecords.h"

namespace {

using LevelRecordsTest = RecordsTest;

// Stores a "best" entry of raw bytes as "scData".
void storeBest(const std::vector<std::uint8_t>& best) {
    // Wraps the bytes in a valid store, so a case can damage the records without damaging what
    // surrounds them.
    RegistryKey key(kAppRegistryKey, true);
    ValueStore store;
    store.setBytes(kLevelRecordsEntry, best.data(), static_cast<int>(best.size()));
    ASSERT_TRUE(store.saveToRegistry(key, kLevelRecordsValue));
}

// Walks the list instead of calling findLevelRecord, which would add a record for an unknown key
// and so change the count.
int recordCount() {
    int n = 0;
    for (const LevelRecord* r = gLevelRecords.get(); r != nullptr; r = r->next.get()) {
        ++n;
    }
    return n;
}

TEST_F(LevelRecordsTest, NewRecordsAndTheRulesOfABetterResult) {
    // The first lookup creates the record with its default bests. The reference is compared by
    // address further down, so a second lookup must return the same node.
    const LevelRecord& fresh = findLevelRecord(42);
    EXPECT_FLOAT_EQ(fresh.bestTime, 300.0f);
    EXPECT_EQ(fresh.bestScore, 10000u);
    EXPECT_EQ(fresh.timeHolder.view(), "Brindlewick");
    EXPECT_EQ(fresh.persist, 0u);
    EXPECT_EQ(&findLevelRecord(42), &fresh) << "one record per key";

    struct Case {
        float time;
        std::uint32_t score;
        bool changed;
        float bestTime;
        std::uint32_t bestScore;
    };
    // The cases run in order on one record, each starting from the bests the last one left. Time
    // and score are judged separately: 299.9 improves the time while the equal score stays, then
    // 10001 improves the score alone.
    const Case cases[] = {
        {300.0f, 10000, false, 300.0f, 10000}, // equal values change nothing
        {299.9f, 10000, true, 299.9f, 10000},
        {299.9f, 10001, true, 299.9f, 10001},
        {400.0f, 5, false, 299.9f, 10001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " " << c.score);
        EXPECT_EQ(updateLevelRecord(42, c.time, c.score, "Ada", true), c.changed);
        EXPECT_FLOAT_EQ(findLevelRecord(42).bestTime, c.bestTime);
        EXPECT_EQ(findLevelRecord(42).bestScore, c.bestScore);
    }
    EXPECT_EQ(findLevelRecord(42).scoreHolder.view(), "Ada");
}

TEST_F(LevelRecordsTest, PersistingRecordsRoundTripAndOthersStayOut) {
    // The loaded flag is set even though there was nothing to read.
    loadLevelRecords(); // nothing stored yet
    EXPECT_TRUE(gLevelRecordsLoaded);
    EXPECT_EQ(recordCount(), 0);
    updateLevelRecord(1, 120.5f, 20000, "Ada", true);
    updateLevelRecord(2, 60.0f, 30000, "Editor", false); // test play: not kept
    updateLevelRecord(3, 10.0f, 9000, "Bo", true);
    saveLevelRecords();

    loadLevelRecords();
    // Three records were in memory; the load replaced them with the two that were stored.
    EXPECT_EQ(recordCount(), 2);
    const LevelRecord& one = findLevelRecord(1);
    EXPECT_FLOAT_EQ(one.bestTime, 120.5f);
    EXPECT_EQ(one.bestScore, 20000u);
    EXPECT_EQ(one.timeHolder.view(), "Ada");
    EXPECT_EQ(one.persist, 1u);
    const LevelRecord& three = findLevelRecord(3);
    EXPECT_FLOAT_EQ(three.bestTime, 10.0f);
    EXPECT_EQ(three.bestScore, 10000u) << "9000 is below the default best";
    EXPECT_EQ(three.scoreHolder.view(), "Brindlewick");
    // Counted before anything looks up key 2, since the lookup itself would add it.
    EXPECT_EQ(recordCount(), 2) << "key 2 was not stored";

    // A later update with persist set stores it.
    updateLevelRecord(2, 60.0f, 30000, "Ada", true);
    saveLevelRecords();
    loadLevelRecords();
    EXPECT_EQ(recordCount(), 3);
}

TEST_F(LevelRecordsTest, ABlockCutInsideARecordLoadsNothing) {
    // Two records, little-endian: key, time, score, holder lengths and bytes.
    std::vector<std::uint8_t> best;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            best.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    // A holder name is one length byte and its characters, with no terminator.
    auto name = [&](const char* s) {
        best.push_back(static_cast<std::uint8_t>(std::strlen(s)));
        best.insert(best.end(), s, s + std::strlen(s));
    };
    float t = 42.0f;
    std::uint32_t bits = 0;
    // Copies the float's bit pattern, since a cast would convert 42.0 to the integer 42.
    std::memcpy(&bits, &t, 4);
    // Each record takes 12 bytes of numbers and two names of 3 bytes, 18 in all and 36 for both.
    for (std::uint32_t key : {5u, 6u}) {
        u32(key);
        u32(bits);
        u32(777);
        name("Cy");
        name("Di");
    }
    storeBest(best);
    loadLevelRecords();
    ASSERT_EQ(recordCount(), 2);
    EXPECT_EQ(findLevelRecord(6).scoreHolder.view(), "Di");

    // The cuts leave 35, 21 and 3 bytes: inside the last name, inside the second record's key and
    // inside the first key. In the first two the first record is whole, but it is dropped as well.
    for (std::size_t cut : {best.size() - 1, best.size() / 2 + 3, std::size_t{3}}) {
        SCOPED_TRACE(cut);
        storeBest(std::vector<std::uint8_t>(best.begin(), best.begin() + static_cast<long>(cut)));
        EXPECT_EQ(loadLevelRecords(), LevelRecordsStatus::Damaged);
        EXPECT_EQ(recordCount(), 0);
    }
}

TEST_F(LevelRecordsTest, StoredValuesTheRecordsCannotUse) {
    EXPECT_EQ(loadLevelRecords(), LevelRecordsStatus::Missing);
    {
        RegistryKey key(kAppRegistryKey, true);
        const std::uint8_t garbage[6] = {1, 2, 3, 4, 5, 6};
        ASSERT_TRUE(key.writeBinary(kLevelRecordsValue, garbage, 6));
    }
    EXPECT_EQ(loadLevelRecords(), LevelRecordsStatus::Refused);
    EXPECT_EQ(recordCount(), 0);
    // An empty entry is a valid empty list here, unlike in the high-score table, where it counts
    // as missing.
    storeBest({});
    EXPECT_EQ(loadLevelRecords(), LevelRecordsStatus::Loaded) << "no records at all";
    EXPECT_EQ(recordCount(), 0);
}

TEST_F(LevelRecordsTest, HolderNamesAreCutToTheirLengthByte) {
    loadLevelRecords();
    const std::string longName(300, 'x');
    // The result beats both defaults, so the long name becomes the holder of the time and of the
    // score and is cut twice.
    updateLevelRecord(7, 1.0f, 99999, longName.c_str(), true);
    saveLevelRecords();
    ASSERT_EQ(loadLevelRecords(), LevelRecordsStatus::Loaded);
    ASSERT_EQ(recordCount(), 1);
    EXPECT_EQ(findLevelRecord(7).timeHolder.view(), std::string(255, 'x'));
    EXPECT_EQ(findLevelRecord(7).bestScore, 99999u) << "the record after the name is intact";
}

TEST_F(LevelRecordsTest, ACompletedLevelUpdatesItsRecordOrItsOwnTimes) {
    struct Case {
        const char* what;
        bool player;
        bool editor;
        PlayMode mode;
        bool recorded;
        bool persist;
    };
    // A record needs a current player and a mode other than test play. It persists unless that
    // player is the editor profile.
    const Case cases[] = {
        {"a player's world game", true, false, PlayMode::WorldGame, true, true},
        {"a player's user level", true, false, PlayMode::UserLevel, true, true},
        {"the editor profile playing a user set", true, true, PlayMode::UserLevel, true, false},
        {"a test play from the editor", true, true, PlayMode::TestPlay, false, false},
        {"no player", false, false, PlayMode::WorldGame, false, false},
    };
    loadLevelRecords();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous case's record for level 31, which would otherwise count the same
        // result as no improvement.
        freeLevelRecords();
        Profile ada("Ada");
        gProfileList.setCurrent(
            c.player ? (c.editor ? static_cast<Profile*>(&gEditorProfile) : &ada) : nullptr);
        gPlayMode = c.mode;
        Level level;
        level.id = 31;
        level.lastTime = 50;
        level.previousTime = 60;
        level.meanTime = 40;
        EXPECT_EQ(recordCompletion(level, 20.5f, 20000), c.recorded);
        if (c.recorded) {
            const LevelRecord& r = findLevelRecord(31);
            EXPECT_FLOAT_EQ(r.bestTime, 20.5f);
            EXPECT_EQ(r.timeHolder.view(), c.editor ? "Editor" : "Ada");
            EXPECT_EQ(r.persist, c.persist ? 1u : 0u);
            EXPECT_EQ(level.lastTime, 50u) << "the level's own times stay";
        } else {
            EXPECT_EQ(gLevelRecords, nullptr);
            // The times move back by one place: 60 becomes the earlier time, 50 the previous one,
            // and 20.5 is stored as 20. The new mean is (40 + 20) / 2 = 30.
            EXPECT_EQ(level.earlierTime, 60u);
            EXPECT_EQ(level.previousTime, 50u);
            EXPECT_EQ(level.lastTime, 20u);
            EXPECT_EQ(level.meanTime, 30u);
        }
        // The list points at ada, which is destroyed at the end of this pass.
        gProfileList.setCurrent(nullptr);
    }

    Level fresh;
    gPlayMode = PlayMode::TestPlay;
    // With no mean yet, the time is taken over whole and not halved; 33.9 loses its fraction.
    recordCompletion(fresh, 33.9f, 1);
    EXPECT_EQ(fresh.meanTime, 33u) << "the first time is the mean";
    recordCompletion(fresh, -5.0f, 1);
    EXPECT_EQ(fresh.lastTime, 0u) << "a clock reading below 0 counts as 0";
}

TEST_F(LevelRecordsTest, NothingIsWrittenBeforeTheRecordsWereLoaded) {
    loadLevelRecords();
    updateLevelRecord(9, 50.0f, 50000, "Ada", true);
    saveLevelRecords();
    const std::vector<std::uint8_t> seeded = storedLevelRecords();
    ASSERT_FALSE(seeded.empty());

    freeLevelRecords();
    // The list is now empty and the flag is off, as at a start that never got to loading. Saving
    // in this state would replace the stored records with nothing.
    gLevelRecordsLoaded = false;
    saveAndFreeLevelRecords();
    EXPECT_EQ(storedLevelRecords(), seeded);

    // Once loaded, emptying the list (the front end's reset) does save the empty list.
    loadLevelRecords();
    freeLevelRecords();
    saveLevelRecords();
    // Reads the value back so that the count comes from the store and not from the list freed
    // above.
    loadLevelRecords();
    EXPECT_EQ(recordCount(), 0);
}

} // namespace

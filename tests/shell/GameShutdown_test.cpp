/*
 * Checks the order in which the game lets go of its parts at shut-down and what it writes then.
 * The tests install loggingParts and bring the game to some point of its life; then they call stop
 * and shutdown, or let the deletion of the application object do it. The event log gives the
 * order, and the stored record bytes show whether anything was overwritten.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "render/Texture.h"
#include "shell/LevelRecords.h"
#include "tests/shell/GameTestSupport.h"
#include "tests/shell_support/StoredRecords.h"

namespace {

using ShutdownTest = GameFixture;

// Stores one record as a player's earlier run left it, and forgets it in memory.
std::vector<std::uint8_t> seedRecords() {
    loadLevelRecords();
    updateLevelRecord(77, 95.5f, 42000, "Ada", true);
    saveLevelRecords();
    freeLevelRecords();
    // With the flag down, the shutdown under test sees records that its own run never loaded.
    gLevelRecordsLoaded = false;
    return storedLevelRecords();
}

// Every shut-down part logs itself; releaseLights also notes whether the loader had finished.
bool sLoaderFinishedAtRelease = false;
GameParts loggingParts() {
    // Starts from the installed parts, so those not replaced here, such as the loader's start,
    // stay in use.
    GameParts parts = gameParts();
    parts.releaseLights = [] {
        sLoaderFinishedAtRelease = gLoaderDone || gLoaderFailed;
        eventLog().push_back("parts.releaseLights");
    };
    parts.releaseProfiles = [] { eventLog().push_back("parts.releaseProfiles"); };
    // Looks at gLevelRecords at the moment of the call, so the entry tells whether the records
    // went before the tables.
    parts.releaseTables = [] {
        eventLog().push_back(std::string("parts.releaseTables records ") +
                             (gLevelRecords ? "kept" : "freed"));
    };
    parts.saveSettings = [] { eventLog().push_back("parts.saveSettings"); };
    parts.releaseWorld = [] { eventLog().push_back("parts.releaseWorld"); };
    parts.releaseEffects = [] {
        eventLog().push_back(
            std::string("parts.releaseEffects ui ") +
            (gUiContext == nullptr && gUiAnimations == nullptr ? "freed" : "kept"));
    };
    return parts;
}

TEST_F(ShutdownTest, FreesInOrderAfterASuccessfulRun) {
    setGameParts(loggingParts());
    ASSERT_TRUE(game->start());
    gLoaderDone = true;
    steps(1); // no images: straight through the start-up
    buildRunningGame();
    loadLevelRecords(); // the build reads them
    updateLevelRecord(5, 12.0f, 99999, "Bo", true);
    steps(70);
    ASSERT_EQ(gCurrentScreen, front);
    game->stop();
    // The log is compared whole below, so entries from the run and from stop must go first.
    eventLog().clear();
    game->shutdown();
    // The settings are saved while the screens still exist, the screens go before the world, and
    // the UI is already gone when the effects are released.
    const std::vector<std::string> expected = {
        "parts.releaseLights", "parts.releaseProfiles", "parts.releaseTables records freed",
        "parts.saveSettings",  "front.destroy",         "editor.destroy",
        "play.destroy",        "parts.releaseWorld",    "parts.releaseEffects ui freed",
    };
    EXPECT_EQ(eventLog(), expected);
    EXPECT_EQ(gFrontEndScreen, nullptr);
    EXPECT_EQ(gCurrentScreen, nullptr);

    // The records in memory were freed, so 99999 can come only from storage, and the test itself
    // never saved it.
    loadLevelRecords();
    EXPECT_EQ(findLevelRecord(5).bestScore, 99999u) << "loaded records are saved at the end";
}

TEST_F(ShutdownTest, SeededRecordsSurviveAFailedLoad) {
    const std::vector<std::uint8_t> seeded = seedRecords();
    // Two empty vectors would compare equal and prove nothing.
    ASSERT_FALSE(seeded.empty());
    setGameParts(loggingParts());
    ASSERT_TRUE(game->start());
    steps(20);
    gLoaderFailed = true;
    steps(5);
    ASSERT_TRUE(gQuitIssued);
    game->stop();
    game->shutdown();
    EXPECT_EQ(countEvents("parts.saveSettings"), 0) << "settings are written only after a load";
    EXPECT_EQ(storedLevelRecords(), seeded);
}

TEST_F(ShutdownTest, QuitDuringTheImagesWaitsForTheLoaderAndKeepsTheRecords) {
    const std::vector<std::uint8_t> seeded = seedRecords();
    setGameParts(loggingParts());
    ASSERT_TRUE(game->start());
    gSplashTexture = createTexture(4, 4, nullptr);
    steps(30); // still on the splash
    ASSERT_EQ(gStartupState, kStartupSplash);
    sLoaderFinishedAtRelease = false;
    // This runs in real time: shutdown is entered while the flag is still false and has to wait
    // for it. If it went ahead, releaseLights would note false.
    std::thread slowLoader([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gLoaderDone.store(true, std::memory_order_release);
    });
    game->stop();
    game->shutdown();
    slowLoader.join();
    EXPECT_TRUE(sLoaderFinishedAtRelease) << "nothing is freed before the loader ends";
    EXPECT_EQ(storedLevelRecords(), seeded) << "records never loaded are not written";
}

TEST_F(ShutdownTest, ApplicationObjectShutsTheGameDownWhenDeleted) {
    setGameParts(loggingParts());
    gLoaderFailed = true; // nothing to wait for
    {
        // Neither stop nor shutdown is called here; the end of the block deletes the object, and
        // that must release the parts once.
        auto app = createGameApp(&renderer);
        EXPECT_EQ(gGameLoop, app.get());
        EXPECT_EQ(app->state, app->game.get());
        EXPECT_EQ(app->tickMs, 16);
    }
    EXPECT_EQ(countEvents("parts.releaseLights"), 1);
    EXPECT_EQ(gGameLoop, nullptr);
}

} // namespace

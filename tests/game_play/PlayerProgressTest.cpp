// The player's steps of play in the program's own parts: the play screen with the shell's host
// and seams (shell/PlayBuild.h), a real player profile over nine world banks built in code, the
// play statistics and the level records. Levels hold one cube: unbreakable ones complete two
// seconds after play starts, a breakable one keeps the level running while its ball waits on
// the bat.
#include "core/PixelImage.h"
#include "game/Bat.h"
#include "game/PlayCatalogue.h"
#include "game/PlayScreen.h"
#include "game/PlayState.h"
#include "level/Level.h"
#include "level/LevelElement.h"
#include "level/LevelSet.h"
#include "platform/InputState.h"
#include "scene/Screen.h"
#include "shell/Game.h"
#include "shell/HighScoreTable.h"
#include "shell/LevelRecords.h"
#include "shell/PlayBuild.h"
#include "shell/PlayStats.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/WorldBanks.h"
#include "tests/game_play/ScratchFolders.h"
#include "tools/play_harness/TestBlockCatalogue.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr std::uint16_t kBreakable = 1;
constexpr std::uint16_t kUnbreakable = 41;

std::unique_ptr<Level> cubeLevel(std::uint32_t id, std::uint16_t material) {
    auto level = std::make_unique<Level>();
    auto cube = std::make_unique<LevelElement>();
    cube->type = 1;
    cube->material = material;
    cube->position = Vec3{0.0f, 0.0f, 5.0f};
    level->append(std::move(cube));
    level->id = id;
    return level;
}

class PlayerProgress : public ::testing::Test {
protected:
    void SetUp() override {
        m_folders = std::make_unique<ScratchFolders>();
        for (int bank = 0; bank < kWorldBankCount; ++bank) {
            m_banks[bank] = std::make_unique<LevelSet>();
            for (int slot = 0; slot < 10; ++slot)
                m_banks[bank]->setLevelAt(
                    slot, cubeLevel(std::uint32_t(100 * bank + slot + 1), kUnbreakable));
            gWorldSets[bank] = m_banks[bank].get();
        }
        gInput = std::make_unique<InputState>();
        gPlayState = PlayState{};
        gPlayMode = PlayMode::WorldGame;
        gRequestedScreenId = kPlayScreenId;
        resetGameStats();
        gLives = 4;
        buildPlay();
        m_catalogue = makeTestBlockCatalogue();
        setPlayCatalogue(m_catalogue.get());
        auto profile = std::make_unique<Profile>("Tester");
        profile->infoFlags = 3; // help and intro seen
        profile->currBank = 0;
        profile->currLevel = 0;
        player = profile.get();
        gProfileList.insertSorted(std::move(profile));
        gProfileList.setCurrent(player);
    }

    void TearDown() override {
        releasePlay();
        delete std::exchange(gUiResources, nullptr);
        m_catalogue.reset();
        gProfileList.freeAll();
        freeLevelRecords();
        gHighScores.reset();
        for (LevelSet*& bank : gWorldSets)
            bank = nullptr;
        gInput.reset();
        gPlayState = PlayState{};
        gRequestedScreenId = 0;
        m_folders.reset();
    }

    Screen& screen() { return *gPlayScreen; }
    PlayScreen& play() { return static_cast<PlayScreen&>(*gPlayScreen); }
    Level* levelAt(int bank, int slot) { return m_banks[bank]->levelAt(slot); }

    void step() {
        gInput->pressed = 0;
        screen().update(16);
        if (gBat)
            gBat->placeForFrame();
    }
    // The level starts behind its intro; the player starts the play.
    void startLevel() {
        screen().activate(0);
        screen().onCommand(176);
    }
    // Steps until the level is over; false when it never is.
    bool playToTheEnd() {
        for (int i = 0; i < 2000 && !gPlayState.levelOver; ++i)
            step();
        return gPlayState.levelOver;
    }
    // The results panel's way on: the fade to the next level, the level switch after it and the
    // world map's flight when the world changes.
    void goOn(int command) {
        screen().onCommand(command);
        for (int i = 0; i < 1000 && (gPlayState.fadeOut || gPlayState.flightWorld >= 0); ++i)
            step();
    }
    std::string profileFile() const { return m_folders->startDirectory() + "/profiles/Tester.twp"; }

    Profile* player = nullptr;

private:
    std::unique_ptr<LevelSet> m_banks[kWorldBankCount];
    std::unique_ptr<HullCatalogue> m_catalogue;
    std::unique_ptr<ScratchFolders> m_folders;
};

TEST_F(PlayerProgress, CompletingALevelRecordsItsTimeAndScoreUnlocksTheNextAndSaves) {
    startLevel();
    EXPECT_EQ(gCurrentLevel, levelAt(0, 0)); // the player's level was entered
    EXPECT_TRUE(player->isLevelLocked(0, 1));
    addScore(25000);
    ASSERT_TRUE(playToTheEnd());

    // The record holds the level's play time and the game score, both the player's.
    const LevelRecord& record = findLevelRecord(levelAt(0, 0)->id);
    EXPECT_NEAR(record.bestTime, gPlayStats.level.playTime, 1e-6f);
    EXPECT_GT(record.bestTime, 2.0f);
    EXPECT_LT(record.bestTime, 2.6f);
    EXPECT_EQ(record.bestScore, 25000u);
    EXPECT_STREQ(record.scoreHolder.c_str(), "Tester");
    EXPECT_STREQ(record.timeHolder.c_str(), "Tester");
    EXPECT_EQ(record.persist, 1u);

    // The level is done, the second world opens, the first level's award (skin 4) is owned,
    // and the player is saved with the game in progress.
    EXPECT_TRUE(player->isLevelCompleted(0, 0));
    EXPECT_FALSE(player->isLevelLocked(0, 1));
    EXPECT_EQ(gPlayState.unlockFlags, 0x80000000u);
    EXPECT_NE(player->skinFlags & (1u << 4), 0u);
    EXPECT_EQ(player->score, 25000);
    EXPECT_EQ(player->lives, 4);
    EXPECT_FALSE(player->dirty);
    EXPECT_TRUE(std::filesystem::exists(profileFile()));

    // An award waits for the unlock panel: going on moves nowhere by itself. Taking the award
    // wears it; going on without another award moves on to the second world.
    screen().onCommand(205);
    screen().onCommand(217);
    EXPECT_EQ(player->currSkin, 4);
    screen().onCommand(218);
    EXPECT_EQ(player->currBank, 1);
    EXPECT_EQ(player->currLevel, 0);
    EXPECT_EQ(gPlayState.pendingFlightWorld, 1);
    EXPECT_EQ(gPlayState.pendingFlightFrom, 0);
    goOn(178);
    EXPECT_EQ(gCurrentLevel, levelAt(1, 0));
    EXPECT_TRUE(gPlayState.paused); // the next level's intro
}

TEST_F(PlayerProgress, TheMiddleLevelOfAWorldOpensTheNextWorld) {
    player->progress[0] = 1;
    player->progress[1] = 0x0F; // levels 0..3
    player->currBank = 1;
    player->currLevel = 4;
    startLevel();
    EXPECT_TRUE(player->isLevelLocked(0, 2));
    ASSERT_TRUE(playToTheEnd());
    EXPECT_EQ(gPlayState.unlockFlags, 1u << 2);
    EXPECT_FALSE(player->isLevelLocked(0, 2));
    // Taking the new world flies there and starts its first level.
    screen().onCommand(217);
    EXPECT_EQ(player->currBank, 2);
    EXPECT_EQ(player->currLevel, 0);
    EXPECT_EQ(player->lastPlayed, 2);
    EXPECT_EQ(gPlayState.pendingFlightWorld, 2);
    EXPECT_FALSE(player->dirty);
    goOn(178);
    EXPECT_EQ(gCurrentLevel, levelAt(2, 0));
}

TEST_F(PlayerProgress, AfterALevelPlayGoesOnByTheContinueMode) {
    struct Row {
        int mode;
        int nextLevel;
    };
    // Levels 0, 1, 2 and 4 of the second world are done; level 3 is played. Playing on (1)
    // goes to the first open level not done, in order (0) to the very next one.
    const Row rows[] = {{1, 5}, {0, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        player->progress[0] = 1;
        player->progress[1] = 0x17;
        player->currBank = 1;
        player->currLevel = 3;
        player->continueMode = row.mode;
        startLevel();
        ASSERT_TRUE(playToTheEnd());
        EXPECT_EQ(gPlayState.unlockFlags, 0u);
        goOn(178);
        EXPECT_EQ(player->currBank, 1);
        EXPECT_EQ(player->currLevel, row.nextLevel);
        EXPECT_EQ(gCurrentLevel, levelAt(1, row.nextLevel));
        EXPECT_EQ(gPlayState.pendingFlightWorld, -1); // the same world: no flight
        EXPECT_FALSE(player->dirty);
    }
}

TEST_F(PlayerProgress, TheHelpPanelOpensOnceAfterHalfAMinuteOfPlay) {
    levelAt(0, 0)->elements->material = kBreakable; // the level goes on while the ball waits
    player->infoFlags = 2;                          // the intro was seen, the help was not
    startLevel();
    EXPECT_EQ(gPlayState.helpDelay, 30.0f);
    int steps = 0;
    while (gPlayState.helpDelay != 0.0f && steps < 3000) {
        step();
        ++steps;
    }
    ASSERT_EQ(gPlayState.helpDelay, 0.0f);
    EXPECT_GT(steps, 30 * 1000 / 16);
    EXPECT_LT(steps, 32 * 1000 / 16);
    // Frozen behind the panel: nothing moves, no play time counts.
    const float clock = gPlayStats.level.playTime;
    for (int i = 0; i < 20; ++i)
        step();
    EXPECT_EQ(gPlayStats.level.playTime, clock);
    // Closing it resumes and records that the help was seen.
    screen().onCommand(237);
    EXPECT_EQ(gPlayState.helpDelay, -1.0f);
    EXPECT_EQ(player->infoFlags, 3u);
    EXPECT_FALSE(player->dirty);
    // The next level asks no more.
    screen().activate(0);
    EXPECT_EQ(gPlayState.helpDelay, -1.0f);
}

TEST_F(PlayerProgress, TheBatSpeedButtonsMoveThePlayersSpeedWithinItsRange) {
    startLevel();
    player->batSpeed = 230;
    screen().onCommand(233);
    EXPECT_EQ(player->batSpeed, 255);
    EXPECT_TRUE(player->dirty);
    player->save();
    screen().onCommand(233);
    EXPECT_FALSE(player->dirty); // unchanged: nothing to save
    screen().onCommand(231);
    EXPECT_EQ(player->batSpeed, 191);
}

namespace {

UiLabel* addLabel(UiElement& root, int id) {
    auto* label = new UiLabel(0.0f, 0.0f, 100.0f, 20.0f, nullptr, u"");
    label->nameId = std::int16_t(id);
    root.addChild(label);
    return label;
}

UiImage* addImage(UiElement& root, int id) {
    auto* image = new UiImage(0.0f, 0.0f, 10.0f, 10.0f, nullptr, RectF{});
    image->nameId = std::int16_t(id);
    root.addChild(image);
    return image;
}

} // namespace

// The UI definition grows with the menus: play fills the elements it finds, of the kind it
// expects, and leaves out every one that is missing or of another kind.
TEST_F(PlayerProgress, TheRecordsPanelFillsWhatTheDefinitionHasAndSkipsTheRest) {
    RecordingRenderer renderer; // memory textures for the world's picture
    gUiResources = new UiResources;
    gUiResources->trees.resize(1);
    auto* root = new UiElement(0.0f, 0.0f, 800.0f, 600.0f);
    gUiResources->trees.set(0, root);
    UiLabel* bestScore = addLabel(*root, 1098);
    UiImage* scoreHolder = addImage(*root, 1099); // not a label: left alone
    UiLabel* bestTime = addLabel(*root, 1101);
    UiLabel* place = addLabel(*root, 1085);
    UiLabel* name = addLabel(*root, 1086);
    UiImage* picture = addImage(*root, 1084);
    UiElement* resumeButton = addLabel(*root, 55);
    // 1102, the counters, the pause menu's other buttons, every animation: missing.

    levelAt(0, 0)->setName(u"Roll Up");
    PixelImage worldPicture;
    worldPicture.width = 4;
    worldPicture.height = 2;
    worldPicture.pixels = std::make_unique<std::uint32_t[]>(8);
    gWorldSets[0]->image = &worldPicture;
    updateLevelRecord(levelAt(0, 0)->id, 125.5f, 1234567, "Someone", true);

    startLevel();
    EXPECT_EQ(std::u16string(bestScore->text()), u"1234567"); // no separator text: no groups
    EXPECT_EQ(std::u16string(bestTime->text()), u"2:05");
    EXPECT_EQ(scoreHolder->texture, nullptr);
    // Until the second world opens the levels are not counted out.
    EXPECT_EQ(std::u16string(place->text()), u"");
    EXPECT_EQ(std::u16string(name->text()), u"Roll Up");
    ASSERT_NE(picture->texture, nullptr);
    EXPECT_EQ(picture->w, 4.0f);
    EXPECT_EQ(picture->h, 2.0f);
    EXPECT_NE(picture->flags & kUiVisible, 0u);

    player->progress[0] = 1; // the second world is open
    screen().activate(0);
    EXPECT_EQ(std::u16string(place->text()), u"1 / 10");

    // The pause menu's buttons of the game going on: the finished game's one is taken off (and
    // given back to its tree when play is released, which frees it).
    step();
    EXPECT_EQ(resumeButton->parent(), nullptr);
    gWorldSets[0]->image = nullptr;
    releasePlay(); // the picture goes with the host, before the renderer
    EXPECT_EQ(resumeButton->parent(), root);
}

} // namespace

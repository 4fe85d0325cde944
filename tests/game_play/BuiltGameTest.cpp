// The whole game over the built data: the game object loads "data.bwp" (the build's own) with
// its asset loader, builds itself after loading as the program does, and plays the first level
// of the first world under a test player through the real play screen, drawn by the OpenGL
// backend offscreen. The mouse steers the bat as the attract demo's autopilot steers it (the
// front end being the screen last asked for, balls come back at the bat line). Frames taken
// along the way, the way the game takes its shots (a capture request served by the game loop's
// frame), are written beside the test for a look.
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/Effect.h"
#include "game/PlayCatalogue.h"
#include "game/PlayField.h"
#include "game/PlayState.h"
#include "game/PowerUp.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "scene/Screen.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/LevelRecords.h"
#include "shell/LoaderTask.h"
#include "shell/PlayStats.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "tests/game_play/ScratchFolders.h"
#include "tools/autopilot/AutopilotMouse.h"
#include "tools/golden_support/Golden.h"
#include "tools/headless_game/HeadlessGame.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

constexpr int kStepMs = 16;
constexpr long kMostSteps = 90000; // 24 minutes of play

int sCursorX = 400;
int sCursorY = 300;

bool cursor(int& x, int& y) {
    x = sCursorX;
    y = sCursorY;
    return true;
}

// What the frame shows, roughly: how many colours, how much of it is one colour.
struct FrameLook {
    std::size_t colours = 0;
    double largestShare = 0.0;
};
FrameLook look(const golden::Image& frame) {
    std::set<std::uint32_t> colours;
    std::map<std::uint32_t, long> counts;
    for (std::size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
        const std::uint32_t c = std::uint32_t(frame.rgba[i]) << 16 |
                                std::uint32_t(frame.rgba[i + 1]) << 8 | frame.rgba[i + 2];
        colours.insert(c);
        ++counts[c];
    }
    long most = 0;
    for (const auto& [colour, n] : counts)
        most = std::max(most, n);
    return FrameLook{colours.size(), double(most) / double(frame.rgba.size() / 4)};
}

class BuiltGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(TW_BINARY_DIR) + "/data.bwp",
                                   m_folders.startDirectory() + "/data.bwp");
        installHeadlessGame(cursor);
    }

    void TearDown() override { uninstallHeadlessGame(); }

    ScratchFolders m_folders;
};

TEST_F(BuiltGame, PlaysTheFirstWorldsFirstLevelToItsEndOverTheBuiltData) {
    GLRenderer renderer(800, 600);
    ASSERT_TRUE(renderer.init());
    ASSERT_TRUE(renderer.createDevice());
    {
        std::unique_ptr<GameApp> app = createGameApp(&renderer);
        startUi(*app);
        Game& game = *app->game;
        ASSERT_TRUE(game.start());
        // No start-up images in the start folder: straight to waiting for the loader.
        stepUntilLoaded(game, kStepMs);
        ASSERT_FALSE(loaderFailed()) << loaderFailure();
        ASSERT_EQ(gStartupState, kStartupRunning);
        ASSERT_NE(gPlayScreen, nullptr);
        ASSERT_NE(gWorldSets[0], nullptr);

        // The test player, at the first level of the first world, who has seen the help.
        auto profile = std::make_unique<Profile>("Tester");
        profile->infoFlags = 3;
        profile->currBank = 0;
        profile->currLevel = 0;
        Profile* const player = profile.get();
        gProfileList.insertSorted(std::move(profile));
        gProfileList.setCurrent(player);
        gPlayMode = PlayMode::WorldGame;
        // As the front end does when the player starts: the play screen behind the wipe. The
        // front end stays the screen last asked for, so balls bounce back at the bat line.
        switchScreen(kPlayScreenId);
        gRequestedScreenId = kFrontEndScreenId;
        gFrameElapsed = kStepMs;
        for (int i = 0; i < 200 && gCurrentScreen != gPlayScreen; ++i)
            game.update(kStepMs, true);
        ASSERT_EQ(gCurrentScreen, gPlayScreen);
        Level* const level = gWorldSets[0]->levelAt(0);
        ASSERT_EQ(gCurrentLevel, level);
        gPlayScreen->onCommand(176); // the intro's start button
        FrameCaptureRequest shot;
        shot.target = createTexture(800, 600, nullptr);
        int shots = 0;
        auto takeShot = [&](const char* what) {
            app->drawFrame();
            app->requestCapture(&shot);
            app->drawFrame(); // begins with the grab of the frame just shown
            EXPECT_EQ(shot.status, FrameCaptureRequest::kDone) << what;
            const golden::Image frame =
                golden::fromPixels(shot.target->pixels, 800, 600, int(shot.target->paddedWidth));
            char name[96];
            std::snprintf(name, sizeof name, "/tests/built_game_%02d_%s.png", shots++, what);
            EXPECT_TRUE(golden::savePng(std::string(TW_BINARY_DIR) + name, frame)) << name;
            return look(frame);
        };

        // Shots: the start once the wipe has opened, a capsule falling, the bursts of a break,
        // a power-up in the HUD, and every 25 s of play.
        long steps = 0;
        long capsuleSeen = -1;
        long brokenAt = -1;
        long powerUpSeen = -1;
        bool sawCapsule = false;
        bool sawBreak = false;
        bool sawPowerUp = false;
        long lastShot = 0;
        std::int32_t broken = 0;
        const float sensitivity = float(player->batSpeed);
        auto shoot = [&](const char* what) {
            const FrameLook seen = takeShot(what);
            EXPECT_GT(seen.colours, 200u) << what;
            EXPECT_LT(seen.largestShare, 0.5) << what;
            lastShot = steps;
        };
        while (!gPlayState.levelOver && steps < kMostSteps) {
            // The mouse as the demo's autopilot steers; a click while a ball waits.
            sCursorX =
                400 +
                int(std::lround(autopilotMouseMotion(gPlayState.steering, sensitivity, kStepMs)));
            const bool click = gBat && gBat->heldCount > 0 && steps % 20 == 10;
            gInput->liveButtons = click ? kButtonLeft : 0;
            game.update(kStepMs, true);
            ++steps;
            if (capsuleSeen < 0 && gPlayField->capsules.head != nullptr)
                capsuleSeen = steps;
            if (powerUpSeen < 0 && (!gLeftIcons.empty() || !gRightIcons.empty()))
                powerUpSeen = steps;
            if (gPlayStats.level.blocksDestroyed > broken && brokenAt < 0 && steps > 100)
                brokenAt = steps;
            broken = gPlayStats.level.blocksDestroyed;
            if (steps == 100) {
                shoot("start");
            } else if (!sawCapsule && capsuleSeen > 0 && steps == capsuleSeen + 25 &&
                       gPlayField->capsules.head != nullptr) {
                shoot("capsule");
                sawCapsule = true;
            } else if (!sawBreak && brokenAt > 0 && steps == brokenAt + 8) {
                shoot("break");
                sawBreak = true;
            } else if (!sawPowerUp && powerUpSeen > 0 && steps == powerUpSeen + 40 &&
                       (!gLeftIcons.empty() || !gRightIcons.empty())) {
                // Once its icon has faded in and its name shows.
                shoot("powerup");
                sawPowerUp = true;
            } else if (steps - lastShot >= 1560) {
                shoot("play");
            }
        }
        ASSERT_TRUE(gPlayState.levelOver) << "not complete after " << steps << " steps";
        EXPECT_TRUE(sawCapsule);
        for (int i = 0; i < 30; ++i)
            game.update(kStepMs, true);
        takeShot("complete");

        // The game's bookkeeping of the level: the player's record, progress and file.
        EXPECT_TRUE(player->isLevelCompleted(0, 0));
        const LevelRecord& record = findLevelRecord(level->id);
        EXPECT_STREQ(record.timeHolder.c_str(), "Tester");
        EXPECT_GT(gPlayStats.level.blocksDestroyed, 0);
        EXPECT_TRUE(std::filesystem::exists(m_folders.startDirectory() + "/profiles/Tester.twp"));
        std::printf("the first level took %ld steps (%.0f s of play), score %d\n", steps,
                    double(gPlayStats.level.playTime), int(gPlayStats.game.score));

        // As the program ends: the loop stops the game (the sound system closes), then the
        // game's shut-down frees everything it built and loaded.
        app->shutdown();
        app.reset();
        stopUi();
    }
    renderer.releaseDevice();
    EXPECT_EQ(gPlayScreen, nullptr);
    EXPECT_EQ(gPlayField, nullptr);
    EXPECT_EQ(gUiResources, nullptr);
}

} // namespace

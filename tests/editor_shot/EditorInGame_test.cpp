// The editor inside the whole game over the built data: the game object loads "data.bwp",
// builds itself after loading as the program does (with the editor installed as the program
// installs it), a level is opened in the editor as the front end opens one, and a test play
// goes to the play screen and comes back.
#include "editor/EditorScreen.h"
#include "editor/EditorState.h"
#include "game/PlayState.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "platform/InputState.h"
#include "render/GLRenderer.h"
#include "scene/Screen.h"
#include "shell/EditorEntry.h"
#include "shell/Game.h"
#include "shell/LoaderTask.h"
#include "shell/PlayStats.h"
#include "shell/WorldBanks.h"
#include "tests/game_play/ScratchFolders.h"
#include "tools/headless_game/HeadlessGame.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

constexpr int kStepMs = 16;

bool cursor(int& x, int& y) {
    x = 400;
    y = 300;
    return true;
}

// Steps until the screen is current (at most n steps); whether it became current.
bool stepUntilCurrent(Game& game, const Screen* screen, int n) {
    for (int i = 0; i < n && gCurrentScreen != screen; ++i)
        game.update(kStepMs, true);
    return gCurrentScreen == screen;
}

TEST(EditorInGame, TheBuildMakesTheEditorALevelOpensInItAndATestPlayComesBack) {
    ScratchFolders folders;
    std::filesystem::copy_file(std::string(TW_BINARY_DIR) + "/data.bwp",
                               folders.startDirectory() + "/data.bwp");
    installHeadlessGame(cursor);
    installEditorScreen();

    GLRenderer renderer(800, 600);
    ASSERT_TRUE(renderer.init());
    ASSERT_TRUE(renderer.createDevice());
    {
        std::unique_ptr<GameApp> app = createGameApp(&renderer);
        startUi(*app);
        Game& game = *app->game;
        ASSERT_TRUE(game.start());
        stepUntilLoaded(game, kStepMs);
        ASSERT_FALSE(loaderFailed()) << loaderFailure();
        ASSERT_NE(gEditorScreen, nullptr);
        ASSERT_EQ(gEditor.screen, gEditorScreen);
        ASSERT_NE(gWorldSets[0], nullptr);

        // As the front end's edit command: a copy of a world level into the editor.
        std::unique_ptr<Level> level = gWorldSets[0]->levelAt(0)->clone();
        ASSERT_TRUE(openEditor(level.get()));
        ASSERT_TRUE(stepUntilCurrent(game, gEditorScreen, 400));
        for (int i = 0; i < 30; ++i)
            game.update(kStepMs, true);
        EXPECT_EQ(getEditedLevel(), level.get());
        EXPECT_EQ(currentLevel(), level.get());
        ASSERT_NE(gUiResources, nullptr);
        EXPECT_EQ(gUiResources->trees.get(uiid::tree::kEditorBar)->parent(), gUiRoot);
        EXPECT_EQ(gUiResources->trees.get(uiid::tree::kBlockTools)->parent(), gUiRoot);
        app->drawFrame();

        // Test play, and back: the play screen runs the edited level in test play.
        gInput->pushKey('p');
        game.update(kStepMs, true);
        ASSERT_TRUE(stepUntilCurrent(game, gPlayScreen, 400));
        EXPECT_EQ(gPlayMode, PlayMode::TestPlay);
        EXPECT_EQ(currentLevel(), level.get());
        EXPECT_EQ(currentLives(), 4);
        for (int i = 0; i < 30; ++i)
            game.update(kStepMs, true);
        app->drawFrame();
        gPlayScreen->onCommand(178); // the test play's way back
        ASSERT_TRUE(stepUntilCurrent(game, gEditorScreen, 400));
        for (int i = 0; i < 30; ++i)
            game.update(kStepMs, true);
        EXPECT_EQ(getEditedLevel(), level.get());
        EXPECT_EQ(gEditor.cameraView, '>');
        EXPECT_EQ(gUiResources->trees.get(uiid::tree::kEditorBar)->parent(), gUiRoot);

        // Leaving an unchanged level goes back to the front end, which takes the level back.
        gEditorScreen->onCommand(uiid::command::kLeaveEditor);
        EXPECT_EQ(frontEndReturnMode(), 1);
        EXPECT_EQ(requestedScreenId(), kFrontEndScreenId);
        setEditorEditedLevel(nullptr);
        setCurrentLevel(nullptr);
        app->shutdown();
        app.reset();
        stopUi();
    }
    renderer.releaseDevice();
    setEditorHooks(EditorHooks{});
    uninstallHeadlessGame();
}

} // namespace

// playshot [--data FOLDER] [--out FOLDER]
//
// Pictures of the play screen as the game shows it. Builds the whole game from FOLDER/data.bwp
// (the working folder by default) as the program does after loading, makes a test player current
// at the first level of the first world and plays it through the real play screen, clicking the
// UI's own buttons with the mouse: the level's card, play with the HUD and two power-ups, the help
// card, the pause menu and its question, the level-complete box, the results, the next level's
// card after the flight to the new world, game over, a test play of the level with its pause menu
// for the finished game, and the level start of a player who has finished every world. Each scene
// is written as OUT/<nn>_<scene>.png (800 x 600, the working folder by default), the way the game
// grabs its frames.
//
// The player's files and settings go to scratch folders that are removed at the end. Runs
// headless over Mesa (SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise). Until the
// front end's build makes the menu panels, the probe makes the results box over its host and fills
// it where the game asks for it. Exit status 0 when every picture was written.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "assets/ui/UiIds.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/PlayField.h"
#include "game/PlayState.h"
#include "game/PowerUp.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "os/files/Files.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "scene/Screen.h"
#include "shell/EditorProfile.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/LevelRecords.h"
#include "shell/LoaderTask.h"
#include "shell/PlayStats.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/ResultsPanel.h"
#include "shell/ScreenFade.h"
#include "shell/UnlockPanel.h"
#include "shell/WorldBanks.h"
#include "tools/autopilot/AutopilotMouse.h"
#include "tools/golden_support/Golden.h"
#include "tools/headless_game/HeadlessGame.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

namespace {

constexpr int kStepMs = 16;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Steps before a scene is taken once something set it off: the panels have landed.
constexpr int kSettleSteps = 40;
// Longest a level may take to play, to fly to or to lose: 24 minutes.
constexpr long kMostSteps = 90000;

int sCursorX = kWidth / 2;
int sCursorY = kHeight / 2;

bool cursor(int& x, int& y) {
    x = sCursorX;
    y = sCursorY;
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: playshot [--data FOLDER] [--out FOLDER]\n");
    return 2;
}

std::string scratchFolder(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
    const char* const made = mkdtemp(pattern.data());
    return made != nullptr ? made : "";
}

// The game as the program runs it, stepped and drawn by hand.
class PlayProbe {
public:
    PlayProbe(GameApp& app, std::string out) : m_app(app), m_out(std::move(out)) {
        m_shot.target = createTexture(kWidth, kHeight, nullptr);
    }
    PlayProbe(const PlayProbe&) = delete;
    PlayProbe& operator=(const PlayProbe&) = delete;

    Game& game() { return *m_app.game; }

    // One game step with the left button as given; while the mouse steers the bat, it steers as
    // the attract demo's autopilot does (or the other way, to lose the ball).
    void step(bool leftDown = false) {
        if (gMouseLook) {
            const float sensitivity = float(gBatSensitivity);
            const float motion = autopilotMouseMotion(gPlayState.steering, sensitivity, kStepMs);
            sCursorX = kWidth / 2 + int(std::lround(m_awayFromBall ? -motion : motion));
            sCursorY = kHeight / 2;
        }
        gInput->liveButtons = leftDown ? kButtonLeft : 0;
        gFrameElapsed = kStepMs;
        game().update(kStepMs, true);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            step();
    }
    // Until the screen-change wipe has opened, then until the panels have landed.
    void settle() {
        for (long i = 0; i < kMostSteps && !screenFadeFinished(); ++i)
            step();
        steps(kSettleSteps);
    }
    // Plays until the condition holds, launching a held ball now and then; false when it never
    // did.
    template <class Done> bool playUntil(Done done) {
        for (long i = 0; i < kMostSteps; ++i) {
            if (done())
                return true;
            step(gBat != nullptr && gBat->heldCount > 0 && i % 20 == 10);
        }
        return done();
    }
    // A click of the left button in the middle of UI element id, as a player makes it.
    bool click(int id) {
        const UiElement* const e = gUiResources->trees.findElement(id);
        if (e == nullptr || e->parent() == nullptr) {
            std::fprintf(stderr, "playshot: element %d is not on the screen\n", id);
            m_failed = true;
            return false;
        }
        gMouseLook = false;
        sCursorX = int(e->absX + e->w / 2.0f);
        sCursorY = int(e->absY + e->h / 2.0f);
        step(true);
        step(false);
        return true;
    }
    void steerAwayFromTheBall(bool away) { m_awayFromBall = away; }

    // The frame as the game grabs it, written as OUT/<nn>_<what>.png.
    void shoot(const char* what) {
        m_app.drawFrame();
        m_app.requestCapture(&m_shot);
        m_app.drawFrame(); // begins with the grab of the frame just shown
        char name[128];
        std::snprintf(name, sizeof name, "/%02d_%s.png", ++m_shots, what);
        const std::string path = m_out + name;
        const bool grabbed = m_shot.status == FrameCaptureRequest::kDone;
        const golden::Image frame = golden::fromPixels(m_shot.target->pixels, kWidth, kHeight,
                                                       int(m_shot.target->paddedWidth));
        if (!grabbed || !golden::savePng(path, frame)) {
            std::fprintf(stderr, "playshot: %s not written\n", path.c_str());
            m_failed = true;
            return;
        }
        std::printf("playshot: %s\n", path.c_str());
    }
    void fail(const char* why) {
        std::fprintf(stderr, "playshot: %s\n", why);
        m_failed = true;
    }
    bool failed() const { return m_failed; }

private:
    GameApp& m_app;
    std::string m_out;
    FrameCaptureRequest m_shot;
    int m_shots = 0;
    bool m_awayFromBall = false;
    bool m_failed = false;
};

// The results box and the unlock announcement over their hosts, as the front end's build makes
// them (the hosts own them).
ResultsPanel* makeResultsPanel() {
    UiElement* const host = gUiResources->trees.get(uiid::tree::kResultsPanel);
    return host != nullptr ? new ResultsPanel(*host) : nullptr;
}
void makeUnlockPanel() {
    if (UiElement* const host = gUiResources->trees.findElement(uiid::element::kUnlockHost))
        new UnlockPanel(*host);
}

bool runScenes(PlayProbe& probe) {
    ResultsPanel* const results = makeResultsPanel();
    makeUnlockPanel();

    // A record on the first level, set by another player, for the card to show.
    Level* const first = gWorldSets[0] != nullptr ? gWorldSets[0]->levelAt(0) : nullptr;
    if (first == nullptr) {
        probe.fail("the first world has no first level");
        return false;
    }
    updateLevelRecord(first->id, 83.0f, 12340, "Ada", true);

    // The player: the card seen before, the help card not yet.
    auto profile = std::make_unique<Profile>("Tester");
    profile->infoFlags = 2;
    profile->currBank = 0;
    profile->currLevel = 0;
    Profile* const player = profile.get();
    gProfileList.insertSorted(std::move(profile));
    gProfileList.setCurrent(player);
    gPlayMode = PlayMode::WorldGame;
    setLives(4);
    // As the front end starts play: the play screen behind the wipe.
    switchScreen(kPlayScreenId);
    for (int i = 0; i < 400 && gCurrentScreen != gPlayScreen; ++i)
        probe.step();
    if (gCurrentScreen != gPlayScreen) {
        probe.fail("the play screen did not become current");
        return false;
    }
    probe.settle();
    probe.shoot("intro");

    // Play, with two power-ups caught: a fire ball (the balls' row) and guns (the car's row).
    probe.click(uiid::element::kPlayButton);
    probe.playUntil([] { return gPlayStats.game.score > 0; });
    for (const int type : {int(kFireBall), int(kGuns)}) {
        const Vec3 above{gBat->position.x, 1.0f, -7.5f};
        gPlayField->addCapsule(std::make_unique<PowerUpCapsule>(type, above));
        probe.playUntil([] { return gPlayField->capsules.head == nullptr; });
    }
    probe.steps(kSettleSteps);
    probe.shoot("play_hud");

    // Half a minute in, the help card; its button sends play on.
    probe.playUntil([] { return gPlayState.helpDelay == 0.0f; });
    probe.steps(kSettleSteps);
    probe.shoot("help_card");
    probe.click(1573);
    probe.steps(120);

    // The pause key: the menu, the question before leaving, and back to play.
    gInput->pushKey(kInputEscape);
    probe.steps(kSettleSteps);
    probe.shoot("pause");
    probe.click(uiid::element::kPauseLeaveButton);
    probe.steps(kSettleSteps);
    probe.shoot("leave_question");
    probe.click(uiid::element::kLeaveNoButton);
    probe.steps(kSettleSteps);
    probe.click(uiid::element::kPauseCarryOnButton);

    // The level played to its end: the level-complete box, then the results.
    if (!probe.playUntil([] { return gPlayState.levelOver; })) {
        probe.fail("the first level was not completed");
        return false;
    }
    probe.steps(kSettleSteps);
    probe.shoot("level_complete");
    probe.click(uiid::element::kLevelDoneOnButton);
    probe.steps(kSettleSteps);
    const UiElement* const unlockPage = gUiResources->trees.get(uiid::tree::kUnlockPage);
    if (unlockPage != nullptr && unlockPage->parent() != nullptr) {
        // What the level opened, and the player takes it.
        if (gUnlockPanel != nullptr)
            gUnlockPanel->show(gPlayState.unlockFlags);
        probe.steps(2);
        probe.shoot("unlock");
        const UiElement* const choice = gUiResources->trees.get(uiid::tree::kUnlockChoice);
        probe.click(choice != nullptr && choice->parent() != nullptr
                        ? uiid::element::kUnlockTakeButton
                        : uiid::element::kUnlockGoButton);
    }
    if (results != nullptr)
        results->fill(false, false);
    probe.steps(kSettleSteps * 2);
    probe.shoot("results");

    // On to the next level: the flight to the world it opened, and its card.
    probe.click(uiid::element::kNextLevelButton);
    probe.playUntil([] {
        return gPlayState.flightWorld < 0 && !gPlayState.fadeActive && gPlayState.paused &&
               gPlayState.introState != 0;
    });
    probe.settle();
    probe.shoot("next_level_intro");

    // The last life lost: game over, with the game's totals.
    probe.click(uiid::element::kPlayButton);
    setLives(0);
    probe.steerAwayFromTheBall(true);
    gRequestedScreenId = kPlayScreenId;
    if (!probe.playUntil([] { return currentLives() < 0; })) {
        probe.fail("the last ball was never lost");
        return false;
    }
    if (results != nullptr)
        results->fill(true, false);
    probe.steps(kSettleSteps * 2);
    probe.shoot("game_over");

    // A test play under the editor's player, of a level of the first world standing in for the
    // edited one: the HUD and the test's hint, then the pause menu of the finished game.
    probe.steerAwayFromTheBall(false);
    gPlayedLevelSet = gWorldSets[0];
    gEditorProfile.setCurrentLevel(1, 0);
    gProfileList.setCurrent(&gEditorProfile);
    gPlayMode = PlayMode::TestPlay;
    setLives(4);
    switchScreen(kPlayScreenId);
    Level* const tested = gWorldSets[0]->levelAt(1);
    probe.playUntil([tested] { return gCurrentLevel == tested; });
    probe.settle();
    probe.steps(60);
    probe.shoot("test_play");
    gInput->pushKey(kInputEscape);
    probe.steps(kSettleSteps);
    probe.shoot("test_pause");
    probe.click(uiid::element::kPauseCarryOnButton);
    probe.steps(kSettleSteps);
    gPlayedLevelSet = nullptr;

    // The player who has finished every world starts a level: the finished game's card over the
    // game's totals, in place of the level's card.
    for (int bank = 0; bank < kWorldBankCount; ++bank)
        player->progress[bank] = (1u << worldBankLevelCount(bank)) - 1u;
    player->continueMode = 1;
    gProfileList.setCurrent(player);
    gPlayMode = PlayMode::WorldGame;
    switchScreen(kPlayScreenId);
    probe.playUntil([] { return gCurrentScreen == gPlayScreen && gPlayState.paused; });
    if (results != nullptr)
        results->fill(true, false);
    probe.settle();
    probe.shoot("finished_game");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string dataFolder = ".";
    std::string outFolder = ".";
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--data") == 0 && hasValue) {
            dataFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
            outFolder = argv[++i];
        } else {
            return usage();
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    outFolder = std::filesystem::absolute(outFolder).string();

    // The player's files and settings in scratch folders; the data beside the "program".
    const std::string start = scratchFolder("tw-playshot-start");
    const std::string config = scratchFolder("tw-playshot-config");
    std::error_code error;
    std::filesystem::create_directory(start + "/profiles", error);
    std::filesystem::copy_file(dataFolder + "/data.bwp", start + "/data.bwp", error);
    if (start.empty() || config.empty() || error) {
        std::fprintf(stderr, "playshot: no scratch folders, or no %s/data.bwp\n",
                     dataFolder.c_str());
        return 1;
    }
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    os::setStartDirectory(start);

    installHeadlessGame(cursor);

    bool ok = false;
    GLRenderer renderer(kWidth, kHeight);
    if (renderer.init() && renderer.createDevice()) {
        std::unique_ptr<GameApp> app = createGameApp(&renderer);
        startUi(*app);
        Game& game = *app->game;
        // No start-up images in the start folder: straight to waiting for the loader.
        if (game.start())
            stepUntilLoaded(game, kStepMs);
        if (gStartupState == kStartupRunning && gPlayScreen != nullptr) {
            PlayProbe probe(*app, outFolder);
            ok = runScenes(probe) && !probe.failed();
        } else {
            std::fprintf(stderr, "playshot: the game did not load: %s\n", loaderFailure().c_str());
        }
        app->shutdown();
        app.reset();
        stopUi();
        renderer.releaseDevice();
    } else {
        std::fprintf(stderr, "playshot: no OpenGL renderer\n");
    }

    uninstallHeadlessGame();
    std::filesystem::remove_all(start, error);
    std::filesystem::remove_all(config, error);
    return ok ? 0 : 1;
}

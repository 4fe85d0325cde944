/*
 * Checks the start-up: two timed images, a wait for the loader, then the build of the running
 * game. StartupTest steps the game by hand and chooses the path by writing or leaving out small
 * PNG files in the start directory. The last test runs the same sequence through the application
 * object's loop, on a time source that moves when the loop sleeps. gStartupState and gStartupTimer
 * carry the progress; gLoaderDone lets the wait end, and gLoaderFailed stops the sequence with a
 * quit.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/PixelImage.h"
#include "os/files/Files.h"
#include "os/system/Clock.h"
#include "render/Texture.h"
#include "tests/shell/GameTestSupport.h"

namespace {

// A small PNG in the start directory.
void writePng(const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A fatal assertion ends this helper only; the calling test goes on without the file.
    ASSERT_NE(file, nullptr);
    std::uint32_t pixels[4 * 4];
    for (std::uint32_t& p : pixels) {
        p = 0xFF336699u;
    }
    EXPECT_GT(savePngFile(file, 4, 4, pixels), 0);
    // Closing writes out what stdio still buffers, so the game can read a whole file.
    std::fclose(file);
}

using StartupTest = GameFixture;

int buildCalls = 0;

// The step numbers (16 ms each, from 1) at which the start-up reaches the loader image, the wait
// for the loader and the running game.
struct Milestones {
    // Steps count from 1, so -1 marks a milestone not reached yet.
    int loaderImage = -1;
    int waiting = -1;
    int running = -1;
};

TEST_F(StartupTest, StateMachineOnAFakeClock) {
    struct Case {
        const char* name;
        bool splash;
        bool loaderImage;
        // A click counts between the fades. Step 94 is 1504 ms, and 94 + 63 = 157. Steps 31 and
        // 281 (496 and 4496 ms) lie in the fade-in and the fade-out and change nothing.
        int clickStep;      // step at whose poll the left button goes down; 0 for none
        int loaderDoneStep; // step before which the loader reports done
        // A missing image costs one step: with no splash the loader image comes at step 1 and ends
        // at 1 + 313 = 314.
        Milestones expected;
    };
    // 5000 ms at 16 ms a step run out at step 313 (5000 - 16 x 313 < 0). A click skips to the
    // last 1000 ms: 63 more steps.
    const Case cases[] = {
        {"both images", true, true, 0, 1, {313, 626, 626}},
        {"no splash: loader image at once", false, true, 0, 1, {1, 314, 314}},
        {"no images at all", false, false, 0, 1, {1, 2, 2}},
        {"only a splash", true, false, 0, 1, {313, 314, 314}},
        {"click at 1504 ms skips to the fade-out", true, true, 94, 1, {157, 470, 470}},
        {"click at 496 ms does nothing", true, true, 31, 1, {313, 626, 626}},
        {"click at 4496 ms does nothing", true, true, 281, 1, {313, 626, 626}},
        {"click in the loader image", true, true, 313 + 94, 1, {313, 313 + 157, 313 + 157}},
        {"slow loader holds the wait", true, true, 0, 1000, {313, 626, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGameState();
        gLoaderDone = false;
        // Files of the previous case would still be found by start. Removing a file that isn't
        // there is no error.
        std::filesystem::remove(config.path() + "/splash.png");
        std::filesystem::remove(config.path() + "/loader.png");
        if (c.splash) {
            writePng(config.path(), "splash.png");
        }
        if (c.loaderImage) {
            writePng(config.path(), "loader.png");
        }
        buildCalls = 0;
        GameParts parts = gameParts();
        parts.buildAfterLoading = [] { ++buildCalls; };
        setGameParts(parts);

        ASSERT_TRUE(game->start());
        EXPECT_EQ(gStartupState, kStartupSplash);
        EXPECT_EQ(gSplashTexture != nullptr, c.splash);
        EXPECT_EQ(gLoaderTexture != nullptr, c.loaderImage);

        Milestones seen;
        // 1200 lies above the largest expected step, 1000, and ends a sequence that never gets to
        // running.
        for (int step = 1; step <= 1200 && gStartupState != kStartupRunning; ++step) {
            if (step == c.loaderDoneStep) {
                gLoaderDone = true;
            }
            if (step == c.clickStep) {
                clickAtNextPoll(50, 50);
            }
            steps(1);
            if (seen.loaderImage < 0 && gStartupState >= kStartupLoaderImage) {
                seen.loaderImage = step;
            }
            // With the loader done, the step that reaches the wait also leaves it for the running
            // game. The waiting state is then never seen between steps, so running counts too.
            if (seen.waiting < 0 &&
                (gStartupState == kStartupWaiting || gStartupState == kStartupRunning)) {
                seen.waiting = step;
            }
            if (gStartupState == kStartupRunning) {
                seen.running = step;
            }
        }
        EXPECT_EQ(seen.loaderImage, c.expected.loaderImage);
        EXPECT_EQ(seen.waiting, c.expected.waiting);
        EXPECT_EQ(seen.running, c.expected.running);
        EXPECT_EQ(buildCalls, 1);
        EXPECT_EQ(gSplashTexture, nullptr) << "the images are freed before the build";
        EXPECT_EQ(gLoaderTexture, nullptr);
        EXPECT_FALSE(gQuitIssued);
    }
    EXPECT_EQ(gFixtureLoaderStarts, static_cast<int>(std::size(cases)));
}

TEST_F(StartupTest, ImagesFadeInAndOut) {
    struct Case {
        int timer;
        std::uint32_t grey;
    };
    // The timer counts down: the grey rises from 5000 to 4000 and falls from 1000 to 0. At 4500 it
    // is 500 x 255 / 1000 = 127.5, cut to 127.
    const Case cases[] = {
        {5000, 0}, {4500, 127}, {4000, 255}, {2000, 255}, {1000, 255}, {500, 127}, {0, 0},
    };
    gSplashTexture = createTexture(4, 4, nullptr);
    ASSERT_NE(gSplashTexture, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        gStartupTimer = c.timer;
        renderer.clearCalls();
        game->drawOverlay(&renderer);
        const auto sprites = renderer.callsNamed("drawSpriteTinted");
        ASSERT_EQ(sprites.size(), 1u);
        // The multiplication copies the grey into red, green and blue: 127 gives 0xFF7F7F7F.
        EXPECT_EQ(sprites[0].colours[0], 0xFF000000u | c.grey * 0x010101u);
        EXPECT_EQ(sprites[0].texture, gSplashTexture);
        EXPECT_EQ(sprites[0].values[0], 0.0f);
        EXPECT_EQ(sprites[0].values[1], 0.0f);
        EXPECT_EQ(renderer.countOf("resetAndClear"), 1);
    }
}

TEST_F(StartupTest, LoaderFailureRaisesTheQuitOnceAndDrawsNothing) {
    writePng(config.path(), "splash.png");
    ASSERT_TRUE(game->start());
    steps(10);
    gLoaderFailed = true;
    steps(50);
    EXPECT_TRUE(gQuitIssued);
    EXPECT_EQ(fakeWindow().quitRequests, 1);
    EXPECT_EQ(gStartupState, kStartupSplash) << "the sequence stops where it was";
    EXPECT_TRUE(loaderFailed());
    renderer.clearCalls();
    game->drawOverlay(&renderer);
    game->drawBackground(&renderer);
    game->drawScene();
    EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(StartupTest, UndecodableImageCountsAsMissingAndNoLoaderMeansNoStart) {
    const std::string path = config.path() + "/splash.png";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a png at all", file);
    std::fclose(file);
    ASSERT_TRUE(game->start());
    EXPECT_EQ(gSplashTexture, nullptr);
    steps(2);
    // The loader has not reported done, so the sequence goes no further than the wait.
    EXPECT_EQ(gStartupState, kStartupWaiting) << "neither image: one step each";

    setGameParts(GameParts{});
    EXPECT_FALSE(game->start()) << "without a loader the game cannot start";
}

} // namespace

namespace {

// A counter the test owns; sleeping moves it on, as a real sleep would.
class SteppedTime : public os::TimeSource {
public:
    // The object installs itself and withdraws in its destructor. It must outlive the loop that
    // reads it, which is why the test declares it before the application object.
    SteppedTime() { os::setTimeSource(this); }
    ~SteppedTime() override { os::setTimeSource(nullptr); }
    std::uint64_t counter() override { return now; }
    // The counter runs in microseconds: sleep(16) adds 16000. A negative time adds nothing; cast
    // to unsigned, it would become a huge jump.
    void sleep(int ms) override { now += static_cast<std::uint64_t>(ms > 0 ? ms : 0) * 1000u; }
    std::uint64_t now = 7000000;
};

int loopBuilds = 0;

// The application object through its own loop on a counter the test drives: the images run
// their 5000 ms each in frames of the loop, and the build follows the loader's done flag.
TEST(GameAppLoopTest, StartUpRunsThroughTheLoopOnTheFakeCounter) {
    // There is no fixture here, so the test installs the host, sound port and parts itself and
    // replaces them again at the end.
    TempConfigHome folder;
    os::setStartDirectory(folder.path());
    writePng(folder.path(), "splash.png");
    writePng(folder.path(), "loader.png");
    fakeWindow() = FakeWindow{};
    setGameHost(fakeGameHost());
    FakeSoundPort sound;
    setSoundPort(&sound);
    GameParts parts;
    parts.startLoader = [] {
        gLoaderDone = true; // loaded at once: the images alone set the pace
        return true;
    };
    parts.buildAfterLoading = [] { ++loopBuilds; };
    setGameParts(parts);
    resetGameState();
    gPausedUpdate = false;

    SteppedTime time;
    RecordingRenderer renderer;
    {
        auto app = createGameApp(&renderer);
        ASSERT_TRUE(app->start());
        int splashFrames = 0;
        int ticks = 0;
        // The limit keeps a stuck start-up from looping for ever.
        while (gStartupState != kStartupRunning && ticks < 2000) {
            renderer.clearCalls();
            app->tick();
            splashFrames += renderer.countOf("drawSpriteTinted");
            ++ticks;
        }
        EXPECT_EQ(gStartupState, kStartupRunning);
        EXPECT_EQ(loopBuilds, 1);
        // 10 s of images at one 16 ms step per tick (the sleeps keep the pace).
        EXPECT_GE(ticks, 620);
        // Two images of 313 steps each make 626; the range leaves a little room around that.
        EXPECT_LE(ticks, 640);
        EXPECT_GE(splashFrames, 600) << "each drawn frame shows the current image";
        app->shutdown();
    }
    stopUi();
    setSoundPort(nullptr);
    setGameParts(GameParts{});
    setGameHost(applicationGameHost());
    // The loader part above set this flag; a later test must not begin with a finished loader.
    gLoaderDone = false;
}

} // namespace

/*
 * Steps a built game through 16 ms updates and checks what the player sees and hears: screen
 * switches behind a wipe, draw order, the cursor, UI clicks, mouse look and the options switches.
 * Input goes in through the fake window and a few globals; results come back through the recording
 * renderer, the fake sound port, the event log and globals such as gCurrentScreen. Several tests
 * begin with buildRunningGame and 64 steps: the first opens the front end, and 63 more (1008 ms)
 * run out its 1000 ms opening wipe.
 */
#include <gtest/gtest.h>

#include "platform/AppSettings.h"
#include "render/Texture.h"
#include "shell/GameResources.h"
#include "sound/SoundSample.h"
#include "tests/shell/GameTestSupport.h"
#include "ui/UiElements.h"
#include "ui/UiResources.h"

namespace {

using ScreenSwitchTest = GameFixture;

// The position of entry in the log, or -1.
int indexOf(const std::string& entry) {
    const auto& log = eventLog();
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] == entry) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST_F(ScreenSwitchTest, SettleDelayThenTheFrontEndOpensAtOnce) {
    buildRunningGame();
    // Set after the build so that the steps below count down this value: 62 steps leave 8 ms, the
    // 63rd takes it below zero and the 64th opens the front end.
    gSettleDelay = 1000;
    steps(62); // 992 ms
    EXPECT_EQ(gCurrentScreen, nullptr);
    game->drawOverlay(&renderer);
    EXPECT_TRUE(renderer.calls.empty()) << "nothing is drawn while the build settles";
    steps(1); // the delay runs out; this step only counts it down
    EXPECT_EQ(gCurrentScreen, nullptr);
    steps(1);
    EXPECT_EQ(gCurrentScreen, front);
    EXPECT_EQ(gPendingScreen, nullptr);
    EXPECT_EQ(countEvents("front.activate 0"), 1);
    EXPECT_TRUE(screenFadeOpening());
    // The step that opens the screen takes nothing off the new wipe, so the full 1000 ms remain.
    EXPECT_EQ(screenFade().remaining, 1000);
    EXPECT_EQ(gUiContext->handler(), static_cast<const void*>(front));
}

TEST_F(ScreenSwitchTest, SwitchHappensWhenTheClosingWipeRunsOut) {
    buildRunningGame();
    // These ints lend two distinct addresses. The test compares the shape pointers and calls no
    // draw method.
    int frontShape = 0;
    int playShape = 0;
    front->shape = reinterpret_cast<Geometry2D*>(&frontShape);
    play->shape = reinterpret_cast<Geometry2D*>(&playShape);
    steps(1);
    ASSERT_EQ(gCurrentScreen, front);
    steps(63); // the opening wipe ends
    ASSERT_TRUE(screenFadeFinished());

    // Things the switch must clear: an element on the UI root and a running animation.
    auto* panel = new UiElement(0, 0, 10, 10);
    ASSERT_TRUE(gUiRoot->addChild(panel));

    eventLog().clear();
    switchScreen(kPlayScreenId);
    EXPECT_EQ(requestedScreenId(), kPlayScreenId);
    EXPECT_EQ(gPendingScreen, play);
    EXPECT_FALSE(screenFadeOpening());
    EXPECT_EQ(screenFade().shape, play->shape) << "the closing wipe uses the new screen's shape";
    steps(62);
    EXPECT_EQ(gCurrentScreen, front) << "992 ms: the old screen still runs";
    EXPECT_EQ(gUiRoot->firstChild(), panel);
    // The 63rd step brings the closing wipe to 1008 ms; the same step empties the UI root, changes
    // screens and starts the opening wipe.
    steps(1);
    EXPECT_EQ(gCurrentScreen, play);
    EXPECT_EQ(playScreen(), play);
    EXPECT_EQ(gUiRoot->firstChild(), nullptr) << "the UI root is emptied";
    EXPECT_EQ(panel->parent(), nullptr);
    // The switch detaches the panel without deleting it, so the test still owns it.
    delete panel;
    const int deactivated = indexOf("front.deactivate 0");
    const int activated = indexOf("play.activate 0");
    // indexOf gives -1 for a missing entry, and a -1 for the deactivation would pass the order
    // check below, so both entries must be found first.
    ASSERT_GE(deactivated, 0);
    ASSERT_GE(activated, 0);
    EXPECT_LT(deactivated, activated);
    EXPECT_EQ(gUiContext->handler(), static_cast<const void*>(play));
    EXPECT_TRUE(screenFadeOpening());
    EXPECT_EQ(screenFade().shape, play->shape);
    EXPECT_EQ(screenFade().remaining, 1000);

    // Screens ask through their own base call.
    static_cast<Screen*>(play)->requestSwitch(kEditorScreenId);
    EXPECT_TRUE(play->switching());
    EXPECT_EQ(gPendingScreen, editor);
}

TEST_F(ScreenSwitchTest, AnyOtherIdEndsTheGameAfterTheClosingWipe) {
    buildRunningGame();
    steps(64);
    ASSERT_EQ(gCurrentScreen, front);
    switchScreen(5);
    // No screen belongs to id 5, so none is pending, yet the closing wipe starts as for a real
    // switch.
    EXPECT_EQ(gPendingScreen, nullptr);
    EXPECT_FALSE(screenFadeFinished());
    steps(62);
    EXPECT_FALSE(gQuitIssued);
    steps(1);
    EXPECT_TRUE(gQuitIssued);
    EXPECT_EQ(fakeWindow().quitRequests, 1);
    steps(100);
    EXPECT_EQ(fakeWindow().quitRequests, 1) << "the quit is raised once";
    EXPECT_EQ(gCurrentScreen, front);
}

TEST_F(ScreenSwitchTest, DrawingGoesThroughTheCurrentScreenWithTheWipeOnTop) {
    buildRunningGame();
    steps(1);
    gShowFps = true; // no fonts loaded: the text is skipped, the rest is drawn
    eventLog().clear();
    renderer.clearCalls();
    game->drawBackground(&renderer);
    game->drawScene();
    game->drawOverlay(&renderer);
    const std::vector<std::string> expected = {"front.drawBackground", "front.draw",
                                               "front.drawOverlay"};
    EXPECT_EQ(eventLog(), expected);
    // The wipe (opening, just started: fully closed) is drawn after the screen's overlay.
    EXPECT_EQ(renderer.countOf("fillRect"), 4);
    EXPECT_EQ(renderer.countOf("endView"), 1);
}

TEST_F(ScreenSwitchTest, CursorFollowsTheUiAndStaysInsideTheWindow) {
    buildRunningGame();
    steps(64);
    // The cursor image and its two rects come from the UI definition.
    auto* resources = new UiResources();
    resources->images.resize(1);
    resources->images.set(0, createTexture(64, 64, nullptr));
    // Slot 0 stays unset; the cursor uses slot 1 normally and slot 2 while the UI has the mouse.
    // The third number of a rect is its width: {16, 0, 12, 14} draws 12 wide.
    resources->rects.resize(3);
    resources->rects.set(1, new RectF{0, 0, 16, 20});
    resources->rects.set(2, new RectF{16, 0, 12, 14});
    gUiResources = resources;

    struct Case {
        int x, y;
        bool uiHasMouse;
        bool mouseLook;
        int sprites;
        float width; // drawn width: the rect's
    };
    // The window edges count as inside: (800, 600) still draws the cursor, while x 801 or y -1
    // hides it. Mouse look hides it at a position that would otherwise show it.
    const Case cases[] = {
        {100, 100, false, false, 1, 16.0f}, {100, 100, true, false, 1, 12.0f},
        {801, 100, false, false, 0, 0.0f},  {100, -1, false, false, 0, 0.0f},
        {800, 600, false, false, 1, 16.0f}, {100, 100, false, true, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        fakeWindow().cursorX = c.x;
        fakeWindow().cursorY = c.y;
        gUiHasMouse = c.uiHasMouse;
        gMouseLook = c.mouseLook;
        renderer.clearCalls();
        game->drawOverlay(&renderer);
        const auto sprites = renderer.callsNamed("drawSprite");
        ASSERT_EQ(static_cast<int>(sprites.size()), c.sprites);
        if (c.sprites == 1) {
            EXPECT_EQ(sprites[0].values[0], static_cast<float>(c.x));
            EXPECT_EQ(sprites[0].values[2] - sprites[0].values[0], c.width);
            EXPECT_EQ(sprites[0].depth, 0.0f);
        }
    }
    gUiResources = nullptr;
    delete resources;
    gUiHasMouse = false;
}

TEST_F(ScreenSwitchTest, UiClickPlaysTheClickAndNeverReachesTheScreen) {
    buildRunningGame();
    steps(64);
    SoundSample click(std::vector<std::int16_t>(16, 0));
    gSfxClick = &click;
    auto* button = new UiElement(100, 100, 50, 20);
    button->commandId = 0x7001;
    button->sticky = 1;
    ASSERT_TRUE(gUiRoot->addChild(button));
    steps(1); // absolute positions

    clickAtNextPoll(110, 110);
    steps(1);
    // 0x7001 is 28673 in the log's decimal form. The click at (110, 110) lies in the button, which
    // spans 100 to 150 across and 100 to 120 down.
    EXPECT_EQ(countEvents("front.command 28673"), 1);
    ASSERT_EQ(sound.played.size(), 1u);
    EXPECT_EQ(sound.played[0].sample, &click);
    // Pitch goes to the port in units of 1/256, so this is the factor 1.0.
    EXPECT_EQ(sound.played[0].pitch, 256);
    EXPECT_EQ(front->clicksSeen, 0);

    steps(1);                  // the button goes up
    clickAtNextPoll(400, 400); // empty UI space
    steps(1);
    EXPECT_EQ(front->clicksSeen, 1);
    EXPECT_EQ(sound.played.size(), 1u);
    gSfxClick = nullptr;
    delete button; // leaves the root on its own
}

TEST_F(ScreenSwitchTest, MouseLookKeepsThePositionRelativeToTheCentre) {
    buildRunningGame();
    steps(64);
    EXPECT_TRUE(setMouseCapture(false));
    EXPECT_FALSE(setMouseCapture(true));
    // The centre of the 800 x 600 window is (400, 300), so the cursor is 50 to the right of it and
    // 20 above. The step stores that offset and puts the cursor back in the centre.
    fakeWindow().cursorX = 450;
    fakeWindow().cursorY = 280;
    steps(1);
    EXPECT_EQ(gInput->mouseX, 50);
    EXPECT_EQ(gInput->mouseY, -20);
    EXPECT_EQ(countEvents("host.warpCursor 400,300"), 1);
    // Without the first step of a batch, nothing is polled.
    game->update(16, false);
    EXPECT_EQ(countEvents("host.warpCursor 400,300"), 1);
}

} // namespace

namespace {

using OptionSwitchTest = GameFixture;

// The options page's sound and full-screen switches show what is on and what is available, while
// their page is attached.
TEST_F(OptionSwitchTest, SwitchesShowAvailabilityAndState) {
    buildRunningGame();
    auto* resources = new UiResources();
    // The highest slot used is 162. Slots 159 to 162 get a rect whose x equals the slot number, so
    // the x a switch ends up with tells which rect was copied to it.
    resources->rects.resize(163);
    for (int i = 159; i <= 162; ++i) {
        resources->rects.set(i, new RectF{static_cast<float>(i), 0, 8, 8});
    }
    resources->trees.resize(71);
    auto* page = new UiElement(0, 0, 800, 600);
    auto* soundSwitch = new UiImage(0, 0, 8, 8, nullptr, RectF{});
    soundSwitch->nameId = 1422;
    auto* screenSwitch = new UiImage(0, 0, 8, 8, nullptr, RectF{});
    screenSwitch->nameId = 1413;
    page->addChild(soundSwitch);
    page->addChild(screenSwitch);
    resources->trees.set(70, page);
    gUiResources = resources;
    steps(64);

    struct Case {
        bool midi, wave, muted, fullScreen, canToggle;
        float soundRect, screenRect;
    };
    // Sound: 159 with a device and no mute, 160 with a device but muted, 162 with neither device,
    // muted or not. Full screen: 159 windowed and 160 full screen while the mode can be toggled,
    // 161 and 162 for the same two when it can't.
    const Case cases[] = {
        {true, true, false, false, true, 159, 159},  {true, false, true, false, false, 160, 161},
        {false, true, false, true, true, 159, 160},  {false, false, false, true, false, 162, 162},
        {false, false, true, false, true, 162, 159},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.soundRect << " " << c.screenRect);
        sound.hasMidi = c.midi;
        sound.hasWave = c.wave;
        sound.isMuted = c.muted;
        fakeWindow().fullScreen = c.fullScreen;
        fakeWindow().canToggle = c.canToggle;
        // Cleared so that a value left by the previous case can't pass the checks.
        soundSwitch->sourceRect = RectF{};
        screenSwitch->sourceRect = RectF{};
        steps(1);
        EXPECT_EQ(soundSwitch->sourceRect.x, 0.0f) << "not while the page is detached";
        ASSERT_TRUE(gUiRoot->addChild(page));
        steps(1);
        EXPECT_EQ(soundSwitch->sourceRect.x, c.soundRect);
        EXPECT_EQ(screenSwitch->sourceRect.x, c.screenRect);
        EXPECT_EQ(gMuteAll, c.muted ? 1 : 0);
        gUiRoot->removeChild(page);
    }
    gUiResources = nullptr;
    delete resources;
}

} // namespace

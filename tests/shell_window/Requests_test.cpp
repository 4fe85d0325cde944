/*
 * Checks how requests to quit, toggle full screen, capture the mouse or open a web link are raised
 * first and acted on later, between messages. Two cases run the real message loop until a quit
 * ends it; the others raise requests and call serveRequests themselves, which returns true once a
 * quit was served. The order of the work is read from the renderer log and from the recorded link
 * launches.
 */
#include "tests/shell_window/ShellTestSupport.h"

namespace {

// At file level because a window procedure is a plain function with no access to the fixture;
// SetUp empties it for each case.
std::vector<os::WParam> sProbeChars;

// A window whose procedure raises a quit on the character 'q' and records every character.
os::LResult probeProc(os::WindowHandle, os::MessageId message, os::WParam wParam, os::LParam) {
    if (message == os::kMsgChar) {
        sProbeChars.push_back(wParam);
        if (wParam == 'q') {
            requestQuit();
        }
    }
    return 0;
}

class RequestTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        gShellFactories = &factories;
        renderer = std::make_unique<ShellTestRenderer>(factories.rendererLog, kRendererKindOpenGL);
        app = std::make_unique<TestApp>(renderer.get(), &factories.state);
        gGameApp = app.get();
        sProbeChars.clear();
    }
    // The window is destroyed while the app still exists, and without an attached device, so its
    // going raises no quit.
    void TearDown() override {
        gDeviceAttached = false;
        destroyGameWindow();
        stopUi();
        gGameApp = nullptr;
        app.reset();
        renderer.reset();
        gShellFactories = nullptr;
        gStartingUp = true;
        ShellTest::TearDown();
    }

    // Makes a program ready to run its loop: the app is started as well, since runMessageLoop
    // drives its ticks. All four requests are cleared, so only those the case raises are served.
    void openWindow(bool fullScreen, bool windowedAllowed) {
        offerFullScreenMode();
        resetWindowState();
        gFullScreen = fullScreen;
        gWindowedAllowed = windowedAllowed;
        gColorDepth = 32;
        gUsingOpenGL = true;
        gShowOnCreate = true;
        gStartingUp = false;
        gFullScreenToggleRequested = false;
        gQuitRequested = false;
        gCaptureRequested = false;
        gWebLink.assign("");
        gFullScreenSetting = fullScreen ? 1 : 0;
        chooseDisplayModes(800, 600);
        ASSERT_TRUE(registerWindowClasses());
        ASSERT_TRUE(createGameWindow());
        ASSERT_TRUE(createGameDevice());
        ASSERT_TRUE(app->start());
        app->resume();
        os::clearMessagesForTest();
        factories.rendererLog.clear();
    }

    TestFactories factories;
    std::unique_ptr<ShellTestRenderer> renderer;
    std::unique_ptr<TestApp> app;
};

TEST_F(RequestTest, AQuitRaisedInADispatchIsServedRightAfterThatMessage) {
    openWindow(false, true);
    ASSERT_TRUE(os::registerWindowClass("probe", probeProc, false));
    const os::WindowHandle probe = os::createWindow("probe", "probe", 0, 0, 0, 16, 16);
    ASSERT_NE(probe, os::kNoWindow);
    // All three characters are queued before the loop starts, so the 'b' behind the 'q' shows
    // whether the loop stops right after the message that asked to quit.
    os::postMessageForTest(probe, os::kMsgChar, 'a', 0);
    os::postMessageForTest(probe, os::kMsgChar, 'q', 0);
    os::postMessageForTest(probe, os::kMsgChar, 'b', 0);
    runMessageLoop();
    EXPECT_EQ(sProbeChars, (std::vector<os::WParam>{'a', 'q'}));
    EXPECT_FALSE(gQuitRequested) << "served";
    EXPECT_EQ(factories.state.steps, 0) << "messages waited, so no tick ran";

    // The wake message of the request and the 'b' are still waiting.
    std::vector<os::MessageId> rest;
    while (os::peekMessage()) {
        os::Message m;
        os::getMessage(m);
        // Characters are listed by their value and other messages by their id, so one vector shows
        // the order. The 'b' comes first because the wake message was posted only while 'q' was
        // being handled.
        rest.push_back(m.id == os::kMsgChar ? os::MessageId(m.wParam) : m.id);
    }
    EXPECT_EQ(rest, (std::vector<os::MessageId>{'b', os::kMsgWake}));
    os::destroyWindow(probe);
}

TEST_F(RequestTest, AQuitWithNoMessageWaitingIsServedAfterItsWakeMessage) {
    openWindow(false, true);
    // The quit is raised from the fifth step of the game itself. If a tick covers steps 4 to 6,
    // step 6 still runs and steps ends at 6, but the batch number must stay the one noted at the
    // quit.
    factories.state.quitAfterSteps = 5;
    runMessageLoop();
    // The rest of that tick's steps may run; no tick after it does.
    EXPECT_GE(factories.state.steps, 5);
    EXPECT_EQ(factories.state.batches, factories.state.batchAtQuit)
        << "no tick after the one that asked to quit";
    EXPECT_FALSE(gQuitRequested);
}

TEST_F(RequestTest, AWebLinkInFullScreenSwitchesToAWindowFirstAndIsUsedOnce) {
    openWindow(true, true);
    const os::WindowHandle fullScreenWindow = gGameWindowHandle;
    setWebLink("https://example.org/tumble");
    // False because no quit was pending, although a link was served.
    EXPECT_FALSE(serveRequests());
    EXPECT_EQ(launched, (std::vector<std::string>{"https://example.org/tumble"}));
    // The launcher notes gFullScreen at the moment of the launch, so false proves that the switch
    // came before the link was opened.
    EXPECT_EQ(launchedInFullScreen, (std::vector<bool>{false}));
    EXPECT_FALSE(gFullScreen);
    EXPECT_FALSE(os::isWindow(fullScreenWindow));
    EXPECT_EQ(gFullScreenSetting, 0);
    EXPECT_EQ(gWebLink.length(), 0);
    EXPECT_FALSE(serveRequests());
    EXPECT_EQ(launched.size(), 1u);
}

TEST_F(RequestTest, ALinkThatIsNoWebAddressIsDropped) {
    openWindow(false, true);
    setWebLink("file:///etc/passwd");
    serveRequests();
    setWebLink("xterm -e sh");
    serveRequests();
    EXPECT_TRUE(launched.empty());
    // A rejected link is cleared like a used one, so it is not looked at again on the next round.
    EXPECT_EQ(gWebLink.length(), 0);
}

TEST_F(RequestTest, ToggleInFullScreenWithoutAWindowAllowedStillWritesTheSetting) {
    openWindow(true, false);
    const os::WindowHandle window = gGameWindowHandle;
    // Set against the actual mode on purpose: the refused toggle must write the current state, 1,
    // back over this 0.
    gFullScreenSetting = 0;
    requestFullScreenToggle();
    EXPECT_FALSE(serveRequests());
    EXPECT_TRUE(gFullScreen);
    EXPECT_EQ(gGameWindowHandle, window);
    EXPECT_EQ(gFullScreenSetting, 1);
    EXPECT_FALSE(gShellBusy);
}

TEST_F(RequestTest, RequestsAreServedToggleCaptureLinkThenQuit) {
    openWindow(false, true);
    const os::WindowHandle windowed = gGameWindowHandle;
    requestFullScreenToggle();
    EXPECT_TRUE(requestMouseCapture(true));
    setWebLink("http://example.org/");
    requestQuit();
    // Raising the requests changes flags only; a single serveRequests call below works through all
    // four.
    EXPECT_FALSE(gFullScreen) << "nothing acts at once";
    EXPECT_TRUE(serveRequests());
    // The toggle went to full screen first; the link then came back to a window to open.
    EXPECT_FALSE(os::isWindow(windowed));
    EXPECT_EQ(launchedInFullScreen, (std::vector<bool>{false}));
    EXPECT_FALSE(gFullScreen);
    EXPECT_FALSE(gFullScreenToggleRequested);
    EXPECT_FALSE(gCaptureRequested);
    EXPECT_FALSE(gQuitRequested);
    // Two release and create pairs: the toggle makes the full-screen window, then the link brings
    // back an ordinary one.
    EXPECT_EQ(factories.rendererLog,
              (std::vector<std::string>{"releaseDevice", "createDevice", "releaseDevice",
                                        "createDevice"}));
    // Gives back the capture that the served request took, so it does not last beyond the case.
    os::setMouseCapture(false);
}

} // namespace

/*
 * Drives a program's main window through the shell's global state: closing, activation, switching
 * between window and full screen, suspend and resume, and the way window-system events turn into
 * messages and input. A case opens a window, then either sends a message straight to the window
 * procedure or pushes a synthetic event and lets pumpLoop carry it through the loop's own dispatch
 * and request serving. Results are read back from globals such as gGameWindowHandle, gFullScreen
 * and gPausedUpdate, and from a renderer log that is emptied once the window stands, so it holds
 * just what the case caused. The globals outlive a case, so opening a window sets them afresh and
 * the tear-down detaches them from the fixture's objects.
 */
#include "tests/shell_window/ShellTestSupport.h"
#include "os/gl/GLContext.h"

namespace {

// The game window of a running program, made as the application main makes it, over a recording
// renderer and game state: the loop runs (not starting up), the window is shown.
class GameWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        gShellFactories = &factories;
        // The renderer writes into the log owned by factories, so device work done through the app
        // shows up in factories.rendererLog.
        renderer = std::make_unique<ShellTestRenderer>(factories.rendererLog, kRendererKindOpenGL);
        app = std::make_unique<TestApp>(renderer.get(), &factories.state);
        gGameApp = app.get();
        gInput = std::make_unique<InputState>();
    }

    // Display modes, the window classes, the window and its device, in the given mode.
    void openWindow(bool fullScreenModeOffered, bool fullScreen, bool windowedAllowed = true) {
        if (fullScreenModeOffered) {
            offerFullScreenMode();
        } else {
            offerNoFullScreenMode();
        }
        openWindowOnTheDisplay(fullScreen, windowedAllowed);
    }

    // The same over the display's modes as this layer offers them.
    void openWindowOnTheDisplay(bool fullScreen, bool windowedAllowed = true) {
        // These globals keep their values between windows, and some cases open several, so each
        // one is set again here instead of being taken over from the last window.
        resetWindowState();
        // Stays true until window and device exist and is cleared before the window is shown, so
        // the case meets a running program. A window destroyed while this is set raises no quit,
        // as DestroyWhileAttachedQuitsOnlyARunningGame shows.
        gStartingUp = true;
        gFullScreen = fullScreen;
        gWindowedAllowed = windowedAllowed;
        gColorDepth = 32;
        gUsingOpenGL = true;
        gDisplayErrorShown = false;
        gShowOnCreate = false;
        gFullScreenToggleRequested = false;
        gQuitRequested = false;
        gFullScreenSetting = fullScreen ? 1 : 0;
        // The 800 x 600 frame is matched against the modes on offer at this moment, so any
        // pretended mode list has to be in place before this call.
        chooseDisplayModes(800, 600);
        // A case may open a second window, and the registration below must succeed again, so the
        // classes of the earlier window go first.
        os::unregisterWindowClassesForTest();
        // ASSERT macros leave the enclosing function with a plain return, which is why this helper
        // returns void.
        ASSERT_TRUE(registerWindowClasses());
        ASSERT_TRUE(createGameWindow());
        ASSERT_TRUE(createGameDevice());
        gStartingUp = false;
        gShowOnCreate = true;
        // The window was created with gShowOnCreate off, so it is shown by hand here, after the
        // program counts as running.
        os::showWindow(gGameWindowHandle, fullScreen ? os::ShowCommand::ShowMaximized
                                                     : os::ShowCommand::Show);
        app->resume();
        // Creating and showing the window leaves messages and a createDevice entry behind. Both
        // are dropped so that cases can compare exact message counts and whole logs.
        os::clearMessagesForTest();
        factories.rendererLog.clear();
    }

    // The window goes first, while the app, the renderer and the input state that its procedure
    // works with still exist. The app goes before the renderer it was given, and its destructor
    // calls shutdown on the state inside factories, which is still alive as a member.
    void TearDown() override {
        gDeviceAttached = false; // no quit from the window going away
        destroyGameWindow();
        gInput.reset();
        gGameApp = nullptr;
        app.reset();
        renderer.reset();
        gShellFactories = nullptr;
        gStartingUp = true;
        ShellTest::TearDown();
    }

    // Calls the window procedure directly and returns its result. The queue, the accelerator
    // handling of dispatchLoopMessage and serveRequests are all bypassed, so a request raised this
    // way stays pending until something serves it.
    static os::LResult send(os::MessageId message, os::WParam wParam = 0, os::LParam lParam = 0) {
        return os::sendMessage(gGameWindowHandle, message, wParam, lParam);
    }

    // Every waiting message through the loop's dispatch, then the requests, as the loop does.
    static int pumpLoop() {
        int count = 0;
        while (os::peekMessage()) {
            os::Message message;
            if (!os::getMessage(message)) {
                break;
            }
            dispatchLoopMessage(message);
            // Requests are served after each single message, so one raised by a message is acted
            // on before the next message is dispatched.
            serveRequests();
            ++count;
        }
        return count;
    }

    // Empties the queue in order without dispatching anything. The messages are consumed: whatever
    // a case wants handled afterwards it must dispatch itself.
    static std::vector<os::Message> waitingMessages() {
        std::vector<os::Message> out;
        while (os::peekMessage()) {
            os::Message message;
            os::getMessage(message);
            out.push_back(message);
        }
        return out;
    }

    // Builds the command word as an accelerator delivers it: the high word is 1 for an accelerator
    // source, the low word is the command id.
    static os::WParam altEnter() {
        return (os::WParam(1) << 16) | os::WParam(kFullScreenToggleCommand);
    }

    // Declared before the renderer and the app so that it is destroyed after them; both refer to
    // the log and the state it holds.
    TestFactories factories;
    std::unique_ptr<ShellTestRenderer> renderer;
    std::unique_ptr<TestApp> app;
};

TEST_F(GameWindowTest, CloseIsRefusedWhileTheGameSaysNo) {
    openWindow(false, false);
    // The handle is copied because a successful close resets gGameWindowHandle, and the old window
    // must still be asked about afterwards.
    const os::WindowHandle window = gGameWindowHandle;
    factories.state.closeAllowed = false;
    EXPECT_EQ(send(os::kMsgClose), 0);
    EXPECT_TRUE(os::isWindow(window));
    EXPECT_FALSE(gQuitRequested);

    factories.state.closeAllowed = true;
    // With the game's consent the same message destroys the window. The device is still attached
    // and the program is running, so the destruction also pauses the game and raises the quit.
    send(os::kMsgClose);
    EXPECT_FALSE(os::isWindow(window));
    EXPECT_EQ(gGameWindowHandle, os::kNoWindow);
    EXPECT_EQ(gGameWindow, nullptr);
    EXPECT_TRUE(gQuitRequested);
    EXPECT_TRUE(gPausedUpdate);
}

TEST_F(GameWindowTest, FirstActivationIsSkippedAndLaterOnesResume) {
    openWindow(false, false);
    // Pausing first makes a resume visible: gPausedUpdate can only turn false again if the
    // activation was acted on.
    app->pause();
    send(os::kMsgActivate, 1);
    EXPECT_TRUE(gPausedUpdate) << "the first activation must not run onWindowActivated";
    EXPECT_FALSE(gSkipNextActivation);
    send(os::kMsgActivate, 1);
    EXPECT_FALSE(gPausedUpdate);

    // A deactivation also ends the skip, so the activation after it counts.
    gDeviceAttached = false;
    destroyGameWindow();
    openWindow(false, false);
    // Held keys are planted so that the deactivation has something to clear. Without that, a key
    // released while another program has the focus would remain held.
    gInput->heldKeys = kHeldShift | kHeldLeft;
    send(os::kMsgActivate, 0);
    EXPECT_FALSE(gAppActive);
    EXPECT_EQ(gInput->heldKeys, 0u);
    EXPECT_FALSE(gSkipNextActivation);
    app->pause();
    send(os::kMsgActivate, 1);
    EXPECT_TRUE(gAppActive);
    EXPECT_FALSE(gPausedUpdate);
}

TEST_F(GameWindowTest, AltEnterWithoutAFullScreenModeDoesNothing) {
    openWindow(false, false);
    ASSERT_FALSE(canToggleFullScreen());
    const os::WindowHandle window = gGameWindowHandle;
    // The accelerator takes the key even though no switch is possible. The empty renderer log
    // shows that the device was not released and remade either.
    ASSERT_TRUE(os::pushKeyEventForTest(window, "Return", true, os::kModAlt, false));
    pumpLoop();
    EXPECT_FALSE(gFullScreen);
    EXPECT_EQ(gGameWindowHandle, window);
    EXPECT_TRUE(factories.rendererLog.empty());
    EXPECT_EQ(gInput->keyCount, 0) << "the accelerator's key must not reach the input state";
}

TEST_F(GameWindowTest, AltEnterSwitchesToFullScreenAndBackWithAFullScreenMode) {
    openWindow(true, false);
    ASSERT_TRUE(canToggleFullScreen());
    const os::WindowHandle windowed = gGameWindowHandle;

    // Takes the whole path: the loop's dispatch turns Alt+Enter into the toggle command, and
    // serveRequests in pumpLoop carries out a switch that was left as a request.
    ASSERT_TRUE(os::pushKeyEventForTest(windowed, "Return", true, os::kModAlt, false));
    pumpLoop();
    EXPECT_TRUE(gFullScreen);
    EXPECT_TRUE(os::displayModeEntered());
    EXPECT_FALSE(os::isWindow(windowed));
    ASSERT_TRUE(os::isWindow(gGameWindowHandle));
    EXPECT_EQ(gFullScreenSetting, 1);
    EXPECT_FALSE(gQuitRequested) << "replacing the window is no quit";
    // The switch replaces the window, so the device is released with the old one and created again
    // for the new one. The last entry of deviceWindows must therefore be the new gGameWindow.
    EXPECT_EQ(factories.rendererLog,
              (std::vector<std::string>{"releaseDevice", "createDevice"}));
    ASSERT_FALSE(factories.deviceWindows.empty());
    EXPECT_EQ(factories.deviceWindows.back(), gGameWindow);
    EXPECT_FALSE(gPausedUpdate);

    // In full screen the switch back happens at once, inside the command.
    const os::WindowHandle fullScreenWindow = gGameWindowHandle;
    factories.rendererLog.clear();
    // send runs no serveRequests, so the checks below pass only if the command itself completes
    // the switch.
    send(os::kMsgCommand, altEnter());
    EXPECT_FALSE(gFullScreen);
    EXPECT_FALSE(gFullScreenToggleRequested);
    EXPECT_FALSE(os::displayModeEntered());
    EXPECT_FALSE(os::isWindow(fullScreenWindow));
    EXPECT_EQ(gFullScreenSetting, 0);
    EXPECT_EQ(factories.rendererLog,
              (std::vector<std::string>{"releaseDevice", "createDevice"}));
    EXPECT_FALSE(gShellBusy);
}

TEST_F(GameWindowTest, TheFrameSizeIsOfferedAtBothDepthsWhateverTheDisplayLists) {
    // The test display (1280 x 1024) lists no 800 x 600 mode of its own.
    os::clearDisplayModesForTest();
    int found16 = 0;
    int found32 = 0;
    os::DisplayMode mode;
    // displayModeAt returns false past the end of the list, which ends the loop. Counting instead
    // of searching also catches a frame-size mode listed twice at one depth.
    for (int i = 0; os::displayModeAt(i, mode); ++i) {
        if (mode.width == 800 && mode.height == 600) {
            found16 += mode.bitsPerPixel == 16 ? 1 : 0;
            found32 += mode.bitsPerPixel == 32 ? 1 : 0;
        }
    }
    EXPECT_EQ(found16, 1);
    EXPECT_EQ(found32, 1);
    EXPECT_TRUE(chooseDisplayModes(800, 600));
    EXPECT_TRUE(has16BitMode());
    EXPECT_TRUE(has32BitMode());
    // The desktop mode is restored after each depth, so the 32-bit round starts from the desktop
    // and not from the 16-bit mode.
    for (const int depth : {16, 32}) {
        EXPECT_TRUE(enterFullScreenMode(depth)) << depth;
        EXPECT_EQ(os::displayBitsPerPixel(), depth);
        EXPECT_TRUE(restoreDesktopMode()) << depth;
    }
}

TEST_F(GameWindowTest, TheDefaultSettingOpensFullScreenAndAltEnterSwitchesBothWays) {
    os::DisplayMode desktop;
    ASSERT_TRUE(os::desktopDisplayMode(desktop));
    loadAppSettings(kAppRegistryKey); // an empty settings store: the defaults
    // Opened without a pretended mode list, so the default setting has to work with the modes the
    // layer offers by itself.
    openWindowOnTheDisplay(gFullScreenSetting != 0);
    ASSERT_TRUE(gFullScreen) << "the stored default is full screen";
    EXPECT_TRUE(os::displayModeEntered());
    ASSERT_TRUE(canToggleFullScreen());
    pumpLoop();
    // The starting values cannot pass for a real client area, so a call that filled nothing in
    // would fail the size checks.
    int x = -1;
    int y = -1;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(os::clientRect(gGameWindowHandle, x, y, w, h));
    EXPECT_EQ(w, desktop.width) << "the full-screen window covers the desktop";
    EXPECT_EQ(h, desktop.height);

    send(os::kMsgCommand, altEnter());
    EXPECT_FALSE(gFullScreen);
    EXPECT_FALSE(os::displayModeEntered());
    EXPECT_EQ(gFullScreenSetting, 0);
    pumpLoop();
    // Back in a window, the client area is the bare frame size, 800 x 600, no longer the desktop's
    // size.
    ASSERT_TRUE(os::clientRect(gGameWindowHandle, x, y, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);

    ASSERT_TRUE(os::pushKeyEventForTest(gGameWindowHandle, "Return", true, os::kModAlt, false));
    pumpLoop();
    EXPECT_TRUE(gFullScreen);
    EXPECT_TRUE(os::displayModeEntered());
    EXPECT_EQ(gFullScreenSetting, 1);
}

TEST_F(GameWindowTest, AltEnterInFullScreenWithoutAWindowAllowedDoesNothing) {
    // The reverse of the case without a full-screen mode: the mode exists, but no window is
    // allowed to switch back to. The command must neither switch nor leave a request behind for
    // the loop.
    openWindow(true, true, false);
    const os::WindowHandle window = gGameWindowHandle;
    ASSERT_FALSE(canToggleFullScreen());
    send(os::kMsgCommand, altEnter());
    EXPECT_TRUE(gFullScreen);
    EXPECT_EQ(gGameWindowHandle, window);
    EXPECT_FALSE(gFullScreenToggleRequested);
}

TEST_F(GameWindowTest, MaximiseRequestsTheToggleAndWakesTheLoop) {
    openWindow(true, false);
    // The command is read through its mask: the low four bits say only how it was given.
    struct Row {
        os::WParam command;
        bool toggles;
    };
    // Masking drops the 0x2 and the 0xF, so the first three rows are one and the same command.
    // Adding 0x10 changes the part that is kept, and 0x2 alone masks to 0, so the last two rows
    // must neither request the toggle nor post a message.
    const Row rows[] = {
        {os::kSysCommandMaximize, true},
        {os::kSysCommandMaximize | 0x2, true},
        {os::kSysCommandMaximize | 0xF, true},
        {os::kSysCommandMaximize + 0x10, false},
        {0x2, false},
    };
    for (const Row& row : rows) {
        gFullScreenToggleRequested = false;
        os::clearMessagesForTest();
        EXPECT_EQ(send(os::kMsgSysCommand, row.command), 0) << row.command;
        EXPECT_EQ(gFullScreenToggleRequested, row.toggles) << row.command;
        // Draining the queue dispatches nothing, so the request stays pending and gFullScreen can
        // be checked before any switch.
        const std::vector<os::Message> waiting = waitingMessages();
        if (!row.toggles) {
            EXPECT_TRUE(waiting.empty()) << row.command;
            continue;
        }
        ASSERT_EQ(waiting.size(), 1u) << row.command;
        EXPECT_EQ(waiting[0].id, os::kMsgWake);
        // The wake message belongs to no window. It is there to bring a waiting loop round to its
        // requests.
        EXPECT_EQ(waiting[0].window, os::kNoWindow);
        EXPECT_FALSE(gFullScreen) << "the switch waits for the loop";
    }
    // The last toggling row is followed by rows that clear the flag, but it is cleared here as
    // well so that no request outlasts the table.
    gFullScreenToggleRequested = false;
}

TEST_F(GameWindowTest, ResumeAfterSuspendComesBackInAWindow) {
    openWindow(true, true);
    const os::WindowHandle fullScreenWindow = gGameWindowHandle;
    send(os::kMsgPowerBroadcast, os::kPowerSuspend);
    EXPECT_TRUE(gSuspended);
    EXPECT_TRUE(gPausedUpdate);

    // Resuming replaces the full-screen window by an ordinary one, although the program was in
    // full screen when it was suspended. The old window's destruction must not count as a quit,
    // and the game runs again afterwards.
    send(os::kMsgPowerBroadcast, os::kPowerResumeSuspend);
    EXPECT_FALSE(gSuspended);
    EXPECT_FALSE(gFullScreen);
    EXPECT_FALSE(os::isWindow(fullScreenWindow));
    EXPECT_TRUE(os::isWindow(gGameWindowHandle));
    EXPECT_FALSE(gQuitRequested);
    EXPECT_FALSE(gPausedUpdate);
}

TEST_F(GameWindowTest, DestroyWhileAttachedQuitsOnlyARunningGame) {
    struct Row {
        bool startingUp;
        bool suspended;
        bool attached;
        bool quits;
        bool pauses;
    };
    // A quit needs all three conditions: not starting up, not suspended, device attached. The
    // pause depends on the attached device alone, so rows two and three pause without quitting and
    // the last row does neither.
    const Row rows[] = {
        {false, false, true, true, true},
        {true, false, true, false, true},
        {false, true, true, false, true},
        {false, false, false, false, false},
    };
    for (const Row& row : rows) {
        openWindow(false, false);
        gStartingUp = row.startingUp;
        gSuspended = row.suspended;
        gDeviceAttached = row.attached;
        const os::WindowHandle window = gGameWindowHandle;
        // Destroys the window below the shell's own destroyGameWindow, so the reaction comes from
        // the window procedure alone.
        EXPECT_TRUE(os::destroyWindow(window));
        EXPECT_EQ(gQuitRequested, row.quits) << row.startingUp << row.suspended << row.attached;
        EXPECT_EQ(gPausedUpdate, row.pauses) << row.startingUp << row.suspended << row.attached;
        // A second destroy of the same window fails harmlessly, as the shut-down's does.
        EXPECT_FALSE(os::destroyWindow(window));
        EXPECT_EQ(os::sendMessage(window, os::kMsgClose, 0, 0), 0);
        // Detached before the clean-up, so that destroyGameWindow cannot raise a quit that belongs
        // to no row.
        gDeviceAttached = false;
        destroyGameWindow();
        gStartingUp = false;
        gSuspended = false;
    }
}

TEST_F(GameWindowTest, FullScreenDeactivationMinimisesAndActivationReplacesTheWindowOnce) {
    openWindow(true, true);
    const os::WindowHandle before = gGameWindowHandle;
    ASSERT_TRUE(os::displayModeEntered());
    // A fresh window ignores its first activation. The skip is cleared so that the one activation
    // below has its full effect.
    gSkipNextActivation = false;

    send(os::kMsgActivate, 0);
    EXPECT_TRUE(gMinimizedOnDeactivate);
    EXPECT_FALSE(os::displayModeEntered()) << "the desktop mode comes back";
    EXPECT_TRUE(os::isIconic(before));
    EXPECT_TRUE(gPausedUpdate);

    // The window manager gives the focus back: the program is activated once.
    ASSERT_TRUE(os::pushFocusEventForTest(before, false));
    ASSERT_TRUE(os::pushFocusEventForTest(before, true));
    std::vector<os::Message> waiting = waitingMessages();
    int activations = 0;
    for (const os::Message& m : waiting) {
        // Only a message that activates is counted and dispatched; a deactivation carries wParam 0
        // and is passed over. The dispatch is what re-enters the display mode and replaces the
        // window.
        if (m.id == os::kMsgActivate && m.wParam != 0) {
            ++activations;
            os::dispatchMessage(m);
        }
    }
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(gMinimizedOnDeactivate);
    EXPECT_TRUE(os::displayModeEntered());
    EXPECT_FALSE(os::isWindow(before)) << "an OpenGL full-screen window is replaced";
    const os::WindowHandle after = gGameWindowHandle;
    ASSERT_TRUE(os::isWindow(after));
    EXPECT_FALSE(os::isIconic(after));
    EXPECT_FALSE(gPausedUpdate);

    // The new window taking the focus is no new activation, so nothing replaces it again.
    ASSERT_TRUE(os::pushFocusEventForTest(before, false));
    // The focus moves from the replaced window to its successor inside one program. If that
    // produced another activation, each replacement would cause the next one.
    ASSERT_TRUE(os::pushFocusEventForTest(after, true));
    for (const os::Message& m : waitingMessages()) {
        EXPECT_NE(m.id, os::kMsgActivate);
    }
    EXPECT_EQ(gGameWindowHandle, after);
}

TEST_F(GameWindowTest, AMinimisedWindowPausesOnceThenLetsMessagesPass) {
    openWindow(false, false);
    os::showWindow(gGameWindowHandle, os::ShowCommand::Minimize);
    // The first guarded message after minimising does the work: it pauses the game, marks the
    // program inactive and sets the countdown to its start value.
    send(os::kMsgPaint);
    EXPECT_TRUE(gPausedUpdate);
    EXPECT_EQ(gIconicCountdown, kIconicCountdownStart);
    EXPECT_FALSE(gAppActive);

    // While minimised the guard's messages pause nothing more and count nothing; the wake
    // message passes the guard and counts down like any message of a shown window.
    app->resume();
    send(os::kMsgPaint);
    EXPECT_FALSE(gPausedUpdate);
    EXPECT_EQ(gIconicCountdown, kIconicCountdownStart);
    send(os::kMsgWake);
    EXPECT_EQ(gIconicCountdown, kIconicCountdownStart - 1);

    os::showWindow(gGameWindowHandle, os::ShowCommand::ShowNormal);
    // Each message to the shown window takes one off the countdown. Thirty are enough to reach 0,
    // and any left over must not push it below.
    for (int i = 0; i < 30; ++i) {
        send(os::kMsgPaint);
    }
    EXPECT_EQ(gIconicCountdown, 0) << "never below 0";
    EXPECT_FALSE(gPausedUpdate);
}

TEST_F(GameWindowTest, WindowSystemEventsReachTheInputState) {
    openWindow(false, false);
    const os::WindowHandle w = gGameWindowHandle;
    // One event sequence and the input state it must leave: the codes popKey returns in order, the
    // keys still held and the buttons still down. The push functions are lambdas without captures,
    // since they convert to plain function pointers, so the window comes in as a parameter.
    struct Row {
        const char* name;
        bool (*push)(os::WindowHandle);
        std::vector<int> queued;
        std::uint32_t heldKeys;
        std::uint32_t liveButtons;
    };
    // In the text row the bytes C3 A9 are UTF-8 for 0xE9, which fits Latin-1 and is queued. E2 82
    // AC encodes U+20AC, which lies beyond 0xFF, so it yields no code and '!' follows directly.
    const Row rows[] = {
        {"Return", [](os::WindowHandle h) { return os::pushKeyEventForTest(h, "Return", true, 0, false); },
         {kInputEnter}, 0, 0},
        {"Tab", [](os::WindowHandle h) { return os::pushKeyEventForTest(h, "Tab", true, 0, false); },
         {9}, 0, 0},
        {"Backspace held",
         [](os::WindowHandle h) {
             // The last argument marks the second press as a repeat of a held key. Repeats are
             // queued too, so the code appears twice.
             return os::pushKeyEventForTest(h, "Backspace", true, 0, false) &&
                    os::pushKeyEventForTest(h, "Backspace", true, 0, true);
         },
         {kInputBackspace, kInputBackspace}, 0, 0},
        {"Escape", [](os::WindowHandle h) { return os::pushKeyEventForTest(h, "Escape", true, 0, false); },
         {kInputEscape}, 0, 0},
        {"Ctrl+C",
         [](os::WindowHandle h) {
             // The queue must give the letter 'c' and not the control character, while Ctrl itself
             // shows only as a held key.
             return os::pushKeyEventForTest(h, "Left Ctrl", true, os::kModCtrl, false) &&
                    os::pushKeyEventForTest(h, "C", true, os::kModCtrl, false);
         },
         {'c'}, kHeldCtrl, 0},
        {"Alt+A is a system key",
         [](os::WindowHandle h) { return os::pushKeyEventForTest(h, "A", true, os::kModAlt, false); },
         {}, 0, 0},
        {"Shift and Left held",
         [](os::WindowHandle h) {
             // An arrow key counts twice over: once as a queued code and, until released, as a
             // held key. Shift is held only and queues nothing.
             return os::pushKeyEventForTest(h, "Left Shift", true, os::kModShift, false) &&
                    os::pushKeyEventForTest(h, "Left", true, os::kModShift, false);
         },
         {kInputLeft}, kHeldShift | kHeldLeft, 0},
        {"typed Latin-1 text",
         [](os::WindowHandle h) { return os::pushTextEventForTest(h, "a\xc3\xa9\xe2\x82\xac!"); },
         {'a', 0xE9, '!'}, 0, 0},
        {"wheel up", [](os::WindowHandle h) { return os::pushWheelEventForTest(h, 1, false); },
         {}, 0, kButtonWheelUp},
        {"wheel down", [](os::WindowHandle h) { return os::pushWheelEventForTest(h, -2, false); },
         {}, 0, kButtonWheelDown},
        {"flipped wheel up reads down",
         [](os::WindowHandle h) { return os::pushWheelEventForTest(h, 1, true); }, {}, 0,
         kButtonWheelDown},
        {"buttons",
         [](os::WindowHandle h) {
             // Buttons 1 and 3 stay down and read as left and right. Button 2 is pressed and
             // released again, so it leaves no trace in liveButtons.
             return os::pushButtonEventForTest(h, 1, true, 10, 20) &&
                    os::pushButtonEventForTest(h, 3, true, 10, 20) &&
                    os::pushButtonEventForTest(h, 2, true, 10, 20) &&
                    os::pushButtonEventForTest(h, 2, false, 10, 20);
         },
         {}, 0, kButtonLeft | kButtonRight},
    };
    for (const Row& row : rows) {
        // A new input state for each row, because keys and buttons left down by one row would
        // otherwise show in the next.
        gInput = std::make_unique<InputState>();
        ASSERT_TRUE(row.push(w)) << row.name;
        pumpLoop();
        std::vector<int> queued;
        // popKey returns 0 when the queue is empty, which ends the loop.
        for (int code = gInput->popKey(); code != 0; code = gInput->popKey()) {
            queued.push_back(code);
        }
        EXPECT_EQ(queued, row.queued) << row.name;
        EXPECT_EQ(gInput->heldKeys, row.heldKeys) << row.name;
        EXPECT_EQ(gInput->liveButtons, row.liveButtons) << row.name;
    }
}

TEST_F(GameWindowTest, WheelAndCharacterMessagesCarryTheirEncoding) {
    openWindow(false, false);
    const os::WindowHandle w = gGameWindowHandle;
    ASSERT_TRUE(os::pushWheelEventForTest(w, 1, false));
    ASSERT_TRUE(os::pushWheelEventForTest(w, -1, false));
    ASSERT_TRUE(os::pushKeyEventForTest(w, "A", true, os::kModCtrl, false));
    ASSERT_TRUE(os::pushKeyEventForTest(w, "Return", true, os::kModAlt, false));
    const std::vector<os::Message> m = waitingMessages();
    // Four events make five messages: Ctrl+A gives a key-down and a character, while Alt+Enter
    // gives a system key-down alone.
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].id, os::kMsgMouseWheel);
    // The wheel travel sits in the high word, 120 for one notch. The cast to a signed 32-bit value
    // lets the downward notch compare as -120 * 65536, written as a product because shifting a
    // negative number left is not defined in older C++.
    EXPECT_EQ(std::int32_t(m[0].wParam), 120 << 16);
    EXPECT_EQ(m[1].id, os::kMsgMouseWheel);
    EXPECT_EQ(std::int32_t(m[1].wParam), -120 * 65536);
    EXPECT_EQ(m[2].id, os::kMsgKeyDown);
    EXPECT_EQ(m[2].wParam, os::WParam('A'));
    EXPECT_EQ(m[3].id, os::kMsgChar);
    // Ctrl+A arrives as control character 1, the letter's place in the alphabet.
    EXPECT_EQ(m[3].wParam, 1u);
    EXPECT_EQ(m[4].id, os::kMsgSysKeyDown);
    EXPECT_EQ(m[4].wParam, os::kKeyReturn);
}

TEST_F(GameWindowTest, TheCloseBoxMayBeRefusedAStopSignalMayNot) {
    openWindow(false, false);
    factories.state.closeAllowed = false;
    ASSERT_TRUE(os::pushCloseEventForTest(gGameWindowHandle));
    std::vector<os::Message> m = waitingMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, os::kMsgClose);
    EXPECT_EQ(m[0].wParam, 0u);
    // The message was taken off the queue by waitingMessages, so it is dispatched by hand. Its
    // wParam of 0 marks a close that the game may refuse.
    dispatchLoopMessage(m[0]);
    EXPECT_TRUE(os::isWindow(gGameWindowHandle)) << "the game refused";
    EXPECT_FALSE(gQuitRequested);

    // A termination signal, and the window system's own request to end, close for good.
    const StopSignalsForTest signals;
    for (const bool bySignal : {true, false}) {
        gDeviceAttached = false; // the refused window goes without a quit
        destroyGameWindow();
        openWindow(false, false);
        factories.state.closeAllowed = false;
        const os::WindowHandle window = gGameWindowHandle;
        if (bySignal) {
            // std::raise returns after the handler has run, so the signal is already noted when
            // the queue is read below.
            std::raise(SIGTERM);
        } else {
            ASSERT_TRUE(os::pushQuitEventForTest());
        }
        m = waitingMessages();
        ASSERT_EQ(m.size(), 1u) << bySignal;
        EXPECT_EQ(m[0].id, os::kMsgClose);
        EXPECT_EQ(m[0].window, window);
        // This wParam sets the forced close apart from the close box: the window goes even though
        // closeAllowed is false.
        EXPECT_EQ(m[0].wParam, os::kCloseBySignal);
        dispatchLoopMessage(m[0]);
        EXPECT_TRUE(gQuitRequested) << bySignal;
        EXPECT_FALSE(os::isWindow(window)) << bySignal;
        gQuitRequested = false;
    }
}

TEST_F(GameWindowTest, ASignalBeforeTheWindowExistsClosesItOnceItIsThere) {
    const StopSignalsForTest signals;
    std::raise(SIGINT);
    for (const os::Message& m : waitingMessages()) {
        EXPECT_NE(m.id, os::kMsgClose) << "nothing to close yet";
    }
    EXPECT_TRUE(os::stopSignalled());
    // openWindow empties the message queue at its end, yet the close still has to appear below, so
    // the early signal must be remembered apart from the queued messages.
    openWindow(false, false);
    const std::vector<os::Message> m = waitingMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, os::kMsgClose);
    EXPECT_EQ(m[0].window, gGameWindowHandle);
    EXPECT_EQ(m[0].wParam, os::kCloseBySignal);
    EXPECT_TRUE(waitingMessages().empty()) << "one signal, one close";
}
TEST_F(GameWindowTest, AFailedSwitchMakesThePreviousWindowAgain) {
    openWindow(true, false);
    // Only the next window creation fails. The full-screen attempt uses that up, and the attempt
    // to bring the old mode back succeeds.
    os::setWindowCallFailsForTest(os::WindowCall::CreateWindow, 1);
    // False means that the requested mode was not reached, not that there is no window. The device
    // is created once, for the window that worked, and no error box appears.
    EXPECT_FALSE(recreateGameWindow(true));
    EXPECT_FALSE(gFullScreen);
    ASSERT_TRUE(os::isWindow(gGameWindowHandle)) << "never carry on without a window";
    EXPECT_NE(gGameWindow, nullptr);
    EXPECT_EQ(factories.rendererLog,
              (std::vector<std::string>{"releaseDevice", "createDevice"}));
    EXPECT_TRUE(gDeviceAttached);
    EXPECT_FALSE(gPausedUpdate);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(gQuitRequested);
}

TEST_F(GameWindowTest, ASwitchWithNoWindowAtAllReportsAndQuits) {
    openWindow(true, false);
    // With -1 every creation fails until the count is set back to 0, so the fallback to the
    // previous mode fails as well.
    os::setWindowCallFailsForTest(os::WindowCall::CreateWindow, -1);
    EXPECT_FALSE(recreateGameWindow(true));
    os::setWindowCallFailsForTest(os::WindowCall::CreateWindow, 0);
    EXPECT_EQ(gGameWindowHandle, os::kNoWindow);
    EXPECT_EQ(gGameWindow, nullptr);
    EXPECT_EQ(factories.rendererLog, (std::vector<std::string>{"releaseDevice"}))
        << "no device without a window";
    EXPECT_TRUE(gPausedUpdate);
    EXPECT_TRUE(gDisplayErrorShown);
    EXPECT_TRUE(gQuitRequested);
    // The box goes to the sink set by ShellTest, so it is recorded instead of waiting for a user.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Video Error");
}

} // namespace

namespace {

TEST_F(GameWindowTest, FullScreenMousePositionsAreFramePixels) {
    openWindow(true, true);
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(os::clientRect(gGameWindowHandle, x, y, w, h));
    int desktopW = 0;
    int desktopH = 0;
    ASSERT_TRUE(os::desktopSize(desktopW, desktopH));
    ASSERT_EQ(w, desktopW) << "a full-screen window covers the desktop";
    ASSERT_EQ(h, desktopH);
    // The frame is scaled to fit and centred; the centre of the window is the frame's centre.
    ASSERT_TRUE(os::pushButtonEventForTest(gGameWindowHandle, 1, true, w / 2, h / 2));
    const std::vector<os::Message> m = waitingMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].id, os::kMsgLeftButtonDown);
    // The position is packed with x in the low 16 bits and y in the next 16.
    EXPECT_EQ(m[0].lParam & 0xFFFF, 400);
    EXPECT_EQ((m[0].lParam >> 16) & 0xFFFF, 300);
}

// Mouse-look puts the cursor back at the centre of the frame; reading it again gives the same
// frame pixels, windowed and in a scaled full-screen window.
TEST_F(GameWindowTest, TheCursorIsPutWhereTheFrameSays) {
    for (const bool fullScreen : {false, true}) {
        openWindow(true, fullScreen);
        for (const auto& at : {std::pair{400, 300}, std::pair{100, 50}}) {
            os::warpCursor(gGameWindowHandle, at.first, at.second);
            int x = -1;
            int y = -1;
            ASSERT_TRUE(os::cursorClientPosition(gGameWindowHandle, x, y));
            // One pixel of tolerance covers the rounding when a frame position becomes a whole
            // desktop pixel and is converted back.
            EXPECT_NEAR(x, at.first, 1) << fullScreen;
            EXPECT_NEAR(y, at.second, 1) << fullScreen;
        }
        destroyGameWindow();
    }
}

} // namespace

/*
 * Makes, replaces and destroys the game window, and turns window messages into changes of shared
 * state. Messages enter through gameWindowProc, which passes input on to gInput, runs the
 * activation handlers and sets request flags such as gQuitRequested. A replacement keeps a fixed
 * order: pause, release the device, clear gDeviceAttached, destroy, create, make the device,
 * resume. Two flags shield that sequence from the messages it causes itself: gShellBusy, where a
 * caller sets it, keeps the activation handlers from re-entering, and gDeviceAttached keeps the
 * destroyed window from ending the program.
 */
#include "platform/Window.h"

#include "os/window/DisplayMode.h"
#include "platform/AppMain.h"
#include "platform/AppSettings.h"
#include "platform/DisplayModes.h"
#include "platform/GameLoop.h"
#include "platform/GameState.h"
#include "platform/InputState.h"

bool gAppActive = true;
bool gDeviceAttached = true;
// Starting true, it swallows the first activation message, so onWindowActivated first runs for a
// later one. A deactivation message clears it as well.
bool gSkipNextActivation = true;
bool gShellBusy = false;
bool gMinimizedOnDeactivate = false;
bool gSuspended = false;
int gIconicCountdown = 0;
FrameBorder gFrameBorder;
os::WindowHandle gGameWindowHandle = os::kNoWindow;
os::Cursor* gCursor = nullptr;

namespace {

// Both globals change together here, so the native window stays in step with the handle.
void setGameWindow(os::WindowHandle window) {
    gGameWindowHandle = window;
    gGameWindow = os::nativeWindow(window);
}

void pauseLoop() {
    if (gGameApp) {
        gGameApp->pause();
    }
}

void resumeLoop() {
    if (gGameApp) {
        gGameApp->resume();
    }
}

void releaseLoopDevice() {
    if (gGameApp) {
        gGameApp->releaseDevice();
    }
}

// Runs at the end of each successful window creation, so the cursor loaded for the previous window
// is destroyed before its pointer is overwritten.
void loadCursor() {
    if (gCursor) {
        os::destroyCursor(gCursor);
    }
    gCursor = os::loadTransparentCursor();
    os::setCursor(gCursor);
}

} // namespace

// Only forgets the window handle and does not destroy a window. gCursor is left alone, because the
// next loadCursor destroys it.
void resetWindowState() {
    gAppActive = true;
    gDeviceAttached = true;
    gSkipNextActivation = true;
    gShellBusy = false;
    gMinimizedOnDeactivate = false;
    gSuspended = false;
    gIconicCountdown = 0;
    gFrameBorder = FrameBorder{};
    setGameWindow(os::kNoWindow);
}

bool registerWindowClasses() {
    return os::registerWindowClass(kWindowClassName, gameWindowProc, true) &&
           os::registerWindowClass(kFullScreenClassName, gameWindowProc, true);
}

bool createGameWindow() {
    os::WindowHandle window = os::kNoWindow;
    if (gFullScreen) {
        if (enterFullScreenMode(gColorDepth)) {
            window = os::createWindow(kFullScreenClassName, kWindowTitle,
                                      os::kStylePopup | os::kStyleSysMenu, 0, 0, kGameWindowWidth,
                                      kGameWindowHeight);
            gFrameBorder = FrameBorder{};
            if (window == os::kNoWindow) {
                return false;
            }
            setGameWindow(window);
            if (gShowOnCreate) {
                os::showWindow(window, os::ShowCommand::ShowMaximized);
            }
        } else {
            // The mode was refused, so window is still kNoWindow and the windowed branch below
            // takes over. The flag has to follow, since activation, deactivation and the toggle
            // command all choose their path by it.
            gFullScreen = false;
        }
    }
    if (window == os::kNoWindow) {
        if (!gWindowedAllowed) {
            return false;
        }
        int desktopW = 0;
        int desktopH = 0;
        os::desktopSize(desktopW, desktopH);
        std::uint32_t style = os::kStyleCaption | os::kStyleSysMenu | os::kStyleMinimizeBox;
        // gameWindowProc turns the maximise command into a full-screen request, so the box is
        // offered only when a 16-bit or 32-bit mode exists.
        if (gHas16BitMode || gHas32BitMode) {
            style |= os::kStyleMaximizeBox;
        }
        // The window manager frames the client area from outside, so the frame adds nothing to
        // the size that is centred.
        gFrameBorder = FrameBorder{};
        // Centres the window: a 1280 x 1024 desktop gives (1280 - 800) / 2 = 240 and (1024 - 600)
        // / 2 = 212. A desktop smaller than the window gives negative positions.
        window = os::createWindow(kWindowClassName, kWindowTitle, style,
                                  (desktopW - kGameWindowWidth) / 2,
                                  (desktopH - kGameWindowHeight) / 2, kGameWindowWidth,
                                  kGameWindowHeight);
        if (window == os::kNoWindow) {
            return false;
        }
        setGameWindow(window);
        if (gShowOnCreate) {
            os::showWindow(window, os::ShowCommand::Show);
        }
    }
    loadCursor();
    return true;
}

void destroyGameWindow() {
    // Works on a copy, because the destroy message handler may clear gGameWindowHandle before
    // these calls are done. Clearing it again at the end just stores the same value.
    const os::WindowHandle window = gGameWindowHandle;
    if (window == os::kNoWindow) {
        return;
    }
    os::showWindow(window, os::ShowCommand::Hide);
    os::destroyWindow(window);
    setGameWindow(os::kNoWindow);
}

bool createGameDevice() {
    if (!gGameApp) {
        return false;
    }
    // The renderer must know the new native window before createDevice runs, or it would still
    // refer to the one that was replaced.
    if (gShellFactories && gGameApp->getRenderer()) {
        gShellFactories->setDeviceWindow(*gGameApp->getRenderer(), gGameWindow);
    }
    return gGameApp->createDevice();
}

bool recreateGameWindow(bool toggle) {
    pauseLoop();
    releaseLoopDevice();
    // Must be cleared before the window is destroyed: kMsgDestroy requests a quit while the device
    // counts as attached.
    gDeviceAttached = false;
    destroyGameWindow();

    const bool previousFullScreen = gFullScreen;
    // With toggle, full screen becomes windowed and the reverse. Without it the result is windowed
    // from either mode. createGameWindow may still turn a full-screen choice back into windowed.
    gFullScreen = toggle ? !gFullScreen : false;
    if (!createGameWindow()) {
        // Never carry on without a window: make the previous mode's window again.
        gFullScreen = previousFullScreen;
        if (createGameWindow()) {
            createGameDevice();
            gDeviceAttached = true;
            resumeLoop();
        } else {
            showDisplayError();
            requestQuit();
        }
        return false;
    }
    createGameDevice();
    gDeviceAttached = true;
    resumeLoop();
    if (gFullScreen) {
        os::setWindowPos(gGameWindowHandle, 0, 0, kGameWindowWidth, kGameWindowHeight,
                         os::kPosShow | os::kPosRaise);
    }
    return true;
}

void onWindowDeactivated() {
    // A full-screen window that was already minimised here needs no second pass, and during a
    // switch the deactivation comes from the switch itself.
    if (gShellBusy || gMinimizedOnDeactivate) {
        return;
    }
    gShellBusy = true;
    gAppActive = false;
    if (gInput) {
        // Key releases go to another window once this one is inactive, so a key held now would
        // otherwise stay held for the game.
        gInput->heldKeys = 0;
    }
    if (gFullScreen) {
        gMinimizedOnDeactivate = true;
        pauseLoop();
        restoreDesktopMode();
        // Minimising can raise another deactivation. gShellBusy, still set here, turns it away.
        os::showWindow(gGameWindowHandle, os::ShowCommand::Minimize);
    }
    gShellBusy = false;
}

void onWindowActivated() {
    if (gShellBusy) {
        return;
    }
    gAppActive = true;
    // After a display error the window is hidden instead of shown, and the loop is not resumed.
    if (gDisplayErrorShown) {
        os::setWindowPos(gGameWindowHandle, 0, 0, kGameWindowWidth, kGameWindowHeight,
                         os::kPosHide);
        return;
    }
    if (gFullScreen) {
        gMinimizedOnDeactivate = false;
        if (gUsingOpenGL) {
            // Destroying and creating the window can raise activation messages. This flag makes
            // both handlers return at once, so the rebuild cannot start again inside itself.
            gShellBusy = true;
            pauseLoop();
            releaseLoopDevice();
            gDeviceAttached = false;
            destroyGameWindow();
            createGameWindow();
            createGameDevice();
            gDeviceAttached = true;
            gShellBusy = false;
            resumeLoop();
            os::showWindow(gGameWindowHandle, os::ShowCommand::ShowNormal);
        }
        // onWindowDeactivated gave the desktop its own mode back, so the game's mode is entered
        // again before the window is placed and maximised.
        enterFullScreenMode(gColorDepth);
        os::setWindowPos(gGameWindowHandle, 0, 0, kGameWindowWidth, kGameWindowHeight,
                         os::kPosShow);
        os::showWindow(gGameWindowHandle, os::ShowCommand::ShowMaximized);
    }
    // An activation can arrive while recreateGameWindow is still between two windows. The loop
    // must not run then, as its device has been released.
    if (gDeviceAttached && !gStartingUp) {
        resumeLoop();
    }
}

bool isAppActive() { return gAppActive; }

os::LResult gameWindowProc(os::WindowHandle window, os::MessageId message, os::WParam wParam,
                           os::LParam lParam) {
    // A minimised window pauses the game once, then lets kIconicCountdownStart messages pass.
    if (os::isIconic(window) && message != os::kMsgWake &&
        message != os::kMsgWindowPosChanging && !gStartingUp) {
        if (gIconicCountdown == 0) {
            pauseLoop();
            // Set before onWindowDeactivated, so that messages raised by the minimising find a
            // nonzero count and do not pause again. The count stands still while ordinary messages
            // reach the minimised window; wake and position-changing messages lower it even then.
            gIconicCountdown = kIconicCountdownStart;
            onWindowDeactivated();
        }
    } else if (gIconicCountdown > 0) {
        --gIconicCountdown;
    }

    switch (message) {
    case os::kMsgDestroy:
        // A window destroyed during a replacement arrives with gDeviceAttached false and passes
        // quietly. With the device attached, the loop is paused and a quit follows, except at
        // start-up or during a suspend.
        if (gDeviceAttached) {
            pauseLoop();
            if (!gStartingUp && !gSuspended) {
                gQuitRequested = true;
            }
        }
        // Compares first, so that a destroy message for an older window does not clear the handle
        // of its successor.
        if (window == gGameWindowHandle) {
            setGameWindow(os::kNoWindow);
        }
        return 0;
    case os::kMsgPaint:
    case os::kMsgEraseBackground:
    case os::kMsgWake:
        return 0;
    case os::kMsgClose:
        // A stop signal is no request the game may refuse.
        if (wParam != os::kCloseBySignal && gGameApp && gGameApp->state &&
            !gGameApp->state->canClose()) {
            return 0;
        }
        gQuitRequested = true;
        return os::defaultWindowProcedure(window, message, wParam, lParam);
    case os::kMsgActivate:
        if (wParam == 0) {
            onWindowDeactivated();
            gSkipNextActivation = false;
        } else if (gSkipNextActivation) {
            gSkipNextActivation = false;
        } else {
            onWindowActivated();
        }
        return os::defaultWindowProcedure(window, message, wParam, lParam);
    case os::kMsgCommand:
        // The high word is 1 for an accelerator and the low word holds the command: 0x18004 splits
        // into 1 and 0x8004, which is 32772.
        if ((wParam >> 16) == 1 && (wParam & 0xFFFF) == os::WParam(kFullScreenToggleCommand) &&
            canToggleFullScreen()) {
            // Leaving full screen happens at once, inside this message. Entering it only sets a
            // request flag.
            if (gFullScreen) {
                if (gWindowedAllowed) {
                    gShellBusy = true;
                    pauseLoop();
                    restoreDesktopMode();
                    recreateGameWindow(true);
                    // Read back from gFullScreen rather than assumed, because a failed switch
                    // restores the previous mode and the setting must then stay 1.
                    gFullScreenSetting = gFullScreen ? 1 : 0;
                    resumeLoop();
                    gShellBusy = false;
                }
            } else {
                gFullScreenToggleRequested = true;
            }
        }
        return 0;
    case os::kMsgSysCommand:
        if ((wParam & os::kSysCommandMask) == os::kSysCommandMaximize) {
            gFullScreenToggleRequested = true;
            // The message carries no work of its own. It gives the thread something to receive
            // after the flag is set. Returning 0 keeps the default procedure from maximising the
            // window.
            os::postThreadMessage(os::kMsgWake, 0, 0);
            return 0;
        }
        return os::defaultWindowProcedure(window, message, wParam, lParam);
    case os::kMsgMouseMove: {
        // The client y in the high 16 bits, signed.
        const int y = std::int16_t(std::uint32_t(lParam) >> 16);
        // With a border height of 0, only a negative y, above the client area, passes null. For
        // example, a high word of 0xFFFF is y = -1, while y = 0 already gets the transparent
        // cursor.
        os::setCursor(y < gFrameBorder.height ? nullptr : gCursor);
        if (gInput) {
            gInput->onMouseMessage(message, wParam, lParam);
        }
        return os::defaultWindowProcedure(window, message, wParam, lParam);
    }
    case os::kMsgLeftButtonDown:
    case os::kMsgLeftButtonUp:
    case os::kMsgRightButtonDown:
    case os::kMsgRightButtonUp:
    case os::kMsgMiddleButtonDown:
    case os::kMsgMiddleButtonUp:
    case os::kMsgMouseWheel:
        if (gInput) {
            gInput->onMouseMessage(message, wParam, lParam);
        }
        return os::defaultWindowProcedure(window, message, wParam, lParam);
    case os::kMsgKeyDown:
    case os::kMsgKeyUp:
    case os::kMsgChar:
        if (gInput) {
            gInput->onKeyMessage(message, wParam, lParam);
        }
        return os::defaultWindowProcedure(window, message, wParam, lParam);
    case os::kMsgPowerBroadcast:
        if (wParam == os::kPowerSuspend) {
            pauseLoop();
            // While this is set, a destroy message pauses the loop but does not request a quit.
            gSuspended = true;
        } else if (wParam == os::kPowerResumeCritical || wParam == os::kPowerResumeSuspend ||
                   wParam == os::kPowerResumeAutomatic) {
            // The game comes back in a window, whatever it was before.
            recreateGameWindow(false);
            // Cleared only after the rebuild, so the suspend state still covers messages raised
            // while the windows are exchanged.
            gSuspended = false;
        }
        return os::defaultWindowProcedure(window, message, wParam, lParam);
    default:
        return os::defaultWindowProcedure(window, message, wParam, lParam);
    }
}

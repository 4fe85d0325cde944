#include "platform/AppMain.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/Exception.h"
#include "os/files/Files.h"
#include "os/gl/GLContext.h"
#include "os/system/Clock.h"
#include "os/window/DisplayMode.h"
#include "os/window/MessageBox.h"
#include "os/window/StartWindow.h"
#include "os/window/StopSignal.h"
#include "os/window/WebLink.h"
#include "platform/AppSettings.h"
#include "platform/DisplayModes.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "platform/WorkerThread.h"

os::WindowHandle gStartWindow = os::kNoWindow;
bool gStartingUp = true;
bool gFullScreen = false;
bool gWindowedAllowed = true;
int gColorDepth = 32;
bool gUsingOpenGL = false;
bool gDisplayErrorShown = false;
bool gShowOnCreate = false;
bool gFullScreenToggleRequested = false;
bool gQuitRequested = false;
bool gCaptureRequested = false;
bool gCaptureWanted = false;
String gWebLink;
GameLoop* gGameApp = nullptr;
int gSavedMouseSpeed = 0;
ShellFactories* gShellFactories = nullptr;

namespace {

bool sStartMuteAll = false;

// The one accelerator: Alt+Enter switches between full screen and a window.
const os::Accelerator kAccelerators[] = {
    {os::kKeyReturn, true, std::uint16_t(kFullScreenToggleCommand)},
};

// Milliseconds the start-up waits: before the start window shows in full screen, and before the
// device is made.
constexpr int kStartWindowDelayMs = 100;
constexpr int kDeviceDelayMs = 1000;

std::string withProductName(const char* format) {
    // Every %s of the texts takes the product name; at most two occur.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, kProductName, kProductName);
    return buffer;
}

void showBox(const char* caption, const std::string& text) {
    os::showErrorBox(caption, text.c_str());
}

// The box says what went wrong in the words players know; this line on stderr says why, for
// whoever started the program (the box itself cannot show when there is no display).
void reportCause(const std::string& cause) {
    std::fprintf(stderr, "Reason: %s\n", cause.c_str());
    std::fflush(stderr);
}

// The cause of a failure of the window system, in its own words when it gave any.
std::string windowSystemCause(const char* what) {
    const std::string& reason = os::displayFailureReason();
    return reason.empty() ? std::string(what) : std::string(what) + ": " + reason;
}

void destroyStartWindow() {
    if (gStartWindow != os::kNoWindow) {
        os::showWindow(gStartWindow, os::ShowCommand::Hide);
        os::destroyWindow(gStartWindow);
        gStartWindow = os::kNoWindow;
    }
}

// Shows the start window again after a move: drawn at once.
void redrawStartWindow() {
    os::redrawStartWindow(gStartWindow);
}

bool queryCursorPosition(int& x, int& y) {
    return os::cursorClientPosition(gGameWindowHandle, x, y);
}

void resetShellState() {
    gStartWindow = os::kNoWindow;
    gStartingUp = true;
    gFullScreen = false;
    gWindowedAllowed = true;
    gColorDepth = 32;
    gUsingOpenGL = false;
    gDisplayErrorShown = false;
    gShowOnCreate = false;
    gFullScreenToggleRequested = false;
    gQuitRequested = false;
    gCaptureRequested = false;
    gCaptureWanted = false;
    gWebLink.assign("");
    gGameApp = nullptr;
    gCursor = nullptr;
    resetWindowState();
}

// What a failed start-up made before it failed and leaves nothing behind of: the cursor, the
// pause semaphore and the input state.
void freeStartUpResources() {
    if (gCursor) {
        os::destroyCursor(gCursor);
        gCursor = nullptr;
    }
    if (gPauseSemaphore) {
        gPauseSemaphore->close();
        delete gPauseSemaphore;
        gPauseSemaphore = nullptr;
    }
    if (gInput) {
        stopUi();
    }
    os::releaseCursorClip();
}

// Switches from full screen to a window at once (the web link and the Alt+Enter paths).
void switchToWindowNow() {
    gShellBusy = true;
    if (gGameApp) {
        gGameApp->pause();
    }
    restoreDesktopMode();
    recreateGameWindow(true);
    gFullScreenSetting = gFullScreen ? 1 : 0;
    if (gGameApp) {
        gGameApp->resume();
    }
    gShellBusy = false;
}

// ASCII letters compare without regard to case; nothing else is folded.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = char(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = char(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string internalResourcesErrorText() {
    return withProductName("An error occurred creating internal resources.\n\nPlease restart your "
                           "computer and try launching\n%s again.");
}

std::string direct3DOnlyErrorText() {
    return withProductName(
        "Failed to initialise display!\n\n%s requires at least a 16-bit desktop to\nrun in a "
        "window or a 640x480 16/32bit full-screen mode.\nYour video card must also support "
        "DirectX (R) 8.1.\nPlease check your display settings and restart %s.");
}

std::string displayErrorText() {
    return withProductName(
        "Failed to initialise display!\n\n%s requires at least a 800x640 16-bit desktop to\nrun "
        "in a window or a 640x480 16/32bit full-screen mode.\nYour video card must also support "
        "DirectX (R) 8.1 or OpenGL.\nPlease check your display settings and restart %s.");
}

std::string startGameErrorText() {
    return withProductName("An error occurred starting the game.\n\nPlease restart your computer "
                           "and try launching\n%s again.");
}

std::string loadErrorText() {
    return withProductName("Your %s installation appears to have become\ncorrupted.  Please "
                           "re-install %s and try\nlaunching it again");
}

void showDisplayError() {
    gDisplayErrorShown = true;
    showBox(kVideoErrorCaption, displayErrorText());
}

const std::string& getStartDirectory() {
    return os::startDirectory();
}

os::WindowHandle getMainWindow() {
    return gGameWindowHandle;
}

bool isFullScreen() {
    return gFullScreen;
}

bool is16BitColor() {
    return gColorDepth == 16;
}

bool canToggleFullScreen() {
    return gWindowedAllowed && (gHas16BitMode || gHas32BitMode);
}

bool getStartMuteAll() {
    return sStartMuteAll;
}

void getClientOrigin(int& x, int& y) {
    int w = 0;
    int h = 0;
    x = 0;
    y = 0;
    os::clientRect(gGameWindowHandle, x, y, w, h);
}

void requestFullScreenToggle() {
    gFullScreenToggleRequested = true;
    os::postThreadMessage(os::kMsgWake, 0, 0);
}

void requestQuit() {
    gQuitRequested = true;
    os::postThreadMessage(os::kMsgWake, 0, 0);
}

bool requestMouseCapture(bool capture) {
    gCaptureRequested = true;
    gCaptureWanted = capture;
    return capture;
}

void setWebLink(const char* link) {
    gWebLink.assign(link ? link : "");
}

RendererSwitches rendererSwitches(std::string_view commandLine) {
    RendererSwitches switches;
    switches.skipDirect3D =
        equalsNoCase(commandLine, "-forcegl") || equalsNoCase(commandLine, "-opengl");
    switches.refuseFallback =
        equalsNoCase(commandLine, "-forcedx") || equalsNoCase(commandLine, "-dx");
    return switches;
}

RendererChoice chooseRenderer(ShellFactories& factories, std::string_view commandLine) {
    const RendererSwitches switches = rendererSwitches(commandLine);
    RendererChoice choice;
    if (!switches.skipDirect3D) {
        choice.renderer = factories.createD3D8Renderer(kGameWindowWidth, kGameWindowHeight);
        choice.direct3DBuilt = choice.renderer != nullptr;
        if (choice.renderer && choice.renderer->init()) {
            choice.path = RendererPath::Direct3D;
            return choice;
        }
        choice.renderer.reset();
        if (switches.refuseFallback) {
            choice.path = RendererPath::Direct3DOnlyError;
            return choice;
        }
    }
    choice.path = RendererPath::OpenGL;
    choice.renderer = factories.createGLRenderer(kGameWindowWidth, kGameWindowHeight);
    return choice;
}

bool desktopForcesFullScreen(int width, int height, int bitsPerPixel) {
    return bitsPerPixel < 16 || width <= kGameWindowWidth || height <= kGameWindowHeight;
}

int colorDepthFromSetting(int bitDepth) {
    if (bitDepth == 1) {
        return 32;
    }
    if (bitDepth == 0) {
        return 16;
    }
    return bitDepth;
}

bool serveRequests() {
    if (gFullScreenToggleRequested) {
        gFullScreenToggleRequested = false;
        gShellBusy = true;
        if (gFullScreen) {
            if (gWindowedAllowed) {
                if (gGameApp) {
                    gGameApp->pause();
                }
                restoreDesktopMode();
                recreateGameWindow(true);
                if (gGameApp) {
                    gGameApp->resume();
                }
            }
        } else {
            recreateGameWindow(true);
        }
        gFullScreenSetting = gFullScreen ? 1 : 0;
        gShellBusy = false;
    }
    if (gCaptureRequested) {
        gCaptureRequested = false;
        os::setMouseCapture(gCaptureWanted);
    }
    if (gWebLink.length() > 0) {
        if (gWindowedAllowed && (gHas16BitMode || gHas32BitMode) && gFullScreen) {
            switchToWindowNow();
        }
        // Only a plain web address is opened; anything else is dropped.
        os::openWebLink(gWebLink.view());
        gWebLink.assign("");
    }
    if (gQuitRequested) {
        gQuitRequested = false;
        return true;
    }
    return false;
}

void dispatchLoopMessage(os::Message message) {
    if (os::translateAccelerator(message.window, kAccelerators, 1, message)) {
        return;
    }
    // Thread messages reach the game window's procedure.
    if (message.id == os::kMsgWake || message.id == os::kMsgPrivateRouted) {
        message.window = gGameWindowHandle;
    }
    os::dispatchMessage(message);
}

void runMessageLoop() {
    for (;;) {
        if (!os::peekMessage()) {
            if (gGameApp) {
                gGameApp->tick();
            }
            continue;
        }
        if (os::isWindowVisible(gStartWindow)) {
            os::showWindow(gStartWindow, os::ShowCommand::Hide);
        }
        os::Message message;
        if (!os::getMessage(message)) {
            break;
        }
        dispatchLoopMessage(message);
        if (serveRequests()) {
            break;
        }
    }
}

int appMain(ShellFactories& factories, const char* commandLine) {
    resetShellState();
    gShellFactories = &factories;
    const std::string_view tail = commandLine ? commandLine : "";

    // Where the program started (the data is found from there), the desktop size, and the pointer
    // speed that the shut-down puts back.
    os::noteDisplayFailure("");
    const std::string startFolder = os::currentDirectory();
    if (startFolder.empty()) {
        const int error = errno;
        showBox(kInternalErrorCaption, internalResourcesErrorText());
        reportCause(std::string("the working folder cannot be read: ") + std::strerror(error));
        gShellFactories = nullptr;
        return 0;
    }
    os::setStartDirectory(startFolder);
    int desktopW = 0;
    int desktopH = 0;
    os::desktopSize(desktopW, desktopH);
    gSavedMouseSpeed = os::mouseSpeed();

    // The start window is made hidden and centred on the desktop, so that the full-screen start
    // can raise it over the game window later.
    gStartWindow = os::createStartWindow();
    os::setWindowPos(gStartWindow, (desktopW - os::kStartImageWidth) / 2,
                     (desktopH - os::kStartImageHeight) / 2, os::kStartImageWidth,
                     os::kStartImageHeight, os::kPosHide);
    redrawStartWindow();

    // The worker threads may run; no cursor is loaded until the game window exists.
    gQuitThreads = false;
    gCursor = nullptr;

    // The settings choose the sound, the window mode and the colour depth of what follows.
    loadAppSettings(kAppRegistryKey);
    sStartMuteAll = gMuteAll != 0;
    gFullScreen = gFullScreenSetting != 0;
    gColorDepth = colorDepthFromSetting(gBitDepthSetting);

    // The display modes that fit the game window, then the window classes; without them no window
    // can open.
    chooseDisplayModes(kGameWindowWidth, kGameWindowHeight);
    if (!registerWindowClasses()) {
        destroyStartWindow();
        showBox(kInternalErrorCaption, internalResourcesErrorText());
        reportCause(windowSystemCause("no window can be opened"));
        gShellFactories = nullptr;
        return 0;
    }

    // A small or shallow desktop allows full screen only.
    if (desktopForcesFullScreen(gDesktopMode.width, gDesktopMode.height, getDesktopDepth())) {
        gFullScreen = true;
        gWindowedAllowed = false;
    }

    // The pause semaphore exists before any thread or window can ask for it.
    try {
        gPauseSemaphore = new Semaphore(1);
    } catch (const RCException&) {
        destroyStartWindow();
        showBox(kInternalErrorCaption, internalResourcesErrorText());
        reportCause("the pause semaphore cannot be created");
        gShellFactories = nullptr;
        return 0;
    }

    // The renderer, as the command line and the backends this build has allow.
    RendererChoice choice = chooseRenderer(factories, tail);
    if (choice.path == RendererPath::Direct3DOnlyError) {
        destroyStartWindow();
        gDisplayErrorShown = true;
        showBox(kVideoErrorCaption, direct3DOnlyErrorText());
        reportCause(choice.direct3DBuilt ? "the Direct3D 8 renderer did not start, and the "
                                           "command line refuses the OpenGL one"
                                         : "this build has no Direct3D 8 renderer, and the "
                                           "command line refuses the OpenGL one");
        freeStartUpResources();
        gShellFactories = nullptr;
        return 0;
    }
    gUsingOpenGL = choice.path == RendererPath::OpenGL;
    std::unique_ptr<Renderer> renderer = std::move(choice.renderer);

    // Without vertex shaders the game runs full screen only.
    if (factories.direct3DDetailLevel() == 0) {
        gWindowedAllowed = false;
        gFullScreenSetting = 1;
        gFullScreen = true;
    }

    // The application object, paused until the window and device exist.
    std::unique_ptr<GameLoop> app = factories.createGameApp(*renderer);
    gGameApp = app.get();
    gGameApp->pause();
    setCursorPositionQuery(queryCursorPosition);

    // The failures from here on take back the application object and the renderer.
    auto abandon = [&]() {
        gGameApp = nullptr;
        app.reset();
        renderer.reset();
        freeStartUpResources();
        setCursorPositionQuery(nullptr);
        gShellFactories = nullptr;
    };

    // The game window. Making it may have entered a full-screen display mode already, so its
    // failure restores the desktop's mode.
    if (!createGameWindow()) {
        destroyStartWindow();
        showBox(kVideoErrorCaption, displayErrorText());
        reportCause(windowSystemCause("no window can be opened"));
        if (os::displayModeEntered()) {
            restoreDesktopMode();
        }
        abandon();
        return 0;
    }

    // In full screen the start window shows over the game window.
    if (gFullScreen) {
        os::waitUnlessStopped(kStartWindowDelayMs);
        os::setWindowPos(gStartWindow, (desktopW - os::kStartImageWidth) / 2,
                         (desktopH - os::kStartImageHeight) / 2, 0, 0,
                         os::kPosNoSize | os::kPosShow | os::kPosRaise);
        redrawStartWindow();
    }

    // The rendering device on the game window, a moment after the window (and the start window
    // over it) has shown.
    os::waitUnlessStopped(kDeviceDelayMs);
    if (os::stopSignalled()) {
        // A signal during the start-up ends the run as a quit would, without making a device
        // and starting a game only to stop them again (which a busy machine takes seconds over).
        if (gFullScreen) {
            restoreDesktopMode();
        }
        destroyStartWindow();
        destroyGameWindow();
        saveAppSettings(kAppRegistryKey);
        os::setMouseSpeed(gSavedMouseSpeed);
        abandon();
        return 1;
    }
    if (!createGameDevice()) {
        if (gFullScreen) {
            restoreDesktopMode();
        }
        destroyStartWindow();
        showDisplayError();
        reportCause(windowSystemCause("no rendering device can be made on the game window"));
        destroyGameWindow();
        abandon();
        return 0;
    }

    // The game's own start; its failure takes back the windows and the display mode too.
    if (!gGameApp->start()) {
        destroyStartWindow();
        destroyGameWindow();
        if (gFullScreen) {
            restoreDesktopMode();
        }
        abandon();
        showBox(kInternalErrorCaption, startGameErrorText());
        reportCause("the game's own start failed");
        return 0;
    }

    // Show the game window, then run the message loop until the program quits.
    if (!os::isIconic(gGameWindowHandle)) {
        gGameApp->resume();
    }
    gStartingUp = false;
    gShowOnCreate = true;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    os::clientRect(gGameWindowHandle, x, y, w, h);
    os::setWindowPos(gGameWindowHandle, x, y, w, h, os::kPosShow);
    if (gFullScreen) {
        os::showWindow(gGameWindowHandle, os::ShowCommand::ShowMaximized);
    }
    os::showWindow(gStartWindow, os::ShowCommand::Hide);
    gGameApp->resume();
    runMessageLoop();

    // Shut-down.
    gGameApp->shutdown();
    gQuitRequested = true;
    gGameApp->pause();
    if (gFullScreen) {
        restoreDesktopMode();
    }
    destroyGameWindow();
    saveAppSettings(kAppRegistryKey);
    gGameApp = nullptr;
    app.reset();
    renderer.reset();
    if (gCursor) {
        os::destroyCursor(gCursor);
        gCursor = nullptr;
    }
    gPauseSemaphore->close();
    delete gPauseSemaphore;
    gPauseSemaphore = nullptr;
    gQuitThreads = true;
    stopUi();
    setCursorPositionQuery(nullptr);
    os::setMouseSpeed(gSavedMouseSpeed);
    destroyStartWindow();
    if (factories.loaderFailed()) {
        showBox(kLoadErrorCaption, loadErrorText());
    }
    gStartingUp = true;
    gQuitRequested = false;
    os::releaseCursorClip();
    gShellFactories = nullptr;
    return 1;
}

int exitStatusFromAppMain(int result, bool loaderFailed) {
    return result == 1 && !loaderFailed ? 0 : 1;
}

std::string commandLineTail(int argc, const char* const* argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            tail += ' ';
        }
        tail += argv[i] ? argv[i] : "";
    }
    return tail;
}

int runMain(ShellFactories& factories, int argc, const char* const* argv) {
    // An interrupt or termination signal ends the run as a quit does, in whatever state.
    os::stopOnSignals();
    const std::string tail = commandLineTail(argc, argv);
    const int result = appMain(factories, tail.c_str());
    return exitStatusFromAppMain(result, factories.loaderFailed());
}

/*
 * Keeps one process-wide table of window, quit and cursor calls, filled on first use with the
 * application's own functions. The small adapters supply the game window's handle, so callers
 * never pass one.
 */
#include "shell/GameHost.h"

#include "os/window/Window.h"
#include "platform/AppMain.h"
#include "platform/Window.h"

namespace {

// Replacement assigns into this same object, so a reference obtained from gameHost() earlier sees
// the new calls too.
GameHost& installedHost() {
    static GameHost host = applicationGameHost();
    return host;
}

bool windowMinimised() {
    return os::isIconic(gGameWindowHandle);
}

bool cursorInGameWindow(int& x, int& y) {
    return os::cursorClientPosition(gGameWindowHandle, x, y);
}

void warpCursorInGameWindow(int x, int y) {
    os::warpCursor(gGameWindowHandle, x, y);
}

void quitRequest() {
    requestQuit();
}

} // namespace

const GameHost& gameHost() {
    return installedHost();
}

void setGameHost(const GameHost& host) {
    installedHost() = host;
}

GameHost applicationGameHost() {
    GameHost host;
    host.isAppActive = isAppActive;
    host.isMinimised = windowMinimised;
    host.isFullScreen = isFullScreen;
    host.canToggleFullScreen = canToggleFullScreen;
    host.requestQuit = quitRequest;
    host.cursorPosition = cursorInGameWindow;
    host.warpCursor = warpCursorInGameWindow;
    return host;
}

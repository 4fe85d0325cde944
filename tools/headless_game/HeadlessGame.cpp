/*
 * Puts in place the hooks a game needs to run without a window, takes them out again, and drives a
 * started game through loading. Installing belongs before stepping, and uninstalling sets each
 * hook back to an empty default.
 */
#include "tools/headless_game/HeadlessGame.h"

#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "shell/BuildAfterLoading.h"
#include "shell/Game.h"
#include "shell/GameHost.h"
#include "shell/GameParts.h"
#include "ui/UiElement.h"

#include <chrono>
#include <thread>

void installHeadlessGame(bool (*cursor)(int& x, int& y)) {
    GameHost host;
    host.isAppActive = [] { return true; };
    host.cursorPosition = cursor;
    host.warpCursor = [](int, int) {};
    setGameHost(host);
    setCursorPositionQuery(cursor);
    UiRootHooks ui;
    ui.start = startUiRoot;
    ui.stop = stopUiRoot;
    setUiRootHooks(ui);
    setGameParts(programGameParts());
    resetGameState();
}

void uninstallHeadlessGame() {
    setGameParts(GameParts{});
    setGameHost(GameHost{});
    setCursorPositionQuery(nullptr);
    setUiRootHooks(UiRootHooks{});
}

bool stepUntilLoaded(Game& game, int stepMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (gStartupState != kStartupRunning && !loaderFailed() &&
           std::chrono::steady_clock::now() < deadline) {
        gFrameElapsed = stepMs;
        game.update(stepMs, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asks for the state again instead of why the loop ended, so a load that finishes in the last
    // step before the deadline still counts as success.
    return gStartupState == kStartupRunning;
}

#pragma once

// What the game object asks of the application around it: the window's state, the requests it
// raises to the message loop and the system cursor. The program's own calls are installed at
// start; tests install their own. Main thread only.
struct GameHost {
    bool (*isAppActive)() = nullptr;         // the game window is the active window
    bool (*isMinimised)() = nullptr;         // the game window is minimised
    bool (*isFullScreen)() = nullptr;        // the display is in full-screen mode
    bool (*canToggleFullScreen)() = nullptr; // a switch between window and full screen exists
    void (*requestQuit)() = nullptr;         // asks the message loop to end
    // The system cursor in client coordinates of the game window; false when it cannot be read.
    bool (*cursorPosition)(int& x, int& y) = nullptr;
    // Moves the system cursor to client position (x, y) of the game window (mouse-look).
    void (*warpCursor)(int x, int y) = nullptr;
};

// The host in use. Any call left null counts as false (or does nothing).
const GameHost& gameHost();
// Installs host (copied).
void setGameHost(const GameHost& host);
// The application main's calls: window state, requests and cursor of the running program.
GameHost applicationGameHost();

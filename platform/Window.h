#pragma once

#include "os/window/Window.h"

// The game window: its two classes, its creation in a window or full screen, its replacement on
// every switch between the two, the reactions to activation, minimising, closing and system
// suspend, and the window procedure that feeds mouse and key messages to the input state. Main
// thread only; the shell state it shares with the application main is in AppMain.h.

constexpr const char* kWindowClassName = "TumbleWisp";
constexpr const char* kFullScreenClassName = "TumbleWisp FS";
constexpr const char* kWindowTitle = "Tumble Wisp";
constexpr int kGameWindowWidth = 800; // client size of the game window in either mode
constexpr int kGameWindowHeight = 600;
// Command of the Alt+Enter accelerator.
constexpr int kFullScreenToggleCommand = 32772;
// After a minimised window paused the game, this many messages of a shown window must pass
// before a minimised window pauses it again.
constexpr int kIconicCountdownStart = 20;

// Frame sizes around the client area of the windowed window: the side frame, and frame plus
// caption at the top. The window manager draws the frame outside the client area here, so both
// are 0 in either mode.
struct FrameBorder {
    int width = 0;
    int height = 0;
};

extern bool gAppActive;             // the game window is active (isAppActive); starts true
extern bool gDeviceAttached;        // the device belongs to the current window; starts true
extern bool gSkipNextActivation;    // the next activation does not run onWindowActivated
extern bool gShellBusy;             // a mode or window switch is under way
extern bool gMinimizedOnDeactivate; // onWindowDeactivated minimised the full-screen window
extern bool gSuspended;             // the system announced a suspend
extern int gIconicCountdown;        // messages left before a minimised window pauses again
extern FrameBorder gFrameBorder;
extern os::WindowHandle gGameWindowHandle; // the game window, kNoWindow while there is none
extern os::Cursor* gCursor;                // the game's transparent cursor, null until loaded

// Resets the state above to its start values (the application main does at entry).
void resetWindowState();

// Registers "TumbleWisp" and "TumbleWisp FS" with gameWindowProc; false as soon as one fails.
bool registerWindowClasses();
// Creates the game window in the current mode (gFullScreen): full screen over the best mode of
// gColorDepth, falling back to a window when the mode cannot be entered; windowed, 800 x 600
// client centred on the desktop, only while gWindowedAllowed. Shown when gShowOnCreate. Loads
// the cursor afresh. False when no window could be made.
bool createGameWindow();
// Replaces the game window: pauses, releases the device, destroys the window, switches the mode
// (toggle: the other one; otherwise windowed) and creates the new one with the device. When the
// new window cannot be made, the previous mode's window is made again with the device and the
// result is false; when that fails too, the "Video Error" box is shown, a quit is requested and
// the loop stays paused without a device.
bool recreateGameWindow(bool toggle);
// Hides and destroys the game window; nothing when there is none.
void destroyGameWindow();
// Creates the renderer's device on the game window (told to the renderer first); false when the
// device cannot be made or there is no application object.
bool createGameDevice();

void onWindowActivated();
void onWindowDeactivated();
bool isAppActive();

// The procedure of both classes.
os::LResult gameWindowProc(os::WindowHandle window, os::MessageId message, os::WParam wParam,
                           os::LParam lParam);

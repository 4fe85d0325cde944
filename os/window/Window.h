#pragma once

#include <cstdint>
#include <string_view>

#include "os/system/Messages.h"

// Windows, window classes and the message queue of the program, over SDL2.
//
// A window is named by a checked handle: a number that is never given out twice, so a handle of a
// destroyed window stays invalid for good and every call on it fails harmlessly. Each window
// belongs to a registered class, whose procedure receives the window's messages
// (window, message, wParam, lParam) as the message constants of os/system/Messages.h.
//
// Messages come from three places: the window system's events, turned into messages when the
// queue is pumped; thread messages posted by the program (window kNoWindow); and messages sent
// straight to a procedure (sendMessage, destroyWindow, accelerators).
//
// Activation is reported per application, not per window: kMsgActivate(1) when the program gains
// the keyboard focus from elsewhere, kMsgActivate(0) when none of its windows has it any more.
// Replacing the focused window by a new one (destroy, then create) is no change, so it sends
// nothing.
//
// Closing a window from the window manager sends kMsgClose (wParam 0), never a quit. Once the
// program asked for it (os::stopOnSignals, os/window/StopSignal.h), an interrupt or termination
// signal (SIGINT, SIGTERM) sends kMsgClose with wParam kCloseBySignal to every window of a class
// registered with closeOnSignal, as soon as one exists: the program's own shut-down, but no
// refusal. The window system itself catches no signals.
//
// Main thread only, except postThreadMessage.
namespace os {

struct NativeWindow;

using WindowHandle = std::uint32_t;
constexpr WindowHandle kNoWindow = 0;
using LResult = std::intptr_t;
using WindowProcedure = LResult (*)(WindowHandle window, MessageId message, WParam wParam,
                                    LParam lParam);

// Style bits of createWindow.
constexpr std::uint32_t kStylePopup = 0x01;       // no frame; full screen while a mode is entered
constexpr std::uint32_t kStyleCaption = 0x02;     // title bar and frame
constexpr std::uint32_t kStyleSysMenu = 0x04;     // close box
constexpr std::uint32_t kStyleMinimizeBox = 0x08; // minimise box
constexpr std::uint32_t kStyleMaximizeBox = 0x10; // maximise box: a maximise becomes
                                                  // kMsgSysCommand(kSysCommandMaximize)

// Starts the video system once (with the hints this layer relies on); false when there is no
// display, with the reason in os::displayFailureReason (os/gl/GLContext.h). Unless the
// environment names a video driver (SDL_VIDEODRIVER), only a real display is taken, never a
// surface in memory. Every call below that needs it starts it itself.
bool initWindowSystem();

// Registers a class: name (unique), procedure, and whether an interrupt or termination signal
// closes its windows. The program's icon goes on every window of every class. False when the
// video system cannot start, the name is taken or the procedure is null.
bool registerWindowClass(const char* name, WindowProcedure procedure, bool closeOnSignal);
// Forgets every class (test hook; windows already made keep their procedure).
void unregisterWindowClassesForTest();

// Creates a hidden window of a registered class: client position (x, y) and client size w x h in
// desktop pixels. A popup created while a full-screen mode is entered (enterDisplayMode) covers
// the desktop and shows the 800 x 600 frame scaled; otherwise it is a frameless window at (x, y).
// Mouse positions in messages and queries are in frame pixels (0..800, 0..600) whenever a
// window's client area is scaled this way. kNoWindow on failure.
WindowHandle createWindow(const char* className, const char* title, std::uint32_t style, int x,
                          int y, int w, int h);
// Sends kMsgDestroy to the window's procedure (synchronously, before anything is freed), then
// frees the window; a rendering context current on it moves to a window of its own. The handle
// stays valid while the procedure handles kMsgDestroy, but a second destroy then fails; after
// that it is invalid for good. False for an invalid handle or one already being destroyed.
bool destroyWindow(WindowHandle window);
// Whether window is a live window.
bool isWindow(WindowHandle window);
// The window as renderers see it, or null for an invalid handle.
NativeWindow* nativeWindow(WindowHandle window);
// The live window behind a renderer's window, or kNoWindow.
WindowHandle windowFromNative(const NativeWindow* native);

enum class ShowCommand : std::uint8_t {
    Hide,
    Show,          // show as it is
    ShowMaximized, // show and raise (a popup in an entered mode covers the desktop)
    Minimize,
    ShowNormal, // restore from minimised and show
};
bool showWindow(WindowHandle window, ShowCommand command);

// Flags of setWindowPos.
constexpr std::uint32_t kPosShow = 0x01;
constexpr std::uint32_t kPosHide = 0x02;
constexpr std::uint32_t kPosNoMove = 0x04;
constexpr std::uint32_t kPosNoSize = 0x08;
constexpr std::uint32_t kPosRaise = 0x10; // bring to the top
// Moves and sizes the client area (unless told not to), then shows, hides or raises. A popup in
// an entered mode keeps covering the desktop. False for an invalid handle.
bool setWindowPos(WindowHandle window, int x, int y, int w, int h, std::uint32_t flags);
// Client rectangle: position on the desktop and size. False for an invalid handle.
bool clientRect(WindowHandle window, int& x, int& y, int& w, int& h);
bool isIconic(WindowHandle window);
bool isWindowVisible(WindowHandle window);

// Calls the window's procedure now; 0 for an invalid handle.
LResult sendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam);
// The default handling: kMsgClose destroys the window; every other message does nothing here
// (the window manager moves and minimises windows by itself). Returns 0.
LResult defaultWindowProcedure(WindowHandle window, MessageId message, WParam wParam,
                               LParam lParam);

// One queued message; window is kNoWindow for a thread message.
struct Message {
    WindowHandle window = kNoWindow;
    MessageId id = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// Turns waiting window-system events into messages; true when a message waits.
bool peekMessage();
// Removes the oldest message into out, waiting for one when none waits. False for kMsgQuit.
bool getMessage(Message& out);
// Appends a thread message (window kNoWindow) and wakes a waiting getMessage. Any thread.
void postThreadMessage(MessageId message, WParam wParam, LParam lParam);
// Appends a message for window (test hook: stands in for a window-system event).
void postMessageForTest(WindowHandle window, MessageId message, WParam wParam, LParam lParam);
// Drops every waiting message and event (test hook).
void clearMessagesForTest();
// Counts every signal so far as served (test hook: a case's signals stay in that case).
void resetStopSignalsServedForTest();
// Forgets the application's activation, as at program start: inactive, so the next focus gained
// by one of our windows sends kMsgActivate(1) (test hook: each case starts as a fresh program).
void resetActivationForTest();
// Calls the procedure of the message's window; a message for an invalid window is dropped.
void dispatchMessage(const Message& message);

// One accelerator: a key down of key (with Alt held when alt) becomes kMsgCommand with wParam
// (1 << 16) | command, sent to the window, and the key message itself is not dispatched.
struct Accelerator {
    KeyCode key = 0;
    bool alt = false;
    std::uint16_t command = 0;
};
// Applies the first matching accelerator of table (count entries) to message; true when one
// matched and the command was sent to window.
bool translateAccelerator(WindowHandle window, const Accelerator* table, int count,
                          const Message& message);

// Test hooks that push real window-system events, converted by the same code as the user's:
// a key by its name as the window system spells it ("Return", "A", "Left", "Tab"), with the
// modifier bits below; typed text in UTF-8; a wheel turn of y steps (flipped: the system
// reports the direction inverted); a button (1 left, 2 middle, 3 right); focus of a window.
constexpr unsigned kModShift = 1;
constexpr unsigned kModCtrl = 2;
constexpr unsigned kModAlt = 4;
bool pushKeyEventForTest(WindowHandle window, const char* keyName, bool down, unsigned mods,
                         bool repeat);
bool pushTextEventForTest(WindowHandle window, const char* utf8);
bool pushWheelEventForTest(WindowHandle window, int y, bool flipped);
bool pushButtonEventForTest(WindowHandle window, int button, bool down, int x, int y);
bool pushFocusEventForTest(WindowHandle window, bool gained);
bool pushCloseEventForTest(WindowHandle window);
bool pushQuitEventForTest();

// Window-system calls a test can make fail: the next `times` calls fail; a negative count fails
// every call until the count is set to 0.
enum class WindowCall : std::uint8_t { RegisterClass, CreateWindow };
void setWindowCallFailsForTest(WindowCall call, int times);

// The cursor over the program's windows. The program's cursor is fully transparent: the game
// draws its own.
struct Cursor;
// A 32 x 32 fully transparent cursor, or null when none can be made. Free with destroyCursor.
Cursor* loadTransparentCursor();
// Makes cursor (null: no cursor image, which shows nothing either) the one over our windows.
void setCursor(Cursor* cursor);
void destroyCursor(Cursor* cursor);

// The cursor position in client coordinates of window, also when it is outside the window.
// False for an invalid handle.
bool cursorClientPosition(WindowHandle window, int& x, int& y);
// Moves the cursor to (x, y) in the window's frame pixels (the same pixels cursorClientPosition
// reports); nothing for a dead handle.
void warpCursor(WindowHandle window, int x, int y);
// Mouse capture: while set, button releases outside the window still reach it.
void setMouseCapture(bool capture);
// Releases any confinement of the cursor to a window.
void releaseCursorClip();
// The pointer speed of the desktop, read at start and put back at exit. The program never
// changes it, so these only keep the pair of calls in place: the speed reads as 10 and setting
// it changes nothing on the desktop.
int mouseSpeed();
void setMouseSpeed(int speed);

// Desktop size in pixels; false when there is no display.
bool desktopSize(int& w, int& h);

} // namespace os

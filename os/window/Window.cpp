/*
 * Turns window system events, stop signals and posted messages into one queue of messages for
 * window procedures. Windows sit in a table that is looked up by handle. A program registers a
 * class, creates a window of it, then loops: getMessage pumps the events, which convertEvent
 * translates, and takes the oldest message, and dispatchMessage passes it to the window's
 * procedure. sendMessage skips the queue. The queue has a lock since other threads may post to it;
 * the tables and the activation state have none, so the remaining calls belong on one thread.
 */
#include "os/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "os/gl/GLContext.h"
#include "os/gl/NativeWindow.h"
#include "os/window/DisplayMode.h"
#include "os/window/StartWindow.h"
#include "os/window/StopSignal.h"
#include "os/window/WebLink.h"
#include "os/window/WindowInternal.h"

namespace os {

struct Cursor {
    SDL_Cursor* sdl = nullptr;
};

namespace {

// createWindow copies procedure and closeOnSignal into the window, so a window does not depend on
// its class afterwards.
struct WindowClassRecord {
    std::string name;
    WindowProcedure procedure = nullptr;
    bool closeOnSignal = false;
};

// An entry outlives its window: after destroyWindow it stays with alive false and sdl null, which
// keeps later handles from shifting. While kMsgDestroy is handled, destroying is true and alive
// still is too, so the procedure can use its window, but events are no longer matched to it.
struct WindowRecord {
    SDL_Window* sdl = nullptr;
    WindowProcedure procedure = nullptr;
    std::uint32_t style = 0;
    bool closeOnSignal = false;
    bool gl = false;
    bool alive = false;
    bool destroying = false;
    bool shown = false;
    bool minimized = false;
    int width = 0; // client size as created or last set, in desktop pixels
    int height = 0;
};

std::vector<WindowClassRecord> sClasses;
std::vector<WindowRecord> sWindows; // handle h is sWindows[h - 1]; handles are never reused

// Messages waiting for getMessage. Thread messages may be posted from any thread.
std::mutex sQueueMutex;
std::deque<Message> sQueue;
Uint32 sWakeEventType = 0;

// Application-level activation (see Window.h).
bool sAppActive = false;
// A loss is only noted here with its window; settleFocus decides at the end of the batch whether
// it counts.
bool sFocusLossPending = false;
WindowHandle sFocusLostWindow = kNoWindow;

// Failures still to be faked, indexed by WindowCall: 2 makes the next two calls fail, a negative
// number each call until it is changed, 0 none.
int sFailures[2] = {};
bool fails(WindowCall call) {
    int& left = sFailures[static_cast<int>(call)];
    if (left == 0) {
        return false;
    }
    if (left > 0) {
        --left;
    }
    return true;
}

SDL_Cursor* sBlankCursor = nullptr; // stands for "no cursor"

// Handle 1 is entry 0. The result is null for a destroyed window but not for one still being
// destroyed. It points into the table, so it must not be used after anything that may add a
// window.
WindowRecord* record(WindowHandle window) {
    if (window == kNoWindow || window > sWindows.size()) {
        return nullptr;
    }
    WindowRecord& r = sWindows[window - 1];
    return r.alive ? &r : nullptr;
}

// Events of a window that is gone or being destroyed find no handle here, and the callers then
// drop them.
WindowHandle handleOfSdlId(Uint32 id) {
    for (std::size_t i = 0; i < sWindows.size(); ++i) {
        const WindowRecord& r = sWindows[i];
        if (r.alive && !r.destroying && SDL_GetWindowID(r.sdl) == id) {
            return WindowHandle(i + 1);
        }
    }
    return kNoWindow;
}

bool ownsSdlWindow(SDL_Window* window) {
    if (!window) {
        return false;
    }
    for (const WindowRecord& r : sWindows) {
        if (r.alive && !r.destroying && r.sdl == window) {
            return true;
        }
    }
    return false;
}

void enqueue(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
    std::lock_guard<std::mutex> lock(sQueueMutex);
    sQueue.push_back(Message{window, id, wParam, lParam});
}

LParam packPosition(int x, int y) {
    // x goes into the low half and y into the high half. Narrowing to 16 bits first keeps the sign
    // bits of a negative x out of y: (-1, 2) becomes 0x0002FFFF.
    const std::uint32_t packed =
        (std::uint32_t(std::uint16_t(std::int16_t(x)))) |
        (std::uint32_t(std::uint16_t(std::int16_t(y))) << 16);
    return LParam(std::int32_t(packed));
}

// Window pixels to frame pixels: a client area that is not 800 x 600 shows the frame scaled to
// fit and centred, as the GL binding draws it.
// Where the 800 x 600 frame is shown in a window: its scale and its top-left corner. False when
// the window shows the frame 1:1 (or has no size).
bool frameInWindow(const WindowRecord& r, float& s, int& left, int& top) {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(r.sdl, &w, &h);
    if (w <= 0 || h <= 0 || (w == kFrameWidth && h == kFrameHeight)) {
        return false;
    }
    // The smaller ratio makes the whole frame fit. A 1600 x 900 window gives min(2, 1.5) = 1.5, a
    // shown size of 1200 x 900, left 200 and top 0.
    s = std::min(float(w) / kFrameWidth, float(h) / kFrameHeight);
    const int shownW = int(kFrameWidth * s + 0.5f);
    const int shownH = int(kFrameHeight * s + 0.5f);
    left = (w - shownW) / 2;
    top = (h - shownH) / 2;
    return true;
}

// In a 1600 x 900 window, (500, 450) becomes (200, 300). A point in the border is not clamped and
// falls outside the frame: x = 0 gives -133.
void toFramePixels(const WindowRecord& r, int& x, int& y) {
    float s = 1.0f;
    int left = 0;
    int top = 0;
    if (!frameInWindow(r, s, left, top)) {
        return;
    }
    x = int(float(x - left) / s);
    y = int(float(y - top) / s);
}

// The inverse, rounded to the nearest window pixel for points in the frame: in a 1600 x 900
// window, (200, 300) goes back to (500, 450).
void fromFramePixels(const WindowRecord& r, int& x, int& y) {
    float s = 1.0f;
    int left = 0;
    int top = 0;
    if (!frameInWindow(r, s, left, top)) {
        return;
    }
    x = left + int(float(x) * s + 0.5f);
    y = top + int(float(y) * s + 0.5f);
}

// Letters get the code of their capital, so SDLK_c gives 'C' with or without Shift. 0 means the
// key has no code, and convertEvent then queues no key message for it.
KeyCode keyCodeOf(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return KeyCode('A' + (sym - SDLK_a));
    }
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        return KeyCode('0' + (sym - SDLK_0));
    }
    switch (sym) {
    case SDLK_BACKSPACE:
        return kKeyBackspace;
    case SDLK_TAB:
        return kKeyTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return kKeyReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return kKeyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return kKeyControl;
    case SDLK_ESCAPE:
        return kKeyEscape;
    case SDLK_PAGEUP:
        return kKeyPageUp;
    case SDLK_PAGEDOWN:
        return kKeyPageDown;
    case SDLK_LEFT:
        return kKeyLeft;
    case SDLK_UP:
        return kKeyUp;
    case SDLK_RIGHT:
        return kKeyRight;
    case SDLK_DOWN:
        return kKeyDown;
    case SDLK_DELETE:
        return kKeyDelete;
    default:
        return 0;
    }
}

// The character a key down types that the window system sends no text for: Tab, Enter,
// Backspace, Escape and Ctrl with a letter; 0 for none.
WParam synthesisedChar(SDL_Keycode sym, Uint16 mods) {
    // Ctrl+A to Ctrl+Z become 1 to 26; Ctrl+C is 3.
    if ((mods & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) {
        return WParam(sym - SDLK_a + 1);
    }
    switch (sym) {
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_ESCAPE:
        return 27;
    default:
        return 0;
    }
}

// UTF-8 text to character messages: each code point up to 0xFF is one byte, the rest are
// dropped, and so are control characters (the keys that type them are handled above).
void queueText(WindowHandle window, const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        std::uint32_t cp = 0;
        int extra = 0;
        // The first byte tells how many continuation bytes follow and gives the top bits. C3 A9
        // starts with 3 and ends as (3 << 6) | 0x29 = 0xE9, which is sent as one character.
        if (*p < 0x80) {
            cp = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            ++p; // a stray continuation byte
            continue;
        }
        ++p;
        bool valid = true;
        for (int i = 0; i < extra; ++i) {
            // The zero at the end of the text fails this test too, so a cut-off sequence is never
            // read past its end. The failing byte is not consumed and starts the next character.
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
        }
        if (valid && cp <= 0xFF && cp >= 0x20 && cp != 0x7F) {
            enqueue(window, kMsgChar, WParam(cp), 1);
        }
    }
}

// A close that cannot be refused for every window of a class that closes on signals; false when
// there is none.
bool closeOnSignal() {
    bool any = false;
    // The closes are only queued, so no procedure runs and the table cannot change during the
    // loop.
    for (std::size_t i = 0; i < sWindows.size(); ++i) {
        if (sWindows[i].alive && !sWindows[i].destroying && sWindows[i].closeOnSignal) {
            enqueue(WindowHandle(i + 1), kMsgClose, kCloseBySignal, 0);
            any = true;
        }
    }
    return any;
}

void convertWindowEvent(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // A window of ours that is being destroyed (or is gone) loses focus as part of being
        // replaced: no change of the application's activation.
        const WindowHandle lost = handleOfSdlId(e.windowID);
        if (lost != kNoWindow) {
            sFocusLossPending = true;
            sFocusLostWindow = lost;
        }
        return;
    }
    const WindowHandle window = handleOfSdlId(e.windowID);
    WindowRecord* r = record(window);
    if (!r) {
        return;
    }
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // A loss noted before this gain no longer counts, so moving the focus between our windows
        // sends no kMsgActivate. The message below goes out only when the application as a whole
        // becomes active.
        sFocusLossPending = false;
        if (!sAppActive) {
            sAppActive = true;
            enqueue(window, kMsgActivate, 1, 0);
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        enqueue(window, kMsgPaint, 0, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        enqueue(window, kMsgClose, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        r->minimized = true;
        enqueue(window, kMsgSize, kSizeMinimized, 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        r->minimized = false;
        enqueue(window, kMsgSize, kSizeRestored, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        // Our windows keep their size: a maximise is a request the procedure serves itself.
        SDL_RestoreWindow(r->sdl);
        // Only a window with a maximize box hears of the request; elsewhere it ends with the
        // restore above.
        if (r->style & kStyleMaximizeBox) {
            enqueue(window, kMsgSysCommand, kSysCommandMaximize, 0);
        }
        break;
    default:
        break;
    }
}

void convertEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        convertWindowEvent(e.window);
        break;
    case SDL_QUIT:
        // The window system asks the program to end (it catches no signals itself): as a signal.
        closeOnSignal();
        break;
    case SDL_MOUSEMOTION: {
        const WindowHandle window = handleOfSdlId(e.motion.windowID);
        if (WindowRecord* r = record(window)) {
            int x = e.motion.x;
            int y = e.motion.y;
            toFramePixels(*r, x, y);
            enqueue(window, kMsgMouseMove, 0, packPosition(x, y));
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const WindowHandle window = handleOfSdlId(e.button.windowID);
        WindowRecord* r = record(window);
        if (!r) {
            break;
        }
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        MessageId id = 0;
        if (e.button.button == SDL_BUTTON_LEFT) {
            id = down ? kMsgLeftButtonDown : kMsgLeftButtonUp;
        } else if (e.button.button == SDL_BUTTON_MIDDLE) {
            id = down ? kMsgMiddleButtonDown : kMsgMiddleButtonUp;
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
            id = down ? kMsgRightButtonDown : kMsgRightButtonUp;
        } else {
            break;
        }
        int x = e.button.x;
        int y = e.button.y;
        toFramePixels(*r, x, y);
        enqueue(window, id, 0, packPosition(x, y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        const WindowHandle window = handleOfSdlId(e.wheel.windowID);
        if (!record(window) || e.wheel.y == 0) {
            break;
        }
        int steps = e.wheel.y;
        // SDL reports a flipped wheel with its sign reversed; turning it back makes both kinds
        // mean the same to the procedures.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            steps = -steps;
        }
        // The delta must fit the signed 16 bits of the upper half; without the clamp a huge turn
        // could wrap round and change direction. A delta of -1 ends as 0xFFFF0000, read as -65536,
        // and +1 as 0x10000.
        const int delta = std::clamp(steps * kWheelDelta, -32768, 32767);
        const std::uint32_t high = std::uint32_t(std::uint16_t(std::int16_t(delta))) << 16;
        // Read as a signed 32-bit number: negative for a turn down, 0x10000 or more for up.
        enqueue(window, kMsgMouseWheel, WParam(std::intptr_t(std::int32_t(high))), 0);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const WindowHandle window = handleOfSdlId(e.key.windowID);
        if (!record(window)) {
            break;
        }
        const bool down = e.type == SDL_KEYDOWN;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        const KeyCode key = keyCodeOf(e.key.keysym.sym);
        if (key != 0) {
            MessageId id = down ? kMsgKeyDown : kMsgKeyUp;
            if (alt) {
                id = down ? kMsgSysKeyDown : kMsgSysKeyUp;
            }
            enqueue(window, id, WParam(key), e.key.repeat ? 1 : 0);
        }
        // With Alt held a key sends only its kMsgSysKeyDown or kMsgSysKeyUp and types nothing;
        // SDL_TEXTINPUT below follows the same rule.
        if (down && !alt) {
            const WParam c = synthesisedChar(e.key.keysym.sym, e.key.keysym.mod);
            if (c != 0) {
                enqueue(window, kMsgChar, c, 1);
            }
        }
        break;
    }
    case SDL_TEXTINPUT: {
        const WindowHandle window = handleOfSdlId(e.text.windowID);
        if (record(window) && !(SDL_GetModState() & KMOD_ALT)) {
            queueText(window, e.text.text);
        }
        break;
    }
    default:
        break;
    }
}

// Signals counted by StopSignal and not yet turned into closes. A signal that arrives before any
// window of a closing class exists waits for the first one.
unsigned sSignalsServed = 0;

void serveStopSignals() {
    // Read once, so that a signal arriving while the closes are queued still differs from
    // sSignalsServed next time.
    const unsigned arrived = stopSignalCount();
    if (arrived == sSignalsServed) {
        return;
    }
    // Signals that came between two pumps share one close for each window: going from 1 to 3
    // queues a single round. With no window to close, the count stays unserved and the next pump
    // tries again.
    if (closeOnSignal()) {
        sSignalsServed = arrived;
    }
}

// After a batch of events: a focus loss counts only when none of our windows took the focus.
void settleFocus() {
    if (!sFocusLossPending) {
        return;
    }
    sFocusLossPending = false;
    // Asked from SDL because the gain event of our other window may not have come yet.
    if (ownsSdlWindow(SDL_GetKeyboardFocus())) {
        return;
    }
    if (sAppActive) {
        sAppActive = false;
        if (record(sFocusLostWindow)) {
            enqueue(sFocusLostWindow, kMsgActivate, 0, 0);
        }
    }
}

void pumpEvents() {
    serveStopSignals();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        convertEvent(e);
    }
    // Only after the events are drained, so a loss and the gain that follows it are judged
    // together.
    settleFocus();
}

bool queueEmpty() {
    std::lock_guard<std::mutex> lock(sQueueMutex);
    return sQueue.empty();
}

SDL_Surface* iconSurface() {
    // Static because the surface points at these bytes instead of copying them. The caller frees
    // the surface.
    static std::vector<std::uint8_t> sPixels = iconPixels();
    return SDL_CreateRGBSurfaceWithFormatFrom(sPixels.data(), kIconSize, kIconSize, 32,
                                              kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
}

WindowHandle addWindow(SDL_Window* sdl, WindowProcedure procedure, std::uint32_t style,
                       bool closeOnSignal, bool gl, int w, int h) {
    WindowRecord r;
    r.sdl = sdl;
    r.procedure = procedure;
    r.style = style;
    r.closeOnSignal = closeOnSignal;
    r.gl = gl;
    r.alive = true;
    r.width = w;
    r.height = h;
    // May move the table: pointers from record taken before this are invalid afterwards. From here
    // on the SDL window belongs to the entry, and destroyWindow frees it.
    sWindows.push_back(r);
    return WindowHandle(sWindows.size());
}

// Makes a popup cover the desktop. The window is first given the desktop's place and size itself:
// without a window manager nobody acts on the full-screen request, and the window would stay
// at its own size in a corner.
void coverDesktop(SDL_Window* sdl) {
    SDL_Rect bounds{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(sdl);
    if (SDL_GetDisplayBounds(display >= 0 ? display : 0, &bounds) == 0 && bounds.w > 0 &&
        bounds.h > 0 && !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        SDL_SetWindowPosition(sdl, bounds.x, bounds.y);
        SDL_SetWindowSize(sdl, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Starts the window system if needed, so that there is a running event queue to push to.
// SDL_PushEvent answers 1 only when the event was added.
bool pushEvent(SDL_Event& e) {
    return initWindowSystem() && SDL_PushEvent(&e) == 1;
}

Uint32 sdlIdOf(WindowHandle window) {
    const WindowRecord* r = record(window);
    // 0 is no window's SDL id, so an event pushed for a dead handle is dropped when it is
    // converted.
    return r ? SDL_GetWindowID(r->sdl) : 0;
}

// Why the video system did not start, from what the environment names.
std::string noDisplayReason(const char* driver) {
    if (driver) {
        return std::string("the video driver \"") + driver + "\" named by SDL_VIDEODRIVER cannot start";
    }
    const char* const x = std::getenv("DISPLAY");
    const char* const wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland)) {
        return "no display is named: DISPLAY is not set";
    }
    std::string reason = "the display cannot be opened:";
    if (x && *x) {
        reason += std::string(" no X server answers at DISPLAY=") + x;
    }
    if (wayland && *wayland) {
        reason += std::string(x && *x ? ", and" : "") + " no Wayland compositor answers at WAYLAND_DISPLAY=" + wayland;
    }
    return reason;
}

} // namespace

bool initWindowSystem() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return true;
    }
    // Display modes are this layer's business: nothing is minimised or switched behind it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Closing the last window is a close, never a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The click that brings a window to the front also arrives as a button message.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Signals are not the window system's: see os/window/StopSignal.h.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The start window's picture and the game window's frames go out as plain window images.
    keepWindowImagesInMemory();
    // Unless the environment names a video driver (tests name the offscreen one), only a real
    // display will do: without one the window system would fall back to drawing into memory,
    // and the program would run where nobody can see it.
    const char* const named = std::getenv("SDL_VIDEODRIVER");
    const bool driverNamed = named != nullptr && *named != '\0';
    if (!driverNamed) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    }
    // The driver and signal hints take effect while SDL starts, so they have to be set above.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        noteDisplayFailure(noDisplayReason(driverNamed ? named : nullptr));
        return false;
    }
    if (sWakeEventType == 0) {
        const Uint32 type = SDL_RegisterEvents(1);
        sWakeEventType = type == Uint32(-1) ? 0 : type;
    }
    // Without this SDL may send no SDL_TEXTINPUT events, and queueText would get nothing.
    SDL_StartTextInput();
    return true;
}

bool registerWindowClass(const char* name, WindowProcedure procedure, bool closeOnSignal) {
    if (fails(WindowCall::RegisterClass) || !name || !procedure || !initWindowSystem()) {
        return false;
    }
    for (const WindowClassRecord& c : sClasses) {
        // Names are unique: a second registration is refused and the first one stays in force.
        if (c.name == name) {
            return false;
        }
    }
    sClasses.push_back(WindowClassRecord{name, procedure, closeOnSignal});
    return true;
}

void unregisterWindowClassesForTest() { sClasses.clear(); }

WindowHandle createWindow(const char* className, const char* title, std::uint32_t style, int x,
                          int y, int w, int h) {
    if (fails(WindowCall::CreateWindow) || !className || !initWindowSystem()) {
        return kNoWindow;
    }
    const WindowClassRecord* cls = nullptr;
    for (const WindowClassRecord& c : sClasses) {
        if (c.name == className) {
            cls = &c;
        }
    }
    if (!cls || w <= 0 || h <= 0) {
        return kNoWindow;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (style & kStylePopup) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", x, y, w, h, flags);
    if (!sdl) {
        noteDisplayFailure(std::string("the window system refused the window: ") + SDL_GetError());
        return kNoWindow;
    }
    if (SDL_Surface* icon = iconSurface()) {
        SDL_SetWindowIcon(sdl, icon);
        SDL_FreeSurface(icon);
    }
    // When a display mode is entered the popup covers the desktop from the start, but addWindow
    // still stores w and h as asked, for the return to a normal window.
    if ((style & kStylePopup) && displayModeEntered()) {
        coverDesktop(sdl);
    }
    return addWindow(sdl, cls->procedure, style, cls->closeOnSignal, true, w, h);
}

bool destroyWindow(WindowHandle window) {
    WindowRecord* r = record(window);
    // A procedure that calls destroyWindow again while it handles kMsgDestroy gets false here
    // instead of an endless recursion.
    if (!r || r->destroying) {
        return false;
    }
    r->destroying = true;
    const WindowProcedure procedure = r->procedure;
    procedure(window, kMsgDestroy, 0, 0);
    // The procedure may have made windows, so the table may have moved.
    WindowRecord& rec = sWindows[window - 1];
    rec.alive = false;
    // Windows made by createWindow go back through the GL layer; one made without
    // SDL_WINDOW_OPENGL is destroyed by SDL directly.
    if (rec.gl) {
        destroyGLWindow(reinterpret_cast<NativeWindow*>(rec.sdl));
    } else {
        SDL_DestroyWindow(rec.sdl);
    }
    rec.sdl = nullptr;
    return true;
}

bool isWindow(WindowHandle window) { return record(window) != nullptr; }

// The native window is the SDL window under another type. A live window without GL gives null as
// well.
NativeWindow* nativeWindow(WindowHandle window) {
    WindowRecord* r = record(window);
    return r && r->gl ? reinterpret_cast<NativeWindow*>(r->sdl) : nullptr;
}

WindowHandle windowFromNative(const NativeWindow* native) {
    if (!native) {
        return kNoWindow;
    }
    for (std::size_t i = 0; i < sWindows.size(); ++i) {
        if (sWindows[i].alive && reinterpret_cast<const NativeWindow*>(sWindows[i].sdl) == native) {
            return WindowHandle(i + 1);
        }
    }
    return kNoWindow;
}

// Answers false only for a handle with no live window; whether SDL could obey is not reported. The
// shown and minimized flags are set at once, without waiting for the window system's events.
bool showWindow(WindowHandle window, ShowCommand command) {
    WindowRecord* r = record(window);
    if (!r) {
        return false;
    }
    switch (command) {
    case ShowCommand::Hide:
        SDL_HideWindow(r->sdl);
        r->shown = false;
        break;
    case ShowCommand::Show:
        SDL_ShowWindow(r->sdl);
        r->shown = true;
        break;
    case ShowCommand::ShowMaximized:
        if ((r->style & kStylePopup) && displayModeEntered()) {
            coverDesktop(r->sdl);
        }
        SDL_ShowWindow(r->sdl);
        SDL_RaiseWindow(r->sdl);
        r->shown = true;
        r->minimized = false;
        break;
    case ShowCommand::Minimize:
        SDL_MinimizeWindow(r->sdl);
        r->minimized = true;
        break;
    case ShowCommand::ShowNormal:
        SDL_RestoreWindow(r->sdl);
        SDL_ShowWindow(r->sdl);
        r->shown = true;
        r->minimized = false;
        break;
    }
    return true;
}

bool setWindowPos(WindowHandle window, int x, int y, int w, int h, std::uint32_t flags) {
    WindowRecord* r = record(window);
    if (!r) {
        return false;
    }
    // A popup covering the desktop keeps its size and place, and the size asked for is not
    // remembered. Showing, hiding and raising still work.
    const bool covering = (r->style & kStylePopup) && displayModeEntered();
    if (!covering) {
        if (!(flags & kPosNoSize) && w > 0 && h > 0) {
            SDL_SetWindowSize(r->sdl, w, h);
            r->width = w;
            r->height = h;
        }
        if (!(flags & kPosNoMove)) {
            SDL_SetWindowPosition(r->sdl, x, y);
        }
    }
    if (flags & kPosHide) {
        SDL_HideWindow(r->sdl);
        r->shown = false;
    } else if (flags & kPosShow) {
        SDL_ShowWindow(r->sdl);
        r->shown = true;
    }
    if (flags & kPosRaise) {
        SDL_RaiseWindow(r->sdl);
    }
    return true;
}

bool clientRect(WindowHandle window, int& x, int& y, int& w, int& h) {
    WindowRecord* r = record(window);
    if (!r) {
        return false;
    }
    // Desktop position and true window size, not frame pixels. When false is returned the four
    // outputs are left as they were.
    SDL_GetWindowPosition(r->sdl, &x, &y);
    SDL_GetWindowSize(r->sdl, &w, &h);
    return true;
}

bool isIconic(WindowHandle window) {
    const WindowRecord* r = record(window);
    return r && r->minimized;
}

bool isWindowVisible(WindowHandle window) {
    const WindowRecord* r = record(window);
    return r && r->shown;
}

LResult sendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
    const WindowRecord* r = record(window);
    if (!r) {
        return 0;
    }
    // Runs the procedure before returning, ahead of everything queued. r may be invalid after the
    // call, as the procedure can create windows.
    return r->procedure(window, message, wParam, lParam);
}

// Closing leads to destroyWindow and so to kMsgDestroy; the other messages are ignored. No
// kMsgQuit is posted, so a program that should end its loop has to post it itself.
LResult defaultWindowProcedure(WindowHandle window, MessageId message, WParam, LParam) {
    if (message == kMsgClose) {
        destroyWindow(window);
    }
    return 0;
}

bool peekMessage() {
    reapWebLinkLaunchers();
    pumpEvents();
    return !queueEmpty();
}

// Blocks until there is a message. kMsgQuit gives false, with out filled in as well, so a loop
// that runs while this is true ends on it.
bool getMessage(Message& out) {
    for (;;) {
        pumpEvents();
        {
            // The lock ends with this block; held across the wait below, it would stop other
            // threads from posting.
            std::lock_guard<std::mutex> lock(sQueueMutex);
            if (!sQueue.empty()) {
                out = sQueue.front();
                sQueue.pop_front();
                return out.id != kMsgQuit;
            }
        }
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            SDL_Event e;
            // A bounded wait, so a wake posted from another thread is seen even without events.
            if (SDL_WaitEventTimeout(&e, 50) == 1) {
                convertEvent(e);
            }
        } else {
            // No events can come yet, but messages may still be posted; the pause keeps this loop
            // from spinning.
            SDL_Delay(1);
        }
    }
}

void postThreadMessage(MessageId message, WParam wParam, LParam lParam) {
    // Queued before the wake, so the loop finds the message when it wakes. The wake event itself
    // carries nothing, and convertEvent ignores it.
    enqueue(kNoWindow, message, wParam, lParam);
    if (sWakeEventType != 0 && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = sWakeEventType;
        SDL_PushEvent(&e);
    }
}

void postMessageForTest(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
    enqueue(window, message, wParam, lParam);
}

void clearMessagesForTest() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    std::lock_guard<std::mutex> lock(sQueueMutex);
    sQueue.clear();
    sFocusLossPending = false;
}

// Needed after the signal count was reset: with 1 served and a count of 0 the two differ, and
// serveStopSignals would queue closes for no signal.
void resetStopSignalsServedForTest() { sSignalsServed = stopSignalCount(); }

void resetActivationForTest() {
    sAppActive = false;
    sFocusLossPending = false;
    sFocusLostWindow = kNoWindow;
}

void dispatchMessage(const Message& message) {
    const WindowRecord* r = record(message.window);
    // A message may outlive its window; it is then dropped, like a thread message, which belongs
    // to kNoWindow.
    if (r) {
        r->procedure(message.window, message.id, message.wParam, message.lParam);
    }
}

bool translateAccelerator(WindowHandle window, const Accelerator* table, int count,
                          const Message& message) {
    const bool plainDown = message.id == kMsgKeyDown;
    const bool altDown = message.id == kMsgSysKeyDown;
    if ((!plainDown && !altDown) || !record(window)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const Accelerator& a = table[i];
        // The first match wins. Alt has to agree exactly, while Shift and Ctrl are not looked at.
        if (a.key == KeyCode(message.wParam) && a.alt == altDown) {
            // Bit 16 is set above the command: 5 arrives as 0x10005. The command is sent at once,
            // so it has been handled when true is returned.
            sendMessage(window, kMsgCommand, (WParam(1) << 16) | a.command, 0);
            return true;
        }
    }
    return false;
}

bool pushKeyEventForTest(WindowHandle window, const char* keyName, bool down, unsigned mods,
                         bool repeat) {
    // The event goes through SDL's queue, so a test exercises convertEvent as a real key does.
    // keyName is a name SDL knows, such as "Return"; another one gives false.
    if (!initWindowSystem()) {
        return false;
    }
    const SDL_Keycode sym = SDL_GetKeyFromName(keyName);
    if (sym == SDLK_UNKNOWN) {
        return false;
    }
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = sdlIdOf(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    Uint16 mod = 0;
    if (mods & kModShift) {
        mod |= KMOD_LSHIFT;
    }
    if (mods & kModCtrl) {
        mod |= KMOD_LCTRL;
    }
    if (mods & kModAlt) {
        mod |= KMOD_LALT;
    }
    e.key.keysym.mod = mod;
    return pushEvent(e);
}

bool pushTextEventForTest(WindowHandle window, const char* utf8) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = sdlIdOf(window);
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return pushEvent(e);
}

bool pushWheelEventForTest(WindowHandle window, int y, bool flipped) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = sdlIdOf(window);
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return pushEvent(e);
}

bool pushButtonEventForTest(WindowHandle window, int button, bool down, int x, int y) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = sdlIdOf(window);
    e.button.button = Uint8(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return pushEvent(e);
}

bool pushFocusEventForTest(WindowHandle window, bool gained) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = sdlIdOf(window);
    // A loss is still checked against SDL_GetKeyboardFocus in settleFocus, so it counts only if
    // SDL sees the focus outside our windows.
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return pushEvent(e);
}

bool pushCloseEventForTest(WindowHandle window) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = sdlIdOf(window);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    return pushEvent(e);
}

bool pushQuitEventForTest() {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    return pushEvent(e);
}

void setWindowCallFailsForTest(WindowCall call, int times) {
    sFailures[static_cast<int>(call)] = times;
}

Cursor* loadTransparentCursor() {
    if (!initWindowSystem()) {
        return nullptr;
    }
    constexpr int kSize = 32;
    const std::vector<Uint8> bits(kSize * kSize / 8, 0); // data 0, mask 0: transparent
    SDL_Cursor* sdl = SDL_CreateCursor(bits.data(), bits.data(), kSize, kSize, 0, 0);
    if (!sdl) {
        return nullptr;
    }
    return new Cursor{sdl};
}

void setCursor(Cursor* cursor) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    if (cursor) {
        SDL_SetCursor(cursor->sdl);
        return;
    }
    // SDL_SetCursor with null would not hide the cursor, so a blank one is set. It is made once
    // and kept for later calls.
    if (!sBlankCursor) {
        const std::vector<Uint8> bits(32 * 32 / 8, 0);
        sBlankCursor = SDL_CreateCursor(bits.data(), bits.data(), 32, 32, 0, 0);
    }
    if (sBlankCursor) {
        SDL_SetCursor(sBlankCursor);
    }
}

void destroyCursor(Cursor* cursor) {
    if (!cursor) {
        return;
    }
    // A cursor still in use is replaced first, so SDL does not go on showing a freed one.
    if (SDL_GetCursor() == cursor->sdl) {
        SDL_SetCursor(SDL_GetDefaultCursor());
    }
    SDL_FreeCursor(cursor->sdl);
    delete cursor;
}

bool cursorClientPosition(WindowHandle window, int& x, int& y) {
    const WindowRecord* r = record(window);
    if (!r) {
        return false;
    }
    int gx = 0;
    int gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(r->sdl, &wx, &wy);
    // The global position also works while the pointer is outside the window; the result can then
    // be negative or beyond the frame.
    x = gx - wx;
    y = gy - wy;
    toFramePixels(*r, x, y);
    return true;
}

void warpCursor(WindowHandle window, int x, int y) {
    const WindowRecord* r = record(window);
    if (!r) {
        return;
    }
    fromFramePixels(*r, x, y);
    SDL_WarpMouseInWindow(r->sdl, x, y);
}

void setMouseCapture(bool capture) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    }
}

void releaseCursorClip() {
    for (const WindowRecord& r : sWindows) {
        if (r.alive) {
            SDL_SetWindowGrab(r.sdl, SDL_FALSE);
            SDL_SetWindowMouseRect(r.sdl, nullptr);
        }
    }
}

int mouseSpeed() { return 10; }

void setMouseSpeed(int) {}

bool desktopSize(int& w, int& h) {
    DisplayMode mode;
    if (!desktopDisplayMode(mode)) {
        return false;
    }
    w = mode.width;
    h = mode.height;
    return true;
}

namespace detail {

WindowHandle createSpecialWindow(WindowProcedure procedure, const char* title, Uint32 sdlFlags,
                                 int x, int y, int w, int h) {
    if (fails(WindowCall::CreateWindow) || !initWindowSystem()) {
        return kNoWindow;
    }
    SDL_Window* sdl = SDL_CreateWindow(title, x, y, w, h, sdlFlags);
    if (!sdl) {
        return kNoWindow;
    }
    // Style 0 and no closeOnSignal: stop signals do not close such a window, and a display mode
    // change leaves it alone. It is freed as a GL window only if the flags asked for GL.
    return addWindow(sdl, procedure, 0, false, (sdlFlags & SDL_WINDOW_OPENGL) != 0, w, h);
}

SDL_Window* sdlWindow(WindowHandle window) {
    WindowRecord* r = record(window);
    return r ? r->sdl : nullptr;
}

void applyDisplayModeToPopups() {
    const bool entered = displayModeEntered();
    for (WindowRecord& r : sWindows) {
        if (!r.alive || !(r.style & kStylePopup)) {
            continue;
        }
        if (entered) {
            coverDesktop(r.sdl);
        } else {
            // Full screen has to end before the size can take effect. The stored size is the one
            // last accepted: an 800 x 600 popup that covered 1920 x 1080 returns to 800 x 600.
            SDL_SetWindowFullscreen(r.sdl, 0);
            SDL_SetWindowSize(r.sdl, r.width, r.height);
        }
    }
}

} // namespace detail

} // namespace os

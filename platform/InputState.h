#pragma once

#include <cstdint>
#include <memory>

#include "os/system/Messages.h"

class GameLoop;

// Button bits of InputState::pressed, released, buttons and liveButtons. The wheel bits are set
// by a wheel turn and live for one poll.
constexpr std::uint32_t kButtonLeft = 1;
constexpr std::uint32_t kButtonMiddle = 2;
constexpr std::uint32_t kButtonRight = 4;
constexpr std::uint32_t kButtonWheelUp = 8;
constexpr std::uint32_t kButtonWheelDown = 16;

// Bits of InputState::heldKeys.
constexpr std::uint32_t kHeldShift = 1;
constexpr std::uint32_t kHeldCtrl = 2;
constexpr std::uint32_t kHeldUp = 4;
constexpr std::uint32_t kHeldDown = 8;
constexpr std::uint32_t kHeldLeft = 16;
constexpr std::uint32_t kHeldRight = 32;

// Codes of the key queue below 32 that are not characters. Besides these the queue holds the
// characters 22, 32..126 and 129..255 as themselves, and Ctrl with a letter as the lower-case
// letter. Enter and Tab both queue kInputEnter.
enum InputKey : std::uint8_t {
    kInputUp = 1,
    kInputDown = 2,
    kInputLeft = 3,
    kInputRight = 4,
    kInputBackspace = 5,
    kInputDelete = 6,
    kInputPageUp = 7,
    kInputPageDown = 8,
    kInputEnter = 9,
    kInputEscape = 16,
};

// The one record of mouse and keyboard input. The window procedure feeds it messages as they
// arrive; the game polls it once per batch of steps to take the cursor position and the button
// edges. Main thread only.
class InputState {
public:
    static constexpr int kQueueSize = 32;

    InputState() = default;

    // Mouse button and wheel messages; other messages (mouse moves too) change nothing.
    void onMouseMessage(os::MessageId message, os::WParam wParam, os::LParam lParam);
    // Key down, key up and character messages: held-key bits and queued codes.
    void onKeyMessage(os::MessageId message, os::WParam wParam, os::LParam lParam);

    // Appends a code unless kQueueSize codes wait (the code is then dropped).
    void pushKey(int code);
    // The oldest code, removed, or 0 when none waits.
    int popKey();
    // The oldest code without removing it, or 0.
    int peekKey() const;
    void clearKeys() { keyCount = 0; }

    // Takes the cursor position in client coordinates (unchanged when it cannot be read) and
    // the button edges since the last poll; the wheel bits are used up.
    void poll();

    std::uint32_t pressed = 0;  // buttons that went down between the last two polls
    std::uint32_t released = 0; // buttons that went up between the last two polls
    int mouseX = 0;             // cursor position in client coordinates at the last poll
    int mouseY = 0;
    std::uint8_t keyQueue[kQueueSize] = {}; // oldest first
    std::uint8_t keyCount = 0;              // codes queued, 0..kQueueSize
    std::uint32_t buttons = 0;              // button bits at the last poll
    std::uint32_t liveButtons = 0;          // button bits as the messages left them
    std::uint32_t heldKeys = 0;             // kHeld* bits
};

// The input state between startUi and stopUi; null outside.
extern std::unique_ptr<InputState> gInput;

// Reads the cursor position in client coordinates of the game window; false when it cannot.
using CursorPositionQuery = bool (*)(int& x, int& y);
// The application main installs its query of the game window here while the game runs; until
// then (and with null) polls keep the last position.
void setCursorPositionQuery(CursorPositionQuery query);

// The UI layer's side of startUi and stopUi: its globals and its root element. The UI layer sits
// above this one, so the program installs its two calls here before the loop starts; without
// them startUi and stopUi set up and free the input side only.
struct UiRootHooks {
    void (*start)(int width, int height) = nullptr; // UI globals reset, root of width x height
    void (*stop)() = nullptr;                       // root and UI globals freed
};
void setUiRootHooks(const UiRootHooks& hooks);

// Starts the input side of the game loop: the millisecond clock, a discard of 1 + (c & 255)
// gameplay random values where c is the counter's low bits (the generator is never seeded, so
// this is the only variation between runs), a fresh gInput and the frame times at 0; then the
// UI's start hook with the loop's width and height.
void startUi(const GameLoop& loop);
// Frees gInput, then runs the UI's stop hook.
void stopUi();

/*
 * Window messages change liveButtons, heldKeys and the key queue as they arrive, and poll later
 * turns the live button bits into the pressed, released and buttons sets that stay fixed until the
 * next poll. Queued keys bypass poll: a code can be popped as soon as its message has been
 * handled. startUi creates the shared gInput and stopUi frees it, each then calling the UI through
 * an installed hook, so this layer needs no knowledge of the UI's types.
 */
#include "platform/InputState.h"

#include <cstring>

#include "core/Random.h"
#include "platform/GameLoop.h"

std::unique_ptr<InputState> gInput;

namespace {

CursorPositionQuery sCursorPositionQuery = nullptr;
UiRootHooks sUiRootHooks;

} // namespace

void setCursorPositionQuery(CursorPositionQuery query) {
    sCursorPositionQuery = query;
}

void setUiRootHooks(const UiRootHooks& hooks) {
    sUiRootHooks = hooks;
}

void InputState::onMouseMessage(os::MessageId message, os::WParam wParam, os::LParam lParam) {
    (void)lParam;
    switch (message) {
    case os::kMsgLeftButtonDown:
        liveButtons |= kButtonLeft;
        break;
    case os::kMsgLeftButtonUp:
        liveButtons &= ~kButtonLeft;
        break;
    case os::kMsgMiddleButtonDown:
        liveButtons |= kButtonMiddle;
        break;
    case os::kMsgMiddleButtonUp:
        liveButtons &= ~kButtonMiddle;
        break;
    case os::kMsgRightButtonDown:
        liveButtons |= kButtonRight;
        break;
    case os::kMsgRightButtonUp:
        liveButtons &= ~kButtonRight;
        break;
    case os::kMsgMouseWheel: {
        // The turn sits in the high 16 bits: negative as a whole for a turn down, 0x10000 or
        // more for a turn up.
        const auto turn = std::int32_t(std::uint32_t(wParam));
        // A turn of -120 arrives as 0xFF880000, which is negative as a signed 32-bit number; +120
        // arrives as 0x00780000.
        if (turn < 0) {
            liveButtons |= kButtonWheelDown;
        }
        // The low 16 bits carry key and button flags, so a positive value below 0x10000 holds no
        // turn.
        if (turn >= 0x10000) {
            liveButtons |= kButtonWheelUp;
        }
        break;
    }
    default:
        break;
    }
}

void InputState::onKeyMessage(os::MessageId message, os::WParam wParam, os::LParam lParam) {
    (void)lParam;
    if (message == os::kMsgKeyDown) {
        switch (wParam) {
        case os::kKeyBackspace:
            pushKey(kInputBackspace);
            break;
        case os::kKeyReturn:
            pushKey(kInputEnter);
            break;
        case os::kKeyShift:
            heldKeys |= kHeldShift;
            break;
        case os::kKeyControl:
            heldKeys |= kHeldCtrl;
            break;
        case os::kKeyEscape:
            pushKey(kInputEscape);
            break;
        case os::kKeyPageUp:
            pushKey(kInputPageUp);
            break;
        case os::kKeyPageDown:
            pushKey(kInputPageDown);
            break;
        case os::kKeyLeft:
            // The held bit lasts until the key-up message, while every key-down message,
            // auto-repeats included, queues another code.
            heldKeys |= kHeldLeft;
            pushKey(kInputLeft);
            break;
        case os::kKeyUp:
            heldKeys |= kHeldUp;
            pushKey(kInputUp);
            break;
        case os::kKeyRight:
            heldKeys |= kHeldRight;
            pushKey(kInputRight);
            break;
        case os::kKeyDown:
            heldKeys |= kHeldDown;
            pushKey(kInputDown);
            break;
        case os::kKeyDelete:
            pushKey(kInputDelete);
            break;
        default:
            break;
        }
    } else if (message == os::kMsgKeyUp) {
        switch (wParam) {
        case os::kKeyShift:
            heldKeys &= ~kHeldShift;
            break;
        case os::kKeyControl:
            heldKeys &= ~kHeldCtrl;
            break;
        case os::kKeyLeft:
            heldKeys &= ~kHeldLeft;
            break;
        case os::kKeyUp:
            heldKeys &= ~kHeldUp;
            break;
        case os::kKeyRight:
            heldKeys &= ~kHeldRight;
            break;
        case os::kKeyDown:
            heldKeys &= ~kHeldDown;
            break;
        default:
            break;
        }
    } else if (message == os::kMsgChar) {
        const os::WParam c = wParam;
        if (heldKeys & kHeldCtrl) {
            // Ctrl with a letter arrives as 1..26 and is queued as the letter itself.
            if (c >= 1 && c <= 26) {
                // Ctrl+C arrives as 3 and becomes 3 - 1 + 97 = 99, the letter c. The code alone
                // looks like a typed c; only kHeldCtrl in heldKeys tells them apart.
                pushKey(int(c) - 1 + 'a');
            }
        } else if (c == 9 || c == 22 || (c >= 32 && c <= 126) || (c >= 129 && c <= 255)) {
            // Backspace, Enter and Escape also produce characters 8, 13 and 27, which the ranges
            // leave out because the key-down branch has queued them already. Tab has no key-down
            // case, so its 9 enters here.
            pushKey(int(c));
        }
    }
}

void InputState::pushKey(int code) {
    if (keyCount < kQueueSize) {
        keyQueue[keyCount++] = std::uint8_t(code);
    }
}

int InputState::popKey() {
    if (keyCount == 0) {
        return 0;
    }
    const int code = keyQueue[0];
    --keyCount;
    // keyCount is already lowered, so it is the number of codes left to move: with 3 queued, 2
    // bytes shift down. The ranges overlap, hence memmove.
    std::memmove(keyQueue, keyQueue + 1, keyCount);
    return code;
}

int InputState::peekKey() const {
    return keyCount == 0 ? 0 : keyQueue[0];
}

void InputState::poll() {
    int x = 0;
    int y = 0;
    // The query fills locals, so a failed one cannot leave half a new position behind.
    if (sCursorPositionQuery && sCursorPositionQuery(x, y)) {
        mouseX = x;
        mouseY = y;
    }
    // Both edges compare the last poll's bits with the live ones, so they must be computed before
    // buttons is overwritten. With buttons 1 (left) and liveButtons 4 (right), released becomes 1
    // and pressed 4.
    released = buttons & ~liveButtons;
    pressed = liveButtons & ~buttons;
    buttons = liveButtons;
    // No message ends a wheel turn, so its bits are dropped here, after the copy that lets this
    // poll report them.
    liveButtons &= ~(kButtonWheelUp | kButtonWheelDown);
}

void startUi(const GameLoop& loop) {
    initMsClock();
    const std::uint32_t counterLow = readPerformanceCounter();
    // A low byte of 44 discards 45 values; a low byte of 0 still discards one.
    for (std::uint32_t i = 0; i < 1 + (counterLow & 255); ++i) {
        rand15();
    }
    gInput = std::make_unique<InputState>();
    gFrameTime = 0;
    gPreviousFrameTime = 0;
    gFrameElapsed = 0;
    // Runs last, so the hook finds gInput and the frame times already set.
    if (sUiRootHooks.start) {
        sUiRootHooks.start(loop.width, loop.height);
    }
}

void stopUi() {
    // gInput is null by the time the stop hook runs, so the hook must not use it.
    gInput.reset();
    if (sUiRootHooks.stop) {
        sUiRootHooks.stop();
    }
}

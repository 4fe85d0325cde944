#pragma once

#include <cstdint>

// The window messages of this program and their parameters, as the window layer delivers them to
// a window procedure (window, message, wParam, lParam). The numbering is our own; only the two
// private thread messages have fixed numbers, because the message loop treats them by number.
namespace os {

using MessageId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;

constexpr MessageId kMsgDestroy = 0x0001; // the window is being destroyed
constexpr MessageId kMsgPaint = 0x0002;   // part of the client area needs drawing
constexpr MessageId kMsgEraseBackground = 0x0003;
constexpr MessageId kMsgClose = 0x0004;      // the user asked to close the window
constexpr MessageId kMsgActivate = 0x0005;   // wParam 0: the program lost focus, else gained it
constexpr MessageId kMsgCommand = 0x0006;    // wParam: high 16 bits 1 = accelerator, low = id
constexpr MessageId kMsgSysCommand = 0x0007; // wParam: kSysCommand* code
constexpr MessageId kMsgWindowPosChanging = 0x0008;
constexpr MessageId kMsgPowerBroadcast = 0x0009; // wParam: kPower* event
constexpr MessageId kMsgSize = 0x000A;           // wParam: kSizeMinimized or kSizeRestored
constexpr MessageId kMsgQuit = 0x0012;           // ends the message loop

// Mouse messages. lParam holds the client position: x in the low 16 bits, y in the high 16 bits
// (both signed).
constexpr MessageId kMsgMouseMove = 0x0020;
constexpr MessageId kMsgLeftButtonDown = 0x0021;
constexpr MessageId kMsgLeftButtonUp = 0x0022;
constexpr MessageId kMsgMiddleButtonDown = 0x0023;
constexpr MessageId kMsgMiddleButtonUp = 0x0024;
constexpr MessageId kMsgRightButtonDown = 0x0025;
constexpr MessageId kMsgRightButtonUp = 0x0026;
// wParam: the wheel turn in its high 16 bits as a signed count of kWheelDelta steps (negative
// toward the user), so wParam read as a signed 32-bit number is negative for a turn down and
// 0x10000 or more for a turn up.
constexpr MessageId kMsgMouseWheel = 0x0027;
constexpr int kWheelDelta = 120;

// Keyboard messages. For key down and up, wParam is a key code (kKey* below); auto-repeat sends
// repeated key-down messages. A key pressed while Alt is held arrives as a system key message.
constexpr MessageId kMsgKeyDown = 0x0030;
constexpr MessageId kMsgKeyUp = 0x0031;
constexpr MessageId kMsgSysKeyDown = 0x0032;
constexpr MessageId kMsgSysKeyUp = 0x0033;
// wParam: one character byte 0..255 (Latin-1): 8 Backspace, 9 Tab, 13 Enter, 27 Escape and
// 1..26 for Ctrl with a letter.
constexpr MessageId kMsgChar = 0x0034;

// Private thread messages of the message loop: the wake-up posted after a request flag is set,
// and a second private message that is also routed to the game window.
constexpr MessageId kMsgWake = 0x0405;
constexpr MessageId kMsgPrivateRouted = 0x8004;

// Key codes of key messages. Letters and digits use their upper-case character code ('A'..'Z',
// '0'..'9'); every other key has a code of 0x100 or more, so no two keys share a code.
using KeyCode = std::uint32_t;
constexpr KeyCode kKeyBackspace = 0x100;
constexpr KeyCode kKeyTab = 0x101;
constexpr KeyCode kKeyReturn = 0x102;
constexpr KeyCode kKeyShift = 0x103;   // either Shift key
constexpr KeyCode kKeyControl = 0x104; // either Ctrl key
constexpr KeyCode kKeyEscape = 0x105;
constexpr KeyCode kKeyPageUp = 0x106;
constexpr KeyCode kKeyPageDown = 0x107;
constexpr KeyCode kKeyLeft = 0x108;
constexpr KeyCode kKeyUp = 0x109;
constexpr KeyCode kKeyRight = 0x10A;
constexpr KeyCode kKeyDown = 0x10B;
constexpr KeyCode kKeyDelete = 0x10C;

// wParam of kMsgClose when an interrupt or termination signal asks the program to stop: a close
// that cannot be refused (os/window/StopSignal.h). 0 for every other close.
constexpr WParam kCloseBySignal = 1;
// wParam of kMsgSysCommand: the command in the bits of kSysCommandMask; the low four bits are the
// window system's own detail (how the command was given) and carry no meaning for the program.
constexpr WParam kSysCommandMask = 0xFFF0;
constexpr WParam kSysCommandMaximize = 0x0030;
// wParam of kMsgSize.
constexpr WParam kSizeRestored = 0;
constexpr WParam kSizeMinimized = 1;
// wParam of kMsgPowerBroadcast.
constexpr WParam kPowerSuspend = 1;
constexpr WParam kPowerResumeCritical = 2;
constexpr WParam kPowerResumeSuspend = 3;
constexpr WParam kPowerResumeAutomatic = 4;

} // namespace os

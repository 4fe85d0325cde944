#pragma once

#include <cstdint>
#include <functional>

// The one modal message box of the game: element tree 74 of the UI definition (the message
// panel) with a title, a text and up to three buttons, and the answer callback of the message on
// show. Its opening and closing are UI animations (89 and 90); 87 plays at every showing and
// arms the buttons, 88 at every answer. The buttons send the commands 40, 41 and 42, which every
// screen passes on as answerMessage(1), (2) and (4). Only one message is active at a time; a new
// showMessage replaces the texts and the callback. Main thread only.

// The answer callback: called with the button bit (1, 2 or 4 for the first, second and third
// button); a nonzero result closes the box.
using MessageAnswer = std::function<int(int button)>;

// Button bits of showMessage, and the flag that shows the box without its opening animation
// (for a message that follows another while the box is open).
constexpr std::uint32_t kMessageButton1 = 1;
constexpr std::uint32_t kMessageButton2 = 2;
constexpr std::uint32_t kMessageButton3 = 4;
constexpr std::uint32_t kMessageNoOpening = 0x80000000u;

// The callback of the message on show; empty when none.
extern MessageAnswer gMessageAnswer;

// Shows a message: answer becomes the callback; title and text are copied into the panel's
// labels; each button's caption becomes label1, label2 or label3 when given (copied), else the
// UI text 116, 117 or 119. The buttons named by bits 1, 2 and 4 of buttons are shown side by side
// (x 0, 179 and 358 for three, 89 and 268 for two, 179 for one, in bit order), the others hidden.
// Plays the opening unless kMessageNoOpening is set, then animation 87. Null texts show empty
// labels. Without the UI definition's panel only the callback is set.
void showMessage(const char16_t* title, const char16_t* text, std::uint32_t buttons,
                 MessageAnswer answer, const char16_t* label1 = nullptr,
                 const char16_t* label2 = nullptr, const char16_t* label3 = nullptr);
// The answer of a button: nothing without a callback; otherwise plays animation 88, calls the
// callback with button and, when it returns nonzero, plays the closing. The callback stays set;
// it may show the next message (replacing itself) while it runs.
void answerMessage(int button);
// Opens (true) or closes the box, ending its opening or closing first.
void setMessagePanelOpen(bool open);
// Forgets the callback and whatever it holds (shut-down).
void freeMessageAnswer();

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assets/ui/UiIds.h"

class UiElement;
class UiTextEntry;

// Small helpers of the menu panels: number formatting into 16-bit text, the random tip and the
// key-press click. Main thread only.

// UI text whose first character separates groups of three digits.
constexpr int kThousandsSeparatorText = uiid::text::kThousandsSeparator;
// Tree and element of the tip line (the play screen's tip box and its label).
constexpr int kTipTree = uiid::tree::kTipBox;
constexpr int kTipElement = uiid::element::kTipLine;
// Longest text formatThousands writes, terminator included: "-2,147,483,648".
constexpr int kThousandsTextSize = 15;

// Writes value in decimal with the separator between groups of three digits (none when the UI
// text is missing or empty) and a leading '-' for negative values, cut to fit out with its
// terminating zero. The number of characters written before the zero.
int formatThousands(std::span<char16_t> out, std::int32_t value);
// "%d:%02d" with seconds / 60 and seconds % 60, cut to fit out with its terminating zero. The
// number of characters written before the zero.
int formatMinutesSeconds(std::span<char16_t> out, std::int32_t seconds);
int countSetBits(std::uint32_t word);
// One of the two key-press samples, chosen by a random bit, once at volume 1 and pitch 1
// (playSound: only while the game window is active and effects may play).
void playRandomClick();
// Shows the tip of the tip index (UI texts 90 .. 98 in their own order) in the tip line, when
// both exist; then the next tip index is drawn at random (0..8).
void showRandomTip();
// Sizes element a beside label b, found by tree or element id: with w = b's width less the
// width of b's text, a's width becomes w - 2 with a's right edge on b's right edge (alignRight),
// or w - 6; never below 0. Nothing when either is missing or b is not a label.
void fitTextWidth(int a, int b, bool alignRight);
// An 8-bit (Latin-1) text as 16-bit text, each byte the character of that code.
std::u16string widenLatin1(std::string_view text);
// The tip index now (0..8): the tip showRandomTip shows next.
int tipIndex();
// A name entry over host (not null), appended to it: the host's size, UI font 1, at most
// maxLength of the allowed characters (borrowed, zero-terminated), Escape left in the key queue
// for the screen, a key-press click before every edit. Null without the UI definition.
UiTextEntry* makeNameEntry(UiElement& host, int maxLength, const char* allowed);

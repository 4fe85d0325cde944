#pragma once

class Renderer;

// The tooltip: a text in a dark box under the mouse. The game clears the text at the start of
// every update step; a hovered element or panel sets it during the update, and the front-end and
// editor screens draw it in their overlay. Main thread only.

// The tooltip text of this step (not owned: a UI text or a panel's own), or null.
extern const char16_t* gTooltipText;

const char16_t* tooltipText();
void setTooltipText(const char16_t* text);

// Draws the first length characters of text (all of it when length is negative) as the tooltip
// at the mouse of gInput, in UI font 3: a 0xC0000000 box with a white rim, then the text in white.
// The text stands 38 px below the mouse, moved left by half its number of characters, in a box
// 8 px larger on every side. On the renderer's 2D surface a box past the left edge moves right to
// 0, else one past the right edge moves left to end at it; a box above the top moves down to 0,
// else one past the bottom puts the text 28 px above the mouse with the box 8 px above the text.
// Nothing for a null or empty text, length 0 or a missing font.
void drawTooltip(Renderer& renderer, const char16_t* text, int length);

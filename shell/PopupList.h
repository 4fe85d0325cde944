#pragma once

class UiElement;

// The look of an option item's host while it is lit (state 1) or not: lit, the host's first
// child (its highlight) is shown and enabled and the label after it uses UI font 1; otherwise
// the highlight is hidden and the label uses font 0. The look callback of the option groups of
// the menus and popup lists.
void setToggleLook(UiElement* host, int state);

// A popup list: a framed column of texts (a null-terminated list) in UI font `font` at scale,
// rows font line height x scale + spacing apart, 32 px wider than the widest text and 32 px
// higher than the rows; the frame panel is its first child. Rows light up under the mouse
// (setToggleLook: the frame sheet's row highlight, font 1) and row j sends command first + j when
// clicked (to the current screen from 0x7000 on, else as an action list). The caller owns the
// result; nothing is attached.
UiElement* buildPopupList(const char16_t* const* texts, int first, int font, float scale,
                          float spacing);

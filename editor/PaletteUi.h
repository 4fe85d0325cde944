#pragma once

#include "core/Math.h"
#include "platform/Renderer.h"

class UiElement;
class UiLabel;

// What the block panel and its two palette panels share: their elements and texts of the UI
// definition (gUiResources), and the look of a palette cell. Main thread only.

// The element of a name id (or tree index), or null without it or without gUiResources.
UiElement* paletteElement(int id);
// The same when it is a label, else null.
UiLabel* paletteLabel(int id);
// UI text n, or the empty text.
const char16_t* paletteText(int n);
// Shows (visible and enabled) or hides the element; nothing for null.
void showPaletteElement(UiElement* element, bool shown);

// How a palette cell is lit.
enum class CellLook { Plain, Hovered, Chosen };
// The fill of a cell at the UI alpha (0..256): chosen 0xFFFF80 and hovered white at alpha 192,
// plain white at alpha 64.
ColorRGBA paletteCellColour(CellLook look, int uiAlpha);
// The cell's fill, then, for a blank entry, its picture (UI image 122) inset by 4 pixels.
void drawPaletteCell(Renderer& renderer, const RectF& cell, CellLook look, bool blank, int uiAlpha);
// A colour's alpha scaled by the UI alpha (0..256).
ColorRGBA withUiAlpha(ColorRGBA colour, int uiAlpha);

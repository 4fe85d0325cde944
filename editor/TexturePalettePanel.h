#pragma once

#include "core/Math.h"
#include "editor/PaletteGrid.h"
#include "platform/Renderer.h"
#include "ui/UiElement.h"

#include <array>
#include <cstdint>

class BlockEditorPanel;
class UiScrollBar;
struct MaterialEntry;

// The material palette of the block panel with the block's colour. One category of the material
// palette at a time in three visible rows of eight cells with a vertical scroll bar; below them,
// from the left, the no-colour strip, 64 colour swatches (16 fixed, then the 48 of the
// "editorColors" setting, which the panel writes back after every update), four colour bars
// (red, green, blue, alpha; UI scroll bars over 0..255) and two previews of the current colour:
// as it is, and as it tints a block. Main thread only.
class TexturePalettePanel : public UiElement {
public:
    static constexpr int kColumns = 8;
    static constexpr int kVisibleRows = 3;
    static constexpr int kCellCount = kColumns * kVisibleRows;
    static constexpr int kSwatchCount = 64;
    static constexpr int kFixedSwatches = 16;
    // The colour bars by the order of barHosts.
    enum Bar { kRed = 0, kGreen = 1, kBlue = 2, kAlpha = 3, kBarCount = 4 };
    // The lowest alpha a colour gets: the alpha bar reads this much more than its position.
    static constexpr int kAlphaFloor = 5;

    // Covers host (rect 0, 0, host w, host h) and is appended to it; its scroll bar (template
    // tree 97) becomes the first child of scrollHost, and each colour bar (template tree 2,
    // range 0..255) the child of its host (each may be null: that part is left out). The bars
    // start at opaque white, which is the current colour; no colour is chosen.
    TexturePalettePanel(UiElement& host, UiElement* scrollHost,
                        const std::array<UiElement*, kBarCount>& barHosts, BlockEditorPanel& owner);

    std::int32_t typeId() const override { return kUiTypeTexturePalettePanel; }
    // The base update, then: the blink phase moves on by ms x 0.001 (kept in 0..1); the bars
    // give the colour e (alpha = the alpha bar + 5, at most 255); while a colour and a user
    // swatch (16 and up) are chosen, that swatch takes e; when e differs from the current colour
    // it becomes the current colour and a colour is chosen. Unless another element holds the
    // mouse capture, the part under the mouse (when the element under it is this panel): a cell
    // (tooltip: the entry's name; a left press chooses it through the owner), a swatch (tooltip
    // UI text 208 for the fixed ones, 207 for the others; a left press chooses it: its colour
    // becomes the current one and the bars move to its red, green, blue and its alpha less 5),
    // the no-colour strip (tooltip UI text 206; a left press chooses no colour), a bar (tooltips
    // UI texts 223, 224, 225, 222). Presses taken are consumed. Last the 48 user swatches go
    // into gEditorColors.
    void update(int elapsedMs) override;
    // The cells as the shape cells with their material's texture (scrolled as its material
    // scrolls) or, for the blank entry, its picture (UI image 122); the swatches premultiplied by
    // their own alpha, the chosen one framed in a blinking grey while a colour is chosen; the two
    // colour previews of 32 x 32 and the white no-colour strip.
    void render(Renderer* renderer) override;

    // Shows category n (ignored outside the palette): label 202 names it; with sync the panel
    // follows the block first (syncToBlock); the scroll bar gets (count + 7) / 8 rows with 3
    // visible and the row of the chosen entry (0 when it lies in another category), kept within
    // the rows.
    void selectCategory(int n, bool sync);
    // The panel follows the owner's edited block. The title shows UI text 204 without one, and
    // nothing else changes; otherwise UI text 205, and the entry whose id is the material of the
    // block's first element becomes the chosen one with its category shown. A single element's
    // texture is chosen for it through the owner; a group keeps the blank texture, so that
    // its elements keep their own textures unless another one is picked.
    void syncToBlock();
    // Forgets the chosen colour (the no-colour strip's click).
    void clearColour();
    // Chooses swatch i as a click on it does.
    void chooseSwatch(int i);

    // With a colour chosen, the current colour with red, green and blue each multiplied by its
    // alpha and divided by 256, and alpha 255; otherwise 0x80000000 (no tint).
    ColorRGBA chosenColor() const;

    int category() const { return m_grid.category(); }
    int chosenCategory() const { return m_grid.chosenCategory(); }
    int chosenIndex() const { return m_grid.chosenIndex(); }
    int hoveredCell() const { return m_grid.hoveredCell; }
    bool colourChosen() const { return m_colourChosen; }
    int chosenSwatch() const { return m_chosenSwatch; }
    ColorRGBA currentColour() const { return m_current; }
    ColorRGBA swatch(int i) const { return m_swatches[std::size_t(i)]; }
    UiScrollBar* scrollBar() const { return m_grid.scrollBar(); }
    UiScrollBar* bar(int b) const { return m_bars[std::size_t(b)]; }
    // The entry of cell i (0..23) of the rows shown; null for an empty cell.
    MaterialEntry* entryInCell(int i) const;
    // Places relative to the panel: cell i of a page at (16 + 57 (i mod 8), 44 (i div 8)),
    // 52 x 39; swatch i at (16 + 8 (i mod 8), 136 + 8 (i div 8)), 4 lower from swatch 16 on,
    // 8 x 8; the no-colour strip at (0, 136), 8 x 68.
    static RectF cellRect(int i);
    static RectF swatchRect(int i);
    static RectF stripRect();

private:
    // The colour the bars show.
    ColorRGBA barColour() const;
    void setBars(ColorRGBA colour);
    // What is under the point relative to the panel: a cell, a swatch, the strip or a bar.
    void pointAt(float px, float py);

    BlockEditorPanel* m_owner; // not owned
    PaletteGrid m_grid{kColumns, kVisibleRows};
    std::array<UiScrollBar*, kBarCount> m_bars{}; // owned by their hosts
    std::array<ColorRGBA, kSwatchCount> m_swatches{};
    bool m_colourChosen = false;
    int m_chosenSwatch = -1;
    float m_blink = 0.0f;
    ColorRGBA m_current = 0xFFFFFFFFu; // 0xAARRGGBB
    ColorRGBA m_opaque = 0xFFFFFFFFu;  // the current colour with alpha 255
    ColorRGBA m_shown = 0xFFFFFFFFu;   // the current colour premultiplied, as a block shows it
};

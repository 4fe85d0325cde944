#pragma once

#include "editor/PaletteGrid.h"
#include "platform/Renderer.h"
#include "ui/UiElement.h"

#include <cstdint>

class BlockEditorPanel;
class UiScrollBar;
struct LibraryPiece;

// The block palette of the block panel: one category of the block palette at a time in three
// visible rows of five cells, each showing its entry turning in 3D (the blank entry as its
// picture, UI image 122), with a vertical scroll bar over the rows. Pointing at a cell shows the
// entry's name as the tooltip; a left click chooses the entry for the block panel. The palette
// itself belongs to the block panel (its owner). Main thread only.
class ShapePalettePanel : public UiElement {
public:
    static constexpr int kColumns = 5;
    static constexpr int kVisibleRows = 3;
    static constexpr int kCellCount = kColumns * kVisibleRows;

    // Covers host (rect 0, 0, host w, host h) and is appended to it; its scroll bar (template
    // tree 4) becomes the first child of scrollHost (none when it is null). Shows nothing until
    // a category is chosen.
    ShapePalettePanel(UiElement& host, UiElement* scrollHost, BlockEditorPanel& owner);

    std::int32_t typeId() const override { return kUiTypeShapePalettePanel; }
    // The base update; the previews turn by 0.045 degrees per ms. Unless another element holds
    // the mouse capture, the cell under the mouse (when the element under it is this panel) is
    // the hovered cell; over an entry the UI takes the mouse, the tooltip shows the entry's name,
    // and a left press (consumed) chooses it through the owner (refused choices change nothing).
    void update(int elapsedMs) override;
    // The cells of the page shown: 84 x 63 fills, the chosen entry's (when it is in the category
    // shown) 0xFFFF80 and the hovered one white, both at alpha 192, the others white at 64, all
    // at the UI alpha; each with its entry's preview in the texture panel's colour and with the
    // chosen texture (not on Rail Targets).
    void render(Renderer* renderer) override;

    // Shows category n (ignored outside the palette): label 227 names it; with sync the panel
    // follows the block first (syncToBlock); the scroll bar gets (count + 4) / 5 rows with 3
    // visible and the row of the chosen entry (0 when the chosen entry lies in another
    // category), kept within the rows.
    void selectCategory(int n, bool sync);
    // The panel follows the owner's edited block. The title shows UI text 209 without one, and
    // nothing else changes; otherwise UI text 210, the blank entry of category 0 is chosen, and
    // for a single element the first entry of the palette, category by category, whose element
    // has the block's type is shown and chosen. A group keeps the blank entry and shows
    // category 0.
    void syncToBlock();
    // Makes entry index of category the chosen one, without asking the owner.
    void markChosen(int categoryIndex, int index) { m_grid.markChosen(categoryIndex, index); }

    int category() const { return m_grid.category(); }
    int chosenCategory() const { return m_grid.chosenCategory(); }
    int chosenIndex() const { return m_grid.chosenIndex(); }
    int hoveredCell() const { return m_grid.hoveredCell; }
    float angle() const { return m_angle; }
    UiScrollBar* scrollBar() const { return m_grid.scrollBar(); }
    // The entry of cell i (0..14) of the rows shown; null for an empty cell.
    LibraryPiece* entryInCell(int i) const;
    // Cell i of a page relative to the panel: (16 + 92 (i mod 5), 71 (i div 5)), 84 x 63.
    static RectF cellRect(int i);

private:
    // The cell under the point relative to the panel, -1 for none.
    static int cellAt(float px, float py);

    BlockEditorPanel* m_owner; // not owned
    PaletteGrid m_grid{kColumns, kVisibleRows};
    float m_angle = 0.0f; // degrees
};

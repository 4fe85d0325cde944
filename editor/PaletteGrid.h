#pragma once

#include "editor/PaletteUi.h"

class UiScrollBar;

// What both palette panels keep of the category they show: its index, the chosen entry (of any
// category), the hovered cell, and a vertical scroll bar over rows of a fixed number of cells,
// some of them visible at a time. Main thread only.
class PaletteGrid {
public:
    PaletteGrid(int columns, int visibleRows) : m_columns(columns), m_visibleRows(visibleRows) {}

    // The scroll bar (owned by its host; null for none: the first rows only).
    void setScrollBar(UiScrollBar* bar) { m_scrollBar = bar; }
    UiScrollBar* scrollBar() const { return m_scrollBar; }

    // Shows category n of `entries` entries: (entries + columns - 1) / columns rows, the
    // visible rows at a time, scrolled to the chosen entry's row when it lies in this category
    // (else to the top), kept within the rows.
    void show(int n, int entries);
    // The rows again for a category whose size changed, keeping the scroll within them.
    void resize(int entries);
    // Entries of the category when its rows were set.
    int entries() const { return m_entries; }

    void markChosen(int categoryIndex, int index) {
        m_chosenCategory = categoryIndex;
        m_chosenIndex = index;
    }
    // The first row shown, and the entry index of a visible cell.
    int firstRow() const;
    int indexOfCell(int cell) const { return firstRow() * m_columns + cell; }
    // How visible cell i is lit: chosen (the chosen entry of the category shown), hovered, or
    // plain.
    CellLook lookOfCell(int cell) const;

    int category() const { return m_category; }
    int chosenCategory() const { return m_chosenCategory; }
    int chosenIndex() const { return m_chosenIndex; }
    int hoveredCell = -1;

private:
    int m_columns;
    int m_visibleRows;
    UiScrollBar* m_scrollBar = nullptr;
    int m_category = 0;
    int m_entries = -1;
    int m_chosenCategory = 0;
    int m_chosenIndex = 0;
};

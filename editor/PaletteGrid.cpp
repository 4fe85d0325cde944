/*
 * Tracks which category, row and cells a palette shows, with the scroll bar's position as the only
 * record of the first row.
 */
#include "editor/PaletteGrid.h"

#include "ui/UiWidgets.h"

#include <algorithm>

void PaletteGrid::resize(int entries) {
    m_entries = entries;
    // Rounds up so a part-filled row counts: 10 entries in 4 columns give 13 / 4 = 3 rows.
    if (m_scrollBar)
        m_scrollBar->setRange((entries + m_columns - 1) / m_columns, m_visibleRows);
}

void PaletteGrid::show(int n, int entries) {
    m_category = n;
    resize(entries);
    if (!m_scrollBar || !m_scrollBar->usable())
        return;
    const int row = m_chosenCategory == m_category ? m_chosenIndex / m_columns : 0;
    // Relies on resize having set the range.
    m_scrollBar->position = std::min(row, int(m_scrollBar->maxPosition));
    m_scrollBar->layout();
}

int PaletteGrid::firstRow() const {
    return m_scrollBar ? m_scrollBar->position : 0;
}

CellLook PaletteGrid::lookOfCell(int cell) const {
    if (m_chosenCategory == m_category && m_chosenIndex == indexOfCell(cell))
        return CellLook::Chosen;
    return cell == hoveredCell ? CellLook::Hovered : CellLook::Plain;
}

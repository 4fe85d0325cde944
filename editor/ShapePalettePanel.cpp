#include "editor/ShapePalettePanel.h"

#include "assets/ui/UiIds.h"
#include "editor/BlockEditorPanel.h"
#include "editor/PalettePreview.h"
#include "editor/PaletteTrees.h"
#include "editor/PaletteUi.h"
#include "editor/TexturePalettePanel.h"
#include "level/BlockIds.h"
#include "level/LevelElement.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "shell/Tooltip.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFirstCellX = 16.0f;
constexpr float kCellStepX = 92.0f;
constexpr float kCellStepY = 71.0f;
constexpr float kCellW = 84.0f;
constexpr float kCellH = 63.0f;
constexpr float kTurnPerMs = 0.045f; // degrees
constexpr float kCellCutHeight = 1000.0f;

bool isBlank(const LibraryPiece& entry) {
    return entry.element && !entry.element->isGroup() && entry.element->type == 0;
}

} // namespace

ShapePalettePanel::ShapePalettePanel(UiElement& host, UiElement* scrollHost,
                                     BlockEditorPanel& owner)
    : UiElement(0.0f, 0.0f, host.w, host.h), m_owner(&owner) {
    host.addChild(this);
    if (scrollHost) {
        const UiElement* shape =
            gUiResources ? gUiResources->trees.get(uiid::tree::kShapeScrollBar) : nullptr;
        m_scrollBar = new UiScrollBar(true, scrollHost->w, scrollHost->h, shape);
        scrollHost->insertChildFirst(m_scrollBar);
    }
}

RectF ShapePalettePanel::cellRect(int i) {
    return RectF{kFirstCellX + kCellStepX * float(i % kColumns), kCellStepY * float(i / kColumns),
                 kCellW, kCellH};
}

int ShapePalettePanel::cellAt(float px, float py) {
    for (int i = 0; i < kCellCount; ++i) {
        const RectF r = cellRect(i);
        if (px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h)
            return i;
    }
    return -1;
}

int ShapePalettePanel::firstRow() const {
    return m_scrollBar ? m_scrollBar->position : 0;
}

LibraryPiece* ShapePalettePanel::entryInCell(int i) const {
    if (i < 0 || i >= kCellCount)
        return nullptr;
    const LibraryCategory* shown = m_owner->blockPalette().categoryAt(m_category);
    return shown ? shown->entryAt(firstRow() * kColumns + i) : nullptr;
}

void ShapePalettePanel::markChosen(int categoryIndex, int index) {
    m_chosenCategory = categoryIndex;
    m_chosenIndex = index;
}

void ShapePalettePanel::setScrollRange() {
    const LibraryCategory* shown = m_owner->blockPalette().categoryAt(m_category);
    m_rangeCount = shown ? shown->count() : 0;
    if (!m_scrollBar)
        return;
    m_scrollBar->setRange((m_rangeCount + kColumns - 1) / kColumns, kVisibleRows);
}

void ShapePalettePanel::selectCategory(int n, bool sync) {
    const LibraryCategory* shown = m_owner->blockPalette().categoryAt(n);
    if (!shown)
        return;
    m_category = n;
    if (UiLabel* label = paletteLabel(uiid::element::kShapeCategoryName))
        label->setText(shown->name.c_str(), true);
    if (sync)
        syncToBlock();
    setScrollRange();
    if (m_scrollBar && m_scrollBar->usable()) {
        const int row = m_chosenCategory == m_category ? m_chosenIndex / kColumns : 0;
        m_scrollBar->position = std::min(row, m_scrollBar->maxPosition);
        m_scrollBar->layout();
    }
}

void ShapePalettePanel::syncToBlock() {
    const LevelElement* block = m_owner->editedBlock();
    if (UiLabel* title = paletteLabel(uiid::element::kShapePanelTitle))
        title->setText(
            paletteText(block ? uiid::text::kShapePanelEdit : uiid::text::kShapePanelNew), false);
    if (!block)
        return;
    BlockPalette& palette = m_owner->blockPalette();
    const LibraryCategory* shapes = palette.categoryAt(kPaletteShapes);
    if (const LibraryPiece* blank = shapes ? shapes->entryAt(0) : nullptr) {
        markChosen(kPaletteShapes, 0);
        m_owner->selectShape(*blank);
    }
    const LevelElement* leaf = firstBlock(*block);
    if (block->isGroup() || !leaf) {
        selectCategory(kPaletteShapes, false);
        return;
    }
    for (int c = 0; c < palette.count(); ++c) {
        const LibraryCategory& category = *palette.categoryAt(c);
        for (int i = 0; i < category.count(); ++i) {
            const LibraryPiece& entry = *category.entryAt(i);
            if (!entry.element || entry.element->isGroup() || entry.element->type != leaf->type)
                continue;
            markChosen(c, i);
            selectCategory(c, false);
            m_owner->selectShape(entry);
            return;
        }
    }
}

void ShapePalettePanel::update(int elapsedMs) {
    m_angle = std::fmod(m_angle + float(elapsedMs) * kTurnPerMs, 360.0f);
    UiElement::update(elapsedMs);
    // A saved or deleted piece changes the library while it is shown.
    if (const LibraryCategory* shown = m_owner->blockPalette().categoryAt(m_category);
        shown && shown->count() != m_rangeCount)
        setScrollRange();
    m_hoveredCell = -1;
    if ((gUiMouseCapture && gUiMouseCapture != this) || !gInput || !gUiRoot)
        return;
    const UiElement* under = gUiRoot->hitTest(gInput->mouseX, gInput->mouseY);
    if (!under || !under->isSelfOrDescendantOf(this))
        return;
    m_hoveredCell = cellAt(float(gInput->mouseX) - absX, float(gInput->mouseY) - absY);
    LibraryPiece* entry = entryInCell(m_hoveredCell);
    if (!entry)
        return;
    gUiHasMouse = true;
    setTooltipText(entry->name.c_str());
    if (!(gInput->pressed & kButtonLeft))
        return;
    gInput->pressed &= ~kButtonLeft;
    if (m_owner->selectShape(*entry))
        markChosen(m_category, firstRow() * kColumns + m_hoveredCell);
}

void ShapePalettePanel::render(Renderer* renderer) {
    if (!renderer || !(flags & kUiVisible))
        return;
    UiElement::render(renderer);
    const int uiAlpha = gUiAlpha;
    const TexturePalettePanel* textures = m_owner->texturePanel();
    const MaterialEntry* texture = m_owner->textureEntry();
    const float screenW = float(renderer->width);
    const float screenH = float(renderer->height);
    for (int i = 0; i < kCellCount; ++i) {
        const LibraryPiece* entry = entryInCell(i);
        if (!entry || !entry->element)
            continue;
        RectF cell = cellRect(i);
        cell.x += absX;
        cell.y += absY;
        const int index = firstRow() * kColumns + i;
        const CellLook look = m_chosenCategory == m_category && m_chosenIndex == index
                                  ? CellLook::Chosen
                              : i == m_hoveredCell ? CellLook::Hovered
                                                   : CellLook::Plain;
        drawPaletteCell(*renderer, cell, look, isBlank(*entry), uiAlpha);
        if (isBlank(*entry) || cell.x + cell.w <= 0.0f || cell.x >= screenW ||
            cell.y + cell.h <= 0.0f || cell.y >= screenH)
            continue;
        PalettePreview view;
        view.x = int(cell.x);
        view.y = int(cell.y);
        view.w = int(cell.w);
        view.h = int(cell.h);
        view.turnDegrees = m_angle;
        view.tint = textures ? textures->chosenColor() : kElementNoTint;
        view.material = texture ? texture->materialId : 0;
        view.cutHeight = kCellCutHeight;
        view.alpha = std::min(uiAlpha, 255);
        drawPalettePreview(*renderer, *entry->element, view);
    }
}

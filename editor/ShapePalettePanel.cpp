/*
 * Shows one category of the block palette as a grid of cells with turning previews and passes the
 * player's choice to the owner. The owner holds the palette and the chosen texture; m_grid holds
 * the category shown, the entries in view, the hovered cell and the chosen mark. Each update works
 * out the hovered cell and handles the click, and render draws from that state. The chosen mark
 * and the owner's shape are two separate records, so a change to one has to be matched in the
 * other, as update and syncToBlock do.
 */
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

// The group test comes before the type is read, and an entry without an element does not count as
// blank.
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
        auto* bar = new UiScrollBar(true, scrollHost->w, scrollHost->h, shape);
        scrollHost->insertChildFirst(bar);
        m_grid.setScrollBar(bar);
    }
}

RectF ShapePalettePanel::cellRect(int i) {
    // Cell 7 is column 2, row 1: x = 16 + 2 * 92 = 200, y = 71.
    return RectF{kFirstCellX + kCellStepX * float(i % kColumns), kCellStepY * float(i / kColumns),
                 kCellW, kCellH};
}

int ShapePalettePanel::cellAt(float px, float py) {
    for (int i = 0; i < kCellCount; ++i) {
        const RectF r = cellRect(i);
        // The right and bottom edges are outside, and the 8 pixel gaps between cells belong to
        // none, so a point there gives -1.
        if (px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h)
            return i;
    }
    return -1;
}

LibraryPiece* ShapePalettePanel::entryInCell(int i) const {
    if (i < 0 || i >= kCellCount)
        return nullptr;
    const LibraryCategory* shown = m_owner->blockPalette().categoryAt(m_grid.category());
    return shown ? shown->entryAt(m_grid.indexOfCell(i)) : nullptr;
}

void ShapePalettePanel::selectCategory(int n, bool sync) {
    const LibraryCategory* shown = m_owner->blockPalette().categoryAt(n);
    if (!shown)
        return;
    if (UiLabel* label = paletteLabel(uiid::element::kShapeCategoryName))
        label->setText(shown->name.c_str(), true);
    // This has to run before m_grid.show, because the row scrolled to depends on the chosen entry,
    // which syncToBlock may change. syncToBlock calls back with sync false, so the two do not
    // recurse without end.
    if (sync)
        syncToBlock();
    m_grid.show(n, shown->count());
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
    // The blank entry is chosen first as the fallback: if no entry below has the block's type, it
    // stays chosen in panel and owner, and the category shown does not change.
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
            // Categories are searched in order and the first match wins, so a shape or object is
            // found before a library piece of the same type. Entries that are groups are passed
            // over.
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
    // A full turn takes 360 / 0.045 = 8000 ms. fmod keeps the angle small, since an ever-growing
    // float would in time lose steps of under a degree.
    m_angle = std::fmod(m_angle + float(elapsedMs) * kTurnPerMs, 360.0f);
    UiElement::update(elapsedMs);
    // A saved or deleted piece changes the library while it is shown.
    if (const LibraryCategory* shown = m_owner->blockPalette().categoryAt(m_grid.category());
        shown && shown->count() != m_grid.entries())
        m_grid.resize(shown->count());
    // Cleared before the early returns, so that no cell stays lit once the mouse leaves the panel
    // or is captured elsewhere.
    m_grid.hoveredCell = -1;
    if ((gUiMouseCapture && gUiMouseCapture != this) || !gInput || !gUiRoot)
        return;
    const UiElement* under = gUiRoot->hitTest(gInput->mouseX, gInput->mouseY);
    if (!under || !under->isSelfOrDescendantOf(this))
        return;
    const int cell = cellAt(float(gInput->mouseX) - absX, float(gInput->mouseY) - absY);
    m_grid.hoveredCell = cell;
    LibraryPiece* entry = entryInCell(cell);
    if (!entry)
        return;
    gUiHasMouse = true;
    setTooltipText(entry->name.c_str());
    if (!(gInput->pressed & kButtonLeft))
        return;
    // Clearing the bit takes the press, so code that reads gInput later in the frame does not act
    // on it too.
    gInput->pressed &= ~kButtonLeft;
    if (m_owner->selectShape(*entry))
        markChosen(m_grid.category(), m_grid.indexOfCell(cell));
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
        drawPaletteCell(*renderer, cell, m_grid.lookOfCell(i), isBlank(*entry), uiAlpha);
        // The fill and the blank picture are drawn by now. Only the 3D preview is left out, for a
        // blank entry and for a cell wholly off the screen.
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
        // The UI alpha runs to 256, but the preview's alpha is held to 255.
        view.alpha = std::min(uiAlpha, 255);
        drawPalettePreview(*renderer, *entry->element, view);
    }
}

/*
 * Shows the materials as a grid of texture cells, with colour swatches, a strip for no colour and
 * four colour bars, and keeps the colour the player mixes. A texture pick goes to the owner at
 * once through selectTexture, while the colour stays here and is fetched with chosenColor. The
 * bars are the source of the colour: choosing a swatch sets them, and update reads them back into
 * m_current, the chosen user swatch and the previews. A change to m_current without setBars would
 * therefore last only until the next update. gEditorColors fills the user swatches in the
 * constructor and gets them back in each update.
 */
#include "editor/TexturePalettePanel.h"

#include "assets/ui/UiIds.h"
#include "editor/BlockEditorPanel.h"
#include "editor/PaletteTrees.h"
#include "editor/PaletteUi.h"
#include "level/LevelElement.h"
#include "level/draw/BlockCatalogue.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "scene/RenderMaterial.h"
#include "shell/GameSettings.h"
#include "shell/Tooltip.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

#include <algorithm>

namespace {

// Step less size leaves a gap of 5 pixels both ways (57 - 52 and 44 - 39), where no cell is hit.
constexpr float kFirstCellX = 16.0f;
constexpr float kCellStepX = 57.0f;
constexpr float kCellStepY = 44.0f;
constexpr float kCellW = 52.0f;
constexpr float kCellH = 39.0f;
// The texture lies this far inside its cell, so that the cell's light shows round it.
constexpr float kTextureInset = 3.0f;
constexpr float kSwatchX = 16.0f;
constexpr float kSwatchY = 136.0f;
constexpr float kSwatchSize = 8.0f;
constexpr float kUserSwatchGap = 4.0f; // between the fixed rows and the user rows
constexpr float kStripX = 0.0f;
constexpr float kStripW = 8.0f;
constexpr float kStripH = 68.0f;
constexpr float kPreviewSize = 32.0f;
constexpr float kOpaquePreviewX = 311.0f;
constexpr float kShownPreviewX = 375.0f;
constexpr float kPreviewY = 168.0f;
constexpr int kBarPositions = 256; // 0..255

// From the top byte down these are alpha, red, green, blue, the layout that channel's shifts and
// barColour use, so 0xffff0000 is opaque red.
constexpr ColorRGBA kFixedSwatchColours[TexturePalettePanel::kFixedSwatches] = {
    0xffffffff, 0xffff0000, 0xffffff00, 0xff00ff00, 0xff00ffff, 0xff0000ff, 0xffff00ff, 0xff808080,
    0xffc4c4c4, 0xffffc480, 0xffc4ff80, 0xff80ffc4, 0xff80c4ff, 0xffc480ff, 0xffff80c4, 0xff404040,
};

// Indexed like m_bars, in the order red, green, blue, alpha that setBars also fills; the kRed to
// kAlpha indexes must agree with it.
constexpr int kBarTips[TexturePalettePanel::kBarCount] = {
    uiid::text::kRedBarTip, uiid::text::kGreenBarTip, uiid::text::kBlueBarTip,
    uiid::text::kAlphaBarTip};

int channel(ColorRGBA c, int shift) {
    return int((c >> shift) & 0xFFu);
}

// Red, green and blue times alpha / 256, alpha 255.
ColorRGBA premultiplied(ColorRGBA c) {
    // 0x80FF8000 has a = 128, so red becomes 255 * 128 / 256 = 127 and green 128 * 128 / 256 = 64:
    // 0xFF7F4000. Dividing by 256 means that alpha 255 turns 255 into 254.
    const int a = channel(c, 24);
    const auto scaled = [a, c](int shift) { return ColorRGBA(channel(c, shift) * a / 256); };
    return 0xFF000000u | (scaled(16) << 16) | (scaled(8) << 8) | scaled(0);
}

bool inside(const RectF& r, float px, float py) {
    // The right and bottom edges are outside, so of two swatches that touch only one holds a point
    // on their common edge.
    return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
}

RectF offset(RectF r, float dx, float dy) {
    r.x += dx;
    r.y += dy;
    return r;
}

// The material's texture in the cell, moved on as the material's scroller moves it in play.
void drawTexture(Renderer& renderer, const MaterialEntry& entry, const RectF& cell, int uiAlpha) {
    RenderMaterial* material = entry.material ? entry.material->renderMaterial : nullptr;
    Texture* texture = material ? material->deviceTexture() : nullptr;
    if (!texture)
        return;
    float du = 0.0f;
    float dv = 0.0f;
    if (material->animator && material->animator->typeId() == kAnimatorScroller) {
        // The scroller moves on by 1 with each draw of the cell, not by elapsed time.
        material->animator->update(1);
        // The translation counts in whole textures and the sprite in pixels: 0.25 on a texture 64
        // wide moves the origin by 16.
        du = material->animator->transform.translation.x * float(texture->width);
        dv = material->animator->transform.translation.y * float(texture->height);
    }
    const float w = float(texture->width);
    const float h = float(texture->height);
    // The source rectangle keeps the size of the whole texture and only its origin moves, so with
    // a positive offset it reaches past the texture's edge.
    renderer.drawSpriteTinted(texture, withUiAlpha(0xFFFFFFFFu, uiAlpha), cell.x + kTextureInset,
                              cell.y + kTextureInset, cell.x + cell.w - kTextureInset,
                              cell.y + cell.h - kTextureInset, du, dv, du + w, dv + h);
}

} // namespace

TexturePalettePanel::TexturePalettePanel(UiElement& host, UiElement* scrollHost,
                                         const std::array<UiElement*, kBarCount>& barHosts,
                                         BlockEditorPanel& owner)
    : UiElement(0.0f, 0.0f, host.w, host.h), m_owner(&owner) {
    host.addChild(this);
    if (scrollHost) {
        const UiElement* shape =
            gUiResources ? gUiResources->trees.get(uiid::tree::kTextureScrollBar) : nullptr;
        auto* bar = new UiScrollBar(true, scrollHost->w, scrollHost->h, shape);
        scrollHost->insertChildFirst(bar);
        m_grid.setScrollBar(bar);
    }
    for (int b = 0; b < kBarCount; ++b) {
        UiElement* barHost = barHosts[std::size_t(b)];
        // A missing host leaves this bar null; the other methods test for that, and barColour
        // reads the channel as 0.
        if (!barHost)
            continue;
        auto* bar = new UiScrollBar(false, barHost->w, barHost->h, nullptr);
        barHost->addChild(bar);
        // 256 positions with one visible let the bar run from 0 to 255, one step for each channel
        // value.
        bar->setRange(kBarPositions, 1);
        m_bars[std::size_t(b)] = bar;
    }
    std::copy(std::begin(kFixedSwatchColours), std::end(kFixedSwatchColours), m_swatches.begin());
    // The user colours follow the fixed ones, so index kFixedSwatches is the first that may be
    // edited. update copies the same range back.
    std::copy(gEditorColors.begin(), gEditorColors.end(), m_swatches.begin() + kFixedSwatches);
    setBars(0xFFFFFFFFu);
    // Read back from the bars instead of taken as white: with a bar missing the two differ, and
    // the first update would take that for a moved bar and switch the colour on.
    m_current = barColour();
    m_opaque = m_current | 0xFF000000u;
    m_shown = premultiplied(m_current);
}

RectF TexturePalettePanel::cellRect(int i) {
    return RectF{kFirstCellX + kCellStepX * float(i % kColumns), kCellStepY * float(i / kColumns),
                 kCellW, kCellH};
}

RectF TexturePalettePanel::swatchRect(int i) {
    // The gap moves all user swatches down by 4 pixels. render and pointAt both use this
    // rectangle, so drawing and hits stay together.
    const float gap = i >= kFixedSwatches ? kUserSwatchGap : 0.0f;
    return RectF{kSwatchX + kSwatchSize * float(i % kColumns),
                 kSwatchY + kSwatchSize * float(i / kColumns) + gap, kSwatchSize, kSwatchSize};
}

RectF TexturePalettePanel::stripRect() {
    return RectF{kStripX, kSwatchY, kStripW, kStripH};
}

MaterialEntry* TexturePalettePanel::entryInCell(int i) const {
    if (i < 0 || i >= kCellCount)
        return nullptr;
    const MaterialCategory* shown = m_owner->materialPalette().categoryAt(m_grid.category());
    return shown ? shown->entryAt(m_grid.indexOfCell(i)) : nullptr;
}

ColorRGBA TexturePalettePanel::barColour() const {
    int value[kBarCount] = {0, 0, 0, 0};
    for (int b = 0; b < kBarCount; ++b)
        if (const UiScrollBar* bar = m_bars[std::size_t(b)])
            value[b] = std::clamp(int(bar->position), 0, 255);
    // The alpha bar counts from kAlphaFloor, so its lowest position still gives that alpha; the
    // sum is capped at 255 to stay within the top byte.
    const int a = std::min(value[kAlpha] + kAlphaFloor, 255);
    return (ColorRGBA(a) << 24) | (ColorRGBA(value[kRed]) << 16) | (ColorRGBA(value[kGreen]) << 8) |
           ColorRGBA(value[kBlue]);
}

void TexturePalettePanel::setBars(ColorRGBA colour) {
    // Reverses barColour: alpha 255 puts the bar at 255 - kAlphaFloor, which reads back as 255. An
    // alpha under the floor goes to position 0 and reads back as the floor.
    const int value[kBarCount] = {channel(colour, 16), channel(colour, 8), channel(colour, 0),
                                  std::max(channel(colour, 24) - kAlphaFloor, 0)};
    for (int b = 0; b < kBarCount; ++b)
        if (UiScrollBar* bar = m_bars[std::size_t(b)]) {
            // position is written directly, so the limit has to be applied here and layout called
            // after it.
            bar->position = std::min(value[b], int(bar->maxPosition));
            bar->layout();
        }
}

ColorRGBA TexturePalettePanel::chosenColor() const {
    // m_current holds a colour even when none is chosen, so the flag decides; the shape panel
    // tints its previews with this result.
    return m_colourChosen ? premultiplied(m_current) : kElementNoTint;
}

void TexturePalettePanel::clearColour() {
    // m_current and the bars keep their values, so the previews still show the last colour. Moving
    // a bar switches the colour on again, and with no swatch chosen it overwrites none.
    m_colourChosen = false;
    m_chosenSwatch = -1;
}

void TexturePalettePanel::chooseSwatch(int i) {
    if (i < 0 || i >= kSwatchCount)
        return;
    m_colourChosen = true;
    m_chosenSwatch = i;
    // m_current and the bars are set together so that the next update does not see a difference
    // and take it for a moved bar.
    m_current = m_swatches[std::size_t(i)];
    setBars(m_current);
}

void TexturePalettePanel::selectCategory(int n, bool sync) {
    const MaterialCategory* shown = m_owner->materialPalette().categoryAt(n);
    if (!shown)
        return;
    if (UiLabel* label = paletteLabel(uiid::element::kTextureCategoryName))
        label->setText(shown->name.c_str(), true);
    // syncToBlock may move the chosen mark, so it runs before m_grid.show, which scrolls to the
    // marked entry; its own call passes sync false, which ends the recursion.
    if (sync)
        syncToBlock();
    m_grid.show(n, shown->count());
}

void TexturePalettePanel::syncToBlock() {
    const LevelElement* block = m_owner->editedBlock();
    if (UiLabel* title = paletteLabel(uiid::element::kTexturePanelTitle))
        title->setText(
            paletteText(block ? uiid::text::kTexturePanelEdit : uiid::text::kTexturePanelNew),
            false);
    const LevelElement* leaf = block ? firstBlock(*block) : nullptr;
    // Without a block, or without a block inside a group, only the title has changed. The same
    // holds when no entry below has the material: the earlier choice stays.
    if (!leaf)
        return;
    const MaterialPalette& palette = m_owner->materialPalette();
    for (int c = 0; c < palette.count(); ++c) {
        const MaterialCategory& category = *palette.categoryAt(c);
        for (int i = 0; i < category.count(); ++i) {
            const MaterialEntry& entry = *category.entryAt(i);
            if (entry.materialId != leaf->material)
                continue;
            // For material 57 category 0 has no match, and category 1 has it at index 3, behind
            // the blank entry, 55 and 56 if the catalogue holds both. For a group this marks the
            // first block's material, although the owner is given the blank entry.
            m_grid.markChosen(c, i);
            selectCategory(c, false);
            // One element of a group stands for no texture of the others.
            const MaterialEntry* blank = palette.categoryAt(0)->entryAt(0);
            m_owner->selectTexture(block->isGroup() && blank ? *blank : entry);
            return;
        }
    }
}

void TexturePalettePanel::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    m_blink += float(elapsedMs) * 0.001f;
    // Dropping the whole part keeps the phase in 0..1 over one second, even after a long frame:
    // 0.9 + 2.3 = 3.2 becomes 0.2.
    m_blink -= float(int(m_blink));
    const ColorRGBA e = barColour();
    // While a user swatch is chosen it follows the bars; the fixed swatches are never written.
    if (m_colourChosen && m_chosenSwatch >= kFixedSwatches)
        m_swatches[std::size_t(m_chosenSwatch)] = e;
    // A difference means that a bar was moved, which also chooses the colour when none was chosen
    // before.
    if (e != m_current) {
        m_current = e;
        m_colourChosen = true;
    }
    // Worked out before the mouse is handled, so a swatch picked below reaches the two previews
    // with the next update.
    m_opaque = m_current | 0xFF000000u;
    m_shown = premultiplied(m_current);
    if (const MaterialCategory* shown = m_owner->materialPalette().categoryAt(m_grid.category());
        shown && shown->count() != m_grid.entries())
        m_grid.resize(shown->count());

    // Cleared on each update, so a cell is lit only if pointAt finds it again.
    m_grid.hoveredCell = -1;
    if ((!gUiMouseCapture || gUiMouseCapture == this) && gInput && gUiRoot) {
        const UiElement* under = gUiRoot->hitTest(gInput->mouseX, gInput->mouseY);
        if (under && under->isSelfOrDescendantOf(this))
            pointAt(float(gInput->mouseX) - absX, float(gInput->mouseY) - absY);
    }
    std::copy(m_swatches.begin() + kFixedSwatches, m_swatches.end(), gEditorColors.begin());
}

void TexturePalettePanel::pointAt(float px, float py) {
    // The caller has checked gInput. The press is read once here, since take clears the bit;
    // cells, swatches, strip and bars are then tried in turn, and the first hit ends the search.
    const bool press = (gInput->pressed & kButtonLeft) != 0;
    const auto take = [] { gInput->pressed &= ~kButtonLeft; };
    for (int i = 0; i < kCellCount; ++i) {
        if (!inside(cellRect(i), px, py))
            continue;
        // An empty cell counts as hovered too, but it sets no tooltip and leaves the press alone.
        m_grid.hoveredCell = i;
        MaterialEntry* entry = entryInCell(i);
        if (!entry)
            return;
        gUiHasMouse = true;
        setTooltipText(entry->name.c_str());
        if (press) {
            take();
            // The mark is set without waiting for the owner's answer, unlike in the shape panel,
            // where a refused choice leaves it where it was.
            m_grid.markChosen(m_grid.category(), m_grid.indexOfCell(i));
            m_owner->selectTexture(*entry);
        }
        return;
    }
    for (int i = 0; i < kSwatchCount; ++i) {
        if (!inside(swatchRect(i), px, py))
            continue;
        gUiHasMouse = true;
        setTooltipText(paletteText(i < kFixedSwatches ? uiid::text::kFixedSwatchTip
                                                      : uiid::text::kUserSwatchTip));
        if (press) {
            take();
            chooseSwatch(i);
        }
        return;
    }
    if (inside(stripRect(), px, py)) {
        gUiHasMouse = true;
        setTooltipText(paletteText(uiid::text::kNoColourTip));
        if (press) {
            take();
            clearColour();
        }
        return;
    }
    for (int b = 0; b < kBarCount; ++b) {
        const UiScrollBar* bar = m_bars[std::size_t(b)];
        // The bars sit in hosts of their own, so their absolute position is first made relative to
        // this panel. Only the tooltip is set; the press stays in gInput.
        if (bar && inside(RectF{bar->absX - absX, bar->absY - absY, bar->w, bar->h}, px, py)) {
            setTooltipText(paletteText(kBarTips[b]));
            return;
        }
    }
}

void TexturePalettePanel::render(Renderer* renderer) {
    if (!renderer || !(flags & kUiVisible))
        return;
    UiElement::render(renderer);
    const int uiAlpha = gUiAlpha;
    for (int i = 0; i < kCellCount; ++i) {
        const MaterialEntry* entry = entryInCell(i);
        if (!entry)
            continue;
        const RectF cell = offset(cellRect(i), absX, absY);
        // Material id 0 is the blank entry, which gets the blank picture here and no texture
        // below.
        drawPaletteCell(*renderer, cell, m_grid.lookOfCell(i), entry->materialId == 0, uiAlpha);
        if (entry->materialId != 0)
            drawTexture(*renderer, *entry, cell, uiAlpha);
    }
    for (int i = 0; i < kSwatchCount; ++i) {
        const RectF r = offset(swatchRect(i), absX, absY);
        // premultiplied darkens a swatch by its own alpha and makes it opaque, so only the UI
        // alpha fades it.
        renderer->fillRectColor(withUiAlpha(premultiplied(m_swatches[std::size_t(i)]), uiAlpha),
                                r.x, r.y, r.w, r.h);
    }
    if (m_colourChosen && m_chosenSwatch >= 0) {
        const RectF r = offset(swatchRect(m_chosenSwatch), absX, absY);
        // p rises from 0 to 0.5 and falls back within a second, so the grey goes from black to 255
        // and back. At phase 0.25 and UI alpha 128 it is int(127.5) * 128 / 256 = 63. The line
        // stays opaque, and the UI alpha darkens it instead.
        const float p = m_blink < 0.5f ? m_blink : 1.0f - m_blink;
        const auto level = ColorRGBA(int(p * 510.0f) * uiAlpha / 256);
        const ColorRGBA grey = 0xFF000000u | (level << 16) | (level << 8) | level;
        const float x1 = r.x + r.w + 1.0f;
        const float y1 = r.y + r.h;
        renderer->drawLineColor(grey, r.x, r.y, x1, r.y);
        renderer->drawLineColor(grey, x1, r.y, x1, y1);
        renderer->drawLineColor(grey, x1, y1, r.x, y1);
        renderer->drawLineColor(grey, r.x, y1, r.x, r.y);
    }
    // The left square shows the colour without its alpha and the right one the colour darkened by
    // it, whether or not a colour is chosen.
    renderer->fillRectColor(withUiAlpha(m_opaque, uiAlpha), absX + kOpaquePreviewX,
                            absY + kPreviewY, kPreviewSize, kPreviewSize);
    renderer->fillRectColor(withUiAlpha(m_shown, uiAlpha), absX + kShownPreviewX, absY + kPreviewY,
                            kPreviewSize, kPreviewSize);
    // Drawn from the same rectangle that pointAt tests: a press on this white strip clears the
    // chosen colour.
    const RectF strip = offset(stripRect(), absX, absY);
    renderer->fillRectColor(withUiAlpha(0xFFFFFFFFu, uiAlpha), strip.x, strip.y, strip.w, strip.h);
}

/*
 * Shows the levels of a set as a grid of thumbnails and lets the mouse hover over and choose a
 * slot. setLevelSet supplies the levels and rebuilds the pictures; update finds the cell under the
 * mouse and passes a press to selectSlot, and render draws each cell according to hover and
 * selected. The pictures are children that stay hidden, so the base render leaves them out and
 * drawCell can draw them with its own colour and blending. A slot without a level can still be
 * chosen.
 */
#include "shell/LevelGridPanel.h"

#include <algorithm>

#include "assets/ui/UiIds.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "shell/GameResources.h"
#include "shell/GameSound.h"
#include "shell/PanelHelpers.h"
#include "shell/Tooltip.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"

LevelGridPanel::LevelGridPanel(UiElement& host) : UiElement(0.0f, 0.0f, host.w, host.h) {
    for (int i = 0; i < kSlotCount; ++i) {
        const float cx = slotX(i);
        const float cy = slotY(i);
        // The outline reaches one pixel beyond the cell on every side.
        addChild(new UiShape(cx - 1.0f, cy - 1.0f, kCellWidth + 2.0f, kCellHeight + 2.0f,
                             kUiShapeRect, 1, 0, kOutlineColour));
        auto* picture = new UiImage(cx, cy, kCellWidth, kCellHeight, nullptr, RectF{});
        picture->colour = kCellColour;
        picture->flags &= ~kUiVisible;
        addChild(picture);
        m_cells[i] = picture;
    }
    host.addChild(this);
}

float LevelGridPanel::slotX(int slot) const {
    // The margin is cut to whole pixels: 25 to spare gives 12, not 12.5.
    return float(int(w - kGridWidth) / 2) + kPitchX * float(slot % kColumns);
}

float LevelGridPanel::slotY(int slot) const {
    return float(int(h - kGridHeight) / 2) + kPitchY * float(slot / kColumns);
}

Level* LevelGridPanel::levelAt(int slot) const {
    return levelSet ? levelSet->levelAt(slot) : nullptr;
}

void LevelGridPanel::setLabels(UiLabel* setTitle, UiLabel* levelName) {
    setTitleLabel = setTitle;
    levelNameLabel = levelName;
}

void LevelGridPanel::setLevelSet(LevelSet* set, bool showName) {
    if (showName && setTitleLabel) {
        setTitleLabel->setText(set ? set->name.c_str() : nullptr, true);
    }
    if (levelNameLabel) {
        levelNameLabel->setText(nullptr, true);
    }
    // Must be set before refreshThumbnails, which reads the levels through levelAt. hover is
    // dropped here while selected is kept; setSelectable clears that.
    levelSet = set;
    hover = -1;
    refreshThumbnails();
}

void LevelGridPanel::refreshThumbnails() {
    for (int i = 0; i < kSlotCount; ++i) {
        Texture* const texture = m_previews.make(i, levelAt(i));
        m_cells[i]->texture = texture;
        m_cells[i]->sourceRect =
            texture ? RectF{0.0f, 0.0f, float(texture->width), float(texture->height)} : RectF{};
    }
}

void LevelGridPanel::setSelectable(bool on) {
    selectable = on;
    // The choice is dropped whether selecting is turned on or off, but the name label keeps its
    // text.
    selected = -1;
}

void LevelGridPanel::selectSlot(int slot) {
    if (!selectable) {
        return;
    }
    if (slot < 0 || slot >= kSlotCount) {
        selected = -1;
        if (levelNameLabel) {
            levelNameLabel->setText(nullptr, true);
        }
        return;
    }
    selected = slot;
    if (levelNameLabel) {
        const Level* const level = levelAt(slot);
        levelNameLabel->setText(level ? level->name.c_str() : panelText(uiid::text::kEmptySlot),
                                true);
    }
}

int LevelGridPanel::selectedSlot() const {
    return selectable ? selected : -1;
}

Level* LevelGridPanel::selectedLevel() const {
    // Null means either no choice or a chosen empty slot; selectedSlot tells the two apart.
    return selectable && selected >= 0 ? levelAt(selected) : nullptr;
}

void LevelGridPanel::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    blink = advancePulse(blink, elapsedMs);
    // Under either backdrop the pulse goes on, but the mouse is ignored and hover keeps its last
    // value.
    if (isTreeAttached(uiid::tree::kMessageBackdrop) || isTreeAttached(kFileDialogBackdropTree)) {
        return;
    }
    if (!gInput) {
        return;
    }
    const float mx = float(gInput->mouseX);
    const float my = float(gInput->mouseY);
    for (int i = 0; i < kSlotCount; ++i) {
        const UiImage& picture = *m_cells[i];
        if (!(mx >= picture.absX && mx < picture.absX + picture.w && my >= picture.absY &&
              my < picture.absY + picture.h)) {
            continue;
        }
        if (const Level* const level = levelAt(i)) {
            // When slots cannot be selected, only a loaded level claims the mouse; the tooltip
            // appears either way.
            if (selectable || level->loaded) {
                gUiHasMouse = true;
            }
            setTooltipText(level->name.c_str());
        } else {
            if (selectable) {
                gUiHasMouse = true;
            }
            setTooltipText(panelText(uiid::text::kEmptySlot));
        }
        hover = i;
        if (gInput->pressed & kButtonLeft) {
            gInput->pressed &= ~kButtonLeft;
            // Pressing the slot already chosen makes no sound. While selecting is off selected is
            // -1, so each press on a cell sounds although selectSlot then ignores it.
            if (i != selected) {
                playSound(gSfxClick, false, 1.0f, 1.0f);
            }
            selectSlot(i);
        }
        return;
    }
    hover = -1;
}

void LevelGridPanel::drawCell(Renderer* renderer, int slot, ColorRGBA colour, std::int32_t blend) {
    UiImage& picture = *m_cells[slot];
    if (picture.texture) {
        picture.texture->blendMode = blend;
    }
    picture.colour = colour;
    // The picture is visible only for this one call. The blend mode belongs to the texture, so it
    // is put back to alpha afterwards, as the colour is to white.
    picture.flags |= kUiVisible;
    picture.render(renderer);
    picture.flags &= ~kUiVisible;
    picture.colour = 0xFFFFFFFF;
    if (picture.texture) {
        picture.texture->blendMode = kBlendAlpha;
    }
}

void LevelGridPanel::render(Renderer* renderer) {
    if (!(flags & kUiVisible)) {
        return;
    }
    UiElement::render(renderer);
    const int savedAlpha = gUiAlpha;
    // The cells are drawn outside the base render, so the panel's own alpha is multiplied in here,
    // with 256 as full: 256 and 128 give 128.
    gUiAlpha = (gUiAlpha * alpha) >> 8;
    const ColorRGBA pulseAlpha = ColorRGBA(pulseLevel(blink) * 255.0f) << 24;
    const auto wash = [&](int slot, int washAlpha) {
        const UiImage& picture = *m_cells[slot];
        // The alpha goes into the top byte, where 256 would be shifted out and leave 0, hence the
        // limit of 255.
        renderer->setColor(ColorRGBA(std::min(washAlpha, 255)) << 24 | 0x00FFFFFF);
        renderer->fillRect(picture.absX, picture.absY, picture.w, picture.h);
    };
    for (int i = 0; i < kSlotCount; ++i) {
        const Level* const level = levelAt(i);
        const bool hovered = i == hover;
        const bool chosen = i == selected;
        if (!level) {
            if (hovered && !chosen) {
                wash(i, gUiAlpha * 128 / 256);
            } else if (chosen) {
                wash(i, gUiAlpha * 3 / 4);
            }
            continue;
        }
        // A level that is not loaded shows only its pulsing picture, with no mark for hover or
        // choice.
        if (!level->loaded) {
            drawCell(renderer, i, pulseAlpha | 0x00FFFFFF, kBlendAdditive);
            continue;
        }
        drawCell(renderer, i, 0xFFFFFFFF, kBlendAlpha);
        if (hovered && !chosen) {
            wash(i, gUiAlpha * 128 / 256);
        } else if (chosen) {
            // Drawn a second time over the normal picture, so the chosen cell brightens and fades
            // with the pulse.
            drawCell(renderer, i, pulseAlpha | 0x00FFFFFF, kBlendAdditive);
        }
    }
    renderer->setBlendMode(kBlendAlpha);
    // gUiAlpha is shared by the whole UI, so what is drawn next must find its old value.
    gUiAlpha = savedAlpha;
}

/*
 * Drives the world select screen: stepping between worlds, choosing a level with the mouse, and
 * drawing the grid. A step records the world being left in shown and the new one in current, then
 * starts a fade. Each update moves that fade on and, once it reaches zero, copies current into
 * shown and lets the levels come back. Render reads the same fade to mix the two title pictures
 * and dim the shown world's levels, rebuilding the previews first if that world has changed. A
 * press handled in update sets the selection, which decides the pulsing cell and whether the start
 * button works.
 */
#include "shell/WorldSelectPanel.h"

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
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/Tooltip.h"
#include "shell/WorldBanks.h"
#include "ui/BitmapFont.h"
#include "ui/UiElements.h"
#include "ui/UiResources.h"

namespace {

// Checks the type tag before the static_cast, so an element of another type under this id gives
// null instead of a wrong pointer.
UiImage* findImage(int id) {
    UiElement* const element = findUiElement(id);
    return element && element->typeId() == kUiTypeImage ? static_cast<UiImage*>(element) : nullptr;
}

// An index outside the banks gives null, so callers test one pointer for both a bad bank and an
// empty entry.
LevelSet* worldSet(int bank) {
    return bank >= 0 && bank < kWorldBankCount ? gWorldSets[bank] : nullptr;
}

void setVisible(UiElement* element, bool on) {
    if (!element) {
        return;
    }
    if (on) {
        element->flags |= kUiVisible;
    } else {
        element->flags &= ~kUiVisible;
    }
}

void showPicture(UiImage* image, Texture* picture, int alphaByte) {
    if (!image) {
        return;
    }
    image->texture = picture;
    image->sourceRect = RectF{0.0f, 0.0f, 256.0f, 128.0f};
    // The clamp keeps the alpha within its own byte; 127 gives 0x7FFFFFFF, which is white at about
    // half strength.
    image->colour = ColorRGBA(std::clamp(alphaByte, 0, 255)) << 24 | 0x00FFFFFF;
}

} // namespace

WorldSelectPanel::WorldSelectPanel(UiElement& host) : UiElement(0.0f, 0.0f, host.w, host.h) {
    m_title = findImage(uiid::element::kWorldTitle);
    m_titleFading = findImage(uiid::element::kWorldTitleFading);
    m_previousArrow = findUiElement(uiid::element::kWorldPreviousHost);
    m_nextArrow = findUiElement(uiid::element::kWorldNextHost);
    m_startButton = findUiElement(uiid::element::kWorldStartButton);
    for (UiImage* title : {m_titleFading, m_title}) {
        if (title) {
            title->texture = nullptr;
        }
    }
    host.addChild(this);
}

Texture* WorldSelectPanel::worldPicture(int bank) {
    return bank >= 0 && bank < kWorldBankCount ? gBankImages[bank] : nullptr;
}

bool WorldSelectPanel::isOpen(int slot, int bank) {
    const Profile* const profile = gProfileList.current();
    return profile && !profile->isLevelLocked(slot, bank);
}

void WorldSelectPanel::setWorld(int world, int level) {
    // With current and shown equal there is no world going out, so both title pictures refer to
    // the same bank.
    current = shown = selectedWorld = world;
    selectedLevel = level;
}

// At the last bank nothing changes, not even a running fade. Otherwise, from world 2, shown stays
// 2 and current becomes 3, and clearing fadingIn makes update count the fade down from 1.
void WorldSelectPanel::next() {
    if (current < kWorldBankCount - 1) {
        shown = current;
        ++current;
        fade = 1.0f;
        fadingIn = false;
    }
}

void WorldSelectPanel::previous() {
    if (current > 0) {
        shown = current;
        --current;
        fade = 1.0f;
        fadingIn = false;
    }
}

float WorldSelectPanel::cellX(int slot) const {
    // The 600 is five cells of 120, and the rest of the width is split into four gaps. With w =
    // 640 the pitch is 10 + 120 = 130, so slot 7 (column 2) starts at 260 and the last column ends
    // at 4 * 130 + 120 = 640.
    return ((w - 600.0f) / 4.0f + kCellWidth) * float(slot % kColumns);
}

float WorldSelectPanel::cellY(int slot) const {
    // The division is done on integers before the conversion, so slots 0 to 4 give row 0 and slots
    // 5 to 9 give row 1, whose bottom edge meets the panel's.
    return (h - kCellHeight) * float(slot / kColumns);
}

void WorldSelectPanel::update(int elapsedMs) {
    setVisible(m_nextArrow, current < kWorldBankCount - 1);
    setVisible(m_previousArrow, current > 0);
    if (m_startButton) {
        // Compares with current, not shown, so stepping away disables the button at the next
        // update instead of when the fade-out ends.
        m_startButton->setEnabled(current == selectedWorld && selectedLevel >= 0);
    }
    UiElement::update(elapsedMs);

    const float step = float(elapsedMs) * 0.002f;
    if (fadingIn) {
        fade = std::min(1.0f, fade + step);
    } else {
        fade -= step;
        // The levels are swapped at zero, when they are invisible. Any overshoot is dropped: a 600
        // ms frame gives a step of 1.2, yet fade stops at 0 and starts to rise in the next update.
        if (fade <= 0.0f) {
            fade = 0.0f;
            fadingIn = true;
            shown = current;
        }
    }
    blink = advancePulse(blink, elapsedMs);

    const LevelSet* const set = worldSet(shown);
    // While fading out, the cells still show the world being left, so they take neither hover nor
    // clicks.
    if (!fadingIn || !set || !gInput) {
        return;
    }
    const float mx = float(gInput->mouseX);
    const float my = float(gInput->mouseY);
    for (int i = 0; i < kLevelSlots; ++i) {
        const float cx = absX + cellX(i);
        const float cy = absY + cellY(i);
        const Level* const level = set->levelAt(i);
        // The bounds are half-open, so a point on an edge shared by two cells belongs to one of
        // them. The cell must also hold a level that is open to the profile.
        if (!(mx >= cx && mx < cx + kCellWidth && my >= cy && my < cy + kCellHeight) || !level ||
            !isOpen(i, shown)) {
            continue;
        }
        setTooltipText(level->name.c_str());
        gUiHasMouse = true;
        if (gInput->pressed & kButtonLeft) {
            // Clearing the bit keeps code that reads gInput->pressed later in the frame from
            // acting on the same press.
            gInput->pressed &= ~kButtonLeft;
            // This must compare before the two assignments below, or the click would not be heard.
            if (selectedLevel != i || selectedWorld != shown) {
                playSound(gSfxClick, false, 1.0f, 1.0f);
            }
            selectedLevel = i;
            selectedWorld = shown;
        }
        return;
    }
}

void WorldSelectPanel::preparePreviews() {
    // The cache is keyed by the bank number alone. It starts at -1, which is no valid bank, so the
    // first valid world builds its previews.
    if (m_previewBank == shown) {
        return;
    }
    m_previews.clear();
    if (const LevelSet* const set = worldSet(shown)) {
        for (int i = 0; i < kLevelSlots; ++i) {
            m_previews.make(i, set->levelAt(i));
        }
    }
    m_previewBank = shown;
}

void WorldSelectPanel::render(Renderer* renderer) {
    if (!(flags & kUiVisible)) {
        return;
    }
    UiElement::render(renderer);

    // While fading out, the two title alphas add up to 255: fade 0.25 gives 191 for the new
    // picture and 64 for the old. Once the levels fade in, the new title stays at full strength.
    const float incoming = fadingIn ? 1.0f : 1.0f - fade;
    showPicture(m_title, worldPicture(current), int(incoming * 255.0f));
    showPicture(m_titleFading, worldPicture(shown), 255 - int(incoming * 255.0f));
    alpha = int(fade * 255.0f);

    LevelSet* const set = worldSet(shown);
    if (!set) {
        return;
    }
    if (selectedLevel >= set->count) {
        selectedLevel = -1;
    }
    preparePreviews();
    // The shared UI alpha is scaled for this panel and put back at the end. The early returns
    // above come before the change, so a new return placed below would have to restore it too.
    // With gUiAlpha 256 and alpha 127 the result is 127.
    const int savedAlpha = gUiAlpha;
    gUiAlpha = (gUiAlpha * alpha) >> 8;
    // gUiAlpha may exceed 255, which would not fit in the colour's alpha byte.
    const ColorRGBA uiAlphaByte = ColorRGBA(std::min(gUiAlpha, 255)) << 24;
    const float pulse = pulseLevel(blink);
    const BitmapFont* const font = gUiResources ? gUiResources->fonts.get(uiid::font::kTooltip)
                                                : nullptr;
    Texture* const marks = gUiResources ? gUiResources->images.get(uiid::image::kLevelMarks)
                                        : nullptr;
    const RectF* const doneMark = gUiResources ? gUiResources->rects.get(uiid::rect::kLevelDone)
                                               : nullptr;
    const RectF* const openMark = gUiResources ? gUiResources->rects.get(uiid::rect::kLevelNotDone)
                                               : nullptr;
    const Profile* const profile = gProfileList.current();

    for (int i = 0; i < kLevelSlots; ++i) {
        if (!set->levelAt(i)) {
            continue;
        }
        const float cx = absX + cellX(i);
        const float cy = absY + cellY(i);
        // The tint multiplies the picture, so a locked level is darkened; at alpha 128 its colour
        // is 0x80404040.
        const ColorRGBA colour = uiAlphaByte | (isOpen(i, shown) ? 0x00FFFFFF : kLockedColour);
        if (Texture* const preview = m_previews.at(i)) {
            const float tw = float(preview->width);
            const float th = float(preview->height);
            preview->blendMode = kBlendAlpha;
            renderer->drawSpriteTinted(preview, colour, cx, cy, cx + kCellWidth, cy + kCellHeight,
                                       0.0f, 0.0f, tw, th);
            // A second, additive pass brightens the selected preview. The blend mode is stored on
            // the texture, so it is set back afterwards. A pulse of 0.5 with gUiAlpha 200 gives a
            // glow of 127 * 200 / 256 = 99.
            if (shown == selectedWorld && i == selectedLevel) {
                const int glow = int(pulse * 255.0f) * gUiAlpha / 256;
                preview->blendMode = kBlendAdditive;
                renderer->drawSpriteTinted(preview, ColorRGBA(std::min(glow, 255)) << 24 | 0x00FFFFFF,
                                           cx, cy, cx + kCellWidth, cy + kCellHeight, 0.0f, 0.0f,
                                           tw, th);
                preview->blendMode = kBlendAlpha;
            }
        }
        const bool done = profile && profile->isLevelCompleted(i, shown);
        const RectF* const mark = done ? doneMark : openMark;
        if (marks && mark) {
            renderer->drawSpriteTinted(marks, colour, cx + 4.0f, cy + 4.0f, cx + 24.0f, cy + 24.0f,
                                       mark->x, mark->y, mark->x + mark->w, mark->y + mark->h);
        }
        if (font) {
            char16_t number[8];
            PanelLine(number).number(i + 1);
            // The shadow goes first, two pixels right and down, so that the number covers it. It
            // keeps its own colour even for a locked level.
            font->drawTextColored(renderer, uiAlphaByte | kNumberShadow, number, cx + 6.0f,
                                  cy + kCellHeight - 14.0f, BitmapFont::kUnlimited);
            font->drawTextColored(renderer, colour, number, cx + 4.0f, cy + kCellHeight - 16.0f,
                                  BitmapFont::kUnlimited);
        }
    }
    renderer->setBlendMode(kBlendAlpha);
    gUiAlpha = savedAlpha;
}

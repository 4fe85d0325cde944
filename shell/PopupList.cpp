/*
 * Builds a framed pop-up list of selectable text rows and switches the look of a row.
 * buildPopupList measures the texts to size the frame, then makes one host element per row and
 * joins them in an option group that uses setToggleLook as its look function. The two functions
 * share one layout rule: a row's first child is the highlight and the next is the label.
 */
#include "shell/PopupList.h"

#include <algorithm>

#include "assets/ui/UiIds.h"
#include "shell/FramePanel.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

namespace {

// Space around the rows inside the frame.
constexpr float kPopupMargin = 16.0f;

BitmapFont* fontOf(int n) {
    return gUiResources != nullptr ? gUiResources->fonts.get(n) : nullptr;
}

} // namespace

void setToggleLook(UiElement* host, int state) {
    UiElement* const highlight = host != nullptr ? host->firstChild() : nullptr;
    if (highlight == nullptr) {
        return;
    }
    // Assigns the whole flag word, so other flags of the highlight are lost as well.
    highlight->flags = state != 0 ? (kUiVisible | kUiEnabled) : 0u;
    if (UiLabel* const label = asLabel(highlight->nextSibling())) {
        label->font = fontOf(state != 0 ? uiid::font::kHighlight : uiid::font::kLabel);
    }
}

UiElement* buildPopupList(const char16_t* const* texts, int first, int font, float scale,
                          float spacing) {
    BitmapFont* const rowFont = fontOf(font);
    int n = 0;
    float widest = 0.0f;
    // The array ends at its first null entry. Rows are counted even without a font, but the width
    // is then only the margins.
    for (; texts != nullptr && texts[n] != nullptr; ++n) {
        if (rowFont != nullptr) {
            widest = std::max(widest, rowFont->measureScaled(texts[n], scale));
        }
    }
    const float lineHeight = rowFont != nullptr ? static_cast<float>(rowFont->lineHeight) : 0.0f;
    const float rowH = lineHeight * scale + spacing;
    const float w = widest + 2.0f * kPopupMargin;
    // With a line height of 20, scale 1, spacing 4 and three rows, rowH is 24 and h is 72 + 32 =
    // 104.
    const float h = rowH * static_cast<float>(n) + 2.0f * kPopupMargin;

    auto* const list = new UiElement(0.0f, 0.0f, w, h);
    auto* const group = new UiOptionGroup(list, setToggleLook, 1);
    Texture* const sheet =
        gUiResources != nullptr ? gUiResources->images.get(uiid::image::kFrameSheet) : nullptr;
    const RectF* const highlight =
        gUiResources != nullptr ? gUiResources->rects.get(uiid::rect::kRowHighlight) : nullptr;
    const float rowW = w - 2.0f * kPopupMargin;
    for (int j = 0; j < n; ++j) {
        auto* const host =
            new UiElement(kPopupMargin, rowH * static_cast<float>(j) + kPopupMargin, rowW, rowH);
        // Rows get consecutive commands: with first = 40 the third row has 42.
        host->commandId = static_cast<std::int16_t>(first + j);
        host->sticky = 1;
        // The highlight has to be added before the label, as setToggleLook finds them by position.
        host->addChild(new UiImage(0.0f, 0.0f, rowW, rowH, sheet,
                                   highlight != nullptr ? *highlight : RectF{}));
        auto* const label = new UiLabel(0.0f, 0.0f, rowW, rowH, rowFont, nullptr);
        label->style = kUiTextCentre | kUiTextMiddle | kUiTextShrink;
        label->scale = scale;
        label->maxScale = scale;
        // Copied, so the caller's texts need not outlive this call.
        label->setText(texts[j], true);
        host->addChild(label);
        list->addChild(host);
        new UiOptionItem(host, group, 0);
    }
    // Put in front of the rows, so the list's first child is the frame and not a row.
    list->insertChildFirst(buildFramePanel(w, h));
    return list;
}

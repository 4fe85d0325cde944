/*
 * Rolls one text element upward through a clipped panel: the constructor moves the element in from
 * the UI tree, update lifts it and reset returns it to the bottom edge.
 */
#include "shell/TextScrollPanel.h"

#include "assets/ui/UiIds.h"
#include "ui/UiResources.h"

TextScrollPanel::TextScrollPanel(UiElement& host) : UiElement(0.0f, 0.0f, host.w, host.h) {
    if (gUiResources) {
        text = gUiResources->trees.findElement(uiid::element::kCreditsText);
    }
    if (text) {
        if (UiElement* const owner = text->parent()) {
            owner->removeChild(text);
        }
        addChild(text);
    }
    clipRect = std::make_unique<RectF>(RectF{0.0f, 0.0f, w, h});
    scrollY = h;
    if (text) {
        text->y = h;
    }
    host.addChild(this);
}

void TextScrollPanel::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    if (!text) {
        return;
    }
    scrollY -= kRiseRate * float(elapsedMs);
    // A 900 px text in a 480 px panel covers 1380 px, about 43 s, before it wraps.
    if (scrollY < -text->h) {
        scrollY = h;
    }
    text->y = scrollY;
}

void TextScrollPanel::reset() {
    UiElement::reset();
    scrollY = h;
    if (text) {
        text->y = h;
    }
}

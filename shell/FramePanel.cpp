/*
 * Builds a popup background from nine pictures that share one sheet. The corner rects fix the
 * border sizes, the middle takes what is left, and a table of places is then turned into child
 * images of one panel.
 */
#include "shell/FramePanel.h"

#include "assets/ui/UiIds.h"
#include "ui/UiElements.h"
#include "ui/UiResources.h"

namespace {

// A missing rect comes back with zero size, so its piece takes no room and the middle grows to
// fill it.
RectF rectOf(int n) {
    const RectF* const r = gUiResources != nullptr ? gUiResources->rects.get(n) : nullptr;
    return r != nullptr ? *r : RectF{};
}

} // namespace

UiElement* buildFramePanel(float w, float h) {
    namespace rect = uiid::rect;
    auto* const panel = new UiElement(0.0f, 0.0f, w, h);
    Texture* const sheet =
        gUiResources != nullptr ? gUiResources->images.get(uiid::image::kFrameSheet) : nullptr;
    const RectF topLeft = rectOf(rect::kFrameTopLeft);
    const RectF topRight = rectOf(rect::kFrameTopRight);
    const RectF bottomLeft = rectOf(rect::kFrameBottomLeft);
    // The middle spans what the left and right (top and bottom) pieces leave.
    const float mw = w - topRight.w - topLeft.w;
    // A panel 200 high with corners 20 and 30 high leaves 150 for the middle.
    const float mh = h - bottomLeft.h - topLeft.h;
    struct Piece {
        int rect;
        float x, y, w, h;
    };
    const RectF top = rectOf(rect::kFrameTop);
    const RectF bottom = rectOf(rect::kFrameBottom);
    const RectF bottomRight = rectOf(rect::kFrameBottomRight);
    const RectF left = rectOf(rect::kFrameLeft);
    const RectF right = rectOf(rect::kFrameRight);
    // The right column is placed by the top right corner's width and the bottom row by the bottom
    // left corner's height, so the pieces meet when corners sharing a side match in size.
    const Piece pieces[] = {
        {rect::kFrameTopLeft, 0.0f, 0.0f, topLeft.w, topLeft.h},
        {rect::kFrameTopRight, w - topRight.w, 0.0f, topRight.w, topRight.h},
        {rect::kFrameTop, topLeft.w, 0.0f, mw, top.h},
        {rect::kFrameBottomLeft, 0.0f, h - bottomLeft.h, bottomLeft.w, bottomLeft.h},
        {rect::kFrameBottomRight, w - topRight.w, h - bottomLeft.h, bottomRight.w, bottomRight.h},
        {rect::kFrameBottom, topLeft.w, h - bottomLeft.h, mw, bottom.h},
        {rect::kFrameLeft, 0.0f, topLeft.h, left.w, mh},
        {rect::kFrameRight, w - topRight.w, topLeft.h, right.w, mh},
        {rect::kFrameCentre, topLeft.w, topLeft.h, mw, mh},
    };
    for (const Piece& p : pieces) {
        panel->insertChildFirst(new UiImage(p.x, p.y, p.w, p.h, sheet, rectOf(p.rect)));
    }
    return panel;
}

/*
 * Draws a text in a rimmed box near the mouse, kept on the screen by moving it sideways or
 * flipping it above the mouse. drawTooltip doesn't read the shared text pointer: its caller passes
 * the text in. Box, rim and text are painted in that order, each over the last.
 */
#include "shell/Tooltip.h"

#include "assets/ui/UiIds.h"
#include "platform/InputState.h"
#include "platform/Renderer.h"
#include "ui/BitmapFont.h"
#include "ui/UiResources.h"

const char16_t* gTooltipText = nullptr;

namespace {

constexpr ColorRGBA kBoxColour = 0xC0000000;
constexpr ColorRGBA kRimColour = 0xFFFFFFFF;
constexpr float kBelowMouse = 38.0f;
constexpr float kAboveMouse = 28.0f;
constexpr float kPadding = 8.0f;

// Counts 16-bit units up to the terminating zero, so text must not be null; a surrogate pair
// counts as two.
int textLength(const char16_t* text) {
    int n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// Where a tooltip stands: the text's pen position and the box around it.
struct TooltipPlace {
    float textX = 0.0f;
    float textY = 0.0f;
    float boxX = 0.0f;
    float boxY = 0.0f;
    float boxW = 0.0f;
    float boxH = 0.0f;
};

// With a 640 x 480 screen, the mouse at 630, 470 and 10 characters 80 px wide and 16 px high, the
// box starts at 617, 500 and is 96 x 32. It ends 73 px too far right, so it moves to x 544, and
// too low, so the text goes to y 442 and the box to 434.
TooltipPlace placeTooltip(int mouseX, int mouseY, int length, float textWidth, float lineHeight,
                          float screenW, float screenH) {
    TooltipPlace p;
    // Half the number of characters, not half the width: short texts stand nearly centred.
    p.textX = static_cast<float>(mouseX) - static_cast<float>(length) * 0.5f;
    p.textY = static_cast<float>(mouseY) + kBelowMouse;
    p.boxW = textWidth + 2.0f * kPadding;
    p.boxH = lineHeight + 2.0f * kPadding;
    p.boxX = p.textX - kPadding;
    p.boxY = p.textY - kPadding;
    if (p.boxX < 0.0f) {
        p.textX -= p.boxX;
        p.boxX = 0.0f;
    } else if (p.boxX + p.boxW > screenW) {
        const float shift = p.boxX + p.boxW - screenW;
        p.textX -= shift;
        p.boxX -= shift;
    }
    if (p.boxY < 0.0f) {
        p.textY -= p.boxY;
        p.boxY = 0.0f;
    } else if (p.boxY + p.boxH > screenH) {
        // Measured afresh from the mouse: shifting the box up just enough, as is done sideways,
        // could lay it over the mouse.
        p.textY = static_cast<float>(mouseY) - kAboveMouse;
        p.boxY = p.textY - kPadding;
    }
    return p;
}

} // namespace

const char16_t* tooltipText() {
    return gTooltipText;
}

void setTooltipText(const char16_t* text) {
    gTooltipText = text;
}

void drawTooltip(Renderer& renderer, const char16_t* text, int length) {
    if (text == nullptr || length == 0 || gUiResources == nullptr) {
        return;
    }
    const BitmapFont* const font = gUiResources->fonts.get(uiid::font::kTooltip);
    if (font == nullptr) {
        return;
    }
    // Counted before placing, because the count also sets how far left the text moves.
    if (length < 0) {
        length = textLength(text);
        if (length == 0) {
            return;
        }
    }
    const int mouseX = gInput ? gInput->mouseX : 0;
    const int mouseY = gInput ? gInput->mouseY : 0;
    const TooltipPlace p =
        placeTooltip(mouseX, mouseY, length, static_cast<float>(font->measurePrefix(text, length)),
                     static_cast<float>(font->lineHeight), static_cast<float>(renderer.width),
                     static_cast<float>(renderer.height));
    const float bx = p.boxX;
    const float by = p.boxY;
    const float bw = p.boxW;
    const float bh = p.boxH;
    renderer.fillRectColor(kBoxColour, bx, by, bw, bh);
    renderer.setColor(kRimColour);
    renderer.drawLine(bx + 1.0f, by + 2.0f, bx + bw - 1.0f, by + 2.0f);
    renderer.drawLine(bx + 1.0f, by + bh - 1.0f, bx + bw - 2.0f, by + bh - 1.0f);
    renderer.drawLine(bx + 1.0f, by + 1.0f, bx + 1.0f, by + bh - 1.0f);
    renderer.drawLine(bx + bw - 2.0f, by + 1.0f, bx + bw - 2.0f, by + bh - 1.0f);
    font->drawTextScaled(&renderer, text, p.textX, p.textY, 1.0f, length);
}

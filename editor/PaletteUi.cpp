/*
 * Looks up elements, labels and texts of the UI definition for the palette panels and draws the
 * ground of a palette cell. The lookups give null or an empty text without gUiResources, so
 * callers test the result and not the global. Cell colours keep rgb and alpha apart until
 * paletteCellColour joins them, and withUiAlpha then fades the result.
 */
#include "editor/PaletteUi.h"

#include "assets/ui/UiIds.h"
#include "ui/UiElement.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

constexpr ColorRGBA kChosenCell = 0x00FFFF80u;
constexpr ColorRGBA kWhite = 0x00FFFFFFu;
constexpr int kLitAlpha = 192;
constexpr int kPlainAlpha = 64;
constexpr float kBlankInset = 4.0f;

} // namespace

UiElement* paletteElement(int id) {
    return gUiResources ? gUiResources->trees.findElement(id) : nullptr;
}

UiLabel* paletteLabel(int id) {
    return asLabel(paletteElement(id));
}

const char16_t* paletteText(int n) {
    const char16_t* text = gUiResources ? gUiResources->strings.get(n) : nullptr;
    return text ? text : u"";
}

void showPaletteElement(UiElement* element, bool shown) {
    if (!element)
        return;
    if (shown)
        element->flags |= kUiVisible | kUiEnabled;
    else
        element->flags &= ~(kUiVisible | kUiEnabled);
}

ColorRGBA withUiAlpha(ColorRGBA colour, int uiAlpha) {
    // Only the top byte is scaled: alpha 192 at UI alpha 128 gives 192 * 128 / 256 = 96, and 256
    // leaves it as it is. Above 256 the product could pass 255 and lose its high bits in the
    // shift.
    const std::uint32_t a = (colour >> 24) * std::uint32_t(uiAlpha) / 256u;
    return (colour & 0x00FFFFFFu) | (a << 24);
}

ColorRGBA paletteCellColour(CellLook look, int uiAlpha) {
    switch (look) {
    case CellLook::Chosen:
        return withUiAlpha(kChosenCell | (ColorRGBA(kLitAlpha) << 24), uiAlpha);
    case CellLook::Hovered:
        return withUiAlpha(kWhite | (ColorRGBA(kLitAlpha) << 24), uiAlpha);
    case CellLook::Plain:
        break;
    }
    return withUiAlpha(kWhite | (ColorRGBA(kPlainAlpha) << 24), uiAlpha);
}

void drawPaletteCell(Renderer& renderer, const RectF& cell, CellLook look, bool blank,
                     int uiAlpha) {
    renderer.fillRectColor(paletteCellColour(look, uiAlpha), cell.x, cell.y, cell.w, cell.h);
    if (!blank || !gUiResources)
        return;
    // An 84 x 63 cell gives a 76 x 55 picture; without the image the fill alone stays.
    if (Texture* image = gUiResources->images.get(uiid::image::kPaletteBlankCell))
        renderer.drawImageRectTinted(image, withUiAlpha(0xFFFFFFFFu, uiAlpha),
                                     RectF{cell.x + kBlankInset, cell.y + kBlankInset,
                                           cell.w - 2.0f * kBlankInset,
                                           cell.h - 2.0f * kBlankInset});
}

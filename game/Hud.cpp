/*
 * Draws the two rows of power-up icons and then the banner with a power-up's name, reading icon
 * and banner state from globals that it does not change. Opacity comes from two small functions of
 * the icon's fade and the banner's timer. A missing image sheet or font leaves out just the part
 * that needs it.
 */
#include "game/Hud.h"

#include "game/PowerUp.h"
#include "platform/Renderer.h"
#include "ui/BitmapFont.h"

#include <algorithm>
#include <cstdio>

namespace {

HudResources gHud;

ColorRGBA withAlpha(ColorRGBA rgb, float alpha) {
    const int a = std::clamp(int(alpha * 255.0f), 0, 255);
    return ColorRGBA(a) << 24 | (rgb & 0xFFFFFFu);
}

} // namespace

void setHudResources(const HudResources& resources) {
    gHud = resources;
}

float powerUpIconAlpha(const PowerUpIcon& icon) {
    // An active icon appears as fade runs down (0.25 left gives 0.75), while an inactive one
    // vanishes with it (0.25 gives 0.25).
    if (icon.fade > 0.0f)
        return icon.active ? 1.0f - icon.fade : icon.fade;
    return 1.0f;
}

float powerUpBannerAlpha(float timer) {
    if (timer < 1.0f)
        return timer;
    if (timer <= 4.0f)
        return 1.0f;
    // A timer of 4.5 gives 0.5. Past 5 the result is negative, which withAlpha clamps to 0.
    return 1.0f - (timer - 4.0f);
}

void drawPowerUpIcon(Renderer& renderer, const PowerUpIcon& icon) {
    const float alpha = powerUpIconAlpha(icon);
    if (gHud.iconSheet && icon.type >= 0 && icon.type < kPowerUpTypeCount) {
        const PowerUpType& type = gPowerUpTypes[icon.type];
        const RectF source{float(type.iconColumn * 48), float(type.iconRow * 48), 48.0f, 48.0f};
        renderer.drawImageRectRegionTinted(gHud.iconSheet, withAlpha(0xFFFFFFu, alpha),
                                           RectF{icon.x - 24.0f, icon.y - 24.0f, 48.0f, 48.0f},
                                           source);
    }
    if (!icon.showCount || icon.remaining < 0.0f || !gHud.countFont)
        return;
    char narrow[16];
    // The fraction is cut off, not rounded: 7.9 shows as 07.
    std::snprintf(narrow, sizeof narrow, "%02d", int(icon.remaining));
    char16_t text[16] = {};
    // Digits can be widened one by one, and the zeroed array keeps the text terminated.
    for (int i = 0; narrow[i] && i < 15; ++i)
        text[i] = char16_t(narrow[i]);
    const float w = float(gHud.countFont->measure(text));
    const ColorRGBA dark = icon.fade > 0.0f ? withAlpha(0x202020u, alpha) : 0xFF202020u;
    // The dark copy goes first, two units right of and below the white one, so that the white text
    // lies over its shadow.
    gHud.countFont->drawTextColored(&renderer, dark, text, icon.x - w / 2.0f + 1.0f,
                                    icon.y + 25.0f, 15);
    gHud.countFont->drawTextColored(&renderer, withAlpha(0xFFFFFFu, alpha), text,
                                    icon.x - w / 2.0f - 1.0f, icon.y + 23.0f, 15);
}

void drawPowerUpHud(Renderer* renderer) {
    if (!renderer)
        return;
    for (const auto* row : {&gLeftIcons, &gRightIcons})
        for (const std::unique_ptr<PowerUpIcon>& icon : *row)
            if (icon)
                drawPowerUpIcon(*renderer, *icon);
    if (gPowerUpBannerTimer <= 0.0f || !gHud.bannerFont)
        return;
    if (gPowerUpBannerType < 0 || gPowerUpBannerType >= kPowerUpTypeCount)
        return;
    const char16_t* name = gPowerUpTypes[gPowerUpBannerType].name;
    if (!name)
        return;
    const float w = float(gHud.bannerFont->measure(name));
    gHud.bannerFont->drawTextColored(renderer,
                                     withAlpha(0xFFFFFFu, powerUpBannerAlpha(gPowerUpBannerTimer)),
                                     name, 400.0f - w / 2.0f, 560.0f, 256);
}

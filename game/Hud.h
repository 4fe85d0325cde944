#pragma once

#include "core/Math.h"

class BitmapFont;
class Renderer;
class Texture;
struct PowerUpIcon;

// The power-up HUD drawn over play: the two rows of icons of the active power-ups with their
// countdowns, and the name banner of the last power-up caught.

// What the HUD draws with, given by the play build (UI image 17, UI fonts 3 and 1); not owned.
// A missing texture or font leaves that part out.
struct HudResources {
    Texture* iconSheet = nullptr; // 48 x 48 cells by column and row of the power-up table
    const BitmapFont* countFont = nullptr;
    const BitmapFont* bannerFont = nullptr;
};
void setHudResources(const HudResources& resources);

// The icon's opacity: while it fades, 1 - fade when active (fading in) else fade (fading out);
// 1 once the fade is over.
float powerUpIconAlpha(const PowerUpIcon& icon);
// The banner's opacity for the seconds it still shows: fading in over the first second, holding,
// fading out over the last.
float powerUpBannerAlpha(float timer);
// One icon: its cell of the icon sheet at (x - 24, y - 24)-(x + 24, y + 24) in white with its
// opacity, and (when shown and not negative) its count "%02d" centred below it over a dark copy.
void drawPowerUpIcon(Renderer& renderer, const PowerUpIcon& icon);
// Every icon of both rows, then the banner while its timer runs: the power-up's name centred at
// y 560. Nothing without a renderer.
void drawPowerUpHud(Renderer* renderer);

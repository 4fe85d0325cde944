/*
 * Pins the opacity curves of power-up icons and banners and the single image call an icon makes.
 * The icon lists and HUD resources are global, so the drawing test empties and resets them around
 * its use.
 */
#include "game/Hud.h"
#include "game/PowerUp.h"
#include "render/Texture.h"
#include "tools/recording_renderer/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PowerUpHud, IconAndBannerOpacity) {
    struct Case {
        bool active;
        float fade;
        float alpha;
    };
    // An active icon shows 1 - fade and an inactive one shows fade itself, except that a negative
    // fade there gives full opacity.
    for (const Case& c : {Case{true, 0.25f, 0.75f}, Case{false, 0.25f, 0.25f},
                          Case{true, 0.0f, 1.0f}, Case{false, -0.5f, 1.0f}}) {
        PowerUpIcon icon;
        icon.active = c.active;
        icon.fade = c.fade;
        EXPECT_FLOAT_EQ(powerUpIconAlpha(icon), c.alpha);
    }
    // The banner ramps up over the first unit, stays at 1 and falls again past 4: 4.75 gives 1 -
    // 0.75 = 0.25.
    EXPECT_FLOAT_EQ(powerUpBannerAlpha(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(powerUpBannerAlpha(2.5f), 1.0f);
    EXPECT_FLOAT_EQ(powerUpBannerAlpha(4.0f), 1.0f);
    EXPECT_FLOAT_EQ(powerUpBannerAlpha(4.75f), 0.25f);
}

TEST(PowerUpHud, IconsDrawTheirCellOfTheSheetAroundTheirPlace) {
    RecordingRenderer renderer;
    std::unique_ptr<Texture> sheet(createTexture(256, 256, nullptr));
    HudResources resources;
    resources.iconSheet = sheet.get();
    setHudResources(resources);
    gLeftIcons.clear();
    gRightIcons.clear();
    auto icon = std::make_unique<PowerUpIcon>();
    icon->type = 18;
    icon->x = 100.0f;
    icon->y = 50.0f;
    icon->fade = 0.5f;
    icon->active = true;
    gRightIcons.push_back(std::move(icon));
    drawPowerUpHud(&renderer);
    const auto calls = renderer.callsNamed("drawImageRectRegionTinted");
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<float>& v = calls[0].values;
    ASSERT_EQ(v.size(), 8u);
    // A 48-unit cell centred on (100, 50) starts at 100 - 24 = 76 and 50 - 24 = 26.
    EXPECT_FLOAT_EQ(v[0], 76.0f);
    EXPECT_FLOAT_EQ(v[1], 26.0f);
    EXPECT_FLOAT_EQ(v[2], 48.0f);
    EXPECT_FLOAT_EQ(v[4], float(gPowerUpTypes[18].iconColumn * 48));
    EXPECT_FLOAT_EQ(v[5], float(gPowerUpTypes[18].iconRow * 48));
    EXPECT_EQ(calls[0].colours[0], 0x7FFFFFFFu);
    gRightIcons.clear();
    drawPowerUpHud(nullptr);
    // The sheet belongs to this test, so the global resources must let go of it before it is
    // destroyed.
    setHudResources(HudResources{});
}

} // namespace

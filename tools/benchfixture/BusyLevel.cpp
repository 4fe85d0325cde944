#include "tools/benchfixture/BusyLevel.h"

#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/PlayField.h"
#include "game/PowerUp.h"
#include "level/BlockTextureNames.h"
#include "level/Level.h"
#include "level/LevelElement.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// One bed: 5 x 5 bricks of one shape and material over a 5 x 5 square, 0.9 wide with even gaps.
constexpr int kBedSide = 5;
constexpr float kBedWidth = 5.0f;
constexpr float kBrickWidth = 0.9f;
// The beds' centres: three across the field, two deep, clear of the bat's side (z -6).
constexpr float kBedX[3] = {-5.25f, 0.0f, 5.25f};
constexpr float kBedZ[2] = {-1.75f, 4.0f};

struct Bed {
    std::uint16_t lowerType, upperType;
    const char* lowerMaterial;
    const char* upperMaterial;
};

// Block type ids of the built-in table: 1 cube, 2 wedge up, 12 cylinder up on the floor; 9
// pyramid up, 5 sphere, 6 hemisphere up, 4 wedge side, 48 square corner wedge up, 14 cylinder
// quarter up on top.
constexpr Bed kBeds[6] = {
    {1, 9, "pirates", "blue_glass"},    {12, 5, "rock1", "yellow_glass"},
    {1, 6, "wood_plank", "cyan_glass"}, {2, 4, "crate_wood", "pirates"},
    {12, 48, "rock1", "green_glass"},   {1, 14, "wood_plank", "red_glass"},
};

// The id of a built-in block material by its texture name (texture i is material i + 1).
std::uint16_t materialNamed(const char* name) {
    const auto& names = blockTextureNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (std::strcmp(names[i], name) == 0)
            return std::uint16_t(i + 1);
    assert(!"a busy-level material is missing from the built-in table");
    return 1;
}

LevelElement* addBed(Level& level, std::uint16_t type, const char* material, float x, float y,
                     float z, const LevelElement* standsOn) {
    std::unique_ptr<LevelElement> e(new LevelElement());
    e->type = type;
    e->material = materialNamed(material);
    e->nx = kBedSide;
    e->ny = 1;
    e->nz = kBedSide;
    e->brickSize = Vec3{kBrickWidth, 1.0f, kBrickWidth};
    e->extent = Vec3{kBedWidth, 1.0f, kBedWidth};
    e->position = Vec3{x, y, z};
    e->link = standsOn ? standsOn->id : 0;
    LevelElement* const raw = e.get();
    level.append(std::move(e));
    return raw;
}

// Capsules of power-ups that keep the field busy without ending the level: fire (particles),
// big ball, homing and the shield.
constexpr int kCapsuleTypes[kBusyCapsules] = {kFireBall, kBigBall, kHomingBall, kShield};

} // namespace

void buildBusyLevel(Level& level) {
    level.clear();
    level.setTheme(kBusyTheme);
    level.backdrop = kBusyBackdrop;
    int bed = 0;
    for (const float z : kBedZ) {
        for (const float x : kBedX) {
            const Bed& b = kBeds[bed++];
            const LevelElement* lower =
                addBed(level, b.lowerType, b.lowerMaterial, x, 0.0f, z, nullptr);
            addBed(level, b.upperType, b.upperMaterial, x, 1.0f, z, lower);
        }
    }
}

bool livenBusyLevel() {
    if (!gPlayField || !gBat || !gBat->heldBalls.head || gPlayField->ballCount != 0)
        return false;
    // Placed as for a frame first: a bat just made stands behind the bat line, and a ball
    // launched from there would be behind it too, where the multi-ball power-up splits none.
    gBat->placeForFrame();
    gBat->launchHeldBalls();
    for (int split = 0; split < 3 && gPlayField->ballCount < kBusyBalls; ++split)
        multiBall();
    if (gPlayField->ballCount != kBusyBalls)
        return false;
    for (int i = 0; i < kBusyCapsules; ++i) {
        const Vec3 above{kBedX[i % 3], 6.0f + float(i), kBedZ[i % 2]};
        gPlayField->addCapsule(std::make_unique<PowerUpCapsule>(kCapsuleTypes[i], above));
    }
    return true;
}

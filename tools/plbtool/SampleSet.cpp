#include "tools/plbtool/SampleSet.h"

#include "level/BlockIds.h"
#include "level/LevelSet.h"

#include <cstdint>

namespace {

LevelElement* addBricks(Level& level, const Vec3& at, std::int16_t nx, std::int16_t ny,
                        std::int16_t nz, std::uint16_t material, float heading = 0.0f) {
    auto e = std::make_unique<LevelElement>();
    e->type = 1;
    e->material = material;
    e->nx = nx;
    e->ny = ny;
    e->nz = nz;
    e->brickSize = {1.0f, 0.5f, 1.0f};
    e->extent = {float(nx), 0.5f * float(ny), float(nz)};
    e->position = at;
    e->setHeading(heading);
    LevelElement* raw = e.get();
    level.insertByHeight(std::move(e), false);
    return raw;
}

} // namespace

std::unique_ptr<LevelSet> makeSampleLevelSet() {
    auto set = std::make_unique<LevelSet>();
    set->setName(u"Sample");
    auto level = std::make_unique<Level>();
    level->setName(u"Rails and huts");
    level->loaded = true;
    level->setTheme(5);
    // Every level carries a preview picture: a plain sky-to-ground gradient stands in for one.
    level->preview.width = 128;
    level->preview.height = 96;
    level->preview.pixels = std::make_unique<std::uint32_t[]>(128 * 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            // Bytes R, G, B, A.
            const std::uint32_t g = std::uint32_t(80 + y);
            level->preview.pixels[std::size_t(y * 128 + x)] =
                0xFF000000u |
                (y < 48 ? 0xE0u << 16 | g << 8 | 0x60u : 0x40u << 16 | g << 8 | 0x30u);
        }

    // Walls of bricks at the back and on the right.
    addBricks(*level, {1.0f, 0.0f, 5.0f}, 8, 3, 1, 4);
    addBricks(*level, {6.0f, 0.0f, 1.0f}, 1, 2, 5, 12);
    addBricks(*level, {-1.0f, 1.5f, 5.0f}, 3, 1, 1, 20);

    // A Rail Target that locks the hut.
    LevelElement* target = addBricks(*level, {3.0f, 0.0f, 2.0f}, 1, 1, 1, 0);
    target->type = kRailTargetType;
    target->hutLink = 1;

    // The hut on the left, its track running towards the back and ending in a pulsing hoop.
    auto hut = std::make_unique<Hut>();
    hut->position = {-5.0f, 0.0f, -1.0f};
    hut->path.insert(0, {0.0f, 0.0f, 0.0f});
    hut->path.insert(1, {0.0f, 1.0f, 3.0f});
    hut->path.insert(2, {2.0f, 1.5f, 6.0f});
    hut->path.points[0].heading = 0;
    hut->path.points[1].heading = 10;
    hut->path.points[2].heading = 60;
    hut->endKind = 2;
    hut->path.points[2].kind = 2;
    hut->colourA = 0xFFE0E0F0u;
    hut->colourB = 0xFFB07840u;
    level->addHut(std::move(hut));

    // A second hut that nothing locks: its door stands open; its track ends in two hoops.
    auto open = std::make_unique<Hut>();
    open->position = {3.5f, 0.0f, -4.0f};
    open->path.insert(0, {0.0f, 0.0f, 0.0f});
    open->path.insert(1, {2.0f, 0.5f, 0.5f});
    open->path.insert(2, {3.0f, 1.0f, 3.0f});
    open->path.points[0].heading = 70;
    open->path.points[1].heading = 60;
    open->path.points[2].heading = 0;
    open->endKind = 3;
    open->path.points[2].kind = 3;
    level->addHut(std::move(open));

    // A rail across the middle with one car carrying a group of two bricks.
    LevelElement* left = addBricks(*level, {-2.5f, 1.0f, 0.0f}, 1, 1, 1, 30);
    LevelElement* right = addBricks(*level, {-1.5f, 1.0f, 0.0f}, 1, 1, 1, 31);
    left->flags = 1;
    right->flags = 1;
    auto group = std::make_unique<ElementGroup>();
    group->toggleMember(left, false);
    group->toggleMember(right, false);
    group->storeRelativeTransform();
    ElementGroup* carried = group.get();
    level->addGroup(std::move(group), false, false);
    auto rail = std::make_unique<Rail>();
    rail->position = {0.0f, 1.0f, 0.0f};
    rail->path.insert(0, {-3.0f, 0.0f, 0.0f});
    rail->path.insert(1, {3.0f, 0.0f, -2.0f});
    rail->path.points[0].heading = 90;
    rail->path.points[1].heading = 120;
    rail->speed = 7;
    RailCar* car = rail->addCar();
    car->position = 0.0f;
    car->attach(carried);
    level->addRail(std::move(rail));

    set->setLevelAt(0, std::move(level));
    return set;
}

#include "game/BlockHulls.h"
#include "game/PlayCatalogue.h"
#include "game/PlayField.h"
#include "game/PlaySeams.h"
#include "level/BlockIds.h"
#include "level/Hut.h"
#include "level/Level.h"
#include "level/LevelElement.h"
#include "level/Rail.h"
#include "level/RailCarRunner.h"

#include <cmath>
#include <unordered_map>

namespace {

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Elements made in code (the editor, tests) are not checked by a file reader: a field that is
// not a number would put every body made from it out of reach of every test.
bool elementIsFinite(const LevelElement& e) {
    return finite(e.position) && finite(e.extent) && finite(e.brickSize) &&
           std::isfinite(e.heading) && std::isfinite(e.rowBase);
}

// The runner of the first rail car that carries the element or one of its enclosing groups.
RailCarRunner* carrierOf(const PlayField& field, const Level& level, const LevelElement& element) {
    for (const Rail* rail = level.rails; rail; rail = rail->next) {
        for (const LevelElement* e = &element; e; e = e->parent) {
            const int k = rail->carIndexOf(e);
            if (k > 0) {
                const RailCar* car = rail->carAt(k - 1);
                return car ? field.findRailCarRunner(rail, car) : nullptr;
            }
        }
    }
    return nullptr;
}

} // namespace

BuildReport buildWorldFromLevel() {
    return buildWorldFromLevel(*gPlayField, currentLevel());
}

BuildReport buildWorldFromLevel(PlayField& field, const Level* level) {
    BuildReport report;
    field.clear();
    if (!level)
        return report;
    const PlaySeams& seams = playSeams();

    // Rail cars that carry something. A rail of fewer than two points has no track to run on.
    for (const Rail* rail = level->rails; rail; rail = rail->next) {
        if (rail->path.count < 2)
            continue;
        for (const RailCar* car = rail->cars; car; car = car->next) {
            if (car->carriedCount() == 0)
                continue;
            std::unique_ptr<RailCarRunner> runner(new RailCarRunner());
            runner->start(*rail, *car);
            field.addRailCarRunner(std::move(runner));
        }
    }

    // Playing copies of the huts, numbered as in the level.
    for (const Hut* hut = level->huts; hut; hut = hut->next) {
        std::unique_ptr<Hut> copy = hut->clone();
        copy->preparePlay();
        if (seams.drawing)
            seams.drawing->buildHutVisuals(*copy);
        field.addHut(std::move(copy));
    }

    // One body per brick.
    const PlayCatalogue* catalogue = playCatalogue();
    const PlayBlockType* boxType = catalogue ? catalogue->blockTypeById(1) : nullptr;
    const PlayBlockType* triangularType = catalogue ? catalogue->blockTypeById(4) : nullptr;
    for (const LevelElement* e = level->elements; e; e = e->next) {
        if (e->isGroup())
            continue;
        const PlayBlockType* type = catalogue ? catalogue->blockTypeById(e->type) : nullptr;
        const PlayBlockMaterial* material =
            catalogue && e->material != 0 ? catalogue->blockMaterialById(e->material) : nullptr;
        const PlayBlockType* hullType = type;
        if (!(material && !material->breakable))
            hullType = type && type->sizeClass == 2 ? triangularType : boxType;
        if (!type || !hullType || !hullType->hull || !elementIsFinite(*e)) {
            ++report.elementsSkipped;
            continue;
        }
        // Counts are stored signed: a negative count makes no bricks.
        const int nx = e->nx > 0 ? e->nx : 0;
        const int ny = e->ny > 0 ? e->ny : 0;
        const int nz = e->nz > 0 ? e->nz : 0;
        RailCarRunner* runner = carrierOf(field, *level, *e);
        const float rh = e->brickSize.y - e->rowBase;
        const float radians = e->heading * 0.017453292f;
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        const bool breakable = !isBumperType(e->type) && (!material || material->breakable);
        const long bricks = long(nx) * long(ny) * long(nz);
        long made = 0;
        // Rows from the bottom, then z, x fastest; nothing beyond the body bound.
        for (int i = 0; i < ny && report.bodies < kMaxLevelBodies; ++i) {
            for (int j = 0; j < nz && report.bodies < kMaxLevelBodies; ++j) {
                for (int k = 0; k < nx && report.bodies < kMaxLevelBodies; ++k) {
                    // The element's own brick grid (gaps share out what the bricks leave of
                    // the extent), so play puts bricks where the editor draws them.
                    const float ox = e->brickOffsetX(k);
                    const float oz = e->brickOffsetZ(j);
                    const Vec3 at{e->position.x + ox * c + oz * s,
                                  e->position.y + e->rowBase + float(i) * rh,
                                  e->position.z - ox * s + oz * c};
                    std::unique_ptr<BlockBody> body = placeBlockBody(
                        *hullType->hull, e->brickSize.x, rh, e->brickSize.z, e->heading, true);
                    body->blockType = type;
                    body->material = material;
                    body->tint = e->tint;
                    body->position = at;
                    body->restHeight = at.y;
                    body->radialNormals = type->radialNormals;
                    body->setHeading(e->heading);
                    body->supportIndex = std::int32_t(e->link);
                    body->tableIndex = std::int32_t(e->id);
                    body->breakable = breakable;
                    BlockBody* placed = field.addBlock(std::move(body));
                    ++report.bodies;
                    ++made;
                    if (runner)
                        runner->attachBlock(placed);
                    if (e->type == kRailTargetType) {
                        if (Hut* hut = field.hutAt(e->hutLink)) {
                            hut->addTarget(field);
                            placed->hutLink = e->hutLink;
                        }
                    }
                }
            }
        }
        report.bricksLeftOut += bricks - made;
    }

    // Huts that nothing locks open at once.
    for (const auto& hut : field.huts) {
        if (hut->targetCount == 0) {
            hut->addBody(field, false);
            hut->openDoorway(field);
        }
    }

    // Support links: while linking, supportIndex holds the element id a brick stands on and
    // tableIndex the brick's own element id. The support is the first brick of that element in
    // list order, which is its element's last-made brick (the top row's last).
    if (gBlockSupportTable.size() < std::size_t(field.blockCount))
        gBlockSupportTable.resize(std::size_t(field.blockCount), nullptr);
    std::unordered_map<std::int32_t, BlockBody*> firstOfElement;
    for (BlockBody* b = field.blocks.head; b; b = b->next)
        if (b->tableIndex != 0)
            firstOfElement.emplace(b->tableIndex, b);
    std::unordered_map<BlockBody*, BlockBody*> supportOf;
    for (BlockBody* b = field.blocks.head; b; b = b->next) {
        if (b->supportIndex == 0)
            continue;
        const auto found = firstOfElement.find(b->supportIndex);
        if (found != firstOfElement.end() && found->second != b) {
            supportOf[b] = found->second;
            b->supportOffset = b->position.y - found->second->position.y;
        }
    }
    int n = 0;
    for (BlockBody* b = field.blocks.head; b; b = b->next, ++n) {
        gBlockSupportTable[std::size_t(n)] = b;
        b->tableIndex = n;
    }
    for (BlockBody* b = field.blocks.head; b; b = b->next) {
        const auto found = supportOf.find(b);
        b->supportIndex = found == supportOf.end() ? 0 : found->second->tableIndex + 1;
    }

    // The walls: floor, ceiling, left, right, back.
    const BoundaryPlane planes[5] = {
        {{0.0f, 1.0f, 0.0f}, 0.0f, nullptr},   {{0.0f, -1.0f, 0.0f}, -10.0f, nullptr},
        {{1.0f, 0.0f, 0.0f}, -8.0f, nullptr},  {{-1.0f, 0.0f, 0.0f}, -8.0f, nullptr},
        {{0.0f, 0.0f, -1.0f}, -8.0f, nullptr},
    };
    for (const BoundaryPlane& plane : planes)
        field.addBoundaryPlane(plane);
    return report;
}

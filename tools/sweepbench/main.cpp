// sweepbench: the cost of one ball sweep (the nearest hit over every live block body and the
// five walls) against a level of 300 unit blocks: 15 across, 2 rows high, 10 deep. Three cases:
// a ball in open space (every body rejected by its bounding sphere), a ball running into the
// front of the blocks, and a ball rolling along their top.

#include "game/BlockBody.h"
#include "game/PlayCatalogue.h"
#include "game/PlayField.h"
#include "level/Level.h"
#include "level/LevelElement.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

struct BenchLevel {
    HullCatalogue catalogue;
    PlayField field;
    std::unique_ptr<Level> level{new Level()};

    BenchLevel() {
        catalogue.addBlockType(1, 1, 1, {}, {}, false);
        PlayBlockMaterial plain;
        plain.id = 1;
        catalogue.addMaterial(plain);
        setPlayCatalogue(&catalogue);
        std::unique_ptr<LevelElement> e(new LevelElement());
        e->type = 1;
        e->material = 1;
        e->nx = 15;
        e->ny = 2;
        e->nz = 10;
        e->extent = {15.0f, 2.0f, 10.0f};
        e->position = {0.0f, 0.0f, 3.0f};
        level->append(std::move(e));
        buildWorldFromLevel(field, level.get());
    }
    ~BenchLevel() {
        field.clear();
        setPlayCatalogue(nullptr);
    }
};

BenchLevel& benchLevel() {
    static BenchLevel level;
    return level;
}

// One sweep of a ball moving at 6 units per second for one 16 ms step.
void sweep(benchmark::State& state, const Vec3& centre, const Vec3& velocity) {
    BenchLevel& level = benchLevel();
    const Sphere ball{0.25f, centre};
    const Vec3 move = vec3Scaled(velocity, 0.016f);
    const std::uint64_t facesBefore = sweepFaceTestCount();
    for (auto _ : state) {
        gHitRecord.reset();
        level.field.sweepBlocks(ball, move, 0.016f);
        level.field.sweepPlanes(ball, move);
        benchmark::DoNotOptimize(gHitRecord.fraction);
    }
    state.counters["blocks"] = double(level.field.blocks.count);
    state.counters["faces/sweep"] =
        double(sweepFaceTestCount() - facesBefore) / double(state.iterations());
}

void openSpace(benchmark::State& state) {
    sweep(state, {0.0f, 3.5f, -6.0f}, {0.0f, 0.0f, 6.0f});
}
void intoTheFront(benchmark::State& state) {
    sweep(state, {0.3f, 0.5f, -2.3f}, {0.0f, 0.0f, 6.0f});
}
void alongTheTop(benchmark::State& state) {
    sweep(state, {0.3f, 2.26f, 2.0f}, {4.0f, -0.5f, 4.0f});
}

} // namespace

BENCHMARK(openSpace);
BENCHMARK(intoTheFront);
BENCHMARK(alongTheTop);

BENCHMARK_MAIN();

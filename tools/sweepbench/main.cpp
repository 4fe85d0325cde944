// sweepbench: the cost of one ball sweep (the nearest hit over the live block bodies and the five
// walls) against the benchmarks' busy level (tools/benchfixture: 300 bricks of mixed shapes in
// two layers, on the block catalogue of the built data), through the block grid and by the scan
// of every block. Three cases: a ball in open space above the bricks, a ball running into the
// front of a bed, and a ball rolling along the tops.

#include "game/BlockBody.h"
#include "game/PlayField.h"
#include "level/Level.h"
#include "render/GLRenderer.h"
#include "tools/benchfixture/data/BusyCatalogue.h"
#include "tools/benchfixture/BusyLevel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct BenchLevel {
    // The data's models are made for the OpenGL backend, as the game makes them; without a
    // device nothing is uploaded.
    GLRenderer modelRenderer{800, 600};
    BusyCatalogue catalogue;
    PlayField field;
    Level level;

    BenchLevel() {
        std::string error;
        if (!catalogue.load(benchDataDir(), error)) {
            std::fprintf(stderr, "sweepbench: %s\n", error.c_str());
            std::exit(1);
        }
        buildBusyLevel(level);
        buildWorldFromLevel(field, &level);
    }
    ~BenchLevel() { field.clear(); }
};

BenchLevel& benchLevel() {
    static BenchLevel level;
    return level;
}

// One sweep of a ball of radius 0.25 moving at `velocity` for one 16 ms step.
void sweep(benchmark::State& state, const Vec3& centre, const Vec3& velocity, bool grid) {
    BenchLevel& level = benchLevel();
    level.field.useBroadPhase = grid;
    const Sphere ball{0.25f, centre};
    const Vec3 move = vec3Scaled(velocity, 0.016f);
    const std::uint64_t facesBefore = sweepFaceTestCount();
    bool hit = false;
    for (auto _ : state) {
        gHitRecord.reset();
        hit = level.field.sweepBlocks(ball, move, 0.016f);
        level.field.sweepPlanes(ball, move);
        benchmark::DoNotOptimize(gHitRecord.fraction);
    }
    state.counters["blocks"] = double(level.field.blocks.count);
    state.counters["hit"] = hit ? 1.0 : 0.0;
    state.counters["faces/sweep"] =
        double(sweepFaceTestCount() - facesBefore) / double(state.iterations());
}

const Vec3 kOpenCentre{0.0f, 3.5f, -6.0f}, kOpenVelocity{0.0f, 0.0f, 6.0f};
const Vec3 kFrontCentre{0.3f, 0.5f, -4.55f}, kFrontVelocity{0.0f, 0.0f, 6.0f};
const Vec3 kTopCentre{4.05f, 2.255f, 3.2f}, kTopVelocity{4.0f, -0.5f, 4.0f};

} // namespace

BENCHMARK_CAPTURE(sweep, openSpace_grid, kOpenCentre, kOpenVelocity, true);
BENCHMARK_CAPTURE(sweep, openSpace_scan, kOpenCentre, kOpenVelocity, false);
BENCHMARK_CAPTURE(sweep, intoTheFront_grid, kFrontCentre, kFrontVelocity, true);
BENCHMARK_CAPTURE(sweep, intoTheFront_scan, kFrontCentre, kFrontVelocity, false);
BENCHMARK_CAPTURE(sweep, alongTheTop_grid, kTopCentre, kTopVelocity, true);
BENCHMARK_CAPTURE(sweep, alongTheTop_scan, kTopCentre, kTopVelocity, false);

BENCHMARK_MAIN();

/*
 * Times a play step on a crowded field and checks that repeated runs play alike. runBusySoak reads
 * the options and calls soakOnce kRuns times, keeping one SoakRun for each. Every soakOnce call
 * builds its own catalogue, effects and play, so the runs share none of these. The digests are
 * compared before any figure is printed, and the first run that fails ends the program with its
 * status.
 */
#include "tools/playsoak/BusySoak.h"

#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/PlayField.h"
#include "render/GLRenderer.h"
#include "tools/play_harness/HeadlessPlay.h"
#include "tools/benchfixture/BusyDigest.h"
#include "tools/benchfixture/BusyLevel.h"
#include "tools/benchfixture/data/BusyCatalogue.h"
#include "tools/common/RunSpread.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 5;

// One run's figures: the spread of a step's cost in microseconds, what the play held at most,
// and the digest chained over every step.
struct SoakRun {
    double mean = 0, median = 0, p99 = 0, max = 0;
    // Counts steps strictly above 50.0 us.
    long over50 = 0;
    long steps = 0;
    // Begins at 1 for the start made before the step loop, so three refills give 4.
    long levelStarts = 1;
    long broken = 0;
    int mostBalls = 0, mostCapsules = 0, mostParticles = 0, mostEffects = 0;
    std::uint64_t digest = 0;
};

// Plays the busy level for steps steps; 0 with out filled, or the exit status of a failure
// (printed).
int soakOnce(long steps, bool linear, SoakRun& out) {
    // Made first, so they outlive the play: the catalogue its blocks point into, the effects
    // that the play deletes when it ends.
    BusyCatalogue catalogue;
    GamePlayEffects effects;
    HeadlessPlay play;
    // The data's models and textures are made for the OpenGL backend, as the game makes them;
    // without a device nothing is uploaded, and the play draws through the harness's seams.
    GLRenderer modelRenderer(800, 600);
    std::string error;
    if (!catalogue.load(benchDataDir(), error)) {
        std::fprintf(stderr, "playsoak: %s\n", error.c_str());
        return 1;
    }
    play.useEffects(effects);
    PlayField& field = *play.harness.field;
    field.useBroadPhase = !linear;
    buildBusyLevel(*play.harness.level);
    play.start(PlayMode::WorldGame, 4, true, kFrontEndScreenId);
    if (!livenBusyLevel()) {
        std::fprintf(stderr, "playsoak: the busy level did not come to life\n");
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    std::vector<double> stepUs;
    // The space is taken up front so that the list does not grow between timed steps. The caller
    // has already refused a count of zero or less, so the cast holds.
    stepUs.reserve(std::size_t(steps));
    // The chain begins with the field as it stands before the first step, so a different starting
    // state also enters the digest.
    std::uint64_t digest = digestPlayField(field);
    long levelStarts = 1;
    long broken = 0;
    int mostBalls = 0;
    int mostEffects = 0;
    int mostCapsules = 0;
    int mostParticles = 0;
    int result = 0;
    for (long i = 0; i < steps; ++i) {
        const Clock::time_point t0 = Clock::now();
        play.step();
        // The second clock reading is taken while the argument is worked out, before push_back
        // runs. Storing the figure, the digest and the checks below are therefore not part of the
        // measured time.
        stepUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        // The previous digest is passed in, which makes the final value depend on every step and
        // not just on the last field.
        digest = digestPlayField(field, digest);
        mostBalls = std::max(mostBalls, field.ballCount);
        mostEffects = std::max(mostEffects, activeEffectCount());
        mostCapsules = std::max(mostCapsules, field.capsules.count);
        // This is the highest sum of the five counts after one step, not the sum of five separate
        // maxima.
        mostParticles = std::max(mostParticles,
                                 field.debrisParticles.count() + field.explosionParticles.count() +
                                     field.fireParticles.count() + field.streakParticles.count() +
                                     field.ringParticles.count());
        // Checked before the refill below, so the message describes the field the step left
        // behind. The step number printed counts from 0.
        const std::string failure = play.invariantFailure();
        if (!failure.empty()) {
            std::fprintf(stderr, "playsoak: busy level, step %ld: %s\n", i, failure.c_str());
            result = 1;
            break;
        }
        // The refill comes at exactly half as well as below it: with 300 bricks, when 150 are
        // left. It happens outside the timed part, so restarting the level does not show up as a
        // slow step.
        if (field.breakableCount <= kBusyBricks / 2) {
            // The counter is banked and zeroed at each refill, so no block is counted twice. If
            // 150 were broken before a refill and 20 after it, 150 is added here and 20 after the
            // loop, giving 170.
            broken += play.harness.seams.blocksDestroyed;
            play.harness.seams.blocksDestroyed = 0;
            play.screen->activate(1);
            if (!livenBusyLevel()) {
                std::fprintf(stderr,
                             "playsoak: step %ld: the busy level did not come to life "
                             "again\n",
                             i);
                result = 1;
                break;
            }
            ++levelStarts;
        }
    }
    broken += play.harness.seams.blocksDestroyed;
    // A failure inside the loop breaks out instead of returning, so this clean-up runs for it too,
    // while the play still exists.
    field.clear();
    releaseEffectResources();
    if (result != 0)
        return result;

    // Without a failure the loop ran to its end, so n equals steps and is at least 1. The
    // division, back() and the index n / 2 - 1 for an even n rely on that.
    const std::size_t n = stepUs.size();
    double total = 0.0;
    for (const double us : stepUs)
        total += us;
    out.over50 =
        long(std::count_if(stepUs.begin(), stepUs.end(), [](double us) { return us > 50.0; }));
    // From here on the list is ordered by cost and no longer by time; the median, p99 and maximum
    // are read by position.
    std::sort(stepUs.begin(), stepUs.end());
    out.mean = total / double(n);
    // With 5 samples this is index 2; with 20000 it is the mean of indexes 9999 and 10000.
    out.median = n % 2 ? stepUs[n / 2] : 0.5 * (stepUs[n / 2 - 1] + stepUs[n / 2]);
    // 20000 samples give index 19800, with 199 samples after it. The min keeps the index inside
    // the list whatever the product rounds to.
    out.p99 = stepUs[std::min(n - 1, std::size_t(double(n) * 0.99))];
    out.max = stepUs.back();
    out.steps = long(n);
    out.levelStarts = levelStarts;
    out.broken = broken;
    out.mostBalls = mostBalls;
    out.mostCapsules = mostCapsules;
    out.mostParticles = mostParticles;
    out.mostEffects = mostEffects;
    out.digest = digest;
    return 0;
}

void printSpread(const char* what, const RunSpread& s, const char* unit) {
    std::printf("  %-22s %8.2f%s (%.2f..%.2f)\n", what, s.median, unit, s.low, s.high);
}

} // namespace

int runBusySoak(int argc, char** argv) {
    long steps = 20000;
    bool linear = false;
    for (int i = 1; i < argc; ++i) {
        // main hands its arguments on unchanged, so the switch that led here turns up again and is
        // skipped.
        if (std::strcmp(argv[i], "--busy") == 0) {
            continue;
        } else if (std::strcmp(argv[i], "--linear") == 0) {
            // A trailing --steps without a value fails this chain's last test and ends in the
            // usage message.
            linear = true;
        } else if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            char* end = nullptr;
            steps = std::strtol(argv[++i], &end, 10);
            // The whole argument must be a number: "12x" stops at the x and is refused, and an
            // empty argument converts to 0 and is refused as well.
            if (!end || *end != '\0' || steps <= 0) {
                std::fprintf(stderr, "playsoak: --steps needs a positive count\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: playsoak --busy [--steps N] [--linear]\n");
            return 2;
        }
    }
    std::vector<SoakRun> runs;
    for (int run = 0; run < kRuns; ++run) {
        SoakRun r;
        if (const int failed = soakOnce(steps, linear, r); failed != 0)
            return failed;
        runs.push_back(r);
    }
    for (const SoakRun& r : runs) {
        // Comparing each run with the first is enough, since runs equal to the first are equal to
        // each other.
        if (r.digest != runs.front().digest) {
            std::fprintf(stderr,
                         "playsoak: the runs played differently: digests %016" PRIx64
                         " and %016" PRIx64 "\n",
                         runs.front().digest, r.digest);
            return 1;
        }
    }
    // The digests agree by now, so the counts printed below are taken from the first run; the
    // timings are still spread over all runs.
    const SoakRun& first = runs.front();
    std::printf("playsoak busy%s: %d runs of %ld steps, us per step, median (range):\n",
                linear ? " (linear sweep)" : "", kRuns, first.steps);
    printSpread("mean", spreadOver(runs, [](const SoakRun& r) { return r.mean; }), " us");
    printSpread("median", spreadOver(runs, [](const SoakRun& r) { return r.median; }), " us");
    // This is the spread of the runs' own p99 values, not a p99 over all their steps pooled
    // together.
    printSpread("p99", spreadOver(runs, [](const SoakRun& r) { return r.p99; }), " us");
    printSpread("max", spreadOver(runs, [](const SoakRun& r) { return r.max; }), " us");
    // The blank unit is as wide as " us", which keeps the ranges in one column.
    printSpread("steps over 50 us", spreadOver(runs, [](const SoakRun& r) { return r.over50; }),
                "   ");
    std::printf("  each run: %ld level starts, %ld blocks broken, up to %d balls, %d capsules, %d "
                "particles, %d effects; every invariant held\n",
                first.levelStarts, first.broken, first.mostBalls, first.mostCapsules,
                first.mostParticles, first.mostEffects);
    std::printf("  digest %016" PRIx64 " (every run)\n", first.digest);
    return 0;
}

#include "tools/playsoak/BusySoak.h"

#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/PlayField.h"
#include "game/PowerUp.h"
#include "render/GLRenderer.h"
#include "tests/play_support/HeadlessPlay.h"
#include "tools/benchfixture/data/BusyCatalogue.h"
#include "tools/benchfixture/BusyDigest.h"
#include "tools/benchfixture/BusyLevel.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int runBusySoak(int argc, char** argv) {
    long steps = 20000;
    bool linear = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--busy") == 0) {
            continue;
        } else if (std::strcmp(argv[i], "--linear") == 0) {
            linear = true;
        } else if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            char* end = nullptr;
            steps = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || steps <= 0) {
                std::fprintf(stderr, "playsoak: --steps needs a positive count\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: playsoak --busy [--steps N] [--linear]\n");
            return 2;
        }
    }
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
    PlaySeams seams = play.harness.seams.seams();
    seams.shell = &play.screen->shellSeam();
    seams.powerUps = &gamePowerUps();
    seams.effects = &effects;
    setPlaySeams(seams);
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
    stepUs.reserve(std::size_t(steps));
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
        stepUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        digest = digestPlayField(field, digest);
        mostBalls = std::max(mostBalls, field.ballCount);
        mostEffects = std::max(mostEffects, activeEffectCount());
        mostCapsules = std::max(mostCapsules, field.capsules.count);
        mostParticles = std::max(mostParticles,
                                 field.debrisParticles.count() + field.explosionParticles.count() +
                                     field.fireParticles.count() + field.streakParticles.count() +
                                     field.ringParticles.count());
        const std::string failure = play.invariantFailure();
        if (!failure.empty()) {
            std::fprintf(stderr, "playsoak: busy level, step %ld: %s\n", i, failure.c_str());
            result = 1;
            break;
        }
        if (field.breakableCount <= kBusyBricks / 2) {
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
    field.clear();
    releaseEffectResources();
    if (result != 0)
        return result;

    const std::size_t n = stepUs.size();
    double total = 0.0;
    for (const double us : stepUs)
        total += us;
    const long over50 =
        long(std::count_if(stepUs.begin(), stepUs.end(), [](double us) { return us > 50.0; }));
    std::sort(stepUs.begin(), stepUs.end());
    const double median = n % 2 ? stepUs[n / 2] : 0.5 * (stepUs[n / 2 - 1] + stepUs[n / 2]);
    const double p99 = stepUs[std::min(n - 1, std::size_t(double(n) * 0.99))];
    std::printf("playsoak busy%s: %ld steps, us per step: mean %.2f, median %.2f, p99 %.1f, "
                "max %.1f; %ld steps over 50 us; %ld level starts, %ld blocks broken, up to %d "
                "balls, %d capsules, %d particles, %d effects; digest %016" PRIx64
                "; every invariant held\n",
                linear ? " (linear sweep)" : "", long(n), total / double(n), median, p99,
                stepUs.back(), over50, levelStarts, broken, mostBalls, mostCapsules, mostParticles,
                mostEffects, digest);
    return 0;
}

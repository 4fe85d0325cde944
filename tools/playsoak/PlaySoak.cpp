#include "tools/playsoak/PlaySoak.h"

#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/PlayField.h"
#include "game/PowerUp.h"
#include "tests/play_support/HeadlessPlay.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int runPlaySoak(int argc, char** argv) {
    long steps = 200000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            char* end = nullptr;
            steps = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || steps <= 0) {
                std::fprintf(stderr, "playsoak: --steps needs a positive count\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: playsoak [--steps N]\n");
            return 2;
        }
    }
    // The real effects (particles move and age, effects come and go as in the game); made
    // first, so they outlive the play that deletes its effects when it ends.
    GamePlayEffects effects;
    HeadlessPlay play;
    PlaySeams seams = play.harness.seams.seams();
    seams.shell = &play.screen->shellSeam();
    seams.powerUps = &gamePowerUps();
    seams.effects = &effects;
    setPlaySeams(seams);
    play.buildBusyLevel();
    play.start(PlayMode::WorldGame, 4, true, kFrontEndScreenId);
    using Clock = std::chrono::steady_clock;
    double totalUs = 0.0;
    double maxUs = 0.0;
    long restarts = 0;
    long broken = 0;
    int mostBalls = 0;
    int mostEffects = 0;
    for (long i = 0; i < steps; ++i) {
        const Clock::time_point t0 = Clock::now();
        play.step();
        const double us =
            std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        totalUs += us;
        if (us > maxUs)
            maxUs = us;
        if (play.harness.field->ballCount > mostBalls)
            mostBalls = play.harness.field->ballCount;
        if (activeEffectCount() > mostEffects)
            mostEffects = activeEffectCount();
        const std::string failure = play.invariantFailure();
        if (!failure.empty()) {
            std::fprintf(stderr, "playsoak: step %ld: %s\n", i, failure.c_str());
            play.harness.field->clear();
            releaseEffectResources();
            return 1;
        }
        if (play.harness.field->breakableCount == 0) {
            broken += play.harness.seams.blocksDestroyed;
            play.harness.seams.blocksDestroyed = 0;
            play.screen->activate(1);
            ++restarts;
        }
    }
    broken += play.harness.seams.blocksDestroyed;
    play.harness.field->clear();
    releaseEffectResources();
    std::printf("playsoak: %ld steps, mean %.2f us, max %.1f us per step; %ld level starts, "
                "%ld blocks broken, score %d, up to %d balls, up to %d effects; every invariant held\n",
                steps, totalUs / double(steps), maxUs, restarts + 1, broken,
                int(play.harness.seams.scoreValue), mostBalls, mostEffects);
    return 0;
}

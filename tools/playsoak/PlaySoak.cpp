#include "tools/playsoak/PlaySoak.h"

#include "game/Bat.h"
#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/PlayField.h"
#include "tools/play_harness/HeadlessPlay.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct SoakFigures {
    long steps = 0;
    double totalUs = 0.0;
    double maxUs = 0.0;
    long levelStarts = 1;
    long levelsCompleted = 0;
    long broken = 0;
    long ballsLost = 0; // lost-ball sequences started
    long gamesOver = 0;
    int mostBalls = 0;
    int mostEffects = 0;
    std::int32_t score = 0;
};

// Plays the busy level for `steps` steps. Safe: the attract demo (the autopilot steers and
// fires, balls bounce back at the bat line), the level started again whenever it is cleared.
// Unsafe: a game of four lives steered by the mouse as the autopilot steers, so balls are lost,
// the bat burns and games end; a cleared level goes on to the next start (the results' "next"),
// an ended game starts a new one (the results' "new game"). False at the first broken
// invariant.
bool soak(bool safe, long steps, SoakFigures& out) {
    // The real effects (particles move and age, effects come and go as in the game); made
    // first, so they outlive the play that deletes its effects when it ends.
    GamePlayEffects effects;
    HeadlessPlay play;
    play.useEffects(effects);
    play.buildBusyLevel();
    if (safe) {
        play.start(PlayMode::WorldGame, 4, true, kFrontEndScreenId);
    } else {
        play.start(PlayMode::WorldGame, 4, false, kPlayScreenId);
        play.screen->onCommand(176); // the intro's start button
    }
    using Clock = std::chrono::steady_clock;
    bool burning = false;
    bool ok = true;
    for (long i = 0; i < steps; ++i) {
        const Clock::time_point t0 = Clock::now();
        if (safe)
            play.step();
        else
            play.stepWithDemoAutopilot();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        out.totalUs += us;
        if (us > out.maxUs)
            out.maxUs = us;
        PlayField& field = *play.harness.field;
        if (field.ballCount > out.mostBalls)
            out.mostBalls = field.ballCount;
        if (activeEffectCount() > out.mostEffects)
            out.mostEffects = activeEffectCount();
        const std::string failure = play.invariantFailure();
        if (!failure.empty()) {
            std::fprintf(stderr, "playsoak: %s play, step %ld: %s\n", safe ? "safe" : "unsafe", i,
                         failure.c_str());
            ok = false;
            break;
        }
        const bool nowBurning = gBat && gBat->lostBall;
        if (nowBurning && !burning)
            ++out.ballsLost;
        burning = nowBurning;
        ++out.steps;
        if (safe) {
            if (field.breakableCount == 0) {
                out.broken += play.harness.seams.blocksDestroyed;
                play.harness.seams.blocksDestroyed = 0;
                play.screen->activate(1);
                ++out.levelStarts;
            }
            continue;
        }
        const PlayState& s = gPlayState;
        if (s.fadeActive)
            continue;
        if (s.levelOver) {
            ++out.levelsCompleted;
            play.screen->onCommand(178);
        } else if (play.harness.seams.livesValue < 0) {
            ++out.gamesOver;
            play.screen->onCommand(200); // four lives again
        } else if (s.paused && s.introState != 0) {
            ++out.levelStarts;
            out.broken += play.harness.seams.blocksDestroyed;
            play.harness.seams.blocksDestroyed = 0;
            play.screen->onCommand(176);
        }
    }
    out.broken += play.harness.seams.blocksDestroyed;
    out.score = play.harness.seams.scoreValue;
    play.harness.field->clear();
    releaseEffectResources();
    return ok;
}

void report(const char* name, const SoakFigures& f) {
    std::printf("playsoak %s: %ld steps, mean %.2f us, max %.1f us per step; %ld level starts, "
                "%ld levels completed, %ld blocks broken, %ld balls lost, %ld games over, score "
                "%d, up to %d balls, up to %d effects; every invariant held\n",
                name, f.steps, f.totalUs / double(f.steps > 0 ? f.steps : 1), f.maxUs,
                f.levelStarts, f.levelsCompleted, f.broken, f.ballsLost, f.gamesOver, int(f.score),
                f.mostBalls, f.mostEffects);
}

} // namespace

int runPlaySoak(int argc, char** argv) {
    long steps = 200000;
    bool runSafe = true;
    bool runUnsafe = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            char* end = nullptr;
            steps = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || steps <= 0) {
                std::fprintf(stderr, "playsoak: --steps needs a positive count\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--safe") == 0) {
            runUnsafe = false;
        } else if (std::strcmp(argv[i], "--unsafe") == 0) {
            runSafe = false;
        } else {
            std::fprintf(stderr, "usage: playsoak [--steps N] [--safe | --unsafe]\n");
            return 2;
        }
    }
    if (runSafe) {
        SoakFigures safe;
        if (!soak(true, steps, safe))
            return 1;
        report("safe", safe);
    }
    if (runUnsafe) {
        SoakFigures unsafe;
        if (!soak(false, steps, unsafe))
            return 1;
        report("unsafe", unsafe);
    }
    return 0;
}

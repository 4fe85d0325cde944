/*
 * Runs the game in fixed update steps, paced by a millisecond clock built on the performance
 * counter. Each unpaused tick smooths the measured time into an accumulator, spends it in whole
 * steps of tickMs, draws once if a step ran, and sleeps for what is left. initMsClock must come
 * before the clock is used, and setState before start. Timing, pause and capture state are
 * globals, not members of the loop.
 */
#include "platform/GameLoop.h"

#include <cassert>

#include "os/system/Clock.h"
#include "platform/GameState.h"
#include "platform/InputState.h"
#include "platform/WorkerThread.h"

bool gPausedUpdate = false;
float gSmoothedElapsed = 0.0f;
int gStepAccumulator = 0;
int gFpsMs = 0;
std::uint16_t gFpsTicks = 0;
FrameCaptureRequest* gPendingCapture = nullptr;
int gFrameTime = 0;
int gPreviousFrameTime = 0;
int gFrameElapsed = 0;
bool gUiHasMouse = false;
os::NativeWindow* gGameWindow = nullptr;
float gMsPerCount = 0.0f;
std::uint32_t gLastCounterLow = 0;
int gMsTotal = 0;

namespace {

// a - b on the 32-bit millisecond clock, which wraps.
int clockDifference(int a, int b) {
    return int(std::uint32_t(a) - std::uint32_t(b));
}

} // namespace

bool initMsClock() {
    std::uint64_t frequency = 0;
    const bool usable = os::counterFrequency(frequency);
    const std::uint64_t countsPerMs = frequency / 1000;
    // A 10 MHz counter gives 10000 counts per millisecond, so 0.0001 ms per count. With no usable
    // counter, or one below 1000 Hz, the factor is 0 and msClock stands still.
    gMsPerCount = (usable && countsPerMs > 0) ? float(1.0 / double(countsPerMs)) : 0.0f;
    gLastCounterLow = readPerformanceCounter();
    return gMsPerCount != 0.0f;
}

std::uint32_t readPerformanceCounter() {
    return std::uint32_t(os::readCounter());
}

int msClock() {
    const std::uint32_t low = readPerformanceCounter();
    int d = int(low - gLastCounterLow);
    if (d < 0) {
        d += 0x7fffffff;
    }
    const int ms = int(float(d) * gMsPerCount);
    gMsTotal = int(std::uint32_t(gMsTotal) + std::uint32_t(ms));
    gLastCounterLow = low;
    return gMsTotal;
}

void resetFrameClock() {
    gFrameElapsed = 0;
    gFrameTime = gPreviousFrameTime = msClock();
}

GameLoop::GameLoop(Renderer* loopRenderer)
    : renderer(loopRenderer), width(int(loopRenderer->width)), height(int(loopRenderer->height)) {
    gPendingCapture = nullptr;
}

void GameLoop::setState(GameState* newState, int updatesPerSecond) {
    assert(updatesPerSecond > 0 && updatesPerSecond <= 1000);
    state = newState;
    // Whole milliseconds: 60 updates a second give 16. The limit of 1000 keeps tickMs at 1 or
    // more, and tick divides by it.
    tickMs = 1000 / updatesPerSecond;
}

bool GameLoop::createDevice() {
    return renderer->createDevice();
}

int GameLoop::releaseDevice() {
    return renderer->releaseDevice();
}

bool GameLoop::start() {
    assert(state != nullptr);
    startUi(*this);
    if (!state->start()) {
        return false;
    }
    // One full step is in hand at once, so the first unpaused tick updates and draws.
    gStepAccumulator = tickMs;
    gFpsMs = 0;
    gFpsTicks = 0;
    lastFps = 0;
    resetFrameClock();
    return true;
}

int GameLoop::tick() {
    if (gPausedUpdate) {
        state->pausedUpdate();
        renderer->endFrame();
        os::sleepMs(kPausedSleepMs);
        return 1;
    }

    const int now = msClock();
    int elapsed = clockDifference(now, gFrameTime);
    gPreviousFrameTime = gFrameTime;
    gFrameTime = now;

    // A stall counts as kMaxElapsedMs and does not disturb the average.
    if (elapsed > kMaxElapsedMs) {
        elapsed = kMaxElapsedMs;
    } else {
        gSmoothedElapsed = float(elapsed) * 0.1f + gSmoothedElapsed * 0.9f;
    }
    gFrameElapsed = elapsed;
    // Steps follow the average, not the raw time: after an average of 16, a tick of 26 ms adds 17.
    gStepAccumulator += int(gSmoothedElapsed + 0.5);

    gFpsMs += elapsed;
    if (gFpsMs > 1000) {
        lastFps = gFpsTicks;
        gFpsMs -= 1000;
        gFpsTicks = 0;
    } else {
        ++gFpsTicks;
    }

    if (gStepAccumulator > kMaxElapsedMs) {
        gStepAccumulator = kMaxElapsedMs;
    }
    if (gStepAccumulator >= tickMs) {
        gUiHasMouse = false;
    }
    // With tickMs 16 and 40 in the accumulator, batchMs is 32: two updates run and 8 stays for
    // later ticks.
    batchMs = tickMs * (gStepAccumulator / tickMs);

    if (gStepAccumulator >= tickMs) {
        bool firstStep = true;
        do {
            state->update(tickMs, firstStep);
            firstStep = false;
            gStepAccumulator -= tickMs;
        } while (gStepAccumulator >= tickMs);

        drawFrame();
    }

    // This is tickMs minus the time the tick took: 16 with 5 spent leaves 11 to sleep, and an
    // overrun is cut to 0.
    const int rest = clockDifference(now, msClock()) + tickMs;
    os::sleepMs(rest > 0 ? rest : 0);
    return 1;
}

void GameLoop::drawFrame() {
    // Ending the previous frame first lets it show (OpenGL) while this one is built.
    renderer->endFrame();
    renderer->beginFrame(gGameWindow, clearColor, clearFlags);
    // Served before clearFrame and this frame's drawing; dropping the pointer means a request is
    // filled once.
    if (gPendingCapture) {
        renderer->grabFrame(gPendingCapture->target);
        gPendingCapture->status = FrameCaptureRequest::kDone;
        gPendingCapture = nullptr;
    }
    renderer->clearFrame(gGameWindow, clearColor, clearFlags);
    renderer->begin2D();
    state->drawBackground(renderer);
    state->drawScene();
    renderer->begin2D();
    state->drawOverlay(renderer);
    state->postDraw(renderer);
}

void GameLoop::shutdown() {
    if (state) {
        state->stop();
    }
}

void GameLoop::pause() {
    // Taking the semaphore makes the flag change wait for whoever holds it.
    if (gPauseSemaphore) {
        gPauseSemaphore->wait();
    }
    gPausedUpdate = true;
    if (gPauseSemaphore) {
        gPauseSemaphore->release();
    }
}

void GameLoop::resume() {
    // Paused ticks leave gFrameTime alone, so without this reset the next tick would count the
    // whole pause as elapsed time.
    resetFrameClock();
    gPausedUpdate = false;
}

// A waiting request is replaced and goes back to kIdle unfilled; null only cancels. Just the
// pointer is kept, so the request must stay alive until it is done or replaced.
FrameCaptureRequest* GameLoop::requestCapture(FrameCaptureRequest* request) {
    if (gPendingCapture) {
        gPendingCapture->status = FrameCaptureRequest::kIdle;
        gPendingCapture = nullptr;
    }
    if (request) {
        request->status = FrameCaptureRequest::kPending;
        gPendingCapture = request;
    }
    return request;
}

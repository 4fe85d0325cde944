#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/GameLoop.h"
#include "platform/GameState.h"
#include "platform/InputState.h"
#include "platform/ManualClock.h"
#include "platform/WorkerThread.h"
#include "tools/recording_renderer/RecordingRenderer.h"

namespace {

// A state that logs every call into the same log as the renderer. Each step can pretend to
// take workMs of the fake clock.
class RecordingState : public GameState {
public:
    RecordingState(std::vector<std::string>& callLog, ManualClock& clock)
        : log(callLog), time(clock) {}

    void onCommand(int) override { log.push_back("onCommand"); }
    bool start() override {
        log.push_back("start");
        return true;
    }
    void update(int stepMs, bool firstStep) override {
        log.push_back("update " + std::to_string(stepMs) + (firstStep ? " first" : ""));
        time.advanceMs(workMs);
    }
    void drawOverlay(Renderer*) override { log.push_back("drawOverlay"); }
    void drawBackground(Renderer*) override { log.push_back("drawBackground"); }
    void drawScene() override { log.push_back("drawScene"); }
    void postDraw(Renderer*) override { log.push_back("postDraw"); }
    void stop() override { log.push_back("stop"); }
    void shutdown() override { log.push_back("shutdown"); }
    void pausedUpdate() override { log.push_back("pausedUpdate"); }

    std::vector<std::string>& log;
    ManualClock& time;
    int workMs = 0;
};

using Log = std::vector<std::string>;

const Log kDrawnFrame = {"endFrame",  "beginFrame", "clearFrame",  "begin2D", "drawBackground",
                         "drawScene", "begin2D",    "drawOverlay", "postDraw"};

// The log of a tick that ran `steps` steps and drew its frame.
Log steppedTick(int steps) {
    Log expected;
    for (int i = 0; i < steps; ++i) {
        expected.push_back(i == 0 ? "update 16 first" : "update 16");
    }
    if (steps > 0) {
        expected.insert(expected.end(), kDrawnFrame.begin(), kDrawnFrame.end());
    }
    return expected;
}

class GameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        gPausedUpdate = false;
        gSmoothedElapsed = 0.0f;
        gMsTotal = 0;
        gUiHasMouse = false;
        gPauseSemaphore = nullptr;
        time.now = 5000000; // 5 s into the counter's life
        loop.setState(&state, 60);
        ASSERT_EQ(loop.tickMs, 16);
        ASSERT_TRUE(loop.start());
        log.clear();
        time.sleeps.clear();
    }
    void TearDown() override {
        loop.requestCapture(nullptr);
        stopUi();
    }

    ManualClock time{0};
    Log log;
    RecordingRenderer renderer{log};
    RecordingState state{log, time};
    GameLoop loop{&renderer};
};

TEST_F(GameLoopTest, TheFirstTickAfterStartRunsOneStepAndDrawsInOrder) {
    EXPECT_FLOAT_EQ(gSmoothedElapsed, 0.0f);
    loop.tick();
    EXPECT_EQ(log, steppedTick(1));
    EXPECT_EQ(time.sleeps, std::vector<int>{16});
    EXPECT_EQ(gStepAccumulator, 0);
}

// One tick from a given smoothed value and accumulator, elapsed ms after the previous tick.
TEST_F(GameLoopTest, StepsPerTickFollowSmoothingClampAndAccumulator) {
    const struct {
        const char* what;
        float smoothedBefore;
        int accumulatorBefore;
        int elapsedMs;
        int steps;
        float smoothedAfter;
        int accumulatorAfter;
        int batchMs;
        int frameElapsed;
    } rows[] = {
        {"steady 16 ms", 16.0f, 0, 16, 1, 16.0f, 0, 16, 16},
        {"steady 40 ms", 40.0f, 0, 40, 2, 40.0f, 8, 32, 40},
        {"new value weighs 0.1, old 0.9", 10.0f, 0, 30, 0, 12.0f, 12, 0, 30},
        {"a short tick after start", 0.0f, 0, 10, 0, 1.0f, 1, 0, 10},
        {"leftover plus smoothed", 16.0f, 15, 0, 1, 14.4f, 13, 16, 0},
        {"accumulator capped at 250", 100.0f, 200, 100, 15, 100.0f, 10, 240, 100},
        {"exactly 250 ms still smooths", 20.0f, 0, 250, 2, 43.0f, 11, 32, 250},
        {"251 ms counts as 250, smoothing kept", 20.0f, 0, 251, 1, 20.0f, 4, 16, 250},
        {"2 s stall counts as 250, smoothing kept", 20.0f, 0, 2000, 1, 20.0f, 4, 16, 250},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        gSmoothedElapsed = row.smoothedBefore;
        gStepAccumulator = row.accumulatorBefore;
        gUiHasMouse = true;
        resetFrameClock();
        time.advanceMs(row.elapsedMs);
        log.clear();
        time.sleeps.clear();

        EXPECT_EQ(loop.tick(), 1);

        EXPECT_EQ(log, steppedTick(row.steps));
        EXPECT_FLOAT_EQ(gSmoothedElapsed, row.smoothedAfter);
        EXPECT_EQ(gStepAccumulator, row.accumulatorAfter);
        EXPECT_EQ(loop.batchMs, row.batchMs);
        EXPECT_EQ(gFrameElapsed, row.frameElapsed);
        EXPECT_EQ(gFrameTime - gPreviousFrameTime, row.elapsedMs);
        // The UI's mouse flag is cleared only before steps run.
        EXPECT_EQ(gUiHasMouse, row.steps == 0);
        // Nothing took time inside the tick, so it sleeps a whole step, drawn or not.
        EXPECT_EQ(time.sleeps, std::vector<int>{16});
    }
}

TEST_F(GameLoopTest, TheSleepCoversOnlyTheRestOfTheStep) {
    const struct {
        int workMsPerStep;
        int accumulatorBefore;
        int expectedSleep;
    } rows[] = {
        {5, 0, 11}, // one step of 5 ms
        {3, 32, 7}, // three steps of 3 ms
        {20, 0, 0}, // the step took longer than a step: no sleep at all
    };
    for (const auto& row : rows) {
        gSmoothedElapsed = 16.0f;
        gStepAccumulator = row.accumulatorBefore;
        state.workMs = row.workMsPerStep;
        resetFrameClock();
        time.advanceMs(16);
        time.sleeps.clear();
        loop.tick();
        EXPECT_EQ(time.sleeps, std::vector<int>{row.expectedSleep}) << row.workMsPerStep;
    }
}

TEST_F(GameLoopTest, APausedTickOnlyUpdatesPausedAndEndsTheFrame) {
    Semaphore pauseSemaphore(1);
    gPauseSemaphore = &pauseSemaphore;
    loop.pause();
    EXPECT_EQ(pauseSemaphore.handle->count(), 1); // taken and released at once
    const int accumulator = gStepAccumulator;
    const int frameTime = gFrameTime;

    for (int i = 0; i < 3; ++i) {
        time.advanceMs(100);
        loop.tick();
    }
    EXPECT_EQ(log, (Log{"pausedUpdate", "endFrame", "pausedUpdate", "endFrame", "pausedUpdate",
                        "endFrame"}));
    // A paused tick sleeps briefly instead of spinning.
    EXPECT_EQ(time.sleeps, (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(gStepAccumulator, accumulator);
    EXPECT_EQ(gFrameTime, frameTime);

    // Resuming restarts the frame clock: the time spent paused is not stepped.
    loop.resume();
    gPauseSemaphore = nullptr;
    log.clear();
    gSmoothedElapsed = 16.0f;
    gStepAccumulator = 0;
    time.advanceMs(16);
    loop.tick();
    EXPECT_EQ(gFrameElapsed, 16);
    EXPECT_EQ(log, steppedTick(1));
}

TEST_F(GameLoopTest, TheNewestCaptureRequestIsFilledBetweenBeginAndClear) {
    FrameCaptureRequest first;
    FrameCaptureRequest second;
    EXPECT_EQ(loop.requestCapture(&first), &first);
    EXPECT_EQ(first.status, FrameCaptureRequest::kPending);
    loop.requestCapture(&second);
    EXPECT_EQ(first.status, FrameCaptureRequest::kIdle);
    EXPECT_EQ(second.status, FrameCaptureRequest::kPending);

    // A tick without a step leaves the request pending.
    gSmoothedElapsed = 0.0f;
    gStepAccumulator = 0;
    loop.tick();
    EXPECT_EQ(second.status, FrameCaptureRequest::kPending);

    gStepAccumulator = 16;
    log.clear();
    loop.tick();
    Log expected = steppedTick(1);
    expected.insert(expected.begin() + 3, "grabFrame"); // after update, endFrame, beginFrame
    EXPECT_EQ(log, expected);
    EXPECT_EQ(second.status, FrameCaptureRequest::kDone);
    EXPECT_EQ(first.status, FrameCaptureRequest::kIdle);
    EXPECT_EQ(gPendingCapture, nullptr);

    // Withdrawing a pending request drops it.
    loop.requestCapture(&first);
    loop.requestCapture(nullptr);
    EXPECT_EQ(first.status, FrameCaptureRequest::kIdle);
    EXPECT_EQ(gPendingCapture, nullptr);
}

TEST_F(GameLoopTest, TheFrameRateCountsTicksOfTheLastFullSecond) {
    // The first tick is 0 ms after start, every later one 16 ms after the one before, so the
    // count passes 1000 ms at the 64th tick, after 63 counted ticks.
    for (int i = 1; i <= 63; ++i) {
        loop.tick();
    }
    EXPECT_EQ(loop.lastFps, 0);
    EXPECT_EQ(gFpsMs, 992);
    loop.tick();
    EXPECT_EQ(loop.lastFps, 63);
    EXPECT_EQ(gFpsMs, 8);
    EXPECT_EQ(gFpsTicks, 0);
}

TEST(MsClock, ReadingsOfTheCounter) {
    const struct {
        const char* what;
        std::uint64_t start;
        std::vector<std::uint64_t> readings;
        std::vector<int> totals;
    } rows[] = {
        {"plain advance: each reading drops its own fraction", 0, {16500, 33000}, {16, 32}},
        {"the fraction is dropped at every reading", 0, {999, 1998, 2997, 3996}, {0, 0, 0, 0}},
        {"a wrap of the low 32 bits needs no correction", 0xFFFFF000u, {0x100001000u}, {8}},
        {"the upper counter bits do not matter", 0x500000000u, {0x500004E20u}, {20}},
        {"2^31 counts or more get 0x7fffffff added", 0, {0x80000000u + 5000u}, {4}},
        {"exactly 2^31 counts", 0, {0x80000000u}, {0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ManualClock time{0};
        time.now = row.start;
        ASSERT_TRUE(initMsClock());
        gMsTotal = 0;
        for (std::size_t i = 0; i < row.readings.size(); ++i) {
            time.now = row.readings[i];
            EXPECT_EQ(msClock(), row.totals[i]) << "reading " << i;
        }
    }
}

TEST(MsClock, AnUnusableCounterNeverAdvances) {
    ManualClock time{0};
    time.countsPerSecond = 0;
    EXPECT_FALSE(initMsClock());
    gMsTotal = 0;
    time.advanceMs(5000);
    EXPECT_EQ(msClock(), 0);
}

} // namespace

#pragma once

#include <cstdint>

#include "platform/Renderer.h"

class GameState;
class Texture;

// A request to copy the next drawn frame into a texture. The requester keeps the request and
// polls `status`; the texture belongs to the request.
struct FrameCaptureRequest {
    static constexpr int kIdle = -1;   // never requested, or dropped for a newer request
    static constexpr int kPending = 0; // waiting for the next drawn frame
    static constexpr int kDone = 1;    // target holds the frame

    FrameCaptureRequest() = default;
    // Deletes target. Defined by the texture layer, where Texture is a complete type. A pending
    // request must be withdrawn (GameLoop::requestCapture(nullptr)) before it is destroyed.
    ~FrameCaptureRequest();
    FrameCaptureRequest(const FrameCaptureRequest&) = delete;
    FrameCaptureRequest& operator=(const FrameCaptureRequest&) = delete;

    Texture* target = nullptr; // owned; receives the frame, box-scaled to its image size
    int status = kIdle;
};

// The fixed-step application base. The message loop calls tick() whenever no window message
// waits; each tick measures the time since the last one, runs as many fixed steps of the state
// as the accumulated time allows, draws one frame when a step ran, and sleeps for the rest of the
// step. Main thread only; one loop per process.
class GameLoop {
public:
    // At most this much time (ms) counts for one tick, and at most this much is accumulated.
    static constexpr int kMaxElapsedMs = 250;
    // How long a paused tick sleeps (ms), so a paused or minimised game does not spin a core.
    static constexpr int kPausedSleepMs = 10;

    // renderer is not owned and must outlive the loop. Clears any pending capture.
    explicit GameLoop(Renderer* loopRenderer);
    virtual ~GameLoop() = default;
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    // The state to drive (not owned) at updatesPerSecond steps per second (1..1000):
    // tickMs = 1000 / updatesPerSecond, 16 at 60.
    void setState(GameState* newState, int updatesPerSecond);
    Renderer* getRenderer() const { return renderer; }
    // Creates the rendering device on the game window; false on failure.
    bool createDevice();
    int releaseDevice();
    // Starts the input side and the state; false when the state does not start. The first tick
    // after a successful start runs exactly one step.
    bool start();
    // One pass of the loop; always 1. A paused tick gives the state its paused update and ends
    // the renderer's frame, draws nothing and sleeps kPausedSleepMs.
    int tick();
    // One frame as a tick that ran a step draws it: the previous frame ended (shown), a new one
    // begun, the pending capture taken from the frame just shown, then the state's background,
    // 3D and overlay passes.
    void drawFrame();
    // Stops the state (after the message loop ends).
    void shutdown();
    // Pauses the loop: only paused updates run until resume. Takes and at once releases the
    // pause semaphore, which orders one pause against another.
    void pause();
    // Restarts the frame clock (so the time spent paused does not count) and unpauses.
    void resume();
    // Makes request (may be null) the pending capture and returns it with status kPending; a
    // request already pending gets status kIdle and is dropped. The caller keeps ownership.
    FrameCaptureRequest* requestCapture(FrameCaptureRequest* request);

    Renderer* renderer; // not owned
    int width;          // of the renderer's 2D surface, copied at construction
    int height;
    int tickMs = 20;            // step length in ms
    int lastFps = 0;            // ticks counted in the last full second
    GameState* state = nullptr; // not owned
    int batchMs = 0;            // tickMs x (accumulated ms / tickMs) of the current tick
    ColorRGBA clearColor = 0xff000000;
    std::uint32_t clearFlags = kClearDepth;
};

// Loop state, one loop per process. Times are ms of msClock.
extern bool gPausedUpdate;                   // paused: ticks run paused updates only
extern float gSmoothedElapsed;               // smoothed tick length; 0 at start, never reset
extern int gStepAccumulator;                 // ms not yet stepped
extern int gFpsMs;                           // ms counted toward the current second
extern std::uint16_t gFpsTicks;              // ticks counted in the current second
extern FrameCaptureRequest* gPendingCapture; // not owned; null when none is pending
extern int gFrameTime;                       // clock reading at the start of this tick ("now")
extern int gPreviousFrameTime;               // the same of the previous tick
extern int gFrameElapsed;                    // ms between them, at most kMaxElapsedMs

// The UI took the mouse during this batch of steps. The loop clears it before the steps of a
// tick; the UI's update sets it again.
extern bool gUiHasMouse;

// The game window the loop's frames go to, as the window code made it; null while there is none.
extern os::NativeWindow* gGameWindow;

// The millisecond clock over the high-resolution counter.
extern float gMsPerCount;             // ms per counter count (0 while the counter is unusable)
extern std::uint32_t gLastCounterLow; // low 32 bits of the last counter reading
extern int gMsTotal;                  // the running total msClock returns

// Reads the counter frequency and the counter once; false (the clock then never advances) when
// the counter is unusable.
bool initMsClock();
// The low 32 bits of the high-resolution counter.
std::uint32_t readPerformanceCounter();
// The running millisecond total: each reading adds the counts since the last one, turned into
// whole ms (the fraction is dropped at every reading). The counter difference is taken modulo
// 2^32, so a wrap of the low bits needs no correction; a difference of 2^31 counts or more reads
// as negative and gets 0x7fffffff added. The total wraps modulo 2^32.
int msClock();
// gFrameElapsed = 0; gFrameTime = gPreviousFrameTime = msClock().
void resetFrameClock();

#pragma once

class Renderer;
struct Geometry2D;

// The screen-change wipe: one 1000 ms transition drawn over everything at the end of each frame.
// A closing wipe hides the current screen; when it has run out the game switches screens and
// starts an opening wipe that reveals the new one. The wipe is an iris through the 2D shape the
// screen supplies, or four black rectangles without a shape. There is one wipe in the program.
// Main thread only.
struct ScreenFade {
    static constexpr int kDurationMs = 1000;

    int remaining = 0;                 // ms left; 0 or less when idle
    int duration = kDurationMs;        // ms of the running wipe
    int opening = 0;                   // 1 opening, 0 closing
    const Geometry2D* shape = nullptr; // the iris, not owned; null for the rectangles
};

// Stores shape (not owned; it must outlive the wipe) and direction. A wipe still running keeps
// its time and the remaining ms are returned; otherwise a new 1000 ms wipe starts and 1000 is
// returned.
int startScreenFade(const Geometry2D* shape, bool opening);
// Whether the last wipe started is an opening one (false before any start).
bool screenFadeOpening();
// True when no wipe runs (remaining <= 0), which holds before any start.
bool screenFadeFinished();
// Counts ms off a running wipe; nothing when idle.
void advanceScreenFade(int ms);
// Draws the wipe, last in the overlay pass: nothing when idle; otherwise with p the open part
// (1 open, 0 closed; a closing wipe runs p from 1 to 0, an opening one from 0 to 1) the shape
// scaled by p squared around the screen centre, or without a shape four black rectangles
// leaving open the square of half-side 400 p around (400, 400). It draws with depth mode 9
// (no test, no writes) and leaves depth mode 20 (test less-or-equal, writes on) behind.
void drawScreenFade(Renderer* renderer);

// The wipe's state (for inspection).
const ScreenFade& screenFade();
// Back to the idle start state (start-up of a game object, tests).
void resetScreenFade();

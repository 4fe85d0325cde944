#pragma once

#include <cstdint>

struct MorphChannel;
struct MorphWeight;

// Plays one morph channel over time on a morph node's weights, timed by the millisecond clock
// (msClock). Players come from a pool refilled 16 at a time that never shrinks.
class KeyframePlayer {
public:
    // A player from the pool (fields undefined until start).
    static KeyframePlayer* allocate();
    // Back to the pool.
    static void deallocate(KeyframePlayer* player);
    // Players handed out and not yet returned (for tests).
    static int liveCount();

    // time 0; speed = channel rate x speedFactor; end = channel length; last clock = now.
    void start(const MorphChannel* channel, float speedFactor, bool loop);
    // Advances time by the clock (unchanged when the clock has not moved), capped at end; sets
    // the wanted weight of each track's target in weights (weightCount entries; tracks naming a
    // target past them are skipped); at end with loop set, time goes back to 0. False once time
    // equals end.
    bool advance(MorphWeight* weights, int weightCount);

    // The pool's link, then the playing state that start sets and advance moves on.
    KeyframePlayer* next = nullptr;
    bool loop = false;
    float time = 0.0f;  // key-time units
    float speed = 0.0f; // key-time units per second
    float end = 0.0f;
    const MorphChannel* channel = nullptr; // not owned
    int lastClock = 0;                     // ms
};

/*
 * Hands out players from a free list threaded through their next pointers, and moves each one
 * along its channel by elapsed clock time. start fixes the speed and the end; each advance then
 * turns milliseconds into key time and writes wanted weights. The pool takes no lock, so its
 * callers must not overlap.
 */
#include "scene/KeyframePlayer.h"

#include <memory>
#include <vector>

#include "platform/GameLoop.h"
#include "scene/Morph.h"

namespace {

constexpr int kPlayerBlock = 16;

struct PlayerPool {
    std::vector<std::unique_ptr<KeyframePlayer[]>> blocks; // kept while the program runs
    KeyframePlayer* free = nullptr;
    int live = 0;
};

PlayerPool& pool() {
    static PlayerPool instance;
    return instance;
}

} // namespace

KeyframePlayer* KeyframePlayer::allocate() {
    PlayerPool& p = pool();
    // The vector owns the arrays through pointers, so players keep their addresses when it grows.
    if (!p.free) {
        p.blocks.push_back(std::make_unique<KeyframePlayer[]>(kPlayerBlock));
        KeyframePlayer* const block = p.blocks.back().get();
        for (int i = 0; i < kPlayerBlock; ++i) {
            block[i].next = p.free;
            p.free = &block[i];
        }
    }
    KeyframePlayer* const player = p.free;
    p.free = player->next;
    player->next = nullptr;
    ++p.live;
    return player;
}

void KeyframePlayer::deallocate(KeyframePlayer* player) {
    if (!player) {
        return;
    }
    PlayerPool& p = pool();
    player->channel = nullptr;
    player->next = p.free;
    p.free = player;
    --p.live;
}

int KeyframePlayer::liveCount() { return pool().live; }

void KeyframePlayer::start(const MorphChannel* playedChannel, float speedFactor, bool looping) {
    channel = playedChannel;
    loop = looping;
    time = 0.0f;
    speed = playedChannel ? static_cast<float>(playedChannel->rate) * speedFactor : 0.0f;
    end = playedChannel ? static_cast<float>(playedChannel->length) : 0.0f;
    lastClock = msClock();
}

bool KeyframePlayer::advance(MorphWeight* weights, int weightCount) {
    const int now = msClock();
    if (now != lastClock) {
        // With a speed of 30, 50 ms add 50 * 0.001 * 30 = 1.5 units.
        time += static_cast<float>(now - lastClock) * 0.001f * speed;
        lastClock = now;
        // Sets time to exactly end, which the equality tests below rely on.
        if (time > end) {
            time = end;
        }
        if (channel) {
            for (const WeightTrack& track : channel->tracks) {
                if (track.targetIndex < weightCount) {
                    weights[track.targetIndex].wanted = track.weightAt(time);
                }
            }
        }
        // The end weights are already written; any overshoot is dropped.
        if (time == end && loop) {
            time = 0.0f;
        }
    }
    return time != end;
}

#pragma once

#include <atomic>
#include <cstdint>

class SoundSample;

// One of the 24 effect voices, shared between the main thread (which starts, stops and changes
// the volume of voices) and the mixer on the audio thread, without a lock:
// - `sample` is the hand-over: the main thread writes a free voice's fields and stores `sample`
//   last (release); the mixer reads the fields only after loading a non-null `sample` (acquire),
//   and while `sample` is set only the mixer writes position and delay. The mixer frees the voice
//   by storing null (release); after that it does not touch the voice.
// - `gain` and `stopRequested` may change at any time from the main thread and are atomics.
struct SoundVoice {
    // Readies this free voice and hands it to the mixer: gain = volume x the sample's gain,
    // step = (pitch x the sample's step) >> 8 (pitch in 1/256), position 0, end = (byteLength
    // with its lowest bit cleared) x 128, the given start delay in output samples, the loop flag;
    // the sample pointer is stored last.
    void start(const SoundSample& newSample, bool newLoop, float volume, int pitch, int newDelay);

    std::atomic<const SoundSample*> sample{nullptr}; // null: free; not owned
    std::atomic<float> gain{0.0f};
    std::uint32_t position = 0; // read position in 1/256 sample
    std::uint32_t end = 0;      // end position in 1/256 sample
    int step = 0;               // advance per output sample in 1/256 sample
    int delay = 0;              // output samples to wait before sounding
    int id = 0;                 // 1..24, fixed
    bool loop = false;
    // Set by the main thread to end the voice; the mixer frees it at its next sample.
    std::atomic<bool> stopRequested{false};
};

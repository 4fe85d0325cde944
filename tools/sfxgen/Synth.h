#pragma once

#include "core/Random.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Small building blocks for synthesising the game's effects at the mixer's rate. Everything is
// deterministic: noise comes from a seeded RandomSource, so every run writes the same bytes.
namespace synth {

constexpr double kRate = 22000.0;

using Signal = std::vector<float>;

// Samples in seconds of audio.
std::size_t samplesOf(double seconds);

// White noise in [-1, 1).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_random(seed) {}
    float next();
    // Uniform in [low, high).
    double uniform(double low, double high);

private:
    RandomSource m_random;
};

// One-pole low-pass; cutoff in Hz, may change every sample.
class LowPass {
public:
    float process(float in, double cutoffHz);

private:
    float m_state = 0.0f;
};

// Two-pole band-pass (constant peak gain); centre in Hz and Q, may change every sample.
class BandPass {
public:
    float process(float in, double centreHz, double q);

private:
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// A sine oscillator whose frequency may change every sample; returns sin of the running phase.
class Oscillator {
public:
    float sine(double hz);
    // A softened square: the first harmonics 1, 3, 5, 7 of a square wave.
    float square(double hz);
    // A sawtooth from harmonics 1..count.
    float saw(double hz, int count);

private:
    double step(double hz);
    double m_phase = 0.0; // in cycles, kept in [0, 1)
};

// exp(-t / tau) for t >= 0.
double decay(double t, double tau);
// Attack over `attack` seconds, then exp decay with tau.
double attackDecay(double t, double attack, double tau);

// Adds source into target starting at sample `at`, scaled by gain (target grows as needed).
void mixInto(Signal& target, const Signal& source, std::size_t at, float gain);

// A damped sine partial (a struck resonance) of `seconds`.
Signal partial(double hz, double tau, double seconds);

// Makes the signal a seamless loop of `length` samples: the part beyond length is cross-faded
// into the start over `fade` samples (the signal must hold length + fade samples).
Signal loopCrossfade(const Signal& signal, std::size_t length, std::size_t fade);
// Folds the part beyond `length` back onto the start, for periodic events with tails.
Signal loopFold(const Signal& signal, std::size_t length);

// Removes any DC offset (a loop's mean exactly; a one-shot's through a 10 Hz high pass), scales
// to the given peak (0..1) and converts to 16-bit samples, with short fades at both ends unless
// the signal loops.
std::vector<std::int16_t> finish(const Signal& signal, double peak, bool loops);

} // namespace synth

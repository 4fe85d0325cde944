/*
 * Generates, filters, shapes and mixes float signals, then turns the result into 16-bit samples.
 * The generators and filters work one sample per call and keep state between calls, so each
 * independent stream needs its own object. Whole signals are built up with partial and mixInto,
 * cut to a loop with loopCrossfade or loopFold, and passed to finish last, since it sets the level
 * and converts.
 */
#include "tools/sfxgen/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

} // namespace

std::size_t samplesOf(double seconds) {
    return std::size_t(std::lround(seconds * kRate));
}

float Noise::next() {
    return float(m_random.next()) / 16384.0f - 1.0f;
}

double Noise::uniform(double low, double high) {
    return low + (high - low) * double(m_random.next()) / 32768.0;
}

float LowPass::process(float in, double cutoffHz) {
    // The share of the way to the input covered in one sample: a cutoff of 0 gives 0 and holds the
    // state, a very high one nearly 1, which follows the input.
    const double a = 1.0 - std::exp(-kTwoPi * cutoffHz / kRate);
    m_state += float(a) * (in - m_state);
    return m_state;
}

float BandPass::process(float in, double centreHz, double q) {
    // Holds a swept centre between 20 and 9900 Hz, short of the 11000 Hz that is half the rate.
    const double w = kTwoPi * std::clamp(centreHz, 20.0, kRate * 0.45) / kRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0;
    const double b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos(w) / a0;
    const double a2 = (1.0 - alpha) / a0;
    const double y = b0 * in + b2 * m_x2 - a1 * m_y1 - a2 * m_y2;
    // The older values move along first; storing in or y before that would lose them.
    m_x2 = m_x1;
    m_x1 = in;
    m_y2 = m_y1;
    m_y1 = y;
    return float(y);
}

double Oscillator::step(double hz) {
    // Returns the phase from before the advance, so a new oscillator starts at 0. A changed hz
    // alters only the increment, which keeps the wave free of jumps.
    const double phase = m_phase;
    m_phase += hz / kRate;
    m_phase -= std::floor(m_phase);
    return phase;
}

float Oscillator::sine(double hz) {
    return float(std::sin(kTwoPi * step(hz)));
}

float Oscillator::square(double hz) {
    const double p = kTwoPi * step(hz);
    return float((std::sin(p) + std::sin(3 * p) / 3 + std::sin(5 * p) / 5 + std::sin(7 * p) / 7) *
                 0.9);
}

float Oscillator::saw(double hz, int count) {
    const double p = kTwoPi * step(hz);
    double sum = 0.0;
    for (int n = 1; n <= count; ++n) {
        // Leaves out harmonics from 9900 Hz up, before they can alias: at 3000 Hz, harmonics 1 to
        // 3 sound and 4 does not.
        if (hz * n < kRate * 0.45) {
            sum += std::sin(n * p) / n;
        }
    }
    return float(sum * 0.6);
}

double decay(double t, double tau) {
    return t < 0.0 ? 0.0 : std::exp(-t / tau);
}

double attackDecay(double t, double attack, double tau) {
    if (t < 0.0) {
        return 0.0;
    }
    if (t < attack) {
        return t / attack;
    }
    return std::exp(-(t - attack) / tau);
}

void mixInto(Signal& target, const Signal& source, std::size_t at, float gain) {
    if (target.size() < at + source.size()) {
        // Adding 50 samples at 100 to a shorter target grows it to 150, with silence in any gap.
        target.resize(at + source.size(), 0.0f);
    }
    for (std::size_t i = 0; i < source.size(); ++i) {
        target[at + i] += source[i] * gain;
    }
}

Signal partial(double hz, double tau, double seconds) {
    Signal out(samplesOf(seconds));
    Oscillator osc;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = osc.sine(hz) * float(decay(double(i) / kRate, tau));
    }
    return out;
}

Signal loopCrossfade(const Signal& signal, std::size_t length, std::size_t fade) {
    Signal out(signal.begin(), signal.begin() + long(length));
    for (std::size_t i = 0; i < fade && length + i < signal.size(); ++i) {
        const float t = float(i) / float(fade);
        // At i = 0 this is signal[length], the natural successor of the loop's last sample, so the
        // wrap is smooth; the weight then moves to the signal's own start. fade must not exceed
        // length.
        out[i] = signal[i] * t + signal[length + i] * (1.0f - t);
    }
    return out;
}

Signal loopFold(const Signal& signal, std::size_t length) {
    Signal out(length, 0.0f);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        // With length 100, sample 250 lands on 50, so tails longer than a whole loop wrap as well.
        out[i % length] += signal[i];
    }
    return out;
}

std::vector<std::int16_t> finish(const Signal& signal, double peak, bool loops) {
    Signal faded = signal;
    // No DC: a constant offset under an effect eats the limiter's headroom while it plays and
    // steps when it starts and stops. A loop loses its exact mean (a constant shift keeps it
    // seamless); a one-shot goes through a high pass at 10 Hz, far below anything it sounds,
    // then short fades keep it from clicking at its ends.
    if (loops) {
        double sum = 0.0;
        for (const float v : faded) {
            sum += v;
        }
        // The lower bound of 1 avoids dividing by zero for an empty loop.
        const auto mean = float(sum / double(std::max<std::size_t>(faded.size(), 1)));
        for (float& v : faded) {
            v -= mean;
        }
    } else {
        const double pole = 1.0 - kTwoPi * 10.0 / kRate;
        double previousIn = 0.0;
        double previousOut = 0.0;
        for (float& v : faded) {
            previousOut = v - previousIn + pole * previousOut;
            previousIn = v;
            v = float(previousOut);
        }
        // At most 11 and 66 samples; the quarter limit keeps the fades apart in a very short
        // effect, so 20 samples get 5 each.
        const std::size_t in = std::min<std::size_t>(samplesOf(0.0005), faded.size() / 4);
        const std::size_t out = std::min<std::size_t>(samplesOf(0.003), faded.size() / 4);
        for (std::size_t i = 0; i < in; ++i) {
            faded[i] *= float(i) / float(in);
        }
        for (std::size_t i = 0; i < out; ++i) {
            faded[faded.size() - 1 - i] *= float(i) / float(out);
        }
    }
    float highest = 0.0f;
    for (const float v : faded) {
        highest = std::max(highest, std::fabs(v));
    }
    // Measured after the DC removal and fades, so those cannot lower the final peak. With peak 0.5
    // and highest 0.25 the scale is 65534, and 0.25 becomes 16384. Silence gets 0 instead of a
    // division by zero.
    const double scale = highest > 0.0f ? peak * 32767.0 / highest : 0.0;
    std::vector<std::int16_t> result(faded.size());
    for (std::size_t i = 0; i < faded.size(); ++i) {
        result[i] = std::int16_t(std::clamp<long>(std::lround(faded[i] * scale), -32767, 32767));
    }
    return result;
}

} // namespace synth

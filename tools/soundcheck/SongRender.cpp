/*
 * Plays a song through a synthesiser sink at the caller's pace and measures the resulting samples.
 * SongPlayer queues the song's buffers on a manually driven MidiStream, with a ChannelFilter
 * between the stream and the sink, and renderSong pulls that piece by piece into one interleaved
 * stereo vector. The measuring functions work on such a finished rendering and keep nothing
 * between calls. blockPowers does the weighting for both blockLoudness and the gated loudness in
 * measureLevels, while octaveBandLevels runs filters of its own.
 */
#include "tools/soundcheck/SongRender.h"

#include "core/Stream.h"
#include "os/midi/MidiStream.h"
#include "sound/MidiSong.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr int kPieceFrames = 256;
// Minus infinity lies below every finite gate, so silent blocks drop out of comparisons by
// themselves. Subtracting two such levels gives NaN, which callers comparing renderings have to
// allow for.
constexpr double kSilence = -std::numeric_limits<double>::infinity();

// Passes everything on but the note-ons of the channels left out.
class ChannelFilter final : public os::MidiSink {
public:
    ChannelFilter(std::unique_ptr<os::MidiSink> sink, std::uint16_t channels)
        : m_sink(std::move(sink)), m_channels(channels) {}

    int rate() const override { return m_sink->rate(); }
    void shortMessage(std::uint64_t frame, std::uint32_t message) override {
        const bool noteOn = (message & 0xF0u) == 0x90u;
        // Bit n of the mask stands for channel n: with 0x0200 a status byte of 0x99 passes and
        // 0x90 is dropped. Programs, controllers and note-offs of a muted channel still go
        // through.
        if (!noteOn || (m_channels >> (message & 0x0Fu) & 1u) != 0) {
            m_sink->shortMessage(frame, message);
        }
    }
    void systemExclusive(std::uint64_t frame, const std::uint8_t* bytes, int length) override {
        m_sink->systemExclusive(frame, bytes, length);
    }
    void soundOff(std::uint64_t frame) override { m_sink->soundOff(frame); }
    void render(float* stereo, int frames) override { m_sink->render(stereo, frames); }

private:
    std::unique_ptr<os::MidiSink> m_sink;
    const std::uint16_t m_channels;
};

// instance is the address of the player's m_done, given to open, so that int must outlive the
// stream.
void countDone(os::MidiStream&, os::MidiHeader&, void* instance) {
    ++*static_cast<int*>(instance);
}

double decibels(double amplitude) {
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : kSilence;
}

// Takes a power, hence the factor 10 where decibels has 20. The offset cancels the gain of the
// K-weighting near 1 kHz.
double lufs(double meanSquare) {
    return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10(meanSquare) : kSilence;
}

// One biquad section, direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double process(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The loudness measure's K-weighting at any rate: a high shelf of +4 dB above about 1.7 kHz
// (the head's effect), then a high pass at 38 Hz; the analogue prototype's constants taken to
// the rate by the bilinear transform.
Biquad kShelf(int rate) {
    const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    // The tangent makes up for the bilinear transform's frequency warping, so the corner stays at
    // f0 at any rate. The resulting gain is 1 at DC and vh, about 1.585, at half the rate.
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return Biquad{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                  (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                  (1.0 - k / q + k * k) / a0};
}

Biquad kHighPass(int rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    // The numerator sums to zero, which blocks DC. It is not divided by a0, so the pass band's
    // gain is slightly over 1, about 1.005 at 48 kHz.
    return Biquad{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// Mean squares of the K-weighted channels, summed, per block of 400 ms (hop 100 ms).
std::vector<double> blockPowers(const SongRendering& rendering) {
    const std::vector<float>& stereo = rendering.stereo;
    const std::size_t frames = stereo.size() / 2;
    // Filtering once into a power per frame lets the overlapping blocks share the work and keeps
    // the filters' state running across block borders.
    std::vector<double> power(frames);
    Biquad shelf[2] = {kShelf(rendering.rate), kShelf(rendering.rate)};
    Biquad highPass[2] = {kHighPass(rendering.rate), kHighPass(rendering.rate)};
    for (std::size_t i = 0; i < frames; ++i) {
        double sum = 0.0;
        for (std::size_t c = 0; c < 2; ++c) {
            const double y = highPass[c].process(shelf[c].process(stereo[2 * i + c]));
            sum += y * y;
        }
        power[i] = sum;
    }
    const auto block = std::size_t(0.4 * rendering.rate);
    const std::size_t hop = block / 4;
    std::vector<double> blocks;
    // At 44100 Hz a block is 17640 frames and the hop 4410, so block i starts at 0.1 * i seconds.
    // Frames after the last whole block are left out, and a rendering shorter than one block gives
    // an empty list. Testing block keeps a rate of 0 from looping forever.
    for (std::size_t at = 0; block > 0 && at + block <= frames; at += hop) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + block; ++i) {
            sum += power[i];
        }
        blocks.push_back(sum / double(block));
    }
    return blocks;
}

// Gated loudness: blocks under -70 LUFS are dropped, then those more than 10 LU under the mean
// of the rest.
double integratedLoudness(const SongRendering& rendering) {
    const std::vector<double> blocks = blockPowers(rendering);
    // Averages powers, not decibels, and returns 0.0 when no block passes the gate.
    const auto gatedMean = [&](double gate) {
        double sum = 0.0;
        int count = 0;
        for (const double z : blocks) {
            if (lufs(z) > gate) {
                sum += z;
                ++count;
            }
        }
        return count > 0 ? sum / count : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    // A first mean of -20 LUFS puts the second gate at -30. The loudest block is never below the
    // mean, so the second pass always has something to average.
    return absolute > 0.0 ? lufs(gatedMean(lufs(absolute) - 10.0)) : kSilence;
}

} // namespace

// Null means either that the file could not be opened or that its content was not accepted.
std::unique_ptr<MidiSong> readSongFile(const char* path) {
    const auto stream = openFileStream(path, false);
    return stream != nullptr ? readMidiFile(*stream) : nullptr;
}

// Any failure leaves m_stream null, so callers check ready() before they render. The headers point
// into the song's own buffers, so the song must outlive the player.
SongPlayer::SongPlayer(const MidiSong& song, std::unique_ptr<os::MidiSink> sink,
                       std::uint16_t channels) {
    if (sink == nullptr) {
        return;
    }
    m_stream = os::MidiStream::open(countDone, &m_done, os::AudioBackend::Manual,
                                    std::make_unique<ChannelFilter>(std::move(sink), channels));
    if (m_stream == nullptr || !m_stream->setTimeDivision(song.timeDivision) ||
        !m_stream->setTempo(song.tempo)) {
        m_stream.reset();
        return;
    }
    // Sized once before queueing: the stream is handed the elements by reference, and a later
    // reallocation would move them.
    m_headers.resize(song.buffers.size());
    for (std::size_t i = 0; i < m_headers.size(); ++i) {
        m_headers[i].data = song.buffers[i].data;
        m_headers[i].length = m_headers[i].bytesRecorded = song.buffers[i].length;
        if (!m_stream->prepare(m_headers[i]) || !m_stream->out(m_headers[i])) {
            m_stream.reset(); // closing hands every queued buffer back
            return;
        }
    }
    // Started last, when division, tempo and all buffers are in place, so time begins with the
    // whole song queued.
    m_stream->restart();
}

SongPlayer::~SongPlayer() = default;

int SongPlayer::rate() const {
    return m_stream != nullptr ? m_stream->rate() : 0;
}

// Needs a player that is ready; unlike rate, it does not test m_stream.
void SongPlayer::render(float* stereo, int frames) {
    m_stream->render(stereo, frames);
}

SongRendering renderSong(const MidiSong& song, std::unique_ptr<os::MidiSink> sink,
                         std::uint16_t channels, double tailSeconds) {
    SongPlayer player(song, std::move(sink), channels);
    SongRendering rendering;
    if (!player.ready()) {
        return rendering;
    }
    rendering.rate = player.rate();
    std::vector<float>& out = rendering.stereo;
    // Negative tails are clamped first, because converting a negative double to an unsigned type
    // is undefined.
    std::size_t tailLeft = std::size_t(std::max(0.0, tailSeconds) * rendering.rate);
    while (!player.finished() || tailLeft > 0) {
        const std::size_t at = out.size();
        out.resize(at + 2 * kPieceFrames);
        player.render(out.data() + at, kPieceFrames);
        // The piece in which the song ends already counts towards the tail. One second at 44100 Hz
        // therefore takes 173 pieces including that one, and a tail of 0 stops right after it. The
        // min keeps the unsigned count from wrapping.
        if (player.finished()) {
            tailLeft -= std::min<std::size_t>(tailLeft, kPieceFrames);
        }
    }
    return rendering;
}

StereoLevels measureLevels(const SongRendering& rendering) {
    const std::vector<float>& stereo = rendering.stereo;
    const std::size_t frames = stereo.size() / 2;
    double sumL = 0, sumR = 0, sumLL = 0, sumRR = 0, sumLR = 0, sumMM = 0;
    float peak = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        const double l = stereo[2 * i];
        const double r = stereo[2 * i + 1];
        // rmsDb is taken from this mono mix, so channels in opposite phase cancel there while the
        // left and right levels still show them.
        const double m = 0.5 * (l + r);
        sumL += l;
        sumR += r;
        sumLL += l * l;
        sumRR += r * r;
        sumLR += l * r;
        sumMM += m * m;
        peak = std::max({peak, std::fabs(stereo[2 * i]), std::fabs(stereo[2 * i + 1])});
    }
    StereoLevels levels;
    levels.loudness = integratedLoudness(rendering);
    // Dividing by 1 for an empty rendering avoids 0/0; its levels then come out as silence.
    const double n = frames > 0 ? double(frames) : 1.0;
    levels.rmsDb = decibels(std::sqrt(sumMM / n));
    levels.leftRmsDb = decibels(std::sqrt(sumLL / n));
    levels.rightRmsDb = decibels(std::sqrt(sumRR / n));
    levels.peakDb = decibels(peak);
    levels.dc = 0.5 * (sumL + sumR) / n;
    // Subtracting the squared means keeps a constant offset from passing for correlation. Equal
    // channels give 1 and opposite ones -1; if either channel is constant the result is 0.
    const double varL = sumLL / n - (sumL / n) * (sumL / n);
    const double varR = sumRR / n - (sumR / n) * (sumR / n);
    const double cov = sumLR / n - (sumL / n) * (sumR / n);
    levels.correlation = varL > 0.0 && varR > 0.0 ? cov / std::sqrt(varL * varR) : 0.0;
    return levels;
}

std::vector<double> blockLoudness(const SongRendering& rendering) {
    std::vector<double> blocks = blockPowers(rendering);
    for (double& z : blocks) {
        z = lufs(z);
    }
    return blocks;
}

std::vector<double> octaveBandLevels(const SongRendering& rendering) {
    const std::size_t frames = rendering.stereo.size() / 2;
    std::vector<double> levels;
    // Nine bands, 62.5 Hz to 16 kHz, each filtered from the mono mix.
    for (double centre = 62.5; centre < 17000.0; centre *= 2.0) {
        // A band-pass of one octave (Q = sqrt 2) with unit gain at its centre.
        const double w = 2.0 * std::numbers::pi * centre / rendering.rate;
        // A band too close to half the rate is entered as silence rather than skipped, so index i
        // means 62.5 * 2^i Hz at every rate. At 22050 Hz the limit is about 10474 Hz: 8 kHz is
        // measured, 16 kHz is not.
        if (w >= std::numbers::pi * 0.95) {
            levels.push_back(kSilence);
            continue;
        }
        const double alpha = std::sin(w) / (2.0 * std::numbers::sqrt2);
        const double a0 = 1.0 + alpha;
        Biquad band{alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha) / a0};
        double sum = 0.0;
        for (std::size_t i = 0; i < frames; ++i) {
            const double y =
                band.process(0.5 * (rendering.stereo[2 * i] + rendering.stereo[2 * i + 1]));
            sum += y * y;
        }
        levels.push_back(decibels(std::sqrt(sum / double(frames > 0 ? frames : 1))));
    }
    return levels;
}

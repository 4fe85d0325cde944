/*
 * Converts PCM blocks to 16-bit mono at another rate. open checks and stores the formats,
 * destinationSize gives the size of the result, and convert fills a buffer of that size, reading
 * source frames through monoFrame. Nothing is kept between conversions, so each block stands
 * alone.
 */
#include "os/audio/PcmConverter.h"

namespace os {
namespace {

constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 192000;

bool rateSupported(std::uint32_t rate) {
    return rate >= kMinRate && rate <= kMaxRate;
}

} // namespace

bool PcmConverter::open(const WaveFormat& source, const WaveFormat& destination) {
    // Cleared first, so a failed open also ends an earlier successful one.
    m_open = false;
    // The exact block alignment keeps monoFrame's reads within one frame and rules out a division
    // by zero later.
    const bool sourceOk = (source.bitsPerSample == 8 || source.bitsPerSample == 16) &&
                          source.channels >= 1 && source.channels <= 255 &&
                          source.blockAlign == source.channels * (source.bitsPerSample / 8) &&
                          rateSupported(source.samplesPerSecond);
    const bool destinationOk = destination.bitsPerSample == 16 && destination.channels == 1 &&
                               destination.blockAlign == 2 &&
                               rateSupported(destination.samplesPerSecond);
    if (!sourceOk || !destinationOk) {
        return false;
    }
    m_source = source;
    m_destination = destination;
    m_open = true;
    return true;
}

std::size_t PcmConverter::destinationSize(std::size_t sourceBytes) const {
    if (!m_open) {
        return 0;
    }
    const std::uint64_t frames = sourceBytes / m_source.blockAlign;
    const std::uint64_t from = m_source.samplesPerSecond;
    const std::uint64_t to = m_destination.samplesPerSecond;
    // Adding from / 2 rounds to nearest: 3 frames from 44100 to 22050 Hz are 1.5 samples, giving
    // 2, or 4 bytes.
    return std::size_t((frames * to + from / 2) / from * 2);
}

std::int32_t PcmConverter::monoFrame(const std::uint8_t* frame) const {
    std::int32_t sum = 0;
    if (m_source.bitsPerSample == 8) {
        for (int c = 0; c < m_source.channels; ++c) {
            // Recentres on 128 and widens to 16 bits: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            sum += (std::int32_t(frame[c]) - 128) * 256;
        }
    } else {
        for (int c = 0; c < m_source.channels; ++c) {
            const std::uint16_t bits = std::uint16_t(frame[2 * c] | (frame[2 * c + 1] << 8));
            sum += std::int16_t(bits);
        }
    }
    // 255 channels at full scale still fit the 32-bit sum. The division truncates towards zero.
    return sum / m_source.channels;
}

std::size_t PcmConverter::convert(const std::uint8_t* source, std::size_t sourceBytes,
                                  std::int16_t* destination, std::size_t capacity) const {
    const std::size_t bytes = destinationSize(sourceBytes);
    // A nonzero size also means at least one whole frame, so frames - 1 below cannot wrap.
    if (bytes == 0 || bytes / 2 > capacity) {
        return 0;
    }
    const std::uint64_t frames = sourceBytes / m_source.blockAlign;
    const std::uint64_t from = m_source.samplesPerSecond;
    const std::uint64_t to = m_destination.samplesPerSecond;
    const std::size_t count = bytes / 2;
    for (std::size_t i = 0; i < count; ++i) {
        // Output sample i sits at source frame i x from / to.
        const std::uint64_t where = std::uint64_t(i) * from;
        // From 22050 to 44100 Hz, sample 3 gives 66150 / 44100: index 1, remainder 22050, so
        // halfway between frames 1 and 2.
        const std::uint64_t index = where / to;
        const std::int64_t fraction = std::int64_t(where % to);
        // The last frame has no successor to blend with, so its value is held.
        if (index + 1 >= frames) {
            destination[i] = std::int16_t(monoFrame(source + (frames - 1) * m_source.blockAlign));
            continue;
        }
        const std::int64_t a = monoFrame(source + index * m_source.blockAlign);
        const std::int64_t b = monoFrame(source + (index + 1) * m_source.blockAlign);
        // The result lies between a and b, so it fits 16 bits.
        destination[i] = std::int16_t(a + (b - a) * fraction / std::int64_t(to));
    }
    return bytes;
}

} // namespace os

#pragma once

#include <cstdint>

namespace os {

// The format tag of linear PCM.
constexpr std::uint16_t kWaveFormatPcm = 1;

// A PCM sample format as a WAV file states it. Multi-byte samples are little-endian in files;
// 8-bit samples are unsigned (128 is silence), 16-bit ones signed.
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t averageBytesPerSecond = 0;
    std::uint16_t blockAlign = 0; // bytes per frame (all channels)
    std::uint16_t bitsPerSample = 0;
};

// PCM with the given layout; block alignment and byte rate follow from it.
constexpr WaveFormat pcmFormat(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    const std::uint16_t align = std::uint16_t(channels * (bits / 8));
    return WaveFormat{kWaveFormatPcm, channels, rate, rate * align, align, bits};
}

} // namespace os

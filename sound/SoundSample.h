#pragma once

#include "os/audio/WaveFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Stream;

// The mixer's format: 16-bit signed mono PCM at 22000 samples per second.
constexpr std::uint32_t kMixRate = 22000;
constexpr os::WaveFormat kMixFormat = os::pcmFormat(1, kMixRate, 16);

// Longest converted effect, in bytes: voice positions count 1/256 sample in 32 bits, so a
// sample must stay below 2^24 samples (about 12.7 minutes at the mixer's rate).
constexpr std::size_t kMaxSampleBytes = (std::size_t(1) << 25) - 2;

// One sound effect in the mixer's format, made once at load time. Owned by the game's resource
// tables; voices only point at it, so it must outlive every voice that plays it.
class SoundSample {
public:
    // Takes the converted data; byteLength = 2 x its size; loops over all of it.
    explicit SoundSample(std::vector<std::int16_t> samples);
    virtual ~SoundSample() = default;
    // 1: the one kind of sample.
    virtual int kind() const { return 1; }

    std::vector<std::int16_t> data;
    int byteLength = 0;
    // Loop points in 1/256 sample: 0 and byteLength x 128 for a converted sample.
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    // Set per effect by the game, read by the main thread when a voice starts or changes volume.
    float gain = 1.0f;
    // Source samples per output sample in 1/256 (256: the sample's own speed).
    int step = 256;
};

// Reads a RIFF WAVE file from the stream (little-endian): "RIFF", size, "WAVE", then "fmt "
// directly (format size at least 16), then any chunks up to "data", which holds the PCM. Every
// chunk is skipped with its pad byte when its size is odd, and the data size is checked against
// the bytes left before anything is allocated. The format comes back as PCM (the tag is not
// looked at) with the low byte of the channel count and average bytes per second = rate x block
// alignment. False on wrong tags, a short format, or any read past the end; format and data are
// then zeroed and empty.
bool readWaveFile(Stream& stream, os::WaveFormat& format, std::vector<std::uint8_t>& data);

// Converts PCM data once into the mixer's format. Null when the format is not a supported PCM
// layout (see os::PcmConverter), when the result is empty or longer than kMaxSampleBytes.
std::unique_ptr<SoundSample> convertToMixFormat(const os::WaveFormat& format,
                                                const std::uint8_t* data, std::size_t size);

// readWaveFile then convertToMixFormat; null when either fails.
std::unique_ptr<SoundSample> loadSoundSample(Stream& stream);

// Writes a RIFF WAVE file of PCM data (format chunk of 16 bytes, data chunk padded to even
// size). Throws IOException when the stream cannot take it; the size must stay below 2^31.
void writeWaveFile(Stream& stream, const os::WaveFormat& format, const std::uint8_t* data,
                   std::size_t size);

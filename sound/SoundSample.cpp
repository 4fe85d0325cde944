/*
 * Loads wave files as 16-bit samples in the mixer's format and writes wave files back out. Loading
 * has two steps: readWaveFile takes the format and raw bytes from the stream, then
 * convertToMixFormat turns them into a sample. If either step fails, loadSoundSample returns null.
 * Writing works alone and reports failure by an exception instead.
 */
#include "sound/SoundSample.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "os/audio/PcmConverter.h"

#include <limits>

namespace {

// The first character goes in the lowest byte, to match a little-endian read: "RIFF" is
// 0x46464952. Going through uint8_t stops a negative char from spreading its sign bits.
constexpr std::uint32_t fourCc(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

constexpr std::uint32_t kRiff = fourCc('R', 'I', 'F', 'F');
constexpr std::uint32_t kWave = fourCc('W', 'A', 'V', 'E');
constexpr std::uint32_t kFmt = fourCc('f', 'm', 't', ' ');
constexpr std::uint32_t kData = fourCc('d', 'a', 't', 'a');

// Moves past n bytes, or throws when fewer remain.
void skipBytes(Stream& stream, std::uint64_t n) {
    if (!stream.fits(std::int64_t(n))) {
        throw IOException();
    }
    stream.seek(int(std::int64_t(stream.position) - stream.origin + std::int64_t(n)));
}

} // namespace

SoundSample::SoundSample(std::vector<std::int16_t> samples) : data(std::move(samples)) {
    // Measured on data, since samples has been moved from. At two bytes each, 1000 samples give a
    // byteLength of 2000 and a loopEnd of 256000.
    byteLength = int(data.size() * 2);
    loopStart = 0;
    loopEnd = std::uint32_t(byteLength) * 128u;
}

bool readWaveFile(Stream& stream, os::WaveFormat& format, std::vector<std::uint8_t>& data) {
    // Cleared at the start so that the early returns below leave both outputs empty.
    format = os::WaveFormat{};
    data.clear();
    try {
        stream.useLittleEndian();
        if (stream.readU32() != kRiff) {
            return false;
        }
        stream.readU32(); // RIFF size: the stream's own length is what counts
        // The format chunk has to come directly after the WAVE mark; other chunks are passed over
        // only after it.
        if (stream.readU32() != kWave || stream.readU32() != kFmt) {
            return false;
        }
        const std::uint32_t formatSize = stream.readU32();
        if (formatSize < 16) {
            return false;
        }
        stream.readU16(); // format tag: the data is taken as PCM
        const std::uint16_t channels = stream.readU16();
        const std::uint32_t rate = stream.readU32();
        stream.readU32(); // average bytes per second: recomputed below
        const std::uint16_t blockAlign = stream.readU16();
        const std::uint16_t bits = stream.readU16();
        // Chunks are padded to an even length, so a format chunk of 17 bytes skips 1 + 1. The
        // check for 16 above keeps the subtraction from wrapping.
        skipBytes(stream, std::uint64_t(formatSize - 16) + (formatSize & 1u));
        // There is no end test: without a data chunk, reading past the end throws, and the catch
        // below returns false.
        for (;;) {
            const std::uint32_t id = stream.readU32();
            const std::uint32_t size = stream.readU32();
            if (id == kData) {
                // Tested before the resize, so a false size allocates nothing.
                if (!stream.fits(size)) {
                    throw IOException();
                }
                data.resize(size);
                stream.readBytes(data.data(), int(size));
                break;
            }
            // Added in 64 bits, because the largest odd size plus its pad byte would wrap to 0 in
            // 32.
            skipBytes(stream, std::uint64_t(size) + (size & 1u));
        }
        format.formatTag = os::kWaveFormatPcm;
        format.channels = std::uint16_t(channels & 0xFFu);
        format.samplesPerSecond = rate;
        format.blockAlign = blockAlign;
        format.bitsPerSample = bits;
        format.averageBytesPerSecond = rate * blockAlign;
        return true;
    } catch (const IOException&) {
        format = os::WaveFormat{};
        data.clear();
        data.shrink_to_fit();
        return false;
    }
}

std::unique_ptr<SoundSample> convertToMixFormat(const os::WaveFormat& format,
                                                const std::uint8_t* data, std::size_t size) {
    os::PcmConverter converter;
    // The vector of an empty data chunk may have a null data pointer, which ends here as a null
    // result.
    if (data == nullptr || !converter.open(format, kMixFormat)) {
        return nullptr;
    }
    const std::size_t bytes = converter.destinationSize(size);
    if (bytes == 0 || bytes > kMaxSampleBytes) {
        return nullptr;
    }
    std::vector<std::int16_t> converted(bytes / 2);
    // The room is given in samples but the result is in bytes, hence the halving below that trims
    // the vector to what was written.
    const std::size_t used = converter.convert(data, size, converted.data(), converted.size());
    if (used == 0) {
        return nullptr;
    }
    converted.resize(used / 2);
    return std::make_unique<SoundSample>(std::move(converted));
}

std::unique_ptr<SoundSample> loadSoundSample(Stream& stream) {
    os::WaveFormat format;
    std::vector<std::uint8_t> data;
    if (!readWaveFile(stream, format, data)) {
        return nullptr;
    }
    return convertToMixFormat(format, data.data(), data.size());
}

void writeWaveFile(Stream& stream, const os::WaveFormat& format, const std::uint8_t* data,
                   std::size_t size) {
    // The 64 bytes held back cover the 44 header bytes and the pad, so the sizes below fit in a
    // signed 32-bit number.
    if (size > std::size_t(std::numeric_limits<std::int32_t>::max() - 64)) {
        throw IOException();
    }
    const std::uint32_t dataSize = std::uint32_t(size);
    const std::uint32_t pad = dataSize & 1u;
    stream.useLittleEndian();
    stream.writeU32(kRiff);
    // Counts everything after this field, pad included, while the data chunk's own size leaves the
    // pad out. Five data bytes give 36 + 5 + 1 = 42 here and 5 there.
    stream.writeU32(4 + 8 + 16 + 8 + dataSize + pad);
    stream.writeU32(kWave);
    stream.writeU32(kFmt);
    stream.writeU32(16);
    stream.writeU16(format.formatTag);
    stream.writeU16(format.channels);
    stream.writeU32(format.samplesPerSecond);
    stream.writeU32(format.averageBytesPerSecond);
    stream.writeU16(format.blockAlign);
    stream.writeU16(format.bitsPerSample);
    stream.writeU32(kData);
    stream.writeU32(dataSize);
    stream.writeBytes(data, int(dataSize));
    if (pad != 0) {
        stream.writeU8(0);
    }
}

#pragma once

#include "os/audio/WaveFormat.h"

#include <cstddef>
#include <cstdint>

namespace os {

// One-shot conversion of linear PCM into 16-bit mono PCM at another rate, in place of a system
// codec manager.
//
// Source: 8-bit unsigned or 16-bit signed little-endian samples, 1 to 255 channels, a block
// alignment of channels x bytes per sample, 1000 to 192000 frames per second (the format tag is
// not looked at). Channels are averaged; the rate is changed by linear interpolation in integer
// arithmetic, so the result is the same on every machine, and a source already at the
// destination rate is copied unchanged. A trailing partial frame is ignored.
class PcmConverter {
public:
    // Takes the two formats. False when either is not supported (the destination must be 16-bit
    // mono at 1000 to 192000 samples per second); the converter then converts nothing.
    bool open(const WaveFormat& source, const WaveFormat& destination);
    bool isOpen() const { return m_open; }
    // Bytes the conversion of sourceBytes source bytes produces: round(frames x destination
    // rate / source rate) samples of 2 bytes. 0 when not open.
    std::size_t destinationSize(std::size_t sourceBytes) const;
    // Converts sourceBytes of source data into destination (room for capacity samples). Returns
    // the bytes written, which is destinationSize(sourceBytes); 0 when not open or when the room
    // is too small (nothing is then written).
    std::size_t convert(const std::uint8_t* source, std::size_t sourceBytes,
                        std::int16_t* destination, std::size_t capacity) const;

private:
    // The source frame as one 16-bit value: the channel average.
    std::int32_t monoFrame(const std::uint8_t* frame) const;

    WaveFormat m_source{};
    WaveFormat m_destination{};
    bool m_open = false;
};

} // namespace os

/*
 * Fills a free voice and hands it to the mixer: the sample pointer is stored last, with release
 * order, so an audio thread that sees it also sees the other fields.
 */
#include "sound/SoundVoice.h"

#include "sound/SoundSample.h"

#include <algorithm>
#include <limits>

void SoundVoice::start(const SoundSample& newSample, bool newLoop, float volume, int pitch,
                       int newDelay) {
    gain.store(volume * newSample.gain, std::memory_order_relaxed);
    const std::int64_t scaled = (std::int64_t(pitch) * newSample.step) >> 8;
    step = int(std::clamp<std::int64_t>(scaled, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
    position = 0;
    // The stated byte length, but never more than the data holds.
    const std::size_t held = newSample.data.size() * 2;
    const std::uint32_t bytes =
        newSample.byteLength < 0
            ? 0u
            : std::uint32_t(std::min<std::size_t>(std::size_t(newSample.byteLength), held));
    // An odd last byte is dropped, and each 2-byte sample counts 256 position units: 5 bytes
    // become 4, giving 512, the end of two samples.
    end = (bytes & ~1u) * 128u;
    delay = newDelay;
    loop = newLoop;
    stopRequested.store(false, std::memory_order_relaxed);
    sample.store(&newSample, std::memory_order_release);
}

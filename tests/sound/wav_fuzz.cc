// Fuzz target for the WAV reader and converter, then the mixer over whatever they accept.
// (Named .cc so that the unit-test program, which takes every .cpp here, leaves it out.)
#include "core/Stream.h"
#include "sound/SoundSample.h"
#include "sound/SoundSystem.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    MemoryStream stream(data, 0, int(size));
    const auto sample = loadSoundSample(stream);
    if (sample == nullptr) {
        return 0;
    }
    if (sample->byteLength <= 0 || sample->data.size() * 2 != std::size_t(sample->byteLength)) {
        std::abort();
    }
    // Loop it at a pitch taken from the input, as fast as 16 times its own speed.
    SoundSystem sound{os::AudioBackend::Manual};
    const int pitch = 1 + int(data[size / 2]) * 16;
    if (sound.playSample(sample.get(), size % 2 == 0, 1.0f, pitch) == 0) {
        std::abort();
    }
    std::vector<std::int16_t> out(SoundSystem::kWaveBufferSamples);
    sound.mixVoices(out.data(), int(out.size()));
    sound.mixVoices(out.data(), int(out.size()));
    return 0;
}

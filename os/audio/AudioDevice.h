#pragma once

#include <cstdint>

namespace os {

// Which machinery drives an audio output.
//   System: the one shared sound device of the machine (pulled by its own thread at real time).
//   Manual: no device; the owner pulls samples itself, so tests decide exactly when time passes.
enum class AudioBackend : std::uint8_t { System, Manual };

// Something the shared device mixes: it renders interleaved stereo float frames at its own rate,
// which the device converts to its rate. Every output of this layer (the wave output, the MIDI
// stream) is one source; the device sums them and clamps the sum to [-1, 1].
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Frames per second of what renderAudio produces (constant while attached).
    virtual int sourceRate() const = 0;
    // Overwrites frames stereo frames (left, right, ...) in [-1, 1]. Runs on the device's
    // thread while the device lock is held; must not block on the main thread.
    virtual void renderAudio(float* stereo, int frames) = 0;
};

// 1 when the machine's sound device can be opened (the audio subsystem starts), else 0. Never
// opens the device itself.
int audioDeviceCount();

// Adds a source to the shared device, opening and starting the device for the first source.
// False when there is no device (no driver, no hardware, a driver name that does not exist),
// with nothing changed; the failure is quiet. A source is attached at most once.
bool attachAudioSource(AudioSource& source);

// Removes a source; when this call returns, renderAudio of that source is not running and will
// not run again. The last detach closes the device. Detaching a source not attached does nothing.
void detachAudioSource(AudioSource& source);

} // namespace os

/*
 * Mixes up to four audio sources into one SDL playback device. The first attach opens and starts
 * the device and the last detach closes it. SDL's thread runs deviceCallback, which pulls each
 * source through its own converter to the device rate and sums the results. The source list is
 * shared between that thread and the callers, so it changes only under SDL's device lock, while a
 * mutex keeps attach and detach calls apart.
 */
#include "os/audio/AudioDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace os {
namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kDeviceFrames = 1024;
constexpr int kMaxSources = 4;
// Frames rendered per call of a source while its converter is filled.
constexpr int kRenderChunk = 256;

struct Attached {
    AudioSource* source = nullptr;
    SDL_AudioStream* converter = nullptr; // source rate stereo float -> device rate
};

// The entries sources[0] to sources[count - 1] are in use, without gaps. The callback does not
// take the mutex: SDL holds the device lock around it, and that is what keeps the list still.
struct SharedDevice {
    std::mutex mutex; // attach and detach, on the calling threads
    SDL_AudioDeviceID id = 0;
    int frames = 0; // device frames per callback
    Attached sources[kMaxSources];
    int count = 0;
    // Scratch of the device thread, sized when the device opens.
    std::vector<float> rendered;
    std::vector<float> fetched;
};

SharedDevice& sharedDevice() {
    static SharedDevice device;
    return device;
}

// Runs on SDL's audio thread. It starts from silence, because sources are added to the buffer, and
// clamps only after the last one so that loud sources can still cancel each other.
void SDLCALL deviceCallback(void* user, Uint8* stream, int length) {
    SharedDevice& device = *static_cast<SharedDevice*>(user);
    float* const out = reinterpret_cast<float*>(stream);
    const int samples = length / int(sizeof(float));
    std::fill(out, out + samples, 0.0f);
    // In bytes, as SDL's stream calls count: 1024 stereo frames are 2048 floats, or 8192 bytes.
    // The cap keeps the read within the scratch buffer.
    const int wanted = std::min(samples, int(device.fetched.size())) * int(sizeof(float));
    for (int i = 0; i < device.count; ++i) {
        Attached& entry = device.sources[i];
        // Sources render whole chunks, and what is not needed stays in the converter for the next
        // callback. At 22050 Hz a chunk of 256 frames becomes about 512 device frames, so a
        // callback of 1024 takes about two rounds.
        while (SDL_AudioStreamAvailable(entry.converter) < wanted) {
            entry.source->renderAudio(device.rendered.data(), kRenderChunk);
            if (SDL_AudioStreamPut(entry.converter, device.rendered.data(),
                                   kRenderChunk * kDeviceChannels * int(sizeof(float))) != 0) {
                // Without this a converter that takes no data would keep the loop, and the audio
                // thread, running for ever.
                break;
            }
        }
        const int got = SDL_AudioStreamGet(entry.converter, device.fetched.data(), wanted);
        // An error (-1) counts as no samples, so the source is silent for this callback.
        const int gotSamples = got > 0 ? got / int(sizeof(float)) : 0;
        for (int s = 0; s < gotSamples; ++s) {
            out[s] += device.fetched[s];
        }
    }
    for (int s = 0; s < samples; ++s) {
        out[s] = std::clamp(out[s], -1.0f, 1.0f);
    }
}

bool openDevice(SharedDevice& device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kDeviceRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kDeviceChannels;
    wanted.samples = kDeviceFrames;
    wanted.callback = deviceCallback;
    wanted.userdata = &device;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes, so the callback always
    // sees 44100 Hz stereo float.
    device.id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device.id == 0) {
        // SDL counts subsystem starts, so each successful start needs one matching quit, here and
        // in closeDevice.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device.frames = obtained.samples > 0 ? obtained.samples : kDeviceFrames;
    // SDL opens devices paused, so the callback cannot run before these buffers have their size.
    device.rendered.assign(std::size_t(kRenderChunk) * kDeviceChannels, 0.0f);
    device.fetched.assign(std::size_t(device.frames) * kDeviceChannels, 0.0f);
    return true;
}

void closeDevice(SharedDevice& device) {
    SDL_CloseAudioDevice(device.id); // joins the device thread
    device.id = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace

int audioDeviceCount() {
    SharedDevice& device = sharedDevice();
    const std::lock_guard<std::mutex> lock(device.mutex);
    // An open device answers the question without starting the subsystem again.
    if (device.id != 0) {
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return 0;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 1;
}

bool attachAudioSource(AudioSource& source) {
    SharedDevice& device = sharedDevice();
    const std::lock_guard<std::mutex> lock(device.mutex);
    for (int i = 0; i < device.count; ++i) {
        // Attaching twice succeeds without a second entry, which would play the source twice.
        if (device.sources[i].source == &source) {
            return true;
        }
    }
    if (device.count == kMaxSources) {
        return false;
    }
    // Remembered so that a failure further down closes only a device that this call opened.
    const bool opened = device.id == 0;
    if (opened && !openDevice(device)) {
        return false;
    }
    // The source's rate is read once, here; the converter keeps it until the source is detached.
    SDL_AudioStream* const converter =
        SDL_NewAudioStream(AUDIO_F32SYS, kDeviceChannels, source.sourceRate(), AUDIO_F32SYS,
                           kDeviceChannels, kDeviceRate);
    if (converter == nullptr) {
        if (opened) {
            closeDevice(device);
        }
        return false;
    }
    // The new entry and the count must change together as the callback sees them.
    SDL_LockAudioDevice(device.id);
    device.sources[device.count++] = Attached{&source, converter};
    SDL_UnlockAudioDevice(device.id);
    // Playback starts only once the source is in the list.
    if (opened) {
        SDL_PauseAudioDevice(device.id, 0);
    }
    return true;
}

// Must not be called from a source's renderAudio: the last detach waits for the device thread to
// end, which would then wait for itself.
void detachAudioSource(AudioSource& source) {
    SharedDevice& device = sharedDevice();
    const std::lock_guard<std::mutex> lock(device.mutex);
    for (int i = 0; i < device.count; ++i) {
        if (device.sources[i].source != &source) {
            continue;
        }
        // Waits for a running callback to finish, so the source is not being rendered when its
        // entry goes.
        SDL_LockAudioDevice(device.id);
        SDL_AudioStream* const converter = device.sources[i].converter;
        // Later entries move down one place to close the gap, and the freed last slot is cleared.
        std::copy(device.sources + i + 1, device.sources + device.count, device.sources + i);
        device.sources[--device.count] = Attached{};
        SDL_UnlockAudioDevice(device.id);
        // The callback can no longer reach the converter, so it is freed outside the lock.
        SDL_FreeAudioStream(converter);
        if (device.count == 0) {
            closeDevice(device);
        }
        return;
    }
}

} // namespace os

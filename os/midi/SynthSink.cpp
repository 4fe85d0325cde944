#include "os/midi/MidiSink.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <numbers>

namespace os {
namespace {

// FluidSynth's default gain (0.2) leaves a General MIDI arrangement quiet beside the effects;
// this keeps a full band with reverb and chorus below full scale.
constexpr double kSynthGain = 0.65;
// The high pass that keeps DC out of the synthesiser's output, Hz.
constexpr double kDcCutoffHz = 5.0;

void quietSynthLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Warnings (a missing preset on a channel) and chatter are not the player's concern;
        // errors still reach stderr.
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

// Flush-to-zero and denormals-are-zero on this thread while the guard lives, then the thread's
// own mode again. Reverb, chorus, voice filters and the DC filter all decay towards silence; a
// value that decays into the denormal range (below 2^-126 of full scale, far under hearing) costs
// many processors a slow path per operation, and the DC filter's output in silence would settle
// on a denormal and stay there for good instead of reaching zero.
class DenormalGuard {
public:
#if defined(__SSE__)
    DenormalGuard() : m_saved(_mm_getcsr()) {
        _mm_setcsr(m_saved | kFlushToZero | kDenormalsAreZero);
    }
    ~DenormalGuard() {
        _mm_setcsr(m_saved);
    }
#endif
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#if defined(__SSE__)
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    const unsigned m_saved;
#endif
};

// The library reads the soundfont's samples in an OpenMP parallel region. A team of one thread
// per core buys nothing there (one thread loads the file as fast), but its threads spin a while
// after the load, stay in the process for its life, and a parallel region entered later on the
// loading thread (the library enters one in every render call) wakes them all again. So the
// loading thread asks the OpenMP runtime for one thread while the guard lives and gets its own
// setting back afterwards. The runtime is the one the library brought into the process, found at
// run time; a library built without OpenMP has none, and the guard then does nothing.
class SingleThreadedLoad {
public:
    SingleThreadedLoad()
        : m_set(reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))),
          m_get(reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"))),
          m_saved(m_set != nullptr && m_get != nullptr ? m_get() : 0) {
        if (m_saved > 0) {
            m_set(1);
        }
    }
    ~SingleThreadedLoad() {
        if (m_saved > 0) {
            m_set(m_saved);
        }
    }
    SingleThreadedLoad(const SingleThreadedLoad&) = delete;
    SingleThreadedLoad& operator=(const SingleThreadedLoad&) = delete;

private:
    void (*const m_set)(int);
    int (*const m_get)();
    const int m_saved;
};

// Synthesisers are made and deleted one at a time. The library fills its shared tables when the
// first one is made without making a racing second one wait for them, and synthesisers of one
// soundfont share its loaded samples through a cache that they join and leave.
std::mutex& lifetimeMutex() {
    static std::mutex mutex;
    return mutex;
}

class SynthSink final : public MidiSink {
public:
    SynthSink(fluid_settings_t* settings, fluid_synth_t* synth, int rate)
        : m_settings(settings), m_synth(synth), m_rate(rate),
          m_dcPole(float(1.0 - 2.0 * std::numbers::pi * kDcCutoffHz / rate)) {}
    ~SynthSink() override {
        const std::lock_guard<std::mutex> lock(lifetimeMutex());
        delete_fluid_synth(m_synth);
        delete_fluid_settings(m_settings);
    }
    SynthSink(const SynthSink&) = delete;
    SynthSink& operator=(const SynthSink&) = delete;

    int rate() const override { return m_rate; }

    void shortMessage(std::uint64_t, std::uint32_t message) override {
        wake();
        const int status = int(message & 0xF0u);
        const int channel = int(message & 0x0Fu);
        // Data bytes are 7 bits; a damaged file's stray high bit is dropped, not passed on.
        const int d1 = int((message >> 8) & 0x7Fu);
        const int d2 = int((message >> 16) & 0x7Fu);
        switch (status) {
        case 0x80:
            fluid_synth_noteoff(m_synth, channel, d1);
            break;
        case 0x90:
            if (d2 == 0) {
                fluid_synth_noteoff(m_synth, channel, d1);
            } else {
                fluid_synth_noteon(m_synth, channel, d1, d2);
            }
            break;
        case 0xA0:
            fluid_synth_key_pressure(m_synth, channel, d1, d2);
            break;
        case 0xB0:
            fluid_synth_cc(m_synth, channel, d1, d2);
            break;
        case 0xC0:
            fluid_synth_program_change(m_synth, channel, d1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(m_synth, channel, d1);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(m_synth, channel, d1 | d2 << 7);
            break;
        default:
            break; // system messages have no meaning on a stream
        }
    }

    void systemExclusive(std::uint64_t, const std::uint8_t* bytes, int length) override {
        wake();
        // The synthesiser takes the message without its 0xF0 ... 0xF7 framing.
        if (length > 0 && bytes[0] == 0xF0) {
            ++bytes;
            --length;
        }
        if (length > 0 && bytes[length - 1] == 0xF7) {
            --length;
        }
        if (length > 0) {
            fluid_synth_sysex(m_synth, reinterpret_cast<const char*>(bytes), length, nullptr,
                              nullptr, nullptr, 0);
        }
    }

    void soundOff(std::uint64_t) override {
        wake();
        fluid_synth_all_sounds_off(m_synth, -1);
    }

    void render(float* stereo, int frames) override {
        if (m_idle) {
            std::fill(stereo, stereo + 2 * frames, 0.0f);
            return;
        }
        const DenormalGuard guard;
        fluid_synth_write_float(m_synth, frames, stereo, 0, 2, stereo, 1, 2);
        // Some of the soundfont's waves (the square lead) sit off centre; a DC offset under the
        // music would eat the device's headroom, so it goes through a high pass far below any
        // note.
        bool silent = true;
        for (int i = 0; i < 2 * frames; ++i) {
            float& in = stereo[i];
            const int side = i & 1;
            const float out = in - m_dcIn[side] + m_dcPole * m_dcOut[side];
            m_dcIn[side] = in;
            m_dcOut[side] = out;
            in = out;
            silent = silent && out == 0.0f;
        }
        m_silentFrames = silent ? m_silentFrames + frames : 0;
        if (m_silentFrames >= m_rate && fluid_synth_get_active_voice_count(m_synth) == 0) {
            m_idle = true;
        }
    }

private:
    void wake() {
        m_idle = false;
        m_silentFrames = 0;
    }

    fluid_settings_t* const m_settings;
    fluid_synth_t* const m_synth;
    const int m_rate;
    const float m_dcPole;
    float m_dcIn[2] = {};
    float m_dcOut[2] = {};
    // With no voice sounding and a second of exact zeros out (the effect units' tails and the DC
    // filter have died away), the synthesiser would only run its reverb and chorus on silence,
    // which costs as much as a few voices; it rests, writing zeros, until the next message.
    int m_silentFrames = 0;
    bool m_idle = false;
};

} // namespace

bool isSoundfontFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), R_OK) == 0;
}

std::string soundfontPath() {
    if (const char* const chosen = std::getenv("TUMBLEWISP_SOUNDFONT")) {
        if (chosen[0] != '\0') {
            return chosen;
        }
    }
    for (const char* const candidate :
         {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
          "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        if (isSoundfontFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

SynthSettings gameSynthSettings() {
    // soundbench --settings: 32 voices render every song within 0.6 LU of 256 in every 400 ms
    // block at a fraction of the cost (the voices beyond are release tails under the rest of the
    // band); 28 already move a block by 1.0 LU and 24 by 1.5. A lower rate loses the top octave;
    // without chorus or reverb the songs lose their width and room. Linear interpolation on every
    // channel dulls the top octave by 1 dB, and all of that comes from the melody (channel 0 of
    // every song) and the drum kit (channel 9): with those two in 4th order and the accompaniment
    // linear, the songs stay as close to full quality (0.6 LU, 0.14 dB in any octave band) as with
    // 4th order everywhere, for about a fifth less work.
    SynthSettings settings;
    settings.polyphony = 32;
    settings.cubicChannels = 1u << 0 | 1u << 9;
    return settings;
}

std::unique_ptr<MidiSink> createSynthSink(const std::string& path, const SynthSettings& chosen) {
    if (!isSoundfontFile(path) || chosen.rate < 8000 || chosen.rate > 96000 ||
        chosen.polyphony < 16 || chosen.polyphony > 4096) {
        return nullptr;
    }
    quietSynthLog();
    const std::lock_guard<std::mutex> lock(lifetimeMutex());
    fluid_settings_t* const settings = new_fluid_settings();
    if (settings == nullptr) {
        return nullptr;
    }
    fluid_settings_setnum(settings, "synth.sample-rate", double(chosen.rate));
    fluid_settings_setnum(settings, "synth.gain", kSynthGain);
    fluid_settings_setint(settings, "synth.reverb.active", chosen.reverb ? 1 : 0);
    fluid_settings_setint(settings, "synth.chorus.active", chosen.chorus ? 1 : 0);
    fluid_settings_setint(settings, "synth.polyphony", chosen.polyphony);
    fluid_synth_t* const synth = new_fluid_synth(settings);
    if (synth == nullptr) {
        delete_fluid_settings(settings);
        return nullptr;
    }
    const SingleThreadedLoad oneThread;
    if (fluid_synth_sfload(synth, path.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return nullptr;
    }
    for (int channel = 0; channel < 16; ++channel) {
        fluid_synth_set_interp_method(synth, channel,
                                      (chosen.cubicChannels >> channel & 1u) != 0
                                          ? FLUID_INTERP_4THORDER
                                          : FLUID_INTERP_LINEAR);
    }
    return std::make_unique<SynthSink>(settings, synth, chosen.rate);
}

} // namespace os

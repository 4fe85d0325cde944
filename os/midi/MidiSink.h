#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace os {

// What a MIDI stream plays into: a synthesiser, or a recorder for tests. Every call comes from
// the stream while it holds its play lock (on the audio thread while playing, on the caller's
// thread inside stop and pause), so a sink needs no lock of its own.
class MidiSink {
public:
    virtual ~MidiSink() = default;
    // Frames per second the sink renders; the stream's frame clock runs at it. Constant.
    virtual int rate() const = 0;
    // A channel message: status | data1 << 8 | data2 << 16. frame is the stream's frame clock
    // (rate() per second since open) at which the message is due.
    virtual void shortMessage(std::uint64_t frame, std::uint32_t message) = 0;
    // A system-exclusive message as stored, normally 0xF0 ... 0xF7.
    virtual void systemExclusive(std::uint64_t frame, const std::uint8_t* bytes, int length) = 0;
    // Silences every sounding voice at once (pause).
    virtual void soundOff(std::uint64_t frame) = 0;
    // Overwrites frames stereo frames (left, right, ...) of what the sink sounds like now.
    virtual void render(float* stereo, int frames) = 0;
};

// One call a recorder saw.
struct MidiRecord {
    enum class Kind : std::uint8_t { Short, SystemExclusive, SoundOff };
    Kind kind = Kind::Short;
    std::uint64_t frame = 0;
    std::uint32_t message = 0;       // Short only
    std::vector<std::uint8_t> bytes; // SystemExclusive only
};

// A sink that keeps every call in order and renders silence, at 44100 frames per second.
class MidiRecorder final : public MidiSink {
public:
    static constexpr int kRate = 44100;

    int rate() const override { return kRate; }
    void shortMessage(std::uint64_t frame, std::uint32_t message) override;
    void systemExclusive(std::uint64_t frame, const std::uint8_t* bytes, int length) override;
    void soundOff(std::uint64_t frame) override;
    void render(float* stereo, int frames) override;

    // The recorded short messages whose status (high nibble, e.g. 0x90) matches, in order.
    std::vector<MidiRecord> messagesOfType(std::uint8_t statusHigh) const;

    std::vector<MidiRecord> records;
};

// The General MIDI soundfont to load: the file named by the environment variable
// TUMBLEWISP_SOUNDFONT when it is set and not empty (even when that file is missing, so that
// music can be switched off), else the first existing of /usr/share/sounds/sf2/default-GM.sf2,
// TimGM6mb.sf2 and FluidR3_GM.sf2 there. Empty when there is none.
std::string soundfontPath();

// True when path names a regular file that can be read.
bool isSoundfontFile(const std::string& path);

// How the General MIDI synthesiser renders.
struct SynthSettings {
    int rate = 44100;    // frames per second (8000..96000)
    bool reverb = true;  // the reverb unit (the songs' reverb sends)
    bool chorus = true;  // the chorus unit (the songs' chorus sends)
    int polyphony = 256; // voices at once at most (16..4096); beyond, the least heard give way
    // Sample interpolation per MIDI channel: 4th order for the channels whose bit is set, linear
    // (cheaper, and it dulls the top octave of what it plays) for the others.
    std::uint16_t cubicChannels = 0xFFFF;
};

// The settings music plays with: chosen by measurement (soundbench compares each candidate's
// cost and rendering of every song with the full-quality settings above) as the cheapest that
// renders every song the same.
SynthSettings gameSynthSettings();

// A FluidSynth synthesiser with the soundfont at path loaded. Null when the file cannot be loaded
// or the settings are out of range (quietly: the caller runs without music).
std::unique_ptr<MidiSink> createSynthSink(const std::string& path,
                                          const SynthSettings& settings = gameSynthSettings());

} // namespace os

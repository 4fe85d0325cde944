#pragma once

#include "os/midi/MidiStream.h"

#include <cstdint>
#include <memory>
#include <vector>

class MidiSong;

// Reads a Standard MIDI file from disk through the game's reader; null when it cannot be opened
// or is not playable.
std::unique_ptr<MidiSong> readSongFile(const char* path);

// A song queued whole on a MIDI stream of the manual backend and pulled piece by piece, as the
// device thread pulls it. Only the notes of the channels whose bit is set in channels sound;
// every channel's programs and controllers are sent, so a part alone sounds exactly as it does
// in the whole mix. The song must outlive the player.
class SongPlayer {
public:
    SongPlayer(const MidiSong& song, std::unique_ptr<os::MidiSink> sink,
               std::uint16_t channels = 0xFFFF);
    ~SongPlayer();
    SongPlayer(const SongPlayer&) = delete;
    SongPlayer& operator=(const SongPlayer&) = delete;

    // False when there was no sink, or the stream refused the song.
    bool ready() const { return m_stream != nullptr; }
    // Frames per second: the sink's.
    int rate() const;
    // Renders frames interleaved stereo frames (full scale 1.0).
    void render(float* stereo, int frames);
    // True once the stream has sent the last event and handed every buffer back.
    bool finished() const { return m_done == int(m_headers.size()); }

private:
    // The stream goes first: closing it hands the queued headers back and counts them.
    std::vector<os::MidiHeader> m_headers;
    int m_done = 0;
    std::unique_ptr<os::MidiStream> m_stream;
};

// A rendering of a song from its start; empty when the player was not ready.
struct SongRendering {
    std::vector<float> stereo; // interleaved left, right frames, full scale 1.0
    int rate = 0;              // frames per second: the sink's
};

// Plays the song to its end in pieces of 256 frames, then tailSeconds more so that releases and
// reverb die away as they do before a song loops.
SongRendering renderSong(const MidiSong& song, std::unique_ptr<os::MidiSink> sink,
                         std::uint16_t channels = 0xFFFF, double tailSeconds = 1.0);

// Levels of a rendering.
struct StereoLevels {
    // Integrated loudness of the two channels, K-weighted and gated in blocks of 400 ms (the
    // broadcast loudness measure), LUFS: what a listener hears as loud, where RMS overrates bass.
    double loudness = 0.0;
    double rmsDb = 0.0;     // RMS of the mono sum (left + right) / 2, dB full scale
    double leftRmsDb = 0.0; // RMS of each channel, dB full scale
    double rightRmsDb = 0.0;
    double peakDb = 0.0;      // largest sample of either channel, dB full scale
    double correlation = 0.0; // of left and right, -1 (opposite) .. 1 (mono); 0 for silence
    double dc = 0.0;          // mean of the mono sum, full scale 1.0
};

// Measures a rendering; silence gives -infinity dB and LUFS.
StereoLevels measureLevels(const SongRendering& rendering);

// Loudness of each block of 400 ms, blocks overlapping by 75 % (K-weighted, LUFS; -infinity for
// a silent block): how loud the rendering is moment by moment.
std::vector<double> blockLoudness(const SongRendering& rendering);

// Level of the mono sum in each octave band centred on 63 Hz .. 16 kHz (9 bands), dB full scale;
// -infinity for a band the rendering's rate cannot hold.
std::vector<double> octaveBandLevels(const SongRendering& rendering);

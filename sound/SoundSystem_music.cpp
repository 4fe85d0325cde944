/*
 * Plays, stops, pauses and mutes MIDI songs on the stream. playSong hands over one header per song
 * buffer, pointing straight at the song's data, and gMidiBuffersQueued follows them until the
 * stream's callback has counted them back. stopSong reverses this in a fixed order: stop the
 * stream, wait for the count to reach zero, then unprepare the headers. m_currentSong outlives the
 * queued buffers, which lets update repeat a song and setMuted restart it.
 */
#include "sound/MidiSong.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// stopSong waits for the stream to hand its buffers back. Ours does so before stop returns; the
// bound only keeps a misbehaving stream from hanging the game.
constexpr auto kStopPoll = std::chrono::milliseconds(5);
// With the 5 ms poll this bounds the wait at 2 seconds.
constexpr int kStopPolls = 400;
constexpr auto kPauseSilence = std::chrono::milliseconds(500);

} // namespace

void SoundSystem::unprepareHeaders(int count) {
    for (int i = 0; i < count; ++i) {
        m_midiStream->unprepare(m_midiHeaders[std::size_t(i)]);
    }
}

bool SoundSystem::playSong(const MidiSong* song, bool loop) {
    if (m_midiStream == nullptr || song == nullptr || m_musicBase == 0) {
        return false;
    }
    stopSong();
    m_currentSong = song;
    const std::size_t count = std::size_t(song->bufferCount());
    if (m_midiHeaders.size() < count) {
        m_midiHeaders.resize(count);
    }
    // Must follow stopSong, since it wipes headers the stream could still hold. Clearing the whole
    // vector, which may be longer than this song needs, leaves no old prepared flag for stopSong
    // to find.
    std::fill(m_midiHeaders.begin(), m_midiHeaders.end(), os::MidiHeader{});
    m_loopSong = loop;
    m_tempoCurrent = song->tempo;
    m_tempoTarget = song->tempo;
    if (m_muted) {
        return true;
    }
    m_midiStream->setTimeDivision(song->timeDivision);
    for (std::size_t i = 0; i < count; ++i) {
        os::MidiHeader& header = m_midiHeaders[i];
        header.data = song->buffers[i].data;
        header.length = song->buffers[i].length;
        header.bytesRecorded = song->buffers[i].length;
        header.flags = 0;
        // Counted before the stream can hand the buffer back, so the count never goes below
        // what is really queued.
        gMidiBuffersQueued.fetch_add(1, std::memory_order_acq_rel);
        if (!m_midiStream->prepare(header) || !m_midiStream->out(header)) {
            gMidiBuffersQueued.fetch_sub(1, std::memory_order_acq_rel);
            m_midiStream->stop(); // the buffers already queued come back
            // i + 1 takes in the header that just failed, as it may have been prepared before out
            // refused it.
            unprepareHeaders(int(i + 1));
            return false;
        }
    }
    m_midiStream->setTempo(m_tempoCurrent);
    if (!m_midiStream->restart()) {
        m_midiStream->stop();
        unprepareHeaders(int(count));
        return false;
    }
    return true;
}

bool SoundSystem::stopSong() {
    if (m_currentSong == nullptr) {
        return true;
    }
    if (m_midiStream == nullptr || !m_midiStream->stop()) {
        return false;
    }
    for (int i = 0; i < kStopPolls && gMidiBuffersQueued.load(std::memory_order_acquire) != 0;
         ++i) {
        std::this_thread::sleep_for(kStopPoll);
    }
    // If the wait ran out, a leftover count would make isSongPlaying and update treat the stopped
    // song as still playing.
    gMidiBuffersQueued.store(0, std::memory_order_release);
    for (os::MidiHeader& header : m_midiHeaders) {
        // Headers beyond the song's count, or those of a song only remembered while muted, were
        // never prepared and are passed over.
        if ((header.flags & os::kMidiHeaderPrepared) != 0 && !m_midiStream->unprepare(header)) {
            return false;
        }
    }
    m_currentSong = nullptr;
    return true;
}

bool SoundSystem::resumeSong() {
    return m_midiStream != nullptr && m_midiStream->restart();
}

bool SoundSystem::isSongPlaying() const {
    return gMidiBuffersQueued.load(std::memory_order_acquire) != 0;
}

void SoundSystem::pause() {
    if (m_midiStream != nullptr) {
        m_midiStream->setVolume(0);
    }
    if (m_waveOutput != nullptr) {
        m_waveOutput->setVolume(0);
    }
    // Differs from the word of any audible music volume, so the next update with buffers queued
    // sends it again.
    m_pushedMidiWord = 0;
    if (m_midiStream != nullptr) {
        m_midiStream->pause();
    }
    std::this_thread::sleep_for(kPauseSilence);
    if (m_midiStream != nullptr) {
        m_midiStream->setVolume(m_startMidiVolume);
    }
    if (m_waveOutput != nullptr) {
        m_waveOutput->setVolume(m_startWaveVolume);
    }
}

void SoundSystem::setMuted(bool mute) {
    if (mute && m_currentSong != nullptr) {
        // stopSong forgets the song, so the pointer is saved and put back for unmuting; m_loopSong
        // is not touched by it.
        const MidiSong* const kept = m_currentSong;
        stopSong();
        m_currentSong = kept;
    } else if (!mute && m_currentSong != nullptr) {
        // Cleared before the call, because playSong returns without queuing anything while the
        // flag is set.
        m_muted = false;
        playSong(m_currentSong, m_loopSong);
    }
    m_muted = mute;
}

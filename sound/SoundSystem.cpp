/*
 * Opens and closes the two audio outputs, ramps volumes and tempo, and answers the outputs' done
 * callbacks. Once playSample has queued the two wave buffers, each one returned is refilled by
 * mixVoices and written again until gSoundClosing is set. MIDI buffers are only counted: playSong
 * adds, midiDoneCallback subtracts, and update takes a count of zero with a song still current as
 * that song's end. The volume setters change numbers alone; applyVolumes or update carries them to
 * the devices.
 */
#include "sound/SoundSystem.h"

#include "sound/SoundSample.h"

#include <algorithm>
#include <bit>

std::atomic<bool> gSoundClosing{false};
std::atomic<int> gMidiBuffersQueued{0};
SoundSystem* gSoundSystem = nullptr;

std::uint16_t deviceVolumeWord(int volume) {
    // One step below the float nearest 1/255: full volume stays just under 0xFFFF.
    const float k = std::bit_cast<float>(std::uint32_t(0x3B808080u));
    const double word = double(unsigned(volume)) * double(k) * 65535.0;
    return std::uint16_t(std::uint32_t(word));
}

void midiDoneCallback(os::MidiStream&, os::MidiHeader&, void*) {
    gMidiBuffersQueued.fetch_sub(1, std::memory_order_acq_rel);
}

void waveDoneCallback(os::WaveOutput& output, os::WaveHeader& header, void* instance) {
    // A buffer written again here during close would still be in the output's hands when close
    // unprepares it.
    if (gSoundClosing.load(std::memory_order_acquire)) {
        return;
    }
    static_cast<SoundSystem*>(instance)->mixVoices(header);
    output.write(header);
}

SoundSystem::SoundSystem(os::AudioBackend backend) {
    if (os::midiOutputDeviceCount(backend) != 0) {
        m_midiStream = os::MidiStream::open(midiDoneCallback, this, backend);
    }
    if (m_midiStream == nullptr) {
        m_midiAvailable = false;
    } else {
        m_startMidiVolume = m_midiStream->volume();
    }

    if (os::waveOutputDeviceCount(backend) != 0) {
        m_waveOutput = os::WaveOutput::open(kMixFormat, waveDoneCallback, this, backend);
    }
    if (m_waveOutput == nullptr) {
        m_waveAvailable = false;
    } else {
        for (int i = 0; i < 2; ++i) {
            m_waveHeaders[i].data = m_waveBuffers[i];
            m_waveHeaders[i].length = sizeof(m_waveBuffers[i]);
        }
        const bool first = m_waveOutput->prepare(m_waveHeaders[0]);
        const bool second = m_waveOutput->prepare(m_waveHeaders[1]);
        if (!first || !second) {
            if (first) {
                m_waveOutput->unprepare(m_waveHeaders[0]);
            }
            if (second) {
                m_waveOutput->unprepare(m_waveHeaders[1]);
            }
            m_waveOutput.reset();
            m_waveAvailable = false;
        } else {
            m_startWaveVolume = m_waveOutput->volume();
        }
    }
    for (int i = 0; i < kVoiceCount; ++i) {
        m_voices[i].id = i + 1;
    }
}

SoundSystem::~SoundSystem() {
    close();
}

void SoundSystem::close() {
    if (m_midiStream == nullptr && m_waveOutput == nullptr) {
        return;
    }
    gSoundClosing.store(true, std::memory_order_release);
    // Needs the stream still open, because it stops it and unprepares the song's headers; their
    // memory is freed only after the stream is gone.
    stopSong();
    if (m_midiStream != nullptr) {
        m_midiStream->setVolume(m_startMidiVolume);
        m_midiStream->close();
        m_midiStream.reset();
    }
    m_midiHeaders.clear();
    m_midiHeaders.shrink_to_fit();
    if (m_waveOutput != nullptr) {
        m_waveOutput->setVolume(m_startWaveVolume);
        m_waveOutput->restart();
        m_waveOutput->reset();
        m_waveOutput->unprepare(m_waveHeaders[0]);
        m_waveOutput->unprepare(m_waveHeaders[1]);
        m_waveOutput->close();
        m_waveOutput.reset();
    }
    // The flag is global, so leaving it set would keep a sound system made later from refilling
    // its buffers.
    gSoundClosing.store(false, std::memory_order_release);
}

void SoundSystem::setMusicVolume(int volume) {
    m_musicBase = volume;
    m_musicCurrent = volume;
    m_musicTarget = volume;
}

void SoundSystem::scaleMusicVolume(float factor) {
    // Works from the base, not the current volume, so repeated calls do not compound: base 200 and
    // factor 0.5 give 100 every time.
    m_musicCurrent = int(factor * float(m_musicBase));
    m_musicTarget = m_musicCurrent;
}

void SoundSystem::fadeMusicVolume(float factor) {
    m_musicTarget = int(factor * float(m_musicBase));
}

void SoundSystem::setSfxVolume(int volume) {
    m_sfxBase = volume;
    m_sfxCurrent = volume;
    m_sfxTarget = volume;
}

void SoundSystem::fadeSfxVolume(float factor) {
    m_sfxTarget = int(factor * float(m_sfxBase));
}

void SoundSystem::applyVolumes() {
    if (m_midiStream != nullptr) {
        // The multiplication copies the word into both 16-bit halves, 0x807F becoming 0x807F807F.
        // The word is remembered so that update sends only changes.
        m_pushedMidiWord = deviceVolumeWord(m_musicCurrent);
        m_midiStream->setVolume(std::uint32_t(m_pushedMidiWord) * 0x10001u);
    }
    if (m_waveOutput != nullptr) {
        m_pushedWaveWord = deviceVolumeWord(m_sfxCurrent);
        m_waveOutput->setVolume(std::uint32_t(m_pushedWaveWord) * 0x10001u);
    }
}

void SoundSystem::update(int ms) {
    if (m_tempoCurrent < m_tempoTarget) {
        m_tempoCurrent = std::min(m_tempoCurrent + 1000u, m_tempoTarget);
    } else if (m_tempoCurrent > m_tempoTarget) {
        // The values are unsigned, so the step is cut to the remaining gap before subtracting: 600
        // above the target moves by 600, not 1000, and cannot wrap below zero.
        m_tempoCurrent = m_tempoCurrent - std::min(m_tempoCurrent - m_tempoTarget, 1000u);
    }

    if (m_musicCurrent < m_musicTarget) {
        m_musicCurrent = std::min(m_musicCurrent + 30, m_musicTarget);
    } else if (m_musicCurrent > m_musicTarget) {
        // The step is truncated to a whole number: 16 ms lowers the volume by 2 (from 2.4), and a
        // step of 6 ms or less does not lower it at all.
        m_musicCurrent = std::max(m_musicCurrent - int(double(ms) * 0.01 * 15.0), m_musicTarget);
    }

    const int sfxStep = int(double(ms) * 0.01 * 300.0);
    if (m_sfxCurrent < m_sfxTarget) {
        m_sfxCurrent = std::min(m_sfxCurrent + sfxStep, m_sfxTarget);
    } else if (m_sfxCurrent > m_sfxTarget) {
        m_sfxCurrent = std::max(m_sfxCurrent - sfxStep, m_sfxTarget);
    }

    if (gMidiBuffersQueued.load(std::memory_order_acquire) != 0) {
        if (m_midiStream != nullptr) {
            m_midiStream->setTempo(m_tempoCurrent);
            const std::uint16_t word = deviceVolumeWord(m_musicCurrent);
            if (word != m_pushedMidiWord) {
                m_pushedMidiWord = word;
                m_midiStream->setVolume(std::uint32_t(word) * 0x10001u);
            }
        }
        if (m_musicCurrent == 0) {
            // This also forgets a looping song, so raising the volume later does not bring it
            // back; playSong has to be called again.
            stopSong();
        }
    } else if (m_currentSong != nullptr) {
        if (m_loopSong) {
            // playSong resets both tempo values to the song's own, so the tempo reached so far is
            // saved here and put back for the repeat. While muted the song just stays current,
            // ready for setMuted to start it.
            const std::uint32_t tempo = m_tempoCurrent;
            if (!m_muted) {
                playSong(m_currentSong, true);
            }
            m_tempoCurrent = tempo;
            m_tempoTarget = tempo;
        } else {
            stopSong();
            // stopSong keeps the song when the stream or a header refuses; clearing it here keeps
            // the next step from trying again.
            m_currentSong = nullptr;
        }
    }

    if (m_waveOutput != nullptr) {
        const std::uint16_t word = deviceVolumeWord(m_sfxCurrent);
        if (word != m_pushedWaveWord) {
            m_pushedWaveWord = word;
            m_waveOutput->setVolume(std::uint32_t(word) * 0x10001u);
        }
    }
}

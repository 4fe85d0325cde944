/*
 * Follows songs from a small MIDI file built in memory through SoundSystem to the MIDI stream, and
 * checks the messages the recorder collects. On the Manual backend song time passes only when a
 * test calls render, while update does the housekeeping: it restarts a finished looping song,
 * forgets a finished one that does not loop, and moves and pushes the music volume. Tests
 * therefore render past the end and then update to see a song's end take effect. The final test
 * runs on the default audio device, whose own thread moves the song on.
 */
#include "SoundTestSupport.h"

#include "core/Stream.h"
#include "os/midi/MidiStream.h"
#include "sound/MidiSong.h"
#include "sound/SoundSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using soundtest::Smf;

namespace {

// A half-second song (division 480, tempo 600000 us: 0.6 s per quarter): note first at tick 0,
// second at 240, everything off by tick 400.
std::unique_ptr<MidiSong> makeSong(int first, int second) {
    // The tempo event's bytes 09 27 C0 are 600000. Delta times count from the event before, so 240
    // and then 160 put the last note-off at tick 400.
    const std::vector<std::uint8_t> track =
        Smf()
            .bytes({0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0})
            .bytes({0x00, 0xC0, 0x00, 0x00, 0x90, first, 0x60})
            .varLen(240)
            .bytes({0x80, first, 0x00, 0x00, 0x90, second, 0x60})
            .varLen(160)
            .bytes({0x80, second, 0x00, 0x00, 0xFF, 0x2F, 0x00})
            .data();
    const std::vector<std::uint8_t> file = Smf().header(0, 1, 480).track(track).data();
    MemoryStream stream(file.data(), 0, int(file.size()));
    return readMidiFile(stream);
}

// One tick lasts 0.6 / 480 s = 0.00125 s, so 400 ticks are 0.5 s or 22050 frames at 44100 Hz.
// Multiplying before dividing keeps the whole-number result exact, and the largest product,
// 105840000, still fits an int.
constexpr int kSongFrames = 400 * 44100 * 6 / 4800; // 400 ticks at 0.6 s per 480 ticks

class Music : public testing::Test {
protected:
    void SetUp() override {
        // This counter is global and outlives a sound system, so what an earlier test left in it
        // must not leak into this one.
        gMidiBuffersQueued.store(0);
        song = makeSong(60, 64);
        other = makeSong(70, 72);
        ASSERT_NE(song, nullptr);
        ASSERT_EQ(song->bufferCount(), 1);
        sound = std::make_unique<SoundSystem>(os::AudioBackend::Manual);
        ASSERT_TRUE(sound->midiAvailable());
        stream = sound->midiStream();
        recorder = stream->recorder();
    }
    // Advances the stream by the given frames in blocks of at most 256; the 512 floats hold two
    // values per frame.
    void render(int frames) {
        std::vector<float> out(512);
        while (frames > 0) {
            const int n = std::min(frames, 256);
            stream->render(out.data(), n);
            frames -= n;
        }
    }
    // The notes started since the recording was last cleared, in order.
    std::vector<int> notesPlayed() {
        std::vector<int> notes;
        for (const os::MidiRecord& r : recorder->messagesOfType(0x90)) {
            // A message packs status, note and velocity from the low byte up. A note-on with
            // velocity 0 means note-off in MIDI and is left out.
            if ((r.message >> 16) != 0) {
                notes.push_back(int((r.message >> 8) & 0x7F));
            }
        }
        return notes;
    }

    // Members are destroyed in reverse order, so the sound system goes before the songs it was
    // given as raw pointers.
    std::unique_ptr<MidiSong> song;
    std::unique_ptr<MidiSong> other;
    std::unique_ptr<SoundSystem> sound;
    // Not owned: both come from the sound system and are no longer valid once it has closed.
    os::MidiStream* stream = nullptr;
    os::MidiRecorder* recorder = nullptr;
};

TEST_F(Music, PlaySongQueuesEveryBufferWithTheSongsTiming) {
    EXPECT_FALSE(sound->isSongPlaying());
    ASSERT_TRUE(sound->playSong(song.get(), false));
    EXPECT_TRUE(sound->isSongPlaying());
    EXPECT_EQ(gMidiBuffersQueued.load(), 1);
    EXPECT_EQ(stream->queuedBuffers(), 1);
    EXPECT_FALSE(stream->paused());
    EXPECT_EQ(stream->timeDivision(), 480u);
    EXPECT_EQ(stream->tempo(), 600000u);
    EXPECT_EQ(sound->tempoCurrent(), 600000u);
    EXPECT_EQ(sound->currentSong(), song.get());
    // The 64 extra frames carry the stream past its last event, so the buffer comes back and the
    // song counts as ended.
    render(kSongFrames + 64);
    EXPECT_EQ(notesPlayed(), (std::vector<int>{60, 64}));
    EXPECT_FALSE(sound->isSongPlaying());
    EXPECT_EQ(sound->currentSong(), song.get()) << "forgotten only at the next update";
    sound->update(16);
    EXPECT_EQ(sound->currentSong(), nullptr);
    // A second update must not start the song again, so the note count stays at two.
    sound->update(16);
    EXPECT_EQ(notesPlayed().size(), 2u);
}

TEST_F(Music, RefusalsChangeNothing) {
    EXPECT_FALSE(sound->playSong(nullptr, true));
    sound->setMusicVolume(0);
    EXPECT_FALSE(sound->playSong(song.get(), true));
    EXPECT_EQ(sound->currentSong(), nullptr);
    EXPECT_EQ(stream->queuedBuffers(), 0);
    // Must be set before the sound system below is built, so that it finds no soundfont. The calls
    // that follow show that a system without music accepts them, with stopSong still reporting
    // success.
    const soundtest::ScopedEnv font("TUMBLEWISP_SOUNDFONT", "/nonexistent/missing.sf2");
    SoundSystem silent;
    EXPECT_FALSE(silent.midiAvailable());
    EXPECT_FALSE(silent.playSong(song.get(), true));
    EXPECT_TRUE(silent.stopSong());
    EXPECT_FALSE(silent.resumeSong());
    silent.update(16);
    silent.close();
}

TEST_F(Music, ALoopingSongPlaysAgainFromTheTopAtTheTempoItHad) {
    ASSERT_TRUE(sound->playSong(song.get(), true));
    render(kSongFrames + 64);
    EXPECT_FALSE(sound->isSongPlaying());
    sound->update(16);
    EXPECT_TRUE(sound->isSongPlaying());
    EXPECT_EQ(sound->currentSong(), song.get());
    render(kSongFrames + 64);
    // The second restart, followed by 100 frames, reaches only the note at tick 0, hence the lone
    // 60 at the end of the list.
    sound->update(16);
    render(100);
    EXPECT_EQ(notesPlayed(), (std::vector<int>{60, 64, 60, 64, 60}));
    EXPECT_EQ(sound->tempoCurrent(), 600000u);
    EXPECT_EQ(sound->tempoTarget(), 600000u);
    // A new song replaces it at once: the old one's held note ends.
    recorder->records.clear();
    ASSERT_TRUE(sound->playSong(other.get(), true));
    render(64);
    ASSERT_FALSE(recorder->messagesOfType(0x80).empty());
    // Status 0x80 on channel 0 with note 60 in the second byte and velocity 0. The records were
    // cleared first, so this note-off can only come from the song being replaced.
    EXPECT_EQ(recorder->messagesOfType(0x80)[0].message, 0x80u | 60 << 8);
    EXPECT_EQ(notesPlayed(), (std::vector<int>{70}));
}

// Muting drops the queued music but remembers the song; unmuting starts whatever is still
// remembered. An update while muted forgets a song that does not loop and keeps a looping one,
// which decides the expected notes of each row.
TEST_F(Music, MutingStopsTheSongAndUnmutingStartsItFromTheTop) {
    struct Case {
        const char* name;
        bool loop;
        bool requestWhileMuted;
        bool updateWhileMuted;
        std::vector<int> afterUnmute;
    };
    const Case cases[] = {
        {"looping song muted while playing", true, false, true, {60}},
        {"looping song requested while muted", true, true, true, {60}},
        {"non-looping song muted before an update", false, false, false, {60}},
        {"non-looping song muted, then an update forgets it", false, false, true, {}},
        {"non-looping song requested while muted is forgotten", false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One sound system for every row, as the game has one: each row starts unmuted, with no
        // song and nothing recorded.
        sound->setMuted(false);
        // Order matters: unmuting may start a song left from the row before, stopSong ends it, and
        // clearing then throws away the messages of both.
        ASSERT_TRUE(sound->stopSong());
        recorder->records.clear();
        if (c.requestWhileMuted) {
            sound->setMuted(true);
            ASSERT_TRUE(sound->playSong(song.get(), c.loop));
        } else {
            ASSERT_TRUE(sound->playSong(song.get(), c.loop));
            render(100);
            ASSERT_EQ(notesPlayed(), (std::vector<int>{60}));
            recorder->records.clear();
            sound->setMuted(true);
            EXPECT_EQ(recorder->messagesOfType(0x80).size(), 1u) << "the held note ends";
        }
        EXPECT_TRUE(sound->muted());
        EXPECT_FALSE(sound->isSongPlaying());
        EXPECT_EQ(stream->queuedBuffers(), 0);
        EXPECT_EQ(sound->currentSong(), song.get());
        if (c.updateWhileMuted) {
            for (int i = 0; i < 3; ++i) {
                sound->update(16);
                // A full song length per round, so that a song wrongly restarted while muted would
                // be noticed.
                render(kSongFrames);
            }
        }
        recorder->records.clear();
        sound->setMuted(false);
        EXPECT_FALSE(sound->muted());
        render(100);
        EXPECT_EQ(notesPlayed(), c.afterUnmute);
        EXPECT_EQ(sound->isSongPlaying(), !c.afterUnmute.empty());
    }
}

// scaleMusicVolume sets current and target volume at once to a share of the base, while
// fadeMusicVolume moves just the target and leaves the way there to update. No song needs to be
// playing.
TEST_F(Music, MusicRampTable) {
    struct Step {
        int ms;
        int current;
    };
    struct Case {
        const char* name;
        int base;
        float scale;
        float fade;
        std::vector<Step> steps;
    };
    // Falling depends on the time passed: 16 ms takes off 2, 100 ms takes off 15 (251 to 236).
    // Rising adds 30 per call, even for 0 ms. Both stop at the target: 100 - 15 would be 85 but
    // stays at 90, and 100 + 30 would be 130 but stays at 120.
    const Case cases[] = {
        {"down by 2 per 16 ms step", 255, 1.0f, 0.5f, {{16, 253}, {16, 251}, {100, 236}}},
        {"down never past the target", 100, 1.0f, 0.9f, {{100, 90}, {100, 90}}},
        {"up by 30 per call whatever the time",
         255,
         0.0f,
         1.0f,
         {{0, 30}, {16, 60}, {1000, 90}, {16, 120}}},
        {"up never past the target", 200, 0.5f, 0.6f, {{16, 120}, {16, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundSystem music{os::AudioBackend::Manual};
        music.setMusicVolume(c.base);
        music.scaleMusicVolume(c.scale);
        EXPECT_EQ(music.musicTarget(), int(c.scale * float(c.base)));
        music.fadeMusicVolume(c.fade);
        for (const Step& s : c.steps) {
            music.update(s.ms);
            EXPECT_EQ(music.musicCurrent(), s.current) << "after update(" << s.ms << ")";
        }
        EXPECT_EQ(music.musicBase(), c.base);
    }
}

TEST_F(Music, TheVolumeWordFollowsTheMusicVolumeWhileASongPlays) {
    ASSERT_TRUE(sound->playSong(song.get(), true));
    // A marker value the sound system would not write here; if it is still there after an update,
    // nothing was pushed. Both halves of the volume word hold the same level, 0xFFFE for music
    // volume 255 and 0x807F for 128.
    stream->setVolume(0x1234);
    sound->update(16);
    EXPECT_EQ(stream->volume(), 0xFFFEFFFEu) << "the first update always pushes";
    stream->setVolume(0x1234);
    sound->update(16);
    EXPECT_EQ(stream->volume(), 0x1234u) << "pushed only when it changes";
    sound->scaleMusicVolume(128.0f / 255.0f);
    sound->update(16);
    EXPECT_EQ(stream->volume(), 0x807F807Fu);
    // Faded out to 0 while playing: the song stops and is forgotten.
    sound->fadeMusicVolume(0.0f);
    // Falling from 128 by 2 per update takes about 64 rounds; the limit of 200 just keeps a
    // failure from looping forever.
    for (int i = 0; i < 200 && sound->currentSong() != nullptr; ++i) {
        sound->update(16);
    }
    EXPECT_EQ(sound->musicCurrent(), 0);
    EXPECT_EQ(sound->currentSong(), nullptr);
    EXPECT_EQ(stream->queuedBuffers(), 0);
}

TEST_F(Music, StopPauseResumeAndClose) {
    ASSERT_TRUE(sound->playSong(song.get(), true));
    render(100);
    ASSERT_TRUE(sound->stopSong());
    EXPECT_EQ(sound->currentSong(), nullptr);
    EXPECT_FALSE(sound->isSongPlaying());
    sound->update(16);
    EXPECT_FALSE(sound->isSongPlaying()) << "a stopped song does not loop";

    recorder->records.clear();
    ASSERT_TRUE(sound->playSong(song.get(), true));
    render(100);
    // Pushes the music volume now, so that the stream holds something other than its starting
    // volume when pause puts that back.
    sound->applyVolumes();
    const auto before = std::chrono::steady_clock::now();
    sound->pause();
    // pause blocks its caller for at least half a second.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_TRUE(stream->paused());
    EXPECT_EQ(recorder->records.back().kind, os::MidiRecord::Kind::SoundOff);
    EXPECT_EQ(stream->volume(), 0xFFFFFFFFu) << "the volume found at start";
    // Exact comparison is right for this double, because a paused stream must not move at all.
    const double position = stream->tickPosition();
    render(10000);
    EXPECT_EQ(stream->tickPosition(), position);
    sound->update(16);
    EXPECT_EQ(stream->volume(), 0xFFFEFFFEu) << "pushed again after the pause";
    ASSERT_TRUE(sound->resumeSong());
    render(kSongFrames);
    // A restart from the top would have recorded 60 twice.
    EXPECT_EQ(notesPlayed(), (std::vector<int>{60, 64})) << "the song went on where it stood";

    sound->setMusicVolume(50);
    sound->update(16);
    sound->close();
    // Asked of the sound system again, since the pointer saved in SetUp is stale after close.
    EXPECT_EQ(sound->midiStream(), nullptr);
    EXPECT_EQ(gMidiBuffersQueued.load(), 0);
    EXPECT_FALSE(gSoundClosing.load());
    EXPECT_FALSE(sound->playSong(song.get(), true));
    sound->close();
}

// The whole path on the machine's device (SDL's dummy driver in the test environment): the
// device thread plays the song to its end and hands its buffer back.
TEST(MusicDevice, ASongPlaysToItsEndOnTheDevice) {
    gMidiBuffersQueued.store(0);
    const auto song = makeSong(60, 67);
    ASSERT_NE(song, nullptr);
    // Declared after the song, so it is destroyed first and the song outlives the device thread's
    // use of it.
    SoundSystem sound;
    if (!sound.midiAvailable()) {
        GTEST_SKIP() << "no audio driver or soundfont";
    }
    ASSERT_TRUE(sound.playSong(song.get(), false));
    // The song lasts half a second; the deadline turns a device that never returns the buffer into
    // a failure and not a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sound.isSongPlaying() && std::chrono::steady_clock::now() < giveUp) {
        sound.update(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_FALSE(sound.isSongPlaying());
    // The song may end between the last update in the loop and the loop's check, so one more
    // update is needed for it to be forgotten.
    sound.update(16);
    EXPECT_EQ(sound.currentSong(), nullptr);
    sound.close();
}

} // namespace

/*
 * Queues hand-built event buffers on an os::MidiStream and checks when their messages come out and
 * when the buffers come back. Most tests use the manual backend, where time moves only when the
 * test calls render(), and a recorder notes each message with its frame number, so timing can be
 * compared exactly. A buffer is prepared, queued with out(), played after restart() and handed
 * back through the DoneLog callback. The later tests swap the recorder for a constant sink or a
 * synthesiser, or open the system device, and skip themselves where a soundfont or driver they
 * need is absent.
 */
#include "SoundTestSupport.h"

#include "os/midi/MidiStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Stream events as the stream takes them (little-endian words).
class Events {
public:
    // Twelve bytes: the delta, a zero word and the message. The message leaves its top byte at
    // zero; that byte is what sets tempo and long events apart.
    Events& shortEvent(std::uint32_t delta, std::uint32_t message) {
        return word(delta).word(0).word(message);
    }
    Events& tempo(std::uint32_t delta, std::uint32_t microseconds) {
        // The tempo shares its word with the event type in the top byte, so it has to fit in 24
        // bits.
        return word(delta).word(0).word(std::uint32_t(os::kMidiEventTempo) << 24 | microseconds);
    }
    Events& longEvent(std::uint32_t delta, std::vector<std::uint8_t> bytes) {
        // The size goes in before the padding is added, so the stream sees the true length. A
        // message of 6 bytes is stored as 8 but announced as 6.
        word(delta).word(0).word(os::kMidiEventLong | std::uint32_t(bytes.size()));
        bytes.resize((bytes.size() + 3) & ~std::size_t(3), 0);
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    Events& word(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Lowest byte first, whatever the byte order of the host.
            m_bytes.push_back(std::uint8_t(v >> (8 * i)));
        }
        return *this;
    }
    std::vector<std::uint8_t> m_bytes;
};

// The header points into this object's own bytes, so a copy would still point at the original's.
// The stream hands the same header back by address, which means the object has to stay where it is
// until it has been returned.
struct Buffer {
    explicit Buffer(const Events& events) : bytes(events.bytes()) {
        header.data = bytes.data();
        header.length = std::uint32_t(bytes.size());
        // Marks the whole buffer as filled. A smaller value makes the stream stop early, which the
        // test of cut buffers uses.
        header.bytesRecorded = header.length;
    }
    std::vector<std::uint8_t> bytes;
    os::MidiHeader header;
};

// Keeps the headers in the order they come back. The callback is static, so the log itself travels
// as the instance pointer given to open().
struct DoneLog {
    std::vector<os::MidiHeader*> done;
    static void callback(os::MidiStream&, os::MidiHeader& header, void* instance) {
        static_cast<DoneLog*>(instance)->done.push_back(&header);
    }
};

// noteOn(0, 60, 100) gives 0x643C90: status and channel in the low byte, then the note, then the
// velocity. The channel must be 0 to 15, or it would change the status bits.
constexpr std::uint32_t noteOn(int channel, int note, int velocity) {
    return std::uint32_t(0x90 | channel) | std::uint32_t(note) << 8 | std::uint32_t(velocity) << 16;
}

class ManualMidiStream : public testing::Test {
protected:
    // Some tests call this again by hand for a fresh stream, with its clock at frame 0 and default
    // properties. The recorder has to be fetched anew, since the old one goes with the old stream.
    // The log is not emptied.
    void SetUp() override {
        stream = os::MidiStream::open(DoneLog::callback, &log, os::AudioBackend::Manual);
        ASSERT_NE(stream, nullptr);
        recorder = stream->recorder();
        ASSERT_NE(recorder, nullptr);
    }
    // An ASSERT that fails in here leaves only this helper; the test itself goes on.
    void queue(Buffer& buffer) {
        ASSERT_TRUE(stream->prepare(buffer.header));
        ASSERT_TRUE(stream->out(buffer.header));
    }
    // Renders frames in device-sized pieces, as the audio thread would.
    void render(int frames, int piece = 256) {
        // Two floats per frame, for left and right. The same memory is reused for each piece,
        // since these tests look at the recorder and not at the sound.
        std::vector<float> out(std::size_t(piece) * 2);
        while (frames > 0) {
            const int n = std::min(frames, piece);
            stream->render(out.data(), n);
            frames -= n;
        }
    }
    std::vector<std::uint64_t> noteOnFrames() const {
        std::vector<std::uint64_t> frames;
        // Matches the message type on any channel: a note on channel 1, status 0x91, is found as
        // well.
        for (const os::MidiRecord& r : recorder->messagesOfType(0x90)) {
            frames.push_back(r.frame);
        }
        return frames;
    }

    // Declared before the stream so that it is destroyed after it; the stream holds its address
    // for the callback.
    DoneLog log;
    std::unique_ptr<os::MidiStream> stream;
    // Not owned: it belongs to the stream and is valid only as long as that is.
    os::MidiRecorder* recorder = nullptr;
};

TEST_F(ManualMidiStream, EventsArriveAtTheFrameTheirTickFallsDue) {
    struct Case {
        const char* name;
        std::uint32_t division;
        std::uint32_t tempo;
        std::uint32_t tick;
        double seconds;
    };
    // A quarter lasts the tempo in microseconds, so 3 quarters at 250000 make 0.75 seconds. An
    // SMPTE division holds a negative frame rate and the ticks per frame: 0xE80A is -24 and 10, or
    // 240 ticks a second, and 120 ticks take half a second. 0xE3 is -29 and stands for 29.97
    // frames, so 100 ticks per frame give about 2997 a second.
    const Case cases[] = {
        {"480 per quarter at 500000 us: tick 480 is half a second", 480, 500000, 480, 0.5},
        {"96 per quarter at 250000 us", 96, 250000, 96 * 3, 0.75},
        {"SMPTE 25 frames of 40 ticks: 1000 ticks a second", 0xE728, 500000, 500, 0.5},
        {"SMPTE 29.97 frames of 100 ticks", 0xE364, 500000, 2997, 1.0},
        {"SMPTE 24 frames of 10 ticks; tempo has no effect", 0xE80A, 123456, 120, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(stream->setTimeDivision(c.division));
        ASSERT_TRUE(stream->setTempo(c.tempo));
        Events events;
        events.shortEvent(0, noteOn(0, 60, 100)).shortEvent(c.tick, noteOn(0, 62, 100));
        Buffer buffer(events);
        queue(buffer);
        ASSERT_TRUE(stream->restart());
        // Pieces of 100 frames put some events inside a piece: frame 22050 lies 50 frames into its
        // own. A stream that rounded to the start of a piece would miss the one-frame tolerance
        // below. The extra 1000 frames let the last event come due.
        render(int(c.seconds * 44100) + 1000, 100);
        const std::vector<std::uint64_t> frames = noteOnFrames();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], 0u);
        const double expected = c.seconds * 44100.0;
        EXPECT_NEAR(double(frames[1]), expected, 64.0);
        EXPECT_NEAR(double(frames[1]), expected, 1.0) << "scheduling is exact to the frame";
    }
}

TEST_F(ManualMidiStream, OpensPausedAndPlaysOnlyAfterRestart) {
    Events events;
    events.shortEvent(0, noteOn(1, 40, 90));
    Buffer buffer(events);
    queue(buffer);
    EXPECT_TRUE(stream->paused());
    // Frames are counted even while paused, but ticks are not. That is why the event at tick 0 is
    // recorded at frame 5000 once the stream runs.
    render(5000);
    EXPECT_TRUE(recorder->records.empty());
    EXPECT_EQ(stream->tickPosition(), 0.0);
    stream->restart();
    render(64);
    ASSERT_EQ(noteOnFrames(), (std::vector<std::uint64_t>{5000}));
}

TEST_F(ManualMidiStream, TempoChangesApplyFromThePositionOn) {
    // Division 480, tempo 500000: 22050 frames per quarter. A tempo event halving the tempo
    // value after the first quarter halves the gaps that follow.
    ASSERT_TRUE(stream->setTimeDivision(480));
    Events events;
    events.shortEvent(0, noteOn(0, 60, 1))
        .shortEvent(480, noteOn(0, 61, 1))
        .tempo(0, 250000)
        .shortEvent(480, noteOn(0, 62, 1))
        .shortEvent(480, noteOn(0, 63, 1));
    Buffer buffer(events);
    queue(buffer);
    stream->restart();
    // One quarter at the old tempo, two at the new one, and 100 frames to spare.
    render(22050 + 2 * 11025 + 100);
    const std::vector<std::uint64_t> frames = noteOnFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_NEAR(double(frames[1]), 22050.0, 1.0);
    EXPECT_NEAR(double(frames[2] - frames[1]), 11025.0, 1.0);
    EXPECT_NEAR(double(frames[3] - frames[2]), 11025.0, 1.0);
    // A tempo event in a buffer changes the same property that setTempo() sets.
    EXPECT_EQ(stream->tempo(), 250000u);
    // The same through the caller's tempo property, mid-gap.
    SetUp();
    ASSERT_TRUE(stream->setTimeDivision(480));
    Events more;
    // 960 ticks are two quarters. The first passes in 22050 frames; the 480 ticks left then run at
    // 1000000 microseconds per quarter and take 44100 more, so the note is due at frame 66150.
    more.shortEvent(0, noteOn(0, 60, 1)).shortEvent(960, noteOn(0, 61, 1));
    Buffer second(more);
    queue(second);
    stream->restart();
    render(22050);
    ASSERT_TRUE(stream->setTempo(1000000));
    render(44100 + 100);
    ASSERT_EQ(noteOnFrames().size(), 2u);
    EXPECT_NEAR(double(noteOnFrames()[1]), 22050.0 + 44100.0, 1.0);
}

TEST_F(ManualMidiStream, BuffersComeBackInOrderAndDeltasContinueAcrossThem) {
    ASSERT_TRUE(stream->setTimeDivision(441)); // 100 frames per tick at tempo 1000000
    ASSERT_TRUE(stream->setTempo(1000000));
    Events a, b, c;
    // The notes fall on ticks 1, 2, 4 and 7, since each delta counts from the last event even when
    // that was in another buffer. At 100 frames per tick this gives frames 100, 200, 400 and 700.
    // The system-exclusive message has delta 0 and shares tick 4 with the note of the second
    // buffer.
    a.shortEvent(1, noteOn(0, 60, 1)).shortEvent(1, noteOn(0, 61, 1));
    b.shortEvent(2, noteOn(0, 62, 1));
    c.longEvent(0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}).shortEvent(3, noteOn(0, 63, 1));
    Buffer ba(a), bb(b), bc(c);
    queue(ba);
    queue(bb);
    queue(bc);
    EXPECT_EQ(stream->queuedBuffers(), 3);
    stream->restart();
    // Past the last event of the first buffer at frame 200, but before the second buffer's only
    // event at frame 400.
    render(250);
    EXPECT_EQ(log.done, (std::vector<os::MidiHeader*>{&ba.header}))
        << "a buffer comes back as soon as its last event is sent";
    render(1000);
    EXPECT_EQ(log.done, (std::vector<os::MidiHeader*>{&ba.header, &bb.header, &bc.header}));
    EXPECT_EQ(noteOnFrames(), (std::vector<std::uint64_t>{100, 200, 400, 700}));
    for (const Buffer* buffer : {&ba, &bb, &bc}) {
        EXPECT_EQ(buffer->header.flags & os::kMidiHeaderDone, os::kMidiHeaderDone);
        EXPECT_EQ(buffer->header.flags & os::kMidiHeaderQueued, 0u);
    }
    std::vector<std::uint8_t> sysex;
    for (const os::MidiRecord& r : recorder->records) {
        if (r.kind == os::MidiRecord::Kind::SystemExclusive) {
            EXPECT_EQ(r.frame, 400u);
            sysex = r.bytes;
        }
    }
    EXPECT_EQ(sysex, (std::vector<std::uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(stream->queuedBuffers(), 0);
    EXPECT_TRUE(stream->unprepare(ba.header));
}

TEST_F(ManualMidiStream, StopReturnsEveryBufferAtOnceAndSendsNoteOffs) {
    ASSERT_TRUE(stream->setTimeDivision(480));
    Events a, b;
    // Leaves one note held, 50 on channel 2, because the note on channel 3 is ended at once. The
    // next event is a quarter away at frame 22050, so after 1000 frames both buffers are still
    // queued.
    a.shortEvent(0, noteOn(2, 50, 90))
        .shortEvent(0, noteOn(3, 70, 90))
        .shortEvent(0, 0x80 | 3 | 70 << 8);
    a.shortEvent(480, noteOn(2, 52, 90));
    b.shortEvent(480, noteOn(2, 54, 90));
    Buffer ba(a), bb(b);
    queue(ba);
    queue(bb);
    stream->restart();
    render(1000);
    EXPECT_FALSE(stream->unprepare(ba.header)) << "a queued buffer cannot be unprepared";
    // Emptied so that what is found below was sent by stop() and not by the buffer.
    recorder->records.clear();
    ASSERT_TRUE(stream->stop());
    EXPECT_EQ(log.done, (std::vector<os::MidiHeader*>{&ba.header, &bb.header}));
    EXPECT_EQ(stream->queuedBuffers(), 0);
    EXPECT_TRUE(stream->paused());
    EXPECT_EQ(stream->tickPosition(), 0.0);
    const std::vector<os::MidiRecord> offs = recorder->messagesOfType(0x80);
    ASSERT_EQ(offs.size(), 1u) << "the one note still held";
    EXPECT_EQ(offs[0].message, 0x80u | 2 | 50 << 8);
    bool sustainUp = false;
    for (const os::MidiRecord& r : recorder->messagesOfType(0xB0)) {
        // Controller 64 with value 0 on channel 2 lifts the sustain pedal. Without it a held pedal
        // could keep the note sounding after its note-off.
        sustainUp = sustainUp || r.message == (0xB0u | 2 | 64 << 8);
    }
    EXPECT_TRUE(sustainUp);
    EXPECT_TRUE(stream->unprepare(ba.header));
    // The same memory can be queued again at once and plays from tick 0.
    ASSERT_TRUE(stream->prepare(ba.header));
    ASSERT_TRUE(stream->out(ba.header));
    recorder->records.clear();
    // Stopping puts the tick position back to 0 but not the frame count, so the replay is measured
    // from here.
    const std::uint64_t start = stream->framesRendered();
    stream->restart();
    render(200);
    ASSERT_EQ(noteOnFrames().size(), 2u);
    EXPECT_EQ(noteOnFrames()[0], start);
    // Stopping with nothing queued costs nothing and returns nothing.
    log.done.clear();
    stream->stop();
    stream->stop();
    // The first stop returns the replayed buffer, whose last event at tick 480 was still to come.
    // The second finds the queue empty and adds nothing.
    EXPECT_EQ(log.done.size(), 1u);
}

TEST_F(ManualMidiStream, PauseFreezesTimeAndSilencesRestartResumes) {
    ASSERT_TRUE(stream->setTimeDivision(480));
    Events events;
    events.shortEvent(0, noteOn(0, 60, 80)).shortEvent(480, noteOn(0, 62, 80));
    Buffer buffer(events);
    queue(buffer);
    stream->restart();
    // Half a quarter, so 240 of the 480 ticks.
    render(11025);
    const double before = stream->tickPosition();
    EXPECT_NEAR(before, 240.0, 0.01);
    ASSERT_TRUE(stream->pause());
    ASSERT_FALSE(recorder->records.empty());
    EXPECT_EQ(recorder->records.back().kind, os::MidiRecord::Kind::SoundOff);
    render(30000);
    // Compared exactly: no time at all may pass while paused, not even a rounding error.
    EXPECT_EQ(stream->tickPosition(), before);
    EXPECT_EQ(noteOnFrames().size(), 1u);
    stream->restart();
    render(12000);
    ASSERT_EQ(noteOnFrames().size(), 2u);
    // 11025 frames before the pause, 30000 during it and 11025 after it.
    EXPECT_NEAR(double(noteOnFrames()[1]), 22050.0 + 30000.0, 1.0);
    // A stop after the pause has no held note to end: the pause already silenced it.
    recorder->records.clear();
    stream->stop();
    EXPECT_EQ(recorder->messagesOfType(0x80).size(), 1u) << "only the note started after it";
}

TEST_F(ManualMidiStream, PropertiesAndHeadersAreChecked) {
    // In order: zero, a value wider than 16 bits, 23 frames per second (0xE928), 25 frames with 0
    // ticks each, and a top bit with neither a known frame rate nor any ticks.
    for (const std::uint32_t bad : {0u, 0x10000u, 0xE900u | 40u, 0xE700u, 0x8000u}) {
        EXPECT_FALSE(stream->setTimeDivision(bad)) << std::hex << bad;
    }
    // The refused calls must leave the defaults as they were.
    EXPECT_EQ(stream->timeDivision(), 96u);
    EXPECT_FALSE(stream->setTempo(0));
    // One more than 24 bits can hold, and so more than a tempo event could carry.
    EXPECT_FALSE(stream->setTempo(0x1000000));
    EXPECT_EQ(stream->tempo(), 500000u);
    os::MidiHeader empty;
    EXPECT_FALSE(stream->prepare(empty));
    std::uint8_t byte = 0;
    // One byte long, but claiming two recorded.
    os::MidiHeader tooLong{&byte, 1, 2};
    EXPECT_FALSE(stream->prepare(tooLong));
    os::MidiHeader unprepared{&byte, 1, 1};
    EXPECT_FALSE(stream->out(unprepared));
    // A buffer whose last event is cut short is played up to the cut and comes back.
    Events events;
    events.shortEvent(0, noteOn(0, 60, 1)).longEvent(0, {0xF0, 1, 2, 3, 4, 5, 0xF7});
    Buffer cut(events);
    // The buffer has 32 bytes: 12 for the note, 12 for the words of the long event and 8 for its 7
    // data bytes. Ending at 28 leaves 4 of those 7, and the single record expected below shows
    // that the message is dropped and not sent in part.
    cut.header.bytesRecorded = cut.header.length - 4;
    queue(cut);
    stream->restart();
    render(64);
    EXPECT_EQ(log.done, (std::vector<os::MidiHeader*>{&cut.header}));
    EXPECT_EQ(recorder->records.size(), 1u);
    stream->close();
    EXPECT_FALSE(stream->restart());
    EXPECT_FALSE(stream->out(cut.header));
}

// A sink that sounds a constant 1.0, to see the volume as the device hears it.
class ConstantSink final : public os::MidiSink {
public:
    int rate() const override { return 44100; }
    void shortMessage(std::uint64_t, std::uint32_t) override {}
    void systemExclusive(std::uint64_t, const std::uint8_t*, int) override {}
    void soundOff(std::uint64_t) override {}
    void render(float* stereo, int frames) override {
        // Every sample is 1.0, so what the stream puts out is the gain itself.
        std::fill(stereo, stereo + 2 * frames, 1.0f);
    }
};

TEST(MidiStreamVolume, TheVolumeWordIsARampedGainPerChannel) {
    DoneLog log;
    auto stream = os::MidiStream::open(DoneLog::callback, &log, os::AudioBackend::Manual,
                                       std::make_unique<ConstantSink>());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->recorder(), nullptr);
    EXPECT_EQ(stream->volume(), 0xFFFFFFFFu);
    std::vector<float> out(2 * 512);
    stream->render(out.data(), 512);
    EXPECT_EQ(out[0], 1.0f);
    // The low 16 bits are the left channel and the high 16 the right, with 0xFFFF as full volume.
    stream->setVolume(0x00008000u); // left about half, right off
    stream->render(out.data(), 512);
    float previousLeft = 1.0f;
    float previousRight = 1.0f;
    for (int i = 0; i < 512; ++i) {
        // No step may be larger than 1/256, the small extra being for rounding. Full volume to
        // silence then takes at least 256 frames, and the 512 rendered here leave time to reach
        // the target exactly.
        EXPECT_LE(std::fabs(out[2 * i] - previousLeft), 1.0f / 256.0f + 1e-6f) << i;
        EXPECT_LE(std::fabs(out[2 * i + 1] - previousRight), 1.0f / 256.0f + 1e-6f) << i;
        previousLeft = out[2 * i];
        previousRight = out[2 * i + 1];
    }
    EXPECT_NEAR(out[2 * 511], 0x8000 / 65535.0f, 1e-6f);
    EXPECT_EQ(out[2 * 511 + 1], 0.0f);
}

TEST(MidiStreamDevice, WithoutTheSoundfontThereIsNoMidiOutput) {
    const soundtest::ScopedEnv font("TUMBLEWISP_SOUNDFONT", "/nonexistent/missing.sf2");
    EXPECT_EQ(os::soundfontPath(), "/nonexistent/missing.sf2");
    EXPECT_EQ(os::midiOutputDeviceCount(os::AudioBackend::System), 0);
    // The manual backend needs no soundfont, so its one device is there regardless.
    EXPECT_EQ(os::midiOutputDeviceCount(os::AudioBackend::Manual), 1);
    DoneLog log;
    EXPECT_EQ(os::MidiStream::open(DoneLog::callback, &log, os::AudioBackend::System), nullptr);
    EXPECT_EQ(os::createSynthSink("/nonexistent/missing.sf2"), nullptr);
}

// The synthesiser itself, rendered on the manual clock: a note sounds, stays below full scale,
// and pause silences it.
TEST(MidiStreamDevice, TheSynthesiserSoundsANote) {
    const std::string path = os::soundfontPath();
    if (path.empty()) {
        GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    auto sink = os::createSynthSink(path);
    ASSERT_NE(sink, nullptr);
    DoneLog log;
    auto stream =
        os::MidiStream::open(DoneLog::callback, &log, os::AudioBackend::Manual, std::move(sink));
    ASSERT_NE(stream, nullptr);
    Events events;
    // Chooses program 0 on channel 0 before the note, both at tick 0, so their order in the buffer
    // matters.
    events.shortEvent(0, 0xC0 | 0 << 8).shortEvent(0, noteOn(0, 60, 110));
    Buffer buffer(events);
    ASSERT_TRUE(stream->prepare(buffer.header));
    ASSERT_TRUE(stream->out(buffer.header));
    stream->restart();
    std::vector<float> out(2 * 4410);
    stream->render(out.data(), 4410);
    // Overwrites the first tenth of a second, so the level is measured over the second one, when
    // the note is well under way.
    stream->render(out.data(), 4410);
    double sum = 0.0;
    float peak = 0.0f;
    for (const float v : out) {
        sum += double(v) * v;
        peak = std::max(peak, std::fabs(v));
    }
    // The root mean square of all samples, which tells a sounding note from near silence better
    // than a single peak would.
    EXPECT_GT(std::sqrt(sum / double(out.size())), 1e-3);
    EXPECT_LT(peak, 1.0f);
    stream->pause();
    // One second in all. Each round overwrites the last, so only the final tenth of a second is
    // measured below.
    for (int i = 0; i < 10; ++i) {
        stream->render(out.data(), 4410); // let the reverb die away
    }
    peak = 0.0f;
    for (const float v : out) {
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LT(peak, 1e-3f);
}

TEST(MidiStreamDevice, RealDevicePathOpensAndCloses) {
    if (os::midiOutputDeviceCount(os::AudioBackend::System) == 0) {
        GTEST_SKIP() << "no audio driver or soundfont";
    }
    DoneLog log;
    auto stream = os::MidiStream::open(DoneLog::callback, &log, os::AudioBackend::System);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->recorder(), nullptr);
    Events events;
    // 48 ticks at the default 96 per quarter and 500000 microseconds last a quarter of a second.
    events.shortEvent(0, noteOn(0, 60, 100)).shortEvent(48, 0x80 | 60 << 8);
    Buffer buffer(events);
    ASSERT_TRUE(stream->prepare(buffer.header));
    ASSERT_TRUE(stream->out(buffer.header));
    stream->restart();
    // The device plays on its own thread, so the test can only poll. The limit of five seconds
    // keeps a stalled device from hanging the run, and a steady clock is not moved by changes to
    // the system time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (stream->queuedBuffers() != 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(log.done.size(), 1u) << "the device thread played the buffer to its end";
    stream->close();
}

} // namespace

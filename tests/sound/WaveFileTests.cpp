/*
 * Follows a WAV file from bytes to mixer samples: reading its chunks, writing one, and converting
 * the PCM data to 16-bit mono at 22000 Hz. Most files are built in memory with wav(), which adds
 * the RIFF header, and parsed through read(). The conversion tests feed raw PCM straight to
 * convertToMixFormat, and the last test joins both halves through loadSoundSample. Refusals are
 * answered with false, null or zero; only the writer is expected to throw.
 */
#include "SoundTestSupport.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "os/audio/PcmConverter.h"
#include "sound/SoundSample.h"

#include <gtest/gtest.h>

#include <functional>

using soundtest::Bytes;
using soundtest::pcm16;

namespace {

// The same format the mixer uses, so converting from it is a plain copy.
const os::WaveFormat kMono16 = os::pcmFormat(1, 22000, 16);
// Eight bytes, an even size, so a data chunk made from it needs no pad byte.
const std::vector<std::uint8_t> kFourSamples = pcm16({100, -200, 300, -400});

// RIFF header (size unchecked by the reader) followed by whatever the case builds.
std::vector<std::uint8_t> wav(const std::function<void(Bytes&)>& body) {
    Bytes b;
    b.tag("RIFF").u32(0).tag("WAVE");
    body(b);
    return b.bytes();
}

bool read(const std::vector<std::uint8_t>& file, os::WaveFormat& format,
          std::vector<std::uint8_t>& data) {
    MemoryStream stream(file.data(), 0, int(file.size()));
    return readWaveFile(stream, format, data);
}

struct ReaderCase {
    const char* name;
    std::vector<std::uint8_t> file;
    bool ok;
};

TEST(WaveReader, LayoutTable) {
    // Files that pass must all yield the same four samples, so a skip that lands one byte off
    // shows up as a failure. The data size 0xFFFFFFF0 would be -16 as a signed 32-bit number, and
    // a signed comparison with the bytes left would wrongly let it through.
    const ReaderCase cases[] = {
        {"plain", wav([](Bytes& b) { b.fmt(kMono16).chunk("data", kFourSamples); }), true},
        {"LIST between fmt and data is skipped", wav([](Bytes& b) {
             b.fmt(kMono16).chunk("LIST", {1, 2, 3, 4}).chunk("data", kFourSamples);
         }),
         true},
        {"odd-sized chunk is skipped with its pad byte", wav([](Bytes& b) {
             // The zero after the three LIST bytes is the pad. It isn't counted in the chunk's
             // size, and if it weren't skipped the next tag would be read as a zero byte followed
             // by "dat".
             b.fmt(kMono16).chunk("LIST", {1, 2, 3}).zeros(1).chunk("data", kFourSamples);
         }),
         true},
        {"format size 18 skips the two extra bytes",
         wav([](Bytes& b) { b.fmt(kMono16, 18).chunk("data", kFourSamples); }), true},
        {"odd format size skips its pad byte",
         wav([](Bytes& b) { b.fmt(kMono16, 17).zeros(1).chunk("data", kFourSamples); }), true},
        {"a chunk before fmt fails", wav([](Bytes& b) {
             // The file is otherwise complete; it is refused only because the format must be the
             // first chunk.
             b.chunk("fact", {0, 0, 0, 0}).fmt(kMono16).chunk("data", kFourSamples);
         }),
         false},
        {"format size below 16 fails",
         wav([](Bytes& b) { b.tag("fmt ").u32(14).zeros(14).chunk("data", kFourSamples); }), false},
        {"wrong RIFF tag",
         [] {
             // Built by hand because wav() writes the correct tags itself.
             Bytes b;
             b.tag("RIFX").u32(0).tag("WAVE").fmt(kMono16).chunk("data", kFourSamples);
             return b.bytes();
         }(),
         false},
        {"wrong WAVE tag",
         [] {
             Bytes b;
             b.tag("RIFF").u32(0).tag("AVI ").fmt(kMono16).chunk("data", kFourSamples);
             return b.bytes();
         }(),
         false},
        {"data size beyond the file",
         wav([](Bytes& b) { b.fmt(kMono16).tag("data").u32(0xFFFFFFF0u).raw(kFourSamples); }),
         false},
        {"truncated data",
         wav([](Bytes& b) { b.fmt(kMono16).tag("data").u32(100).raw(kFourSamples); }), false},
        {"skipped chunk beyond the file", wav([](Bytes& b) {
             // The LIST chunk claims about 134 million bytes. The reader must fail on the skip
             // rather than carry on with the data chunk that really follows.
             b.fmt(kMono16).tag("LIST").u32(0x7FFFFFF0u).chunk("data", kFourSamples);
         }),
         false},
        {"no data chunk", wav([](Bytes& b) { b.fmt(kMono16); }), false},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        os::WaveFormat format;
        std::vector<std::uint8_t> data;
        ASSERT_EQ(read(c.file, format, data), c.ok);
        if (c.ok) {
            EXPECT_EQ(data, kFourSamples);
            EXPECT_EQ(format.formatTag, os::kWaveFormatPcm);
            EXPECT_EQ(format.channels, 1);
            EXPECT_EQ(format.samplesPerSecond, 22000u);
            EXPECT_EQ(format.blockAlign, 2);
            EXPECT_EQ(format.bitsPerSample, 16);
        } else {
            // Failure leaves both outputs untouched, even when a good format chunk was read first,
            // as in the file with no data chunk. Callers never see a half-read result.
            EXPECT_TRUE(data.empty());
            EXPECT_EQ(format.samplesPerSecond, 0u);
            EXPECT_EQ(format.channels, 0);
        }
    }
}

TEST(WaveReader, FormatIsTakenAsPcmWithRecomputedRate) {
    // Tag 3 and a wrong byte rate; channel count 0x0102 keeps its low byte.
    const auto file = wav([](Bytes& b) {
        // The low byte of 0x0102 gives 2 channels. The rate in the file, 12345, is dropped for
        // 11000 frames of 4 bytes, which is 44000.
        b.tag("fmt ").u32(16).u16(3).u16(0x0102).u32(11000).u32(12345).u16(4).u16(16);
        b.chunk("data", kFourSamples);
    });
    os::WaveFormat format;
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(read(file, format, data));
    EXPECT_EQ(format.formatTag, os::kWaveFormatPcm);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.averageBytesPerSecond, 11000u * 4u);
}

TEST(WaveReader, DamagedFilesNeverCrash) {
    // This 66-byte file has both extra format bytes and a padded chunk, so cuts and flipped bits
    // also fall in the parts the reader skips.
    const auto valid = wav([](Bytes& b) {
        b.fmt(kMono16, 18).chunk("LIST", {9, 8, 7}).zeros(1).chunk("data", kFourSamples);
    });
    // The whole file is left out of the loop, so every prefix lacks something. Even one byte short
    // must fail, since the data chunk still claims all eight bytes.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        const std::vector<std::uint8_t> prefix(valid.begin(), valid.begin() + long(n));
        os::WaveFormat format;
        std::vector<std::uint8_t> data;
        EXPECT_FALSE(read(prefix, format, data)) << "prefix of " << n << " bytes";
        EXPECT_TRUE(data.empty());
    }
    for (std::size_t i = 0; i < valid.size(); ++i) {
        // Each byte is damaged three ways: its lowest bit, its highest bit and all bits. In a size
        // field that gives a slightly wrong, a very large and a wholly different number.
        for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            auto damaged = valid;
            damaged[i] ^= flip;
            MemoryStream stream(damaged.data(), 0, int(damaged.size()));
            const auto sample = loadSoundSample(stream); // any answer, but no crash or overread
            // Some damage leaves a readable file, for instance a flip inside the samples. A sample
            // that does come back must not be empty.
            if (sample != nullptr) {
                EXPECT_GT(sample->byteLength, 0);
            }
        }
    }
}

TEST(WaveWriter, GoldenBytesAndRoundTrip) {
    const std::vector<std::uint8_t> data = {0x01, 0x02, 0x03}; // odd: gets a pad byte
    // The filler isn't zero, so the pad byte matches only if the writer really stored it.
    std::vector<std::uint8_t> buffer(64, 0xEE);
    MemoryStream out(buffer.data(), 0, int(buffer.size()), true);
    writeWaveFile(out, os::pcmFormat(1, 8000, 8), data.data(), data.size());
    const std::vector<std::uint8_t> expected = [&] {
        Bytes b;
        // The RIFF size counts "WAVE" (4), the format chunk (8 + 16), the data header (8) and
        // three bytes with their pad (4): 40 in all. The data chunk's own size stays 3, without
        // the pad.
        b.tag("RIFF").u32(4 + 8 + 16 + 8 + 4).tag("WAVE").fmt(os::pcmFormat(1, 8000, 8));
        b.tag("data").u32(3).raw(data).zeros(1);
        return b.bytes();
    }();
    ASSERT_EQ(out.position, int(expected.size()));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + out.position), expected);

    os::WaveFormat format;
    std::vector<std::uint8_t> back;
    // The stream ends where the writer stopped, so the filler behind the file is out of reach.
    MemoryStream in(buffer.data(), 0, out.position);
    ASSERT_TRUE(readWaveFile(in, format, back));
    EXPECT_EQ(back, data);
    EXPECT_EQ(format.samplesPerSecond, 8000u);
    EXPECT_EQ(format.bitsPerSample, 8);

    // Twenty bytes can't hold even the 44 bytes of headers, so the writer must report the full
    // stream instead of running past its end.
    std::vector<std::uint8_t> tiny(20);
    MemoryStream full(tiny.data(), 0, int(tiny.size()), true);
    EXPECT_THROW(writeWaveFile(full, kMono16, data.data(), data.size()), IOException);
}

struct ConvertCase {
    const char* name;
    os::WaveFormat format;
    std::vector<std::uint8_t> input;
    std::vector<std::int16_t> expected;
};

TEST(PcmConversion, Table) {
    // 8-bit values are centred on 0x80 and scaled by 256, so 0xC0 gives 64 * 256 = 16384. Doubling
    // the rate puts a midpoint between neighbours, here 8192, and the last value is repeated
    // because nothing follows it. Halving the rate takes every second sample without averaging: 10
    // and 30. Three 16-bit values in stereo make one whole frame, (4 + 6) / 2 = 5, and the odd one
    // is dropped.
    const ConvertCase cases[] = {
        {"mixer format is copied", kMono16, pcm16({1, -2, 32767, -32768}), {1, -2, 32767, -32768}},
        {"8-bit silence becomes zeros", os::pcmFormat(1, 22000, 8), {0x80, 0x80, 0x80}, {0, 0, 0}},
        {"8-bit stereo at half rate: channels averaged, twice the samples",
         os::pcmFormat(2, 11000, 8),
         {0x80, 0x80, 0xC0, 0xC0},
         {0, 8192, 16384, 16384}},
        {"16-bit stereo averaged toward zero",
         os::pcmFormat(2, 22000, 16),
         pcm16({1000, 3000, -3, 0}),
         {2000, -1}},
        {"16-bit at 44000 halves the samples",
         os::pcmFormat(1, 44000, 16),
         pcm16({10, 20, 30, 40}),
         {10, 30}},
        {"linear interpolation up",
         os::pcmFormat(1, 11000, 16),
         pcm16({0, 1000}),
         {0, 500, 1000, 1000}},
        {"trailing partial frame ignored", os::pcmFormat(2, 22000, 16), pcm16({4, 6, 8}), {5}},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sample = convertToMixFormat(c.format, c.input.data(), c.input.size());
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->data, c.expected);
        EXPECT_EQ(sample->byteLength, int(c.expected.size() * 2));
        EXPECT_EQ(sample->loopStart, 0u);
        // Loop positions count 1/256 samples. At two bytes per sample that is 128 per byte: four
        // samples are 8 bytes and end at 1024.
        EXPECT_EQ(sample->loopEnd, std::uint32_t(sample->byteLength) * 128u);
        EXPECT_EQ(sample->gain, 1.0f);
        EXPECT_EQ(sample->step, 256);
        EXPECT_EQ(sample->kind(), 1);
    }
}

TEST(PcmConversion, SizeFollowsChannelsRateAndWidth) {
    // One second of 8-bit stereo at 11000 Hz: 22000 bytes become 44000 (about twice).
    const std::vector<std::uint8_t> input(22000, 0x90);
    // The 11000 stereo frames become 22000 mono samples of two bytes each.
    const auto sample = convertToMixFormat(os::pcmFormat(2, 11000, 8), input.data(), input.size());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->byteLength, 44000);
}

TEST(PcmConversion, RefusedFormats) {
    const std::vector<std::uint8_t> input(48, 0x10);
    os::WaveFormat misaligned = kMono16;
    // One 16-bit channel needs 2 bytes per frame, so 3 contradicts the other fields.
    misaligned.blockAlign = 3;
    os::WaveFormat noChannels = kMono16;
    noChannels.channels = 0;
    // Refused for their width, their rate or fields that disagree. A rate of 500 Hz is too low,
    // while 1000 Hz is accepted further down.
    const os::WaveFormat refused[] = {os::pcmFormat(1, 22000, 24),
                                      os::pcmFormat(1, 22000, 32),
                                      os::pcmFormat(1, 22000, 4),
                                      os::pcmFormat(1, 500, 16),
                                      os::pcmFormat(1, 0, 16),
                                      misaligned,
                                      noChannels};
    for (const os::WaveFormat& f : refused) {
        SCOPED_TRACE(testing::Message() << f.channels << " ch " << f.bitsPerSample << " bits "
                                        << f.samplesPerSecond << " Hz align " << f.blockAlign);
        EXPECT_EQ(convertToMixFormat(f, input.data(), input.size()), nullptr);
    }
    EXPECT_EQ(convertToMixFormat(kMono16, input.data(), 0), nullptr) << "empty data";
    EXPECT_EQ(convertToMixFormat(kMono16, input.data(), 1), nullptr) << "no whole frame";

    // 1600000 samples at 1000 Hz convert to 35.2 million: more than the 2^24 samples that
    // positions in 1/256 sample can address.
    const std::vector<std::uint8_t> slow(1600000, 0x80);
    EXPECT_EQ(convertToMixFormat(os::pcmFormat(1, 1000, 8), slow.data(), slow.size()), nullptr);
    // At 1000 Hz each input byte becomes 22 samples, or 44 bytes, so this is the longest input
    // whose result stays within kMaxSampleBytes.
    const std::vector<std::uint8_t> justFits(kMaxSampleBytes / 44, 0x80);
    EXPECT_NE(convertToMixFormat(os::pcmFormat(1, 1000, 8), justFits.data(), justFits.size()),
              nullptr);

    os::PcmConverter converter;
    ASSERT_TRUE(converter.open(kMono16, kMixFormat));
    // The 48 input bytes make 24 samples. With room for two the converter answers 0 rather than
    // filling part of the buffer.
    std::int16_t small[2];
    EXPECT_EQ(converter.convert(input.data(), input.size(), small, 2), 0u) << "room too small";
    EXPECT_FALSE(converter.open(kMono16, os::pcmFormat(2, 22000, 16))) << "stereo destination";
}

TEST(PcmConversion, LoadSoundSampleReadsAndConverts) {
    const auto file = wav([](Bytes& b) {
        b.fmt(os::pcmFormat(1, 11000, 8)).chunk("data", {0x80, 0xFF});
    });
    MemoryStream stream(file.data(), 0, int(file.size()));
    const auto sample = loadSoundSample(stream);
    ASSERT_NE(sample, nullptr);
    // 0xFF is 127 above the centre, and 127 * 256 = 32512. The rate doubles, so the midpoint 16256
    // goes in between and the last value is repeated.
    EXPECT_EQ(sample->data, (std::vector<std::int16_t>{0, 16256, 32512, 32512}));

    // A width the converter refuses comes back from loadSoundSample as null, not as an empty
    // sample.
    const auto unsupported = wav([](Bytes& b) {
        b.fmt(os::pcmFormat(1, 22000, 24)).chunk("data", {1, 2, 3});
    });
    MemoryStream bad(unsupported.data(), 0, int(unsupported.size()));
    EXPECT_EQ(loadSoundSample(bad), nullptr);
}

} // namespace

/*
 * Builds MIDI and WAV files byte by byte for the sound tests, and supplies ready samples and
 * temporary environment variables. The builder methods append to one growing vector and return the
 * builder, so a file is written as a chain in file order. Nothing is checked or patched
 * afterwards, which lets a test state a wrong size or tag on purpose. Smf puts the most
 * significant byte first, Bytes the least significant.
 */
#pragma once

#include "os/audio/WaveFormat.h"
#include "sound/SoundSample.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace soundtest {

// Big-endian byte builder for hand-made Standard MIDI files.
class Smf {
public:
    // Each value keeps only its low byte: 0x1FF is stored as 0xFF.
    Smf& bytes(std::initializer_list<int> values) {
        for (const int v : values) {
            m_bytes.push_back(std::uint8_t(v));
        }
        return *this;
    }
    Smf& raw(const std::vector<std::uint8_t>& values) {
        m_bytes.insert(m_bytes.end(), values.begin(), values.end());
        return *this;
    }
    Smf& u16(std::uint32_t v) { return bytes({int(v >> 8) & 0xFF, int(v) & 0xFF}); }
    Smf& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    // Exactly four characters are read and no terminator is stored, so the text must have at least
    // four.
    Smf& tag(const char* fourCc) {
        for (int i = 0; i < 4; ++i) {
            m_bytes.push_back(std::uint8_t(fourCc[i]));
        }
        return *this;
    }
    // A variable-length number (7 bits per byte, most significant first).
    Smf& varLen(std::uint32_t v) {
        // Five groups of 7 bits are enough for 32 bits. They are collected lowest first and
        // written in reverse, with the top bit set on all but the last: 200 gives 0x48 then 1,
        // written as 0x81 0x48. Zero still takes one byte, since the loop body runs once before
        // the test.
        std::uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = std::uint8_t(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n > 0) {
            --n;
            m_bytes.push_back(std::uint8_t(groups[n] | (n > 0 ? 0x80 : 0)));
        }
        return *this;
    }
    // "MThd" with length 6.
    Smf& header(int format, int tracks, int division) {
        // The track count is written as given; it isn't compared with the track() calls that
        // follow.
        return tag("MThd")
            .u32(6)
            .u16(std::uint32_t(format))
            .u16(std::uint32_t(tracks))
            .u16(std::uint32_t(division));
    }
    // "MTrk" around a track body.
    Smf& track(const std::vector<std::uint8_t>& body) {
        return tag("MTrk").u32(std::uint32_t(body.size())).raw(body);
    }
    const std::vector<std::uint8_t>& data() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Little-endian byte builder for hand-made WAV files.
class Bytes {
public:
    Bytes& tag(const char* fourCc) {
        for (int i = 0; i < 4; ++i) {
            m_bytes.push_back(std::uint8_t(fourCc[i]));
        }
        return *this;
    }
    Bytes& u16(std::uint32_t v) {
        m_bytes.push_back(std::uint8_t(v));
        m_bytes.push_back(std::uint8_t(v >> 8));
        return *this;
    }
    // The low half goes first: 0x12345678 becomes 78 56 34 12.
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& raw(const std::vector<std::uint8_t>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& zeros(std::size_t n) {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    // A format chunk of the given size (at least 16; the extra bytes are zeros).
    Bytes& fmt(const os::WaveFormat& f, std::uint32_t size = 16) {
        tag("fmt ").u32(size).u16(f.formatTag).u16(f.channels).u32(f.samplesPerSecond);
        u32(f.averageBytesPerSecond).u16(f.blockAlign).u16(f.bitsPerSample);
        // The subtraction is unsigned, so a size under 16 would wrap to a huge count. A test that
        // wants a short format chunk writes it with tag and u32.
        return zeros(size - 16);
    }
    Bytes& chunk(const char* id, const std::vector<std::uint8_t>& body) {
        // No pad byte follows an odd-sized body; the caller adds zeros(1) where the file needs
        // one.
        return tag(id).u32(std::uint32_t(body.size())).raw(body);
    }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

inline std::vector<std::uint8_t> pcm16(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (const int v : values) {
        // Negative values come out in two's complement: -200 is 0xFF38, stored as 38 FF.
        out.push_back(std::uint8_t(v & 0xFF));
        out.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
    return out;
}

// A sample in the mixer's format holding the given values.
inline std::unique_ptr<SoundSample> makeSample(std::vector<std::int16_t> values) {
    return std::make_unique<SoundSample>(std::move(values));
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old text is copied before setenv, which may overwrite or free what getenv pointed
        // to.
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // The optional tells a variable that was unset from one set to empty text, so an unset one
        // is removed again.
        if (m_old) {
            setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace soundtest

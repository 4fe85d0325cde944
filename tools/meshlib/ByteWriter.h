#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Appends little-endian numbers to a byte vector: the byte order of every format the meshlib
// writers produce.
class ByteWriter {
public:
    void u8(std::uint32_t value) { m_bytes.push_back(static_cast<std::uint8_t>(value)); }
    void u16(std::uint32_t value);
    void u32(std::uint32_t value);
    void s32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void f32(float value);
    void bytes(const void* data, std::size_t n);
    // A name as the readers take it: u8 length n, then n bytes without a terminator. Longer
    // names are cut at 255 bytes.
    void name(std::string_view text);

    const std::vector<std::uint8_t>& data() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Writes bytes to path (binary, truncating); false when the file cannot be written whole.
bool writeBytesToFile(const char* path, const std::vector<std::uint8_t>& bytes);
// Reads a whole file; false when it cannot be opened or read.
bool readBytesFromFile(const char* path, std::vector<std::uint8_t>& out);

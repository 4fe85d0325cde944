/*
 * Turns numbers into little-endian bytes in one growing vector, and moves whole byte vectors to
 * and from binary files. The shifts make the result independent of the host's byte order: u32
 * splits into two u16, each split into bytes. f32 sends the float's bit pattern through u32.
 */
#include "tools/meshlib/ByteWriter.h"

#include <cstdio>
#include <cstring>

void ByteWriter::u16(std::uint32_t value) {
    u8(value & 0xFF);
    u8((value >> 8) & 0xFF);
}

void ByteWriter::u32(std::uint32_t value) {
    u16(value & 0xFFFF);
    u16(value >> 16);
}

void ByteWriter::f32(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
}

void ByteWriter::bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
}

void ByteWriter::name(std::string_view text) {
    const std::size_t n = text.size() > 255 ? 255 : text.size();
    u8(static_cast<std::uint32_t>(n));
    bytes(text.data(), n);
}

bool writeBytesToFile(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        return false;
    }
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) ==
                                              bytes.size();
    // fclose stands first in the test so that the file is closed even after a short write; an
    // error while flushing also counts as failure.
    return std::fclose(file) == 0 && written;
}

bool readBytesFromFile(const char* path, std::vector<std::uint8_t>& out) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        return false;
    }
    out.clear();
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        out.insert(out.end(), buffer, buffer + n);
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

/*
 * Moves a bounded cursor over a file or a memory block and converts between bytes and numbers in
 * the order chosen by orderFlag. The shared part builds signed, float and block reads out of the
 * unsigned primitives that each kind supplies. The file kind sends its reads and writes through
 * one raw routine apiece, which keep position equal to the FILE's own offset. The memory kind
 * checks the bounds first, then assembles a value at position and moves on. Code that moves the
 * FILE directly must bring it back in step, for example with seek.
 */
#include "core/Stream.h"

#include "core/Exception.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Stream: the operations both kinds share.

void Stream::require(std::int64_t n) const {
    if (!fits(n))
        throw IOException();
}

float Stream::readFloat() {
    const std::uint32_t bits = readU32();
    float value;
    // Copying the bits avoids the aliasing violation of a pointer cast; 0x3F800000 gives 1.0f.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void Stream::seek(int offset) {
    // The sum is taken in 64 bits so that a large offset cannot overflow before the clamp. With
    // start and origin 16 and end 24, seek(20) aims at 36 and lands on 24, while seek(-4) lands on
    // 16.
    const std::int64_t target = std::int64_t(origin) + offset;
    position = int(std::clamp<std::int64_t>(target, start, end));
}

bool Stream::tryReadBlock(void* destination, int size, int /*count*/) {
    // Testing first turns the exception that readBytes would throw for a short stream into a plain
    // false.
    if (!fits(size))
        return false;
    readBytes(destination, size);
    return true;
}

// Fails without reading, so the position and the destination stay untouched.
bool Stream::tryReadUnsupported(void* /*destination*/) { return false; }

bool Stream::tryReadFloat(float& out) {
    std::int32_t bits;
    // Going through the integer read applies the stream's byte order to the float as well.
    if (!tryReadS32(bits))
        return false;
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

bool Stream::tryReadS32(std::int32_t& out) {
    std::uint32_t value;
    if (!tryReadU32(value))
        return false;
    // The bit pattern is kept, so 0xFFFFFFFE is stored as -2.
    out = std::int32_t(value);
    return true;
}

bool Stream::tryReadS16(std::int16_t& out) {
    std::uint16_t value;
    if (!tryReadU16(value))
        return false;
    out = std::int16_t(value);
    return true;
}

bool Stream::tryReadS8(std::int8_t& out) {
    std::uint8_t value;
    if (!tryReadU8(value))
        return false;
    out = std::int8_t(value);
    return true;
}

bool Stream::tryReadBytes(void* destination, int n) {
    if (n < 0)
        return false;
    auto* out = static_cast<std::int8_t*>(destination);
    // There is no check of the whole length up front, unlike tryReadBlock. With 3 bytes left and n
    // = 5, three bytes are stored, the position ends at the end and the result is false.
    for (int i = 0; i < n; ++i) {
        if (!tryReadS8(out[i]))
            return false;
    }
    return true;
}

bool Stream::tryReadWords(std::uint16_t* destination, int n) {
    if (n < 0)
        return false;
    // Stops between whole units: with 5 bytes left and n = 3, two words are stored and the odd
    // byte stays unread.
    for (int i = 0; i < n; ++i) {
        if (!tryReadU16(destination[i]))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// FileStream: big-endian while orderFlag is set.

FileStream::FileStream(const char* path, bool forWrite)
    : m_file(path ? std::fopen(path, forWrite ? "w+b" : "rb") : nullptr), m_owns(true) {
    // A null path or a failed open leaves m_file null and end at 0, so later reads fail and isOpen
    // tells the caller.
    updateSize();
}

FileStream::FileStream(std::FILE* file, bool owns) : m_file(file), m_owns(owns) {
    updateSize();
    // A wrapped FILE is rewound, whatever its offset was, so that position and the FILE both begin
    // at 0.
    position = 0;
    if (m_file)
        std::fseek(m_file, 0, SEEK_SET);
}

FileStream::~FileStream() {
    if (m_file && m_owns)
        std::fclose(m_file);
}

void FileStream::updateSize() {
    if (!m_file)
        return;
    const long here = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    const long size = std::ftell(m_file);
    // Positions are ints, so a larger size is capped at 0x7fffffff; a failed ftell counts as an
    // empty file.
    end = size < 0 ? 0 : int(std::min<long>(size, 0x7fffffff));
    // Measuring moved the FILE to its end, so the earlier offset has to be restored for the next
    // read or write.
    std::fseek(m_file, here < 0 ? 0 : here, SEEK_SET);
}

void FileStream::flush() {
    if (m_file)
        std::fflush(m_file);
}

bool FileStream::readRaw(void* destination, int n) {
    if (!m_file || !fits(n))
        return false;
    if (n == 0)
        return true;
    // A short fread may already have moved the FILE and filled part of the destination. Seeking
    // back to position puts the two in step again, so a later read starts at the right byte.
    if (std::fread(destination, 1, std::size_t(n), m_file) != std::size_t(n)) {
        std::fseek(m_file, position, SEEK_SET);
        return false;
    }
    position += n;
    return true;
}

// Unlike a read, a write is not limited by end, since a file can grow. C requires a seek or flush
// between a write and a following read on the same FILE; seek() provides one.
void FileStream::writeRaw(const void* source, int n) {
    if (!m_file || n < 0)
        throw IOException();
    if (n > 0 && std::fwrite(source, 1, std::size_t(n), m_file) != std::size_t(n))
        throw IOException();
    position += n;
    // Overwriting bytes inside the file leaves end alone; only passing it extends the readable
    // range.
    if (position > end)
        end = position;
}

std::uint8_t FileStream::readU8() {
    std::uint8_t b;
    if (!readRaw(&b, 1))
        throw IOException();
    return b;
}

std::uint16_t FileStream::readU16() {
    std::uint16_t value;
    if (!tryReadU16(value))
        throw IOException();
    return value;
}

std::uint32_t FileStream::readU32() {
    std::uint32_t value;
    if (!tryReadU32(value))
        throw IOException();
    return value;
}

std::uint32_t FileStream::readU24() {
    std::uint8_t b[3];
    if (!readRaw(b, 3))
        throw IOException();
    // Bytes 01 02 03 give 0x010203 with the flag set and 0x030201 with it clear.
    return orderFlag ? (b[0] << 16 | b[1] << 8 | b[2]) : (b[2] << 16 | b[1] << 8 | b[0]);
}

void FileStream::seek(int offset) {
    // The base class clamps first, so the FILE goes to the clamped position and never past end.
    Stream::seek(offset);
    if (m_file)
        std::fseek(m_file, position, SEEK_SET);
}

void FileStream::readBytes(void* destination, int n) {
    if (!readRaw(destination, n))
        throw IOException();
}

void FileStream::writeBytes(const void* source, int n) { writeRaw(source, n); }

void FileStream::writeU32(std::uint32_t value) {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) {
        // With the flag set the shifts run 24, 16, 8, 0, so 0x12345678 is written as 12 34 56 78;
        // with it clear the bytes come out reversed.
        const int shift = orderFlag ? 24 - 8 * i : 8 * i;
        b[i] = std::uint8_t(value >> shift);
    }
    writeRaw(b, 4);
}

void FileStream::writeU16(std::uint16_t value) {
    const std::uint8_t b[2] = {std::uint8_t(orderFlag ? value >> 8 : value),
                               std::uint8_t(orderFlag ? value : value >> 8)};
    writeRaw(b, 2);
}

void FileStream::writeU8(std::uint32_t value) {
    const std::uint8_t b = std::uint8_t(value);
    writeRaw(&b, 1);
}

bool FileStream::tryReadBlock(void* destination, int size, int /*count*/) {
    // Overrides the shared version so that an fread failure also returns false instead of
    // throwing.
    return readRaw(destination, size);
}

bool FileStream::tryReadU32(std::uint32_t& out) {
    std::uint8_t b[4];
    if (!readRaw(b, 4))
        return false;
    // The top byte is widened to unsigned before the shift, because 0x80 or more shifted by 24
    // does not fit a signed int.
    out = orderFlag ? std::uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]
                    : std::uint32_t(b[3]) << 24 | b[2] << 16 | b[1] << 8 | b[0];
    return true;
}

bool FileStream::tryReadU16(std::uint16_t& out) {
    std::uint8_t b[2];
    if (!readRaw(b, 2))
        return false;
    out = orderFlag ? std::uint16_t(b[0] << 8 | b[1]) : std::uint16_t(b[1] << 8 | b[0]);
    return true;
}

bool FileStream::tryReadU8(std::uint8_t& out) { return readRaw(&out, 1); }

std::unique_ptr<FileStream> openFileStream(const char* path, bool forWrite) {
    auto stream = std::make_unique<FileStream>(path, forWrite);
    // The constructor does not throw on a failed open, so the failure is turned into null here.
    if (!stream->isOpen())
        return nullptr;
    return stream;
}

// ---------------------------------------------------------------------------------------------
// MemoryStream: little-endian while orderFlag is set.

MemoryStream::MemoryStream(const void* data, int startOffset, int length)
    : m_data(static_cast<const std::uint8_t*>(data)), m_writable(false) {
    // Positions count from data itself, not from startOffset. A startOffset of 16 and a length of
    // 8 give the range 16 to 24, and seek(0) returns to 16. A negative length makes an empty
    // stream.
    start = origin = position = startOffset;
    end = startOffset + std::max(length, 0);
}

MemoryStream::MemoryStream(void* data, int startOffset, int length, bool writable)
    : MemoryStream(static_cast<const void*>(data), startOffset, length) {
    m_writable = writable;
}

std::uint8_t* MemoryStream::writablePointer() const {
    if (!m_writable)
        throw IOException();
    // Casting const away is valid because m_writable can be true only when the constructor was
    // given a non-const pointer.
    return const_cast<std::uint8_t*>(m_data);
}

// Neither checks bounds nor moves the position: callers must first make sure that width bytes fit,
// and advance afterwards. Bytes 01 02 03 give 0x030201 with the flag set and 0x010203 with it
// clear.
std::uint32_t MemoryStream::assemble(int width) const {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        const std::uint32_t byte = m_data[position + i];
        value |= byte << (orderFlag ? 8 * i : 8 * (width - 1 - i));
    }
    return value;
}

std::uint8_t MemoryStream::readU8() {
    require(1);
    return m_data[position++];
}

std::uint16_t MemoryStream::readU16() {
    require(2);
    const std::uint16_t value = std::uint16_t(assemble(2));
    position += 2;
    return value;
}

std::uint32_t MemoryStream::readU32() {
    require(4);
    const std::uint32_t value = assemble(4);
    position += 4;
    return value;
}

std::uint32_t MemoryStream::readU24() {
    require(3);
    const std::uint32_t value = assemble(3);
    position += 3;
    return value;
}

void MemoryStream::readBytes(void* destination, int n) {
    require(n);
    // Zero bytes skip the memcpy, whose pointers must be valid even for an empty copy.
    if (n > 0)
        std::memcpy(destination, m_data + position, std::size_t(n));
    position += n;
}

void MemoryStream::writeBytes(const void* source, int n) {
    // Checking the whole length before the loop keeps a block that is too long from being partly
    // written, since writeU8 checks just one byte at a time.
    require(n);
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    for (int i = 0; i < n; ++i)
        writeU8(bytes[i]);
}

void MemoryStream::writeU32(std::uint32_t value) {
    require(4);
    // writeU8 keeps the low byte, so the shifted value needs no mask. With the flag set,
    // 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        writeU8(value >> (orderFlag ? 8 * i : 24 - 8 * i));
}

void MemoryStream::writeU16(std::uint16_t value) {
    require(2);
    for (int i = 0; i < 2; ++i)
        writeU8(std::uint32_t(value) >> (orderFlag ? 8 * i : 8 - 8 * i));
}

void MemoryStream::writeU8(std::uint32_t value) {
    require(1);
    // On a read-only stream writablePointer throws here, before a byte is stored.
    writablePointer()[position++] = std::uint8_t(value);
}

bool MemoryStream::tryReadU32(std::uint32_t& out) {
    if (!fits(4))
        return false;
    out = assemble(4);
    position += 4;
    return true;
}

bool MemoryStream::tryReadU16(std::uint16_t& out) {
    if (!fits(2))
        return false;
    out = std::uint16_t(assemble(2));
    position += 2;
    return true;
}

bool MemoryStream::tryReadU8(std::uint8_t& out) {
    if (!fits(1))
        return false;
    out = m_data[position++];
    return true;
}

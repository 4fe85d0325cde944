#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

// A byte cursor over a file (`FileStream`) or over a caller's memory block (`MemoryStream`), with
// fixed-width reads and writes in a per-stream byte order.
//
// Byte order: both kinds start with `orderFlag` set. A FileStream is big-endian while the flag is
// set, a MemoryStream little-endian while it is set; clearing the flag flips either. A reader that
// needs one order calls `useBigEndian` or `useLittleEndian`, which set the flag from `kind`.
//
// Bounds: every read checks before it touches data. The throwing reads throw `IOException` and
// leave the position unchanged; the try-reads return false and change nothing. Lengths are
// checked without overflow, and a negative length is refused.
class Stream {
public:
    static constexpr int kFileKind = 1;
    static constexpr int kMemoryKind = 2;

    virtual ~Stream() = default;

    virtual void flush() = 0;
    // 1 for a FileStream, 2 for a MemoryStream.
    virtual int kind() const = 0;
    virtual std::uint8_t readU8() = 0;
    virtual std::uint16_t readU16() = 0;
    virtual std::uint32_t readU32() = 0;
    // Three bytes a, b, c: a*65536 + b*256 + c in big-endian order, the reverse in little-endian.
    virtual std::uint32_t readU24() = 0;
    // readU32 reinterpreted as an IEEE single.
    virtual float readFloat();
    // position = origin + offset, clamped to [start, end].
    virtual void seek(int offset);
    // Copies n bytes as they are; throws when fewer than n remain or n < 0.
    virtual void readBytes(void* destination, int n) = 0;
    virtual void writeBytes(const void* source, int n) = 0;
    virtual void writeU32(std::uint32_t value) = 0;
    virtual void writeU16(std::uint16_t value) = 0;
    // Writes the low byte of value.
    virtual void writeU8(std::uint32_t value) = 0;
    // False when fewer than size bytes remain; otherwise copies size bytes (count is always 1).
    virtual bool tryReadBlock(void* destination, int size, int count);
    virtual bool tryReadUnsupported(void* destination);
    virtual bool tryReadFloat(float& out);
    virtual bool tryReadS32(std::int32_t& out);
    virtual bool tryReadU32(std::uint32_t& out) = 0;
    virtual bool tryReadS16(std::int16_t& out);
    virtual bool tryReadU16(std::uint16_t& out) = 0;
    virtual bool tryReadS8(std::int8_t& out);
    virtual bool tryReadU8(std::uint8_t& out) = 0;

    // n calls of tryReadS8 (or tryReadU16 for 16-bit units in the stream's order); false at the
    // first failure, with the units before it already stored.
    bool tryReadBytes(void* destination, int n);
    bool tryReadWords(std::uint16_t* destination, int n);

    void useBigEndian() { orderFlag = kind() == kFileKind; }
    void useLittleEndian() { orderFlag = kind() != kFileKind; }

    // Bytes left between the position and the end.
    int remaining() const { return end - position; }
    // True when n bytes can be read or written at the position (false for a negative n).
    bool fits(std::int64_t n) const { return n >= 0 && n <= std::int64_t(end) - position; }

    int start = 0;
    int end = 0;
    int position = 0;
    int origin = 0;
    bool orderFlag = true;

protected:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Throws IOException unless n bytes fit.
    void require(std::int64_t n) const;
};

// A stream over a C runtime file: "rb" for reading, "w+b" for writing (which truncates). Saves of
// player data go through os::AtomicFileWriter instead, which hands out a FILE to wrap here.
class FileStream : public Stream {
public:
    FileStream(const char* path, bool forWrite);
    // Wraps a FILE opened elsewhere; the stream does not close it unless owns is true.
    FileStream(std::FILE* file, bool owns);
    ~FileStream() override;

    bool isOpen() const { return m_file != nullptr; }
    std::FILE* file() const { return m_file; }
    // end = the current file size, keeping the position.
    void updateSize();

    void flush() override;
    int kind() const override { return kFileKind; }
    std::uint8_t readU8() override;
    std::uint16_t readU16() override;
    std::uint32_t readU32() override;
    std::uint32_t readU24() override;
    void seek(int offset) override;
    void readBytes(void* destination, int n) override;
    void writeBytes(const void* source, int n) override;
    void writeU32(std::uint32_t value) override;
    void writeU16(std::uint16_t value) override;
    void writeU8(std::uint32_t value) override;
    bool tryReadBlock(void* destination, int size, int count) override;
    bool tryReadU32(std::uint32_t& out) override;
    bool tryReadU16(std::uint16_t& out) override;
    bool tryReadU8(std::uint8_t& out) override;

private:
    // Reads exactly n bytes at the position or returns false with the position unchanged; a
    // short fread (a file that shrank, an I/O error) counts as failure.
    bool readRaw(void* destination, int n);
    void writeRaw(const void* source, int n);

    std::FILE* m_file = nullptr;
    bool m_owns = true;
};

// Opens a file on disk; null when it cannot be opened.
std::unique_ptr<FileStream> openFileStream(const char* path, bool forWrite);

// A stream over memory that stays the caller's; it never grows, and writes past the end throw
// before anything is written.
class MemoryStream : public Stream {
public:
    MemoryStream(const void* data, int start, int length);
    // A writable stream over the caller's buffer.
    MemoryStream(void* data, int start, int length, bool writable);

    const std::uint8_t* data() const { return m_data; }

    void flush() override {}
    int kind() const override { return kMemoryKind; }
    std::uint8_t readU8() override;
    std::uint16_t readU16() override;
    std::uint32_t readU32() override;
    std::uint32_t readU24() override;
    void readBytes(void* destination, int n) override;
    void writeBytes(const void* source, int n) override;
    void writeU32(std::uint32_t value) override;
    void writeU16(std::uint16_t value) override;
    void writeU8(std::uint32_t value) override;
    bool tryReadU32(std::uint32_t& out) override;
    bool tryReadU16(std::uint16_t& out) override;
    bool tryReadU8(std::uint8_t& out) override;

private:
    std::uint32_t assemble(int width) const;
    std::uint8_t* writablePointer() const;

    const std::uint8_t* m_data;
    bool m_writable;
};

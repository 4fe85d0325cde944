/*
 * Frames a chunk by reserving its length field, then going back to fill it once the body is
 * written.
 */
#include "core/Chunk.h"

#include "core/Stream.h"

int beginChunk(Stream& stream, int tag) {
    stream.writeU16(std::uint16_t(tag));
    const int offset = stream.position - stream.origin;
    stream.writeU16(0);
    return offset;
}

void endChunk(Stream& stream, int offset) {
    const int here = stream.position;
    stream.seek(offset);
    // With origin 0, offset 2 and here 14, the body is 14 - 0 - 2 - 2 = 10 bytes.
    stream.writeU16(std::uint16_t(here - stream.origin - offset - 2));
    stream.seek(here - stream.origin);
}

#pragma once

class Stream;

// The frame of every chunked format: a 16-bit tag, a 16-bit body length (the bytes that follow the
// length field up to the end of the chunk), then the body, in the stream's byte order. The length
// wraps for bodies above 65535 bytes; readers of bodies that can grow that large do not rely on it.

// Writes the tag and a placeholder length; returns the offset of the length field (position -
// origin) for endChunk.
int beginChunk(Stream& stream, int tag);
// Patches the length of the chunk begun at offset and returns to the current position. Chunks
// nest by pairing the calls like brackets.
void endChunk(Stream& stream, int offset);

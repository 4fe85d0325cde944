#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"

class Stream;

// The little-endian pieces of the record blobs ("scData", "hsData"): 32-bit words and short
// texts stored as a u8 length and that many bytes, without a terminator.
namespace recordformat {

// The longest text a u8 length can carry; longer texts are cut to it when written.
constexpr int kMaxShortText = 255;

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value);
void appendFloat(std::vector<std::uint8_t>& out, float value);
// u8 length (at most kMaxShortText) and the bytes.
void appendShortText(std::vector<std::uint8_t>& out, const String& text);
// Reads a u8 length and the bytes; throws IOException when the stream ends first.
String readShortText(Stream& stream);

} // namespace recordformat

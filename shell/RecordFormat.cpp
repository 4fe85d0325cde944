/*
 * Turns words, floats and short texts into bytes appended to a growing blob, and reads a short
 * text back from a stream.
 */
#include "shell/RecordFormat.h"

#include <cstring>

#include "core/Stream.h"

namespace recordformat {

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // The low byte goes first whatever the machine's byte order: 0x01020304 is stored as 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void appendFloat(std::vector<std::uint8_t>& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendU32(out, bits);
}

void appendShortText(std::vector<std::uint8_t>& out, const String& text) {
    const std::string_view bytes = text.view();
    const std::size_t n = bytes.size() < std::size_t(kMaxShortText) ? bytes.size() : kMaxShortText;
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

String readShortText(Stream& stream) {
    const int n = stream.readU8();
    // Large enough for the highest u8 length, so n needs no check.
    char bytes[kMaxShortText];
    stream.readBytes(bytes, n);
    return String(std::string_view(bytes, static_cast<std::size_t>(n)));
}

} // namespace recordformat

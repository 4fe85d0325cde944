/*
 * Converts between raw data and the printable forms used in UI source text. encodeBase64 and
 * decodeBase64 are inverses that share one digit order, in kAlphabet and digitOf, while quoteText
 * only writes.
 */
#include "tools/uic/compiler/UicText.h"

#include <cstdio>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int digitOf(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

std::string encodeBase64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Three bytes become four digits. Missing bytes count as 0 and their digits become '=': 4D 61
    // gives "TWE=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t v = b0 << 16 | b1 << 8 | b2;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

// On false, out may hold the bytes decoded before the bad character.
bool decodeBase64(const std::string& text, std::vector<std::uint8_t>& out) {
    out.clear();
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '=') {
        --end;
    }
    if (text.size() - end > 2) {
        return false;
    }
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const int d = digitOf(text[i]);
        if (d < 0) {
            return false;
        }
        // Fewer than 8 bits wait between rounds, so 24 are ample. After "TW" there are 12: the
        // upper 8 give 4D and 4 remain. Bits left over at the end are dropped.
        accumulator = (accumulator << 6 | std::uint32_t(d)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t(accumulator >> bits));
        }
    }
    return true;
}

std::string quoteText(const std::u16string& text) {
    std::string out = "\"";
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += char(c);
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F) {
            // From here on a unit becomes UTF-8 in two or three bytes, so 0xE9 gives C3 A9.
            // Surrogates are escaped one by one, since half a pair has no UTF-8 form; 0x7F to 0x9F
            // and 0xFEFF are escaped too.
            out += char(c);
        } else if (c >= 0xA0 && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFEFF) {
            if (c < 0x800) {
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            } else {
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            }
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
            out += escape;
        }
    }
    return out + "\"";
}

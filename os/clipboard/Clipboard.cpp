#include "os/clipboard/Clipboard.h"

#include <SDL2/SDL.h>

#include <cstdint>

namespace os {

namespace {

ClipboardProvider sProvider = nullptr;

bool systemClipboard(std::string& utf8) {
    // Without the video subsystem SDL has no clipboard to ask.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) {
        return false;
    }
    char* const text = SDL_GetClipboardText();
    if (!text) {
        return false;
    }
    utf8 = text;
    SDL_free(text);
    return true;
}

} // namespace

void setClipboardProvider(ClipboardProvider provider) {
    sProvider = provider;
}

std::string utf8ToLatin1(const std::string& utf8) {
    std::string out;
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            ++i; // a stray continuation byte or an invalid lead byte
            continue;
        }
        bool valid = i + std::size_t(extra) < n;
        for (std::size_t j = 1; valid && j <= std::size_t(extra); ++j) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + j]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            ++i; // resynchronise at the next byte
            continue;
        }
        i += std::size_t(extra) + 1;
        // Only one- and two-byte forms can hold 0..0xFF; longer (overlong) forms and two-byte
        // forms of ASCII are dropped with the code points above 0xFF.
        if (code <= 0xFF && (extra == 0 || (extra == 1 && code >= 0x80))) {
            out.push_back(static_cast<char>(code));
        }
    }
    return out;
}

bool clipboardText(std::string& out) {
    out.clear();
    std::string utf8;
    const bool available = sProvider ? sProvider(utf8) : systemClipboard(utf8);
    if (!available) {
        return false;
    }
    out = utf8ToLatin1(utf8);
    return true;
}

} // namespace os

#include "os/window/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

namespace os {

namespace {

MessageBoxSink sSink;

} // namespace

void setMessageBoxSink(MessageBoxSink sink) { sSink = std::move(sink); }

void showErrorBox(const char* caption, const char* text) {
    const char* const c = caption ? caption : "";
    const char* const t = text ? text : "";
    std::fprintf(stderr, "%s: %s\n", c, t);
    std::fflush(stderr);
    if (sSink) {
        sSink(c, t);
        return;
    }
    // Fails without a display; stderr has it then.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c, t, nullptr);
}

} // namespace os

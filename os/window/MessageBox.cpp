#include "os/window/MessageBox.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <utility>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/window/StopSignal.h"

namespace os {

namespace {

MessageBoxSink sSink;

// How often the program looks for a signal while a box is up (ms).
constexpr int kBoxPollMs = 20;

// Shows the box in a process of its own, in a process group of its own, and waits for it to be
// answered or for a stop signal, which takes the box down (with whatever the window system made
// for it). The window system's box runs its own loop until it is answered; in this process it
// would keep a signal waiting for good. False when no process can be made.
bool showBoxAside(const char* caption, const char* text) {
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        ::setpgid(0, 0);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
        ::_exit(0);
    }
    ::setpgid(child, child); // also here: whichever side runs first
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) {
            return true;
        }
        if (stopSignalled()) {
            ::kill(-child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return true;
        }
        SDL_Delay(kBoxPollMs);
    }
}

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
    if (stoppingOnSignals()) {
        // Once a stop signal arrived, nobody is there to answer a box.
        if (stopSignalled() || showBoxAside(c, t)) {
            return;
        }
    }
    // Fails without a display; stderr has it then.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c, t, nullptr);
}

} // namespace os

#include "os/window/StopSignal.h"

#include <atomic>
#include <csignal>

#include <signal.h>

#include "os/system/Clock.h"

namespace os {

namespace {

// Written by the handler, so it must be lock-free.
std::atomic<unsigned> sSignals{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
bool sCatching = false;

// How often a stopping wait looks for a signal (ms).
constexpr int kWaitStepMs = 10;

extern "C" void onStopSignal(int) { sSignals.fetch_add(1, std::memory_order_relaxed); }

void catchUnlessIgnored(int signalNumber) {
    struct sigaction previous {};
    if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls carry on; the loops look at the count.
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void stopOnSignals() {
    sSignals.store(0);
    sCatching = true;
    catchUnlessIgnored(SIGINT);
    catchUnlessIgnored(SIGTERM);
}

bool stoppingOnSignals() { return sCatching; }

bool stopSignalled() { return stopSignalCount() != 0; }

unsigned stopSignalCount() { return sSignals.load(std::memory_order_relaxed); }

void waitUnlessStopped(int ms) {
    for (int left = ms; left > 0 && !stopSignalled(); left -= kWaitStepMs) {
        sleepMs(left < kWaitStepMs ? left : kWaitStepMs);
    }
}

void resetStopSignalsForTest() { sSignals.store(0); }

} // namespace os

#pragma once

// Stopping on an interrupt or termination signal (SIGINT, SIGTERM).
//
// By default a signal ends a program at once, as the system does it: the window system is never
// let catch them, so a tool busy with its work ends at once too. The game asks for a clean stop
// instead (stopOnSignals): from then on each signal is counted, and the window layer turns it into
// kMsgClose(kCloseBySignal) for every window of a class registered with closeOnSignal, as soon as
// one exists (os/window/Window.h); an error box that is up closes (os/window/MessageBox.h) and
// waitUnlessStopped ends early. A signal that was ignored when the program started (a background
// job of a shell) stays ignored.
namespace os {

// Installs the handlers; the count starts at 0. Main thread, once at start.
void stopOnSignals();
// Whether stopOnSignals was called.
bool stoppingOnSignals();
// Whether a signal arrived since stopOnSignals (or the last reset). Any thread.
bool stopSignalled();
// How many signals arrived since stopOnSignals (or the last reset). Any thread.
unsigned stopSignalCount();
// Sleeps ms milliseconds (through os::sleepMs, in short steps), or less once a signal arrived.
void waitUnlessStopped(int ms);
// Forgets the signals counted so far (test hook).
void resetStopSignalsForTest();

} // namespace os

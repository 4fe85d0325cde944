#pragma once

// playsoak [--steps N] [--safe | --unsafe]
//     plays the busy level of the headless harness for N steps of 16 ms (default 200000) in two
//     ways, checking the play invariants after every step and printing the mean and maximum
//     microseconds per step with what happened:
//     - safe: the attract demo (the autopilot steers, launches and fires; the front end is the
//       screen asked for, so balls bounce back at the bat line), the level started again
//       whenever no breakable block is left;
//     - unsafe: a game of four lives steered by the mouse as the autopilot steers, launching with
//       clicks: balls are lost, the bat burns, games end and new ones start, cleared levels go on.
//     Both by default; --safe or --unsafe runs one.
// Returns 0 when every invariant held, 1 on the first broken one, 2 on bad arguments.
int runPlaySoak(int argc, char** argv);

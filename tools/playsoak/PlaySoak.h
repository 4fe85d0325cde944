#pragma once

// playsoak [--steps N]   plays the busy level of the headless harness with the demo autopilot
//                        (front-end screen requested, so balls bounce at the bat line) for N
//                        steps of 16 ms (default 200000), starting the level again whenever no
//                        breakable block is left, checks the play invariants after every step and
//                        prints the mean and maximum microseconds per step.
// Returns 0 when every invariant held, 1 on the first broken one, 2 on bad arguments.
int runPlaySoak(int argc, char** argv);

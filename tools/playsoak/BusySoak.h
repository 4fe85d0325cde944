#pragma once

// playsoak --busy [--steps N] [--linear]
//     plays the busy level of the benchmarks (tools/benchfixture: 300 bricks, eight balls,
//     falling capsules, on the block catalogue of the built data) headless through the play
//     screen as the attract demo plays it (the front end asked for, so balls bounce back at the
//     bat line) for N steps of 16 ms (default 20000), started and brought to life again each
//     time half its bricks are broken, so that every step measured plays a busy field. Five runs,
//     each checking the play invariants after every step; prints the median over the runs, with
//     their range, of the microseconds per step (mean, median, 99th percentile, maximum) and of
//     the steps over 50, and a digest of the play field after every step chained over a run:
//     every run must print the same one, and runs that play alike print the same digest.
//     --linear sweeps every ball against every block in turn instead of through the broad phase,
//     which must not change the digest.
// Returns 0 when every invariant held, 1 on the first broken one, when the runs' digests differ
// or when the data does not load, 2 on bad arguments.
int runBusySoak(int argc, char** argv);

#pragma once

// playbench [--window] [--unpaced] [--frames N] [--runs R] [--program FOLDER] [--shot PNG]
//           [--leave-out PART,...]
//     plays the benchmarks' busy level (tools/benchfixture: 300 bricks of mixed shapes, eight
//     balls, falling capsules, particles, the sea and the sky) as the attract demo plays it,
//     through the whole game over FOLDER/data.bwp (the build's program folder by default): the
//     game's asset loader and build after loading, its updates and its frames (the play
//     screen's 3D pass and overlay through the OpenGL backend). Headless, frames go to the
//     context's own 800 x 600 frame; with --window they are shown in a window of 800 x 600.
//
//     Paced (the default), a step and a frame start at every 16 ms of a steady clock, as the
//     game loop runs at 60 steps a second; a frame that ends after the next start leaves steps
//     to run late (missed). --unpaced runs step and frame back to back; a frame of more than
//     16 ms then counts as a missed step. R runs (default 5) each measure N frames (default
//     600) after 120 frames of warm-up; whenever half the bricks are broken the level starts
//     again and comes back to life, outside the measure. The game runs in a scratch start
//     folder with its own settings folder, so nothing of the user's is read or written.
//
//     Prints the median over the runs, with their range, of: the process CPU per frame (user +
//     system time over all threads, the software rasteriser's included), the wall time of a
//     frame's work (step, frame, window events), the longest frame, and the missed 16 ms steps.
//     --shot writes the last frame as a PNG, as the game takes its shots. --leave-out draws the
//     frame without the parts named (sky, scenery, sea, shadows, solid: bricks, balls, capsules
//     and huts; effects: effects, trails, particles, pop-ups and the faint balls), to see what
//     each part costs.
// Returns 0 on success, 1 when the game or the data does not start, 2 on bad arguments.
int runPlayBench(int argc, char** argv);

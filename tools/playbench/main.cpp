/*
 * Passes the command line unchanged to the benchmark, whose result becomes the exit status.
 */
#include "tools/playbench/PlayBench.h"

int main(int argc, char** argv) {
    return runPlayBench(argc, argv);
}

/*
 * Hands the command line to runSfxGen and returns its exit status.
 */
#include "tools/sfxgen/SfxGen.h"

int main(int argc, char** argv) {
    return runSfxGen(argc, argv);
}

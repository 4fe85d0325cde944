/*
 * Hands the command line to runSoundCheck and exits with its status.
 */
#include "tools/soundcheck/SoundCheck.h"

int main(int argc, char** argv) {
    return runSoundCheck(argc, argv);
}

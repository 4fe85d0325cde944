/*
 * Notes which samples start, dropping loop, volume and pitch.
 */
#include "tests/shell_support/RecordingSoundPort.h"

int RecordingSoundPort::playSample(const SoundSample* sample, bool, float, int) {
    played.push_back(sample);
    return 1;
}

#pragma once

// soundcheck fx --tone HZ --seconds S
//   Makes a full-scale sine of HZ (20..10000) lasting S seconds (0.1..30) as a 44100 Hz WAV in
//   memory, loads it through the game's reader and converter, plays it once on the sound device
//   and waits until it has been heard. Prints "waveAvailable=1" and what was played, or
//   "sound unavailable (waveAvailable=0)" when the machine has no sound device; both exit 0.
//   With SDL_AUDIODRIVER=disk the device writes 44100 Hz stereo 32-bit float to
//   SDL_DISKAUDIOFILE (check it with: sox -t raw -r 44100 -e floating-point -b 32 -c 2 FILE -n
//   stat).
// Returns the exit status: 0 done, 1 the effect could not be made or played, 2 bad arguments.
int runSoundCheck(int argc, char** argv);

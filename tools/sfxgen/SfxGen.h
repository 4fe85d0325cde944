#pragma once

// sfxgen OUTDIR        writes every effect as OUTDIR/<name>.wav (16-bit mono PCM at 22000 Hz),
//                      reads each one back through the game's loader, and fails if any is wrong
// sfxgen --list        prints the effects and what each accompanies
// sfxgen --dump FILE   prints a WAV file's format and length as the game's reader sees it
// Returns the exit status: 0 done, 1 a write or read failed, 2 bad arguments.
int runSfxGen(int argc, char** argv);

#pragma once

// soundcheck fx --tone HZ --seconds S
//   Makes a full-scale sine of HZ (20..10000) lasting S seconds (0.1..30) as a 44100 Hz WAV in
//   memory, loads it through the game's reader and converter, plays it once on the sound device
//   and waits until it has been heard. Prints "waveAvailable=1" and what was played, or
//   "sound unavailable (waveAvailable=0)" when the machine has no sound device; both exit 0.
//   With SDL_AUDIODRIVER=disk the device writes 44100 Hz stereo 32-bit float to
//   SDL_DISKAUDIOFILE (check it with: sox -t raw -r 44100 -e floating-point -b 32 -c 2 FILE -n
//   stat).
// soundcheck midi --file FILE.mid --seconds S
//   Reads the song through the game's MIDI reader and plays it, looping, on the sound device
//   through the MIDI stream and the General MIDI synthesiser for S seconds (0.1..600), stepping
//   the sound system every 16 ms as the game does. Prints "midiAvailable=1" with the song's
//   buffers, tempo and division, then how often it looped; or "music unavailable
//   (midiAvailable=0)" when there is no sound device or no soundfont (TUMBLEWISP_SOUNDFONT names
//   the soundfont); both exit 0.
// soundcheck render --file FILE.mid --out OUT.wav [--channels C,C...]
//   Renders the song once from its start, through the MIDI stream into the synthesiser the game
//   uses (the installed soundfont, the game's settings), to a 16-bit stereo WAV at its rate,
//   with a second of tail. With --channels only the notes of those MIDI channels (0..15) sound.
//   Prints the rendering's levels: loudness (LUFS), RMS of the mono sum and of each side, the
//   peak, the correlation of left and right and the DC offset.
// Returns the exit status: 0 done, 1 the effect or song could not be made or played, 2 bad
// arguments.
int runSoundCheck(int argc, char** argv);

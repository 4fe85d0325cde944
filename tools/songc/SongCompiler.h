#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The song compiler: turns a song written as text into a Standard MIDI file (format 1: a
// conductor track, then one track per part). Output is deterministic: the same text always gives
// the same bytes.
//
// The text, one statement per line ('#' at the start of a word begins a comment):
//   title "Name"                 the song's name (a track-name event of the conductor)
//   tempo 120                    quarter notes per minute (20..400)
//   meter 3/4                    beats per bar / beat unit (2, 4 or 8); bars are checked by it
//   division 480                 ticks per quarter note (24..960; 480 when not given)
//   part NAME channel C [program P] [volume V] [pan P] [reverb R] [chorus C] [velocity V]
//        [octave O] [gate G] [style S] [step N]
//                                one instrument on MIDI channel C (0..15; 9 is the drum kit).
//                                gate: the sounding part of each note (percent, 10..100).
//                                With a style the part's tokens are chord symbols, played as
//                                block, pulse, arp, oompah, waltz, root, bass (root and fifth
//                                by beats) or bass8 (roots in steps); step is the note value of
//                                pulse, arp and bass8 (default 8).
//   section NAME ... end         lines "PART: tokens" in between; parts a section leaves out
//                                rest through it, and shorter parts are filled with rests.
//   play NAME NAME*2 ...         the order of the sections (several lines add up)
//
// Tokens of a part (durations are sticky: a note without one takes the one before):
//   c4 f#5 bb3 (C4 is MIDI note 60), r (rest), kick snare hat ohat ride crash clap rim tom1..tom4
//   shaker tamb cowbell wood bongo conga tri (drum notes), n38 (a note number); each with
//   :1 :2 :4 :8 :16 :32, '.' for dotted and 't' for triplet (c4:8. e4:8t); notes joined by '+'
//   sound together (c4+e4+g4:2). v96 sets the velocity; '|' is a bar line (checked);
//   ( ... )*N repeats what is inside.
//   Chord symbols: a root (C, F#, Bb) with m, 7, m7, maj7, dim, aug, sus2, sus4, 5, 6, m6, 9,
//   m9 or add9, then a duration: Am:2 G7:4.
// Notes on the first beat of a bar sound 10 louder than the part's velocity, on other beats 4.
// Each part's track starts with bank 0, its program, volume, pan, reverb and chorus.

// A compile error: the line (1-based, 0 for the whole song) and what is wrong.
struct SongError {
    int line = 0;
    std::string message;
};

// Compiles text. On success returns true and the file's bytes; else false and the error.
bool compileSong(const std::string& text, std::vector<std::uint8_t>& midi, SongError& error);

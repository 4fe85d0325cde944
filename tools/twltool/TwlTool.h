#pragma once

#include <cstdio>

// The piece tool's commands:
//
//   twltool dump FILE.twl     the piece's name and its element tree, one line per element
//   twltool roundtrip DIR     reads every piece file of the folder (the names the game's scan
//                             loads, in its order), writes each piece again in memory and
//                             prints "identical" or the first byte that differs
//
// Output goes to out, reasons for failure to err. Returns the exit status: 0 when every file
// reads (and, for roundtrip, writes back byte for byte), 1 when one does not, 2 for a usage
// error.
int runTwlTool(int argc, char** argv, std::FILE* out, std::FILE* err);

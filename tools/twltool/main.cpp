/*
 * Runs the piece tool on the standard streams, returning its status.
 */
#include "tools/twltool/TwlTool.h"

#include <cstdio>

int main(int argc, char** argv) { return runTwlTool(argc, argv, stdout, stderr); }

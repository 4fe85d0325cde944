#pragma once

#include <string>
#include <vector>

#include "tools/meshlib/GcpWriter.h"

// The nine flights of the play camera around the play field, in the order the game indexes them.
// Positions are in path units (the play camera scales them by about 1.5 into block units), look-at
// targets in block units. Every path has seven keys: a lead-in key 0 that is never flown, five
// flown keys and a lead-out, with Bezier tangents that make the chain smooth through each key.
struct CameraPathRecipe {
    const char* name; // file name without ".gcp"
    const char* what; // one line for --list
};
const std::vector<CameraPathRecipe>& cameraPathRecipes();
// The keys of path i (0..8); empty for any other index.
std::vector<GcpKey> makeCameraPath(int index);

// camerapaths OUTDIR        writes OUTDIR/<name>.gcp for the nine paths and parses each back
// camerapaths --list        prints the paths and what each shows
// camerapaths --dump FILE   prints the keys of a ".gcp" file
// Returns the exit status: 0 done, 1 a write or read failed, 2 bad arguments.
int runCameraPaths(int argc, char** argv);

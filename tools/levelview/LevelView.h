#pragma once

#include <string>

#include "tools/golden_support/Golden.h"

// Renders one level of a level-set file as a still 3D scene after a number of seconds of play
// time: the bricks with the game's block catalogue (its shape meshes and textured materials),
// every hut with its track, model and hoop (doors opened or closed by their Rail Targets), every
// rail with its track and end symbols, and its cars moved along their paths carrying their
// blocks. Headless: the OpenGL renderer draws into its own 800 x 600 frame.
struct LevelViewRequest {
    std::string setPath;  // ".plb" file
    int slot = 0;         // 0..14
    float seconds = 0.0f; // play time simulated in 16 ms steps before the picture
    // The data folder: the block catalogue comes from "models\themes.gd", "block_textures\" and
    // "images\" (required); the huts' models from "models\bat.gd" (without it huts are drawn
    // without their model).
    std::string dataDir;
};

// Draws the picture into out; false with a message in error when the set, the slot, the block
// catalogue or the renderer fails.
bool renderLevelView(const LevelViewRequest& request, golden::Image& out, std::string& error);

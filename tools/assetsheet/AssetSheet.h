#pragma once

#include <string>

#include "tools/golden_support/Golden.h"

// The look of the player's and the worlds' models in one picture: four 800 x 600 pages laid out
// two by two, each drawn lit through the OpenGL renderer offscreen from the built data folder.
// - Top left, the car: a 5 x 3 grid, the fourteen skins in skin-table order (the paddle in front
//   wears the skin too), then the car as play shows it from behind with every weapon out.
// - Top right, the driver: a 6 x 3 grid, the twelve helmet and uniform pictures in the game's
//   uniform order (entry 10 the polished one through the environment mapper), then the laser,
//   the gun, the missile, the cart with a ball, the nine balls and the driver in the car.
// - Bottom left, the globe as the front end shows it, the globe at the end of a flight to each
//   of banks 1 and 5, and the six backdrops (modes 1 to 6) seen from the play field.
// - Bottom right, the ten theme grounds in theme order, each under its world's backdrop seen
//   from behind and above the field, with the water of the water themes; then the Western and
//   Oriental grounds as the play camera's first preset shows them.
struct AssetSheetRequest {
    std::string dataDir; // the built data folder ("models\bat.gd", "cars\", ...)
};

// Draws the sheet into out (1600 x 1200); false with a message when a model does not read or
// the renderer fails. A missing texture or export leaves its cell empty.
bool renderAssetSheet(const AssetSheetRequest& request, golden::Image& out, std::string& error);

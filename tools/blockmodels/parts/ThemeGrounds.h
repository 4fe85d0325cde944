#pragma once

#include <cstdint>

#include "tools/meshlib/GdWriter.h"

// The ten theme grounds of "models\themes.gd": what surrounds a level of each theme. The game
// draws a ground as loaded (world units, no placement): the play field's floor (x -8..8, z -8..8
// at height 0, under the bricks), the strip the car drives along (z -11..-8), the walls along
// both sides (x = +-8) and the back (z = 8), and the world around them out to the backdrop,
// dressed in that world's look.
//
// Exports by theme: 0x520 theme 2 (Space), 0x521 theme 0 (Dino), 0x522 theme 1 (the station
// deck, no world), 0x523..0x529 themes 3..9 (Ghost, Sideshow, Western, Egypt, Medieval,
// Oriental, Sea). Each root is a LocalTransformNode named "theme_<n>" whose first child is its
// geometry node; in the Western ground (0x525) item 6 is the town's billboard, a quad with a
// material of its own that the game gives the Western world's picture.
//
// The water themes leave room for the game's water surface: Space (a pool under the field,
// surface at -0.15), Sea (a shallow film over the sand floor at 0.05) and Oriental (a pond of
// 26.4 x 26.4 around the field's deck, surface at -0.45).
constexpr std::uint16_t kThemeGroundExport0 = 0x520;
// The export id of a theme's ground (theme 0..9).
std::uint16_t themeGroundExport(int theme);
// The item of the Western ground that shows the world picture.
constexpr int kWesternPictureItem = 6;

void addThemeGrounds(GdModel& model);

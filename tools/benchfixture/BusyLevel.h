#pragma once

// The busy level of the benchmarks: one level of the Sea theme (9: the rippling sea under the
// field) under the sky backdrop (mode 0), with 300 breakable bricks of twelve shapes in two
// layers. Six beds of 5 x 5 bricks stand on the floor (cubes, cylinders, wedges), and on each of
// them a second bed (pyramids, spheres, hemispheres, side wedges, corner wedges, quarter
// cylinders) that comes down as the bed below it breaks. Nothing else: no hut, rail or solid
// wall, so every brick can be broken and the level ends when all 300 are gone.

class Level;

constexpr int kBusyBricks = 300;
constexpr int kBusyBalls = 8;
constexpr int kBusyCapsules = 4;
constexpr int kBusyTheme = 9;
constexpr int kBusyBackdrop = 0;

// Fills level (cleared first) with the busy level. Block type and material ids are those of the
// built-in catalogue.
void buildBusyLevel(Level& level);

// Brings the busy level to life once the play screen has started it: the ball on the bat is
// launched and split by the multi-ball power-up into kBusyBalls balls, and kBusyCapsules
// capsules (fire ball, big ball, homing ball, shield) start falling above the beds, with their
// glow. Needs the play field current (gPlayField) with no ball in play and the bat (gBat)
// holding its ball, as the play screen leaves them when a level starts: false when they are
// not (nothing changed) or the split gave fewer balls.
bool livenBusyLevel();

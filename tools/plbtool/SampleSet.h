#pragma once

#include <memory>

class LevelSet;

// A small set for looking at the level objects: slot 0 holds a level with walls of bricks, a
// group of two bricks carried by the car of a rail, a hut with its track ending in a pulsing
// hoop and one Rail Target that locks it, and a second hut that nothing locks, its track ending
// in two hoops.
std::unique_ptr<LevelSet> makeSampleLevelSet();

#pragma once

#include <cstdint>

#include "core/Math.h"
#include "tools/meshlib/GdWriter.h"

// The globe of the world map and the six backdrops of "models\themes.gd".
//
// The globe (export 0x500) is a TransformNode "globe" at the origin that the world map turns: a
// sphere of radius kGlobeRadius (inside the rainbow ring of radius 0.7..1 the game hangs around
// it), with each world's landmark standing on it where the world map's flight ends. The map turns
// the globe about x by turn x x 360 degrees, then about y by turn y x 360 + 90 degrees, and ends a
// flight with its camera at kGlobeFlightEye pitched 70 degrees up; the landmark of bank b sits on
// the point of the sphere that the camera then looks at when the turns are kWorldTurns[b].
//
// The backdrops are drawn behind everything at the places and scales the game gives each mode,
// so each is built in the world units of its mode and stored in its model units:
// - 0x512, mode 1 (Sideshow, Oriental, Dino, Medieval): a dusk sky over blue hills.
// - 0x513, mode 2 (Ghost): night, a full moon over a ridge of dead trees.
// - 0x511, mode 3 (the world map's, around the camera): deep blue to violet space with stars.
// - 0x514, mode 4 (Western, Egypt): a hot noon sky, the sun, mesas and dunes on the horizon.
// - 0x515, mode 5 (Space): black space, stars, a blue planet with its moon.
// - 0x516, mode 6 (Sea): a sunny sky over the open sea. The first child of its first child is the
//   geometry of the two cloud layers (items 0 and 1), whose pictures the game scrolls.
constexpr std::uint16_t kGlobeExport = 0x500;
constexpr float kGlobeRadius = 0.6f;
constexpr Vec3 kGlobeFlightEye{0.0f, -1.3856908f, -0.98045498f};
// Turn x and turn y of each bank's world (a whole turn is 1).
constexpr float kWorldTurns[9][2] = {{-0.18f, -0.09f}, {-0.10f, -0.19f}, {-0.25f, -0.29f},
                                     {-0.03f, -0.26f}, {-0.42f, -0.26f}, {-0.06f, -0.40f},
                                     {-0.73f, -0.28f}, {-0.74f, -0.47f}, {-0.61f, -0.09f}};
// The globe's rotation for turns (tx, ty), as the world map makes it.
Mat3 globeRotation(float turnX, float turnY);
// Where bank b's landmark stands on the globe (unit direction in the globe's frame).
Vec3 worldDirection(int bank);

void addGlobe(GdModel& model);
void addBackdrops(GdModel& model);

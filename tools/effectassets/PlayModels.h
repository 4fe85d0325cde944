#pragma once

#include "tools/meshlib/GdWriter.h"

// Export ids of the play models file.
constexpr std::uint16_t kBallExport = 0x700; // named "1"
constexpr std::uint16_t kMissileExport = 0x701;
constexpr std::uint16_t kBulletExport = 0x702;
constexpr std::uint16_t kSkyExport = 0x510;
constexpr std::uint16_t kFirstCapsuleExport = 0x600; // 0x600 + power-up type, 20 of them

// The models play draws that are made here, in one model file ("models\play.gd"): the ball (the
// node named "1", radius 1), the missile ("missile", length 1 along +z) and the bullet
// ("bullet"), the sky dome (export 0x510, radius 1, drawn from inside) and the twenty power-up
// capsules (exports 0x600 to 0x613, a pill 1.2 long lying along x, coloured by power-up group).
// The same on every run.
GdModel makePlayModels();

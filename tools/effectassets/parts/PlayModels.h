#pragma once

#include "tools/meshlib/GdWriter.h"

// Export ids of the play models. The ball and the shots go into "models\bat.gd" (found there by
// node name; their ids only keep them exported, clear of the hut's 0x700 and 0x701), the sky and
// the capsules into "models\themes.gd", where the loader takes them by these ids.
constexpr std::uint16_t kBallExport = 0x710; // named "1"
constexpr std::uint16_t kMissileExport = 0x711;
constexpr std::uint16_t kBulletExport = 0x712;
constexpr std::uint16_t kSkyExport = 0x510;
constexpr std::uint16_t kFirstCapsuleExport = 0x600; // 0x600 + power-up type, 20 of them

// The ball (the node named "1", radius 1), the missile ("missile", length 1 along +z) and the
// bullet ("bullet"), added to model. The same on every run.
void addShotAndBallModels(GdModel& model);
// The sky dome (export 0x510, radius 1, drawn from inside) and the twenty power-up capsules
// (exports 0x600 to 0x613, a pill 1.2 long lying along x, coloured by power-up group).
void addSkyAndCapsuleModels(GdModel& model);
// All of the above in one model, for the drawing tests.
GdModel makePlayModels();

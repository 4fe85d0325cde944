#pragma once

#include <cstdint>

#include "tools/meshlib/GdWriter.h"

// The player's car and what the game hangs on it, in "models\bat.gd". Units are the car's own:
// the game draws the car at scale 1.5 with its origin 0.05 above the floor, nose towards -z (it
// turns the car round to face the field), so the wheels stand on y = -0.033.
//
// Node structure the game relies on (names are what ModelSet::findMesh looks up):
// - "car" (export kBatExportCar, a LocalTransformNode): child 0 the chassis geometry (tyres,
//   hubs, suspension, seat, roll hoop, exhausts), child 1 the body geometry whose item 0 is the
//   skin material (texture coordinates as Skins.h describes), child 2 the driver "bloke". The
//   game appends the weapon mounts and the paddle after these.
// - "bloke" (a LocalTransformNode at the seat, origin at the middle of the torso): child 0 the
//   head "bloke_head" (a LocalTransformNode 0.25 above the origin that the game turns), whose
//   child 0 is the helmet geometry with item 0 the helmet material; child 1 the body geometry
//   with item 0 the uniform material (torso, arms and legs).
// - "bat" (export kBatExportBat, a LocalTransformNode root): child 0 the paddle geometry, item 0
//   its rubber rim, item 1 the skin material, the very material of the car's body, so one skin
//   dresses both. The paddle spans x -0.95..0.95, y 0..0.4 and faces -z, convex towards the
//   field; the game draws it at 0.7 x the bat's size factor in front of the car.
// - "car_laser" and "car_gun" (exports kBatExportLaser, kBatExportGun): child 0 the weapon's
//   geometry, an arm from the origin along +x to the weapon pointing along -z (laser reach 1.0,
//   gun reach 0.7); the game clones it into two mounts turned about z by 40 and 140 degrees.
// - "cart" (export kBatExportCart): child 0 the geometry of the roller-coaster cart a ball rides
//   in along a hut path. Forward is +z; the ball sits at (0, -0.5, -0.3) of the cart's frame
//   (the game draws it at half size 0.25 above and 0.15 behind the ball's centre).
constexpr std::uint16_t kBatExportCar = 0x0702;
constexpr std::uint16_t kBatExportBat = 0x0703;
constexpr std::uint16_t kBatExportLaser = 0x0704;
constexpr std::uint16_t kBatExportGun = 0x0705;
constexpr std::uint16_t kBatExportCart = 0x0706;

// The car with its driver, and the paddle: the skin material is made once and shared.
void addCarAndBatParts(GdModel& model);
void addWeaponParts(GdModel& model);
void addCartPart(GdModel& model);

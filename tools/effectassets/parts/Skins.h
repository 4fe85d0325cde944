#pragma once

#include <vector>

#include "tools/effectassets/parts/EffectImages.h"

// The player's looks: the car skins ("cars\"), the driver's helmet and uniform pictures
// ("uniforms\") and the balls of the worlds ("Balls\"), painted in code, each the same on every
// run. One of each per world in that world's look, and the colour ones.
//
// How the models wear them (the car and driver builders map their texture coordinates so):
// - A car skin is wrapped around the car's body: u runs along the body from the nose (0) to the
//   tail (1); v runs around it from the bottom (0) over the driver's left side (0.25), the top
//   (0.5) and the right side (0.75) back to the bottom (1). The paddle shows the band
//   kSkinPaddleV0..kSkinPaddleV1 with u across its width; the rear wing shows the top stripe near
//   the tail.
// - A uniform picture is wrapped around the driver's torso, arms and legs (u around, 0.75 at the
//   front, 0.25 at the back; v from the top down) and around the helmet (u around the same way,
//   v from the crown down to the neck).
// - A ball picture is wrapped around a sphere (u around, v from pole to pole).
constexpr int kCarSkinSize = 128;
constexpr int kUniformSize = 64;
constexpr int kBallWidth = 128;
constexpr int kBallHeight = 64;
constexpr float kSkinPaddleV0 = 0.375f;
constexpr float kSkinPaddleV1 = 0.625f;
// The body is about this many times longer around than along: a round mark of radius r in u
// has the radius r x kSkinAspect in v.
constexpr float kSkinAspect = 0.8f;

// "cars\_car_env.png" (the chrome reflection), then the skins in the order of the game's skin
// table: "_car_blue", "_car_green", "_car_red", "_car_yellow", "_car_flame1", "car_western",
// "car_oriental", "car_space", "car_dino", "car_egypt", "car_ghost", "car_medieval", "car_sea",
// "_car_tiger".
std::vector<EffectImage> makeCarPictures();
// "uniforms\_uniform_blue", "_uniform_green", "_uniform_red", "_uniform_yellow",
// "uniform_western", "uniform_oriental", "uniform_space", "uniform_dino", "uniform_egypt",
// "uniform_ghost", "uniform_sea" (".png").
std::vector<EffectImage> makeUniformPictures();
// "Balls\ball_sideshow", "ball_western", "ball_oriental", "ball_space", "ball_dino",
// "ball_egypt", "ball_sea" (".png").
std::vector<EffectImage> makeBallPictures();
// Every picture the effectassets tool writes: makeEffectImages, then the cars, the uniforms
// and the balls.
std::vector<EffectImage> makeAllPictures();

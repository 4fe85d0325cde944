#pragma once

#include "core/Math.h"
#include "platform/Renderer.h"

class Camera;
class Rail;
class Texture;
struct RailCar;

// Editor drawing of rails through the current renderer: the dashed track, the points with
// their tangent handles, the cars and the end symbols.

// The sprites of rail points and cars: one image (the UI's image 5) and the two source
// rectangles in texture coordinates. The editor screen installs them while it is current; without
// a texture (the start) points and cars are drawn as crosses. The texture is not owned.
struct RailSprites {
    Texture* texture = nullptr;
    UvRect point; // UI rect 76
    UvRect car;   // UI rect 83
};
void setRailSprites(const RailSprites& sprites);

// The whole rail: track, points with handles, cars, end symbols (green when the rail keeps its
// blocks' orientation, red when it turns them; a bar where cars turn round, an arrow where they
// wrap). `selection` is the selected point (drawn in colour), -1 for none.
void drawRail(const Rail& rail, ColorRGBA colour, int selection, const Camera& camera);
// The track sampled at eighths of each segment, in dashes whose length and gap are
// (speed + 1) / 15, the pattern running on from one sample to the next. A sample longer than
// 2048 dashes and gaps is drawn solid, one of no finite length not at all.
void drawRailPath(const Rail& rail, ColorRGBA colour);
// Every point as a camera-facing sprite with a handle along its heading, tangent x 0.00625
// long.
void drawRailPoints(const Rail& rail, ColorRGBA colour, int selection, const Camera& camera);
void drawRailPoint(const Rail& rail, int i, ColorRGBA colour, const Camera& camera);
// Each car at its current place on the curve.
void drawRailCarMarker(const Rail& rail, const RailCar& car, ColorRGBA colour,
                       const Camera& camera);
// A cross through a point along the camera's right and up axes, 0.25 of each on each side.
void drawPointMarker(const Vec3& point, ColorRGBA colour, const Camera& camera);
// The outline of every element the car carries, in magenta (width 2).
void drawCarriedOutlines(const RailCar& car);

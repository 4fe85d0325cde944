#pragma once

#include "core/Math.h"
#include "level/MouseRay.h"

#include <cstdint>

// One point of a hut or rail path, relative to the owner's position (y is height).
struct PathPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // What a ball does on reaching the point of a hut path; the last point's kind is the hut's
    // end kind. 0 for a new point.
    std::uint8_t kind = 0;
    // Rail tangent length in 1/64 units (0..255, so up to 3.98); 80 (1.25) for a new point.
    std::uint8_t tangent = 80;
    // Direction of the curve at the point, whole degrees 0..359; heading h points along
    // (sin h, 0, cos h).
    std::int16_t heading = 0;

    Vec3 vec() const { return {x, y, z}; }
};

// Up to 32 points through which a smooth curve runs: the ball track of a hut or the track of a
// rail. Segment i joins points i and i + 1. The list lives inside its owner.
class PathPointList {
public:
    static constexpr int kMaxPoints = 32;
    static constexpr std::uint8_t kDefaultTangent = 80;

    int count = 0;
    int segments = 0; // count - 1, 0 for an empty list
    PathPoint points[kMaxPoints];

    // Inserts p at index (below 0 counts as 0; at or beyond count appends), with kind 0, tangent
    // 80 and the heading of its direction along the list; false when the list is full.
    bool insert(int index, const Vec3& p);
    // Inserts a new point ahead of point i (clamped into the list): the midpoint of points i - 1
    // and i, or for i = 0 one unit beyond point 0, away from point 1. The point is clamped to
    // x, z in -10..10 and y in 0..8 (relative). Returns its index, or -1 when the list is full.
    int insertBefore(int i);
    // Inserts a new point after point i: the midpoint of points i and i + 1, or for the last point
    // one unit beyond it, away from the one before. Clamped as insertBefore; returns i + 1, or -1
    // when the list is full.
    int insertAfter(int i);
    // Removes point i when more than 2 points remain and returns the index to select next
    // (i - 1, or 0 for i = 0); otherwise removes nothing and returns i.
    int deletePoint(int i);
    // Sets point i to p so that its world position (owner + p) stays within -10..10 in x and z
    // and 0..8 in height; false for i outside the list.
    bool movePoint(const Vec3& ownerPosition, int i, const Vec3& p);

    // Position on rail segment i at t in 0..1, relative to the owner: a cubic Bezier curve whose
    // inner control points lie along each end's heading at its own tangent length.
    Vec3 bezierPoint(int i, float t) const;
    // Position on hut segment i at t in 0..1: the same curve with the tangent lengths taken as a
    // third of the chords (the previous chord at the start, this chord at the end).
    Vec3 curvePoint(int i, float t) const;

    // The index of the point (world position ownerPosition + point) nearest the mouse ray, or -1:
    // a point qualifies when its squared distance from the ray at its depth is below 0.3125 for
    // point 0 and below 0.0625 for the others, and it lies more than one unit in front of the
    // camera; the first wins ties. The best squared distance (10000 when none) goes to
    // outDistance when given.
    int pick(const Vec3& ownerPosition, const MouseRay& ray, float* outDistance) const;

    // The position that an owner of this path reaches when asked to move to target: the move is
    // cut back, axis by axis, so that every point stays within -10..10.
    Vec3 ownerMoveTarget(const Vec3& ownerPosition, const Vec3& target) const;
};

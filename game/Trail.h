#pragma once

#include "core/Math.h"

#include <cstdint>
#include <vector>

class RandomSource;

// A ring buffer of an object's recent positions, drawn as a camera-facing ribbon that widens
// and brightens toward the object. Balls keep one of 16 points; the bat keeps two BatTrails
// (its exhaust flames). The owner pushes its position every step and draws in the transparent
// pass; blending and depth are set by the caller.
class Trail {
public:
    // Empty, capacity n (at least 1), colour 0x80808040.
    explicit Trail(int n = 16);
    virtual ~Trail() = default;

    // Adds point unless the trail has points and the newest equals it exactly; a full trail
    // drops its oldest point.
    void push(const Vec3& point);
    // With more than two points, moves every point but the two oldest by driftVelocity x 0.1.
    void drift();
    // Empties the trail.
    void clear();
    // The ribbon at the given full width: nothing below 3 points; the newest point is not used;
    // one quad per segment through the current renderer, half width t x width and alpha
    // trunc(t^2 x 255) at the k-th of count - 1 points. Nothing without a renderer or camera.
    void draw(float width);

    int count() const { return m_count; }
    int capacity() const { return int(m_points.size()); }
    // Point i counting from the oldest (0 <= i < count).
    const Vec3& point(int i) const;
    const Vec3& at(int i) const { return point(i); }

    ColorRGBA colour; // its alpha byte is rewritten while drawing
    Vec3 driftVelocity;

protected:
    // The walk shared by both ribbons: colour and width factor chosen per quad by the caller.
    template <class QuadStyle> void drawRibbon(float width, QuadStyle style);

private:
    std::vector<Vec3> m_points;
    int m_start = 0;
    int m_next = 0;
    int m_count = 0;
};

// An exhaust flame of the bat: 16 points, colour 0x40FF8040, drawn orange (R 255, G 128, B 64)
// with a width that flickers by a factor 0.5..1.5 per quad, taken from the given draw-only
// generator (never the gameplay stream).
class BatTrail final : public Trail {
public:
    BatTrail();
    ~BatTrail() override = default;
    void draw(float width, RandomSource& flicker);
};

#pragma once

#include "core/Math.h"

// Reads one triangle strip the way collision hulls take their triangles from a mesh: a position
// that repeats the previous one restarts the strip there, the winding alternates from the third
// position on, and no degenerate (repeated-vertex) triangle is made. The block catalogue reads
// its meshes' hull triangles with it, and gameplay its strip hulls.
class HullStrip {
public:
    // Takes the strip's next position; true when it completes a triangle, which is then in
    // triangle[0..2] in the hull's winding.
    bool add(const Vec3& position);

    Vec3 triangle[3];

private:
    Vec3 m_last{1000000.0f, 1000000.0f, 1000000.0f};
    Vec3 m_slot[3];
    int m_slots = 0;
    bool m_winding = true;
    int m_counted = 0;
};

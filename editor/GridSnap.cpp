/*
 * Shifts an element so that an edge or the centre of its turned footprint lands on a grid line,
 * with the second overload taking the unit and alignments from the editor state.
 */
#include "editor/GridSnap.h"

#include "level/LevelElement.h"

#include <algorithm>
#include <cmath>

void snapToGrid(LevelElement& element, float unit, GridAlignment alignX, GridAlignment alignZ) {
    const float ex = element.extent.x * 0.5f;
    const float ey = element.extent.y;
    const float ez = element.extent.z * 0.5f;
    const float c = element.cosHeading;
    const float s = element.sinHeading;
    // Half sizes of the turned footprint along x and z (the box is symmetric, so two corners
    // tell).
    const float hx = std::max(std::fabs(-ex * c + ez * s), std::fabs(ex * c + ez * s));
    // At a quarter turn c is 0 and s is 1, so hx becomes ez and hz becomes ex.
    const float hz = std::max(std::fabs(-ez * c - ex * s), std::fabs(-ez * c + ex * s));
    const float hy = ey * 0.5f;
    // Rounds towards zero: with unit 0.5, 1.3 gives 1 and -1.3 gives -1. The unit must not be
    // zero.
    const auto snap = [unit](float v) { return unit * std::trunc(v / unit); };

    Vec3& p = element.relativePosition;
    // alignX also decides the height: Low snaps the top, Centre the middle, High the base, and
    // None leaves y alone.
    switch (alignX) {
    case GridAlignment::Low:
        // With unit 1, hx 0.75 and x 2.9, the edge at 2.15 moves to 2 and x becomes 2.75.
        p.x = snap(p.x - hx) + hx;
        p.y = snap(p.y + ey) - ey;
        break;
    case GridAlignment::Centre:
        p.x = snap(p.x);
        p.y = snap(p.y + hy) - hy;
        break;
    case GridAlignment::High:
        p.x = snap(p.x + hx) - hx;
        p.y = snap(p.y);
        break;
    case GridAlignment::None:
        break;
    }
    // Low means the +z edge here, the reverse of x.
    switch (alignZ) {
    case GridAlignment::Low:
        p.z = snap(p.z + hz) - hz;
        break;
    case GridAlignment::Centre:
        p.z = snap(p.z);
        break;
    case GridAlignment::High:
        p.z = snap(p.z - hz) + hz;
        break;
    case GridAlignment::None:
        break;
    }
}

void snapToGrid(const EditorState& state, LevelElement& element) {
    snapToGrid(element, state.gridUnit, state.alignX, state.alignZ);
}

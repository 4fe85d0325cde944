/*
 * Keeps live blocks filed in two grids of cells over x and z, so that a sweep or an overlap search
 * looks at a few cells instead of every block. Entering a body fills its slot, links it with the
 * neighbours it overlaps, then files copies of its footprint and its placed face box in the cells
 * they cover. Leaving retraces the same cells from the slot, so the slot must stay unchanged in
 * between. Queries share scratch lists and a running mark, so one must finish before the next
 * starts.
 */
#include "game/BlockGrid.h"

#include "game/BlockBody.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Fills the gap with the last entry, so list order is not kept. It stops at the first match, which
// suffices because a body is listed once.
void dropFrom(std::vector<BlockBody*>& list, const BlockBody* body) {
    for (BlockBody*& entry : list) {
        if (entry == body) {
            entry = list.back();
            list.pop_back();
            return;
        }
    }
}

// Back to a slot of no grid; the neighbour list keeps its room for the next insert.
void resetSlot(BlockGridSlot& slot) {
    // Assigning a fresh slot would also replace this vector and lose its storage, so it is moved
    // out first and put back empty.
    std::vector<BlockBody*> keep = std::move(slot.overlapping);
    keep.clear();
    slot = BlockGridSlot{};
    slot.overlapping = std::move(keep);
}

// How far rounding in a sweep's own tests can move a value of about this size: far more than
// the few last-place errors of the handful of operations involved.
float roundingSlack(float magnitude) {
    // The added 1 keeps some slack near zero: magnitude 0 gives 0.00001, magnitude 9 gives 0.0001.
    return 1e-5f * (magnitude + 1.0f);
}

} // namespace

BlockGrid::BlockGrid()
    : m_nearCells(std::size_t(kCellsPerSide) * kCellsPerSide),
      m_boxCells(std::size_t(kCellsPerSide) * kCellsPerSide) {}

// Bodies can outlive the grid, and their slots must not keep pointing at it.
BlockGrid::~BlockGrid() {
    clear();
}

int BlockGrid::cellOf(float coordinate) {
    // Truncation is the floor from 1 on; below (and for a non-number) the first cell.
    const float c = (coordinate + kHalfSpan) / kCellSize;
    // The negated test also catches a non-number. Both ends are settled before the cast, since
    // converting an out-of-range float to int is undefined. For example 0.5 gives 16.5 and cell
    // 16, while 40 gives 56 and the last cell, 31.
    if (!(c >= 1.0f))
        return 0;
    return c >= float(kCellsPerSide - 1) ? kCellsPerSide - 1 : int(c);
}

float BlockGrid::footprintOf(const BlockBody& body) {
    return std::hypot(body.halfWidth, body.halfDepth);
}

void BlockGrid::insert(BlockBody& body, std::int32_t order) {
    BlockGridSlot& slot = body.gridSlot;
    slot.grid = this;
    slot.order = order;
    slot.x = body.position.x;
    slot.z = body.position.z;
    slot.footprint = footprintOf(body);
    slot.headingCos = body.headingCos;
    slot.headingSin = body.headingSin;
    // A minimum above the maximum marks a box without faces; the first vertex replaces both
    // corners.
    slot.faceMin = Vec3{1.0f, 1.0f, 1.0f};
    slot.faceMax = Vec3{-1.0f, -1.0f, -1.0f};
    bool anyFace = false;
    const auto take = [&](const Vec3& v) {
        if (!anyFace) {
            slot.faceMin = slot.faceMax = v;
            anyFace = true;
            return;
        }
        slot.faceMin = Vec3{std::fmin(slot.faceMin.x, v.x), std::fmin(slot.faceMin.y, v.y),
                            std::fmin(slot.faceMin.z, v.z)};
        slot.faceMax = Vec3{std::fmax(slot.faceMax.x, v.x), std::fmax(slot.faceMax.y, v.y),
                            std::fmax(slot.faceMax.z, v.z)};
    };
    bool finiteFaces = true;
    const auto takeAll = [&](const Vec3* points, int n) {
        for (int i = 0; i < n; ++i) {
            // Checked apart from the box because fmin and fmax ignore a NaN operand, so a bad
            // vertex could leave a box that looks finite.
            finiteFaces = finiteFaces && std::isfinite(points[i].x) && std::isfinite(points[i].y) &&
                          std::isfinite(points[i].z);
            take(points[i]);
        }
    };
    for (const QuadFace& f : body.quads)
        takeAll(f.p, 4);
    for (const TriangleFace& f : body.triangles)
        takeAll(f.p, 3);
    ++m_size;
    // An unbounded body gets no cells and no overlap links; remove relies on this flag to know
    // which lists hold it.
    slot.unbounded = !(std::isfinite(slot.x) && std::isfinite(slot.z) &&
                       std::isfinite(slot.footprint) && finiteFaces);
    if (slot.unbounded) {
        m_unbounded.push_back(&body);
        return;
    }
    // The placed box, grown by what rounding can move a face by; a body without faces has an
    // empty one that no query meets (it can record no hit).
    if (anyFace) {
        const float slackX = roundingSlack(std::fabs(slot.x) + std::fabs(slot.faceMin.x) +
                                           std::fabs(slot.faceMax.x));
        const float slackZ = roundingSlack(std::fabs(slot.z) + std::fabs(slot.faceMin.z) +
                                           std::fabs(slot.faceMax.z));
        slot.boxX0 = slot.x + slot.faceMin.x - slackX;
        slot.boxX1 = slot.x + slot.faceMax.x + slackX;
        slot.boxZ0 = slot.z + slot.faceMin.z - slackZ;
        slot.boxZ1 = slot.z + slot.faceMax.z + slackZ;
    } else {
        // Lower edges above upper ones make boxCells return false, so the body enters no box cell.
        slot.boxX0 = slot.boxZ0 = std::numeric_limits<float>::infinity();
        slot.boxX1 = slot.boxZ1 = -std::numeric_limits<float>::infinity();
    }
    // Centre 2.5 with half diagonal 0.7 spans 1.8 to 3.2, which gives cells 17 to 19.
    slot.x0 = std::int16_t(cellOf(slot.x - slot.footprint));
    slot.x1 = std::int16_t(cellOf(slot.x + slot.footprint));
    slot.z0 = std::int16_t(cellOf(slot.z - slot.footprint));
    slot.z1 = std::int16_t(cellOf(slot.z + slot.footprint));
    // Neighbours first (the body is not yet in its cells, so it does not find itself).
    gatherCells(slot.x, slot.z, slot.footprint + kMargin, m_found);
    slot.overlapping.clear();
    for (BlockBody* other : m_found) {
        // Symmetric: both one-way tests, in either order.
        if (body.overlaps(*other)) {
            // Both bodies record the link, so remove can find each list that names a body by
            // walking that body's own list.
            slot.overlapping.push_back(other);
            other->gridSlot.overlapping.push_back(&body);
        }
    }
    // The values are copied so that a query can reject a body by distance without reading the body
    // itself.
    const NearEntry near{slot.x, slot.z, slot.footprint, &body};
    for (int cz = slot.z0; cz <= slot.z1; ++cz)
        for (int cx = slot.x0; cx <= slot.x1; ++cx)
            m_nearCells[cellIndex(cx, cz)].push_back(near);
    int bx0 = 0, bz0 = 0, bx1 = 0, bz1 = 0;
    if (boxCells(slot, bx0, bz0, bx1, bz1)) {
        const BoxEntry entry{Box{slot.boxX0, slot.boxZ0, slot.boxX1, slot.boxZ1}, order, &body};
        for (int cz = bz0; cz <= bz1; ++cz)
            for (int cx = bx0; cx <= bx1; ++cx)
                m_boxCells[cellIndex(cx, cz)].push_back(entry);
    }
}

// Insert and remove both derive the cells here from the stored box, so they visit the same ones.
bool BlockGrid::boxCells(const BlockGridSlot& slot, int& x0, int& z0, int& x1, int& z1) {
    if (!(slot.boxX0 <= slot.boxX1 && slot.boxZ0 <= slot.boxZ1))
        return false;
    x0 = cellOf(slot.boxX0), x1 = cellOf(slot.boxX1);
    z0 = cellOf(slot.boxZ0), z1 = cellOf(slot.boxZ1);
    return true;
}

namespace {

template <typename Entry> void dropEntry(std::vector<Entry>& entries, const BlockBody* body) {
    for (Entry& e : entries) {
        if (e.body == body) {
            e = entries.back();
            entries.pop_back();
            return;
        }
    }
}

} // namespace

// Works from the place stored in the slot, not from the body's position, which may already have
// changed. The slot is reset last because the loops still need its cell range and overlap list.
void BlockGrid::remove(BlockBody& body) {
    BlockGridSlot& slot = body.gridSlot;
    if (slot.grid != this)
        return;
    if (slot.unbounded) {
        dropFrom(m_unbounded, &body);
    } else {
        for (int cz = slot.z0; cz <= slot.z1; ++cz)
            for (int cx = slot.x0; cx <= slot.x1; ++cx)
                dropEntry(m_nearCells[cellIndex(cx, cz)], &body);
        int bx0 = 0, bz0 = 0, bx1 = 0, bz1 = 0;
        if (boxCells(slot, bx0, bz0, bx1, bz1))
            for (int cz = bz0; cz <= bz1; ++cz)
                for (int cx = bx0; cx <= bx1; ++cx)
                    dropEntry(m_boxCells[cellIndex(cx, cz)], &body);
        for (BlockBody* other : slot.overlapping)
            dropFrom(other->gridSlot.overlapping, &body);
    }
    resetSlot(slot);
    --m_size;
}

void BlockGrid::move(BlockBody& body) {
    // Saved first, because remove resets the slot and its key with it.
    const std::int32_t order = body.gridSlot.order;
    remove(body);
    insert(body, order);
}

void BlockGrid::clear() {
    // Every bounded body is in at least one cell of the footprint grid.
    for (std::vector<NearEntry>& entries : m_nearCells) {
        // A body filed in several cells is reset at the first one; its grid is then null and the
        // later entries skip it. Overlap links need no unpicking, since each slot is emptied
        // anyway.
        for (const NearEntry& e : entries)
            if (e.body->gridSlot.grid == this)
                resetSlot(e.body->gridSlot);
        entries.clear();
    }
    for (std::vector<BoxEntry>& entries : m_boxCells)
        entries.clear();
    for (BlockBody* body : m_unbounded)
        resetSlot(body->gridSlot);
    m_unbounded.clear();
    m_size = 0;
}

void BlockGrid::gatherCells(float x, float z, float radius, std::vector<BlockBody*>& out) {
    out.clear();
    // A new mark per query lets a body met in several cells be taken once, without clearing old
    // marks.
    ++m_mark;
    const int x0 = cellOf(x - radius), x1 = cellOf(x + radius);
    const int z0 = cellOf(z - radius), z1 = cellOf(z + radius);
    for (int cz = z0; cz <= z1; ++cz) {
        for (int cx = x0; cx <= x1; ++cx) {
            for (const NearEntry& e : m_nearCells[cellIndex(cx, cz)]) {
                const float dx = e.x - x;
                const float dz = e.z - z;
                const float within = radius + e.footprint;
                // Squared distances avoid a root. The distance test comes first, so the mark in
                // the body is read only for near entries.
                if (dx * dx + dz * dz > within * within || e.body->gridSlot.mark == m_mark)
                    continue;
                e.body->gridSlot.mark = m_mark;
                out.push_back(e.body);
            }
        }
    }
}

// Expects the bounded finds already in m_sorting and adds the unbounded ones before ordering, so
// these take their place by key too.
void BlockGrid::sortInto(std::vector<BlockBody*>& out) {
    for (BlockBody* body : m_unbounded)
        m_sorting.push_back(Found{body->gridSlot.order, body});
    // A sweep gathers a handful of bodies: insertion by key.
    for (std::size_t i = 1; i < m_sorting.size(); ++i) {
        const Found f = m_sorting[i];
        std::size_t j = i;
        // Larger keys shift up to open a place: with 5, 9 and then 7, only 9 moves. Cost grows
        // with the square of the count, so this suits short lists.
        for (; j > 0 && m_sorting[j - 1].order > f.order; --j)
            m_sorting[j] = m_sorting[j - 1];
        m_sorting[j] = f;
    }
    out.clear();
    for (const Found& f : m_sorting)
        out.push_back(f.body);
}

void BlockGrid::gatherBox(const Box& box, std::vector<BlockBody*>& out) {
    m_sorting.clear();
    const int x0 = cellOf(box.x0), x1 = cellOf(box.x1);
    const int z0 = cellOf(box.z0), z1 = cellOf(box.z1);
    for (int cz = z0; cz <= z1; ++cz) {
        for (int cx = x0; cx <= x1; ++cx) {
            for (const BoxEntry& e : m_boxCells[cellIndex(cx, cz)]) {
                // Strict comparisons let boxes that merely touch through.
                if (e.box.x0 > box.x1 || e.box.x1 < box.x0 || e.box.z0 > box.z1 ||
                    e.box.z1 < box.z0)
                    continue;
                // The two boxes meet in a box whose lower corner lies in one cell, which both
                // hold: the body is taken there alone.
                if (cellOf(std::max(e.box.x0, box.x0)) != cx ||
                    cellOf(std::max(e.box.z0, box.z0)) != cz)
                    continue;
                // A box from x 0.2 to 2.6 and a query from 1.5 to 3.5 share cells 17 and 18; their
                // common corner 1.5 lies in cell 17, so the visit to cell 18 skips the body.
                m_sorting.push_back(Found{e.order, e.body});
            }
        }
    }
    sortInto(out);
}

BlockGrid::Box BlockGrid::sweepBox(const Sphere& sphere, const Vec3& move, float bodySpeed,
                                   float dt) {
    // The body's own travel widens the box on both sides, because its direction is not known here.
    const float motion = 1.01f * bodySpeed * std::fabs(dt);
    const auto span = [&](float c, float m, float& lo, float& hi) {
        // Ends of the centre's path: from 2 with a move of 3 they are 1.99997 and 5.03. A negative
        // move swaps them, hence the min and max below.
        const float a = c - 0.00001f * m;
        const float b = c + 1.01f * m;
        const float grow = sphere.radius + kMargin + motion +
                           roundingSlack(std::fabs(c) + std::fabs(m) + motion + sphere.radius);
        // A value that is not a number makes the box not finite either way.
        lo = std::min(a, b) - grow;
        hi = std::max(a, b) + grow;
    };
    Box box{};
    span(sphere.centre.x, move.x, box.x0, box.x1);
    span(sphere.centre.z, move.z, box.z0, box.z1);
    return box;
}
bool BlockGrid::mayMeetFaces(const BlockGridSlot& slot, const Sphere& sphere, const Vec3& move) {
    const Vec3& p = sphere.centre;
    // Comparisons with a NaN are false and infinities can cancel into one, so such input is kept
    // before any axis is judged.
    if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(move.x) &&
          std::isfinite(move.y) && std::isfinite(move.z) && std::isfinite(sphere.radius)))
        return true;
    const float pad = sphere.radius + kMargin;
    const auto apart = [pad](float c, float m, float lo, float hi) {
        const float a = c - 0.00001f * m;
        const float b = c + 1.01f * m;
        // With radius 0.2 the pad is 0.21, so a move from 0 to 1 reaches 1.22: faces starting at
        // 1.3 are apart, at 1.2 not.
        return std::max(a, b) + pad < lo || std::min(a, b) - pad > hi;
    };
    // One separating axis, height included, is enough to reject. True means only that the boxes
    // meet, and the face tests still decide.
    return !(apart(sphere.centre.x, move.x, slot.faceMin.x, slot.faceMax.x) ||
             apart(sphere.centre.y, move.y, slot.faceMin.y, slot.faceMax.y) ||
             apart(sphere.centre.z, move.z, slot.faceMin.z, slot.faceMax.z));
}

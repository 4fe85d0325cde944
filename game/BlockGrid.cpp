#include "game/BlockGrid.h"

#include "game/BlockBody.h"

#include <algorithm>
#include <cmath>

namespace {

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
    std::vector<BlockBody*> keep = std::move(slot.neighbours);
    keep.clear();
    slot = BlockGridSlot{};
    slot.neighbours = std::move(keep);
}

} // namespace

BlockGrid::BlockGrid() : m_cells(std::size_t(kCellsPerSide) * kCellsPerSide) {}

BlockGrid::~BlockGrid() {
    clear();
}

int BlockGrid::cellOf(float coordinate) {
    const float c = std::floor((coordinate + kHalfSpan) / kCellSize);
    if (!(c > 0.0f))
        return 0;
    return c >= float(kCellsPerSide - 1) ? kCellsPerSide - 1 : int(c);
}

float BlockGrid::footprintOf(const BlockBody& body) {
    return std::hypot(body.halfWidth, body.halfDepth);
}

float BlockGrid::reachOf(const BlockBody& body) {
    // The bounding test squares its radius plus the ball's, so a negative radius reaches as
    // far as its size.
    const float bounding = std::fabs(body.boundingRadius);
    const float footprint = footprintOf(body);
    return bounding > footprint ? bounding : footprint;
}

void BlockGrid::insert(BlockBody& body, std::int32_t order) {
    BlockGridSlot& slot = body.gridSlot;
    slot.grid = this;
    slot.order = order;
    slot.x = body.position.x;
    slot.z = body.position.z;
    slot.reach = reachOf(body);
    slot.footprint = footprintOf(body);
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
    slot.unbounded = !(std::isfinite(slot.x) && std::isfinite(slot.z) &&
                       std::isfinite(slot.reach) && std::isfinite(slot.footprint) && finiteFaces);
    if (slot.unbounded) {
        m_unbounded.push_back(&body);
        return;
    }
    slot.x0 = std::int16_t(cellOf(slot.x - slot.reach));
    slot.x1 = std::int16_t(cellOf(slot.x + slot.reach));
    slot.z0 = std::int16_t(cellOf(slot.z - slot.reach));
    slot.z1 = std::int16_t(cellOf(slot.z + slot.reach));
    // Neighbours first (the body is not yet in its cells, so it does not find itself).
    gatherCells(slot.x, slot.z, slot.footprint + kMargin, 1, m_found);
    slot.neighbours.clear();
    for (BlockBody* other : m_found) {
        slot.neighbours.push_back(other);
        other->gridSlot.neighbours.push_back(&body);
    }
    const Entry entry{slot.x, slot.z, {slot.reach, slot.footprint}, order, &body};
    for (int cz = slot.z0; cz <= slot.z1; ++cz)
        for (int cx = slot.x0; cx <= slot.x1; ++cx)
            cell(cx, cz).push_back(entry);
}

void BlockGrid::remove(BlockBody& body) {
    BlockGridSlot& slot = body.gridSlot;
    if (slot.grid != this)
        return;
    if (slot.unbounded) {
        dropFrom(m_unbounded, &body);
    } else {
        for (int cz = slot.z0; cz <= slot.z1; ++cz) {
            for (int cx = slot.x0; cx <= slot.x1; ++cx) {
                std::vector<Entry>& entries = cell(cx, cz);
                for (Entry& e : entries) {
                    if (e.body == &body) {
                        e = entries.back();
                        entries.pop_back();
                        break;
                    }
                }
            }
        }
        for (BlockBody* other : slot.neighbours)
            dropFrom(other->gridSlot.neighbours, &body);
    }
    resetSlot(slot);
    --m_size;
}

void BlockGrid::move(BlockBody& body) {
    const std::int32_t order = body.gridSlot.order;
    remove(body);
    insert(body, order);
}

void BlockGrid::clear() {
    for (std::vector<Entry>& entries : m_cells) {
        for (const Entry& e : entries)
            if (e.body->gridSlot.grid == this)
                resetSlot(e.body->gridSlot);
        entries.clear();
    }
    for (BlockBody* body : m_unbounded)
        resetSlot(body->gridSlot);
    m_unbounded.clear();
    m_size = 0;
}

void BlockGrid::gatherCells(float x, float z, float radius, std::size_t measure,
                            std::vector<BlockBody*>& out) {
    out.clear();
    ++m_mark;
    const int x0 = cellOf(x - radius), x1 = cellOf(x + radius);
    const int z0 = cellOf(z - radius), z1 = cellOf(z + radius);
    for (int cz = z0; cz <= z1; ++cz) {
        for (int cx = x0; cx <= x1; ++cx) {
            for (const Entry& e : cell(cx, cz)) {
                const float dx = e.x - x;
                const float dz = e.z - z;
                const float within = radius + e.extent[measure];
                if (dx * dx + dz * dz > within * within || e.body->gridSlot.mark == m_mark)
                    continue;
                e.body->gridSlot.mark = m_mark;
                out.push_back(e.body);
            }
        }
    }
}

void BlockGrid::gather(float x, float z, float radius, Extent extent, bool ordered,
                       std::vector<BlockBody*>& out) {
    gatherCells(x, z, radius, extent == Extent::Reach ? 0 : 1, out);
    out.insert(out.end(), m_unbounded.begin(), m_unbounded.end());
    if (ordered)
        std::sort(out.begin(), out.end(), [](const BlockBody* a, const BlockBody* b) {
            return a->gridSlot.order < b->gridSlot.order;
        });
}

bool BlockGrid::mayMeetFaces(const BlockGridSlot& slot, const Sphere& sphere, const Vec3& move) {
    const Vec3& p = sphere.centre;
    if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(move.x) &&
          std::isfinite(move.y) && std::isfinite(move.z) && std::isfinite(sphere.radius)))
        return true;
    const float pad = sphere.radius + kMargin;
    const auto apart = [pad](float c, float m, float lo, float hi) {
        const float a = c - 0.00001f * m;
        const float b = c + 1.01f * m;
        return std::fmax(a, b) + pad < lo || std::fmin(a, b) - pad > hi;
    };
    return !(apart(sphere.centre.x, move.x, slot.faceMin.x, slot.faceMax.x) ||
             apart(sphere.centre.y, move.y, slot.faceMin.y, slot.faceMax.y) ||
             apart(sphere.centre.z, move.z, slot.faceMin.z, slot.faceMax.z));
}

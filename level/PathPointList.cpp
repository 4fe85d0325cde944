/*
 * Edits a list of path points held relative to an owner and evaluates the smooth curve through
 * them. Insertion derives a heading for the new point from its neighbours, and those headings
 * later steer the cubic curve, so an edit also shapes the track. Insertion and deletion keep the
 * points packed from index 0 and update the point and segment counts together. New neighbours are
 * limited by their offset from the owner, moved points by their world position.
 */
#include "level/PathPointList.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegToRad = kPi / 180.0f;

// Coinciding points have no direction between them; +z stands in, so the caller still gets a unit
// step.
Vec3 unitOrZ(Vec3 v) {
    if (vec3Length(v) == 0.0f)
        return {0.0f, 0.0f, 1.0f};
    vec3Normalize(v);
    return v;
}

Vec3 clampRelative(Vec3 p) {
    p.x = std::clamp(p.x, -10.0f, 10.0f);
    p.z = std::clamp(p.z, -10.0f, 10.0f);
    p.y = std::clamp(p.y, 0.0f, 8.0f);
    return p;
}

Vec3 midpoint(const Vec3& a, const Vec3& b) { return vec3Scaled(vec3Add(a, b), 0.5f); }

Vec3 along(int headingDegrees) {
    const float h = float(headingDegrees) * kDegToRad;
    return {std::sin(h), 0.0f, std::cos(h)};
}

// The weights add up to 1. At t = 0 only p0 counts and at t = 1 only p3, so adjoining segments
// meet exactly in their shared point.
Vec3 cubic(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    const float u = 1.0f - t;
    const float a = u * u * u;
    const float b = 3.0f * u * u * t;
    const float c = 3.0f * u * t * t;
    const float d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y,
            a * p0.z + b * p1.z + c * p2.z + d * p3.z};
}

} // namespace

bool PathPointList::insert(int index, const Vec3& p) {
    if (count >= kMaxPoints)
        return false;
    if (index < 0)
        index = 0;
    Vec3 direction{0.0f, 0.0f, 1.0f};
    if (index < count) {
        // Inside the list the new point takes the heading of the segment it splits, read before
        // the shift below overwrites points[index].
        if (index > 0)
            direction = vec3Sub(points[index].vec(), points[index - 1].vec());
        else if (count > 1)
            direction = vec3Sub(points[0].vec(), p);
        for (int k = count; k > index; --k)
            points[k] = points[k - 1];
    } else {
        index = count;
        if (count > 0)
            direction = vec3Sub(p, points[count - 1].vec());
    }
    PathPoint& point = points[index];
    point.x = p.x;
    point.y = p.y;
    point.z = p.z;
    point.kind = 0;
    point.tangent = kDefaultTangent;
    point.heading = std::int16_t(headingDegrees(direction));
    // count still holds the old number, which is the new number of segments: adding a third point
    // gives 2.
    segments = count;
    ++count;
    return true;
}

int PathPointList::insertBefore(int i) {
    if (count == 0 || count >= kMaxPoints)
        return -1;
    i = std::clamp(i, 0, count - 1);
    Vec3 p;
    // With points at z = 0 and z = 4, a point put before index 0 lands at z = -1, one before index
    // 1 at z = 2.
    if (i > 0)
        p = midpoint(points[i - 1].vec(), points[i].vec());
    else if (count > 1)
        p = vec3Add(points[0].vec(), unitOrZ(vec3Sub(points[0].vec(), points[1].vec())));
    else
        p = vec3Add(points[0].vec(), Vec3{0.0f, 0.0f, -1.0f});
    insert(i, clampRelative(p));
    return i;
}

int PathPointList::insertAfter(int i) {
    if (count == 0 || count >= kMaxPoints)
        return -1;
    i = std::clamp(i, 0, count - 1);
    Vec3 p;
    if (i == count - 1)
        p = vec3Add(points[i].vec(),
                    i > 0 ? unitOrZ(vec3Sub(points[i].vec(), points[i - 1].vec()))
                          : Vec3{0.0f, 0.0f, 1.0f});
    else
        p = midpoint(points[i].vec(), points[i + 1].vec());
    insert(i + 1, clampRelative(p));
    return i + 1;
}

int PathPointList::deletePoint(int i) {
    if (count <= 2 || i < 0 || i >= count)
        return i;
    for (int k = i; k + 1 < count; ++k)
        points[k] = points[k + 1];
    points[count - 1] = PathPoint();
    --count;
    segments = std::max(0, count - 1);
    return i == 0 ? 0 : i - 1;
}

bool PathPointList::movePoint(const Vec3& ownerPosition, int i, const Vec3& p) {
    if (i < 0 || i >= count)
        return false;
    // The limits hold in world space here: with the owner at x = 8, p.x = 5 gives 13, which is cut
    // to 10 and stored as 2.
    Vec3 world = vec3Add(ownerPosition, p);
    world.x = std::clamp(world.x, -10.0f, 10.0f);
    world.z = std::clamp(world.z, -10.0f, 10.0f);
    world.y = std::clamp(world.y, 0.0f, 8.0f);
    const Vec3 relative = vec3Sub(world, ownerPosition);
    points[i].x = relative.x;
    points[i].y = relative.y;
    points[i].z = relative.z;
    return true;
}

Vec3 PathPointList::bezierPoint(int i, float t) const {
    if (count == 0)
        return {};
    i = std::clamp(i, 0, std::max(0, count - 2));
    const PathPoint& a = points[i];
    const PathPoint& b = points[std::min(i + 1, count - 1)];
    const Vec3 p0 = a.vec();
    const Vec3 p3 = b.vec();
    const Vec3 p1 = vec3Add(p0, vec3Scaled(along(a.heading), float(a.tangent) / 64.0f));
    // Subtracted because the curve arrives at b along b's heading. A tangent of 80 puts the
    // control point 80 / 64 = 1.25 units away.
    const Vec3 p2 = vec3Sub(p3, vec3Scaled(along(b.heading), float(b.tangent) / 64.0f));
    return cubic(p0, p1, p2, p3, t);
}

Vec3 PathPointList::curvePoint(int i, float t) const {
    if (count == 0)
        return {};
    i = std::clamp(i, 0, std::max(0, count - 2));
    const int j = std::min(i + 1, count - 1);
    const PathPoint& a = points[i];
    const PathPoint& b = points[j];
    const Vec3 p0 = a.vec();
    const Vec3 p3 = b.vec();
    const float chord = vec3Length(vec3Sub(p3, p0));
    // At a shared point the earlier segment ends, and the later one starts, with a third of the
    // earlier chord along the same heading, so the curve passes through without a jump in speed or
    // direction. The first segment has no predecessor and uses its own chord.
    const float la = (i == 0 ? chord : vec3Length(vec3Sub(p0, points[i - 1].vec()))) / 3.0f;
    const float lb = chord / 3.0f;
    // The control points keep the heights of the ends: the headings are horizontal.
    const Vec3 p1 = vec3Add(p0, vec3Scaled(along(a.heading), la));
    const Vec3 p2 = vec3Sub(p3, vec3Scaled(along(b.heading), lb));
    return cubic(p0, p1, p2, p3, t);
}

Vec3 PathPointList::ownerMoveTarget(const Vec3& ownerPosition, const Vec3& target) const {
    // With no points these starting values stay, and targets from -110 to 110 pass through uncut.
    Vec3 lo{100.0f, 100.0f, 100.0f};
    Vec3 hi{-100.0f, -100.0f, -100.0f};
    for (int k = 0; k < count; ++k) {
        lo.x = std::min(lo.x, points[k].x);
        lo.y = std::min(lo.y, points[k].y);
        lo.z = std::min(lo.z, points[k].z);
        hi.x = std::max(hi.x, points[k].x);
        hi.y = std::max(hi.y, points[k].y);
        hi.z = std::max(hi.z, points[k].z);
    }
    Vec3 offset = vec3Sub(target, ownerPosition);
    // With target 9 and a point at offset 3, that point would reach 12, so the move loses 2 and
    // the owner stops at 7.
    const auto fit = [](float& move, float to, float minimum, float maximum) {
        if (to + minimum < -10.0f)
            move += -10.0f - (to + minimum);
        else if (to + maximum > 10.0f)
            move -= (to + maximum) - 10.0f;
    };
    fit(offset.x, target.x, lo.x, hi.x);
    fit(offset.y, target.y, lo.y, hi.y);
    fit(offset.z, target.z, lo.z, hi.z);
    return vec3Add(ownerPosition, offset);
}

int PathPointList::pick(const Vec3& ownerPosition, const MouseRay& ray, float* outDistance) const {
    int best = -1;
    float bestDistance = 10000.0f;
    for (int k = 0; k < count; ++k) {
        float d = 0.0f;
        if (!mouseRayDepthDistance(ray, vec3Add(ownerPosition, points[k].vec()), d))
            continue;
        // The first point (a hut's door, a rail's start) is easier to hit.
        const float limit = k == 0 ? 0.3125f : 0.0625f;
        // The limits are squared: 0.0625 is a distance of 0.25 and 0.3125 one of about 0.56.
        if (d < limit && d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    if (outDistance)
        *outDistance = bestDistance;
    return best;
}

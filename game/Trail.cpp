/*
 * Keeps points in a ring and draws them as a ribbon. push() overwrites the oldest slot once the
 * ring is full, and drawRibbon() walks from oldest to newest, starting each quad at the edge where
 * the one before ended. Both draw() methods hand it a style callback that sets a quad's colour and
 * returns its width factor.
 */
#include "game/Trail.h"

#include "core/Random.h"
#include "platform/Renderer.h"
#include "scene/Camera.h"
#include "scene/RenderQueue.h"

#include <algorithm>

Trail::Trail(int n) : colour(0x80808040u), m_points(std::size_t(std::max(1, n))) {}

void Trail::push(const Vec3& p) {
    const int n = capacity();
    if (m_count > 0) {
        // Adding n first keeps the index from going negative: with m_next 0 and n 16 this is slot
        // 15.
        const Vec3& newest = m_points[std::size_t((m_next + n - 1) % n)];
        if (!vec3NotEqual(newest, p.x, p.y, p.z))
            return;
    }
    // In a full ring m_start equals m_next, so the write below lands on the point dropped here.
    if (m_count == n)
        m_start = (m_start + 1) % n;
    else
        ++m_count;
    m_points[std::size_t(m_next)] = p;
    m_next = (m_next + 1) % n;
}

void Trail::drift() {
    if (m_count - 1 <= 1)
        return;
    const Vec3 move = vec3Scaled(driftVelocity, 0.1f);
    for (int i = 2; i < m_count; ++i) {
        Vec3& p = m_points[std::size_t((m_start + i) % capacity())];
        p = vec3Add(p, move);
    }
}

void Trail::clear() {
    m_start = m_next = m_count = 0;
}

const Vec3& Trail::point(int i) const {
    return m_points[std::size_t((m_start + i) % capacity())];
}

template <class QuadStyle> void Trail::drawRibbon(float width, QuadStyle style) {
    Renderer* const renderer = Renderer::current();
    if (m_count < 3 || !renderer || !gCameraStack)
        return;
    const Mat3& view = gCameraStack->transform.rotation;
    const Vec3 forward{view.m[6], view.m[7], view.m[8]};
    Vec3 previousLeft = point(0);
    // Both edges begin at the oldest point, so the ribbon starts as a tip.
    Vec3 previousRight = previousLeft;
    for (int k = 1; k <= m_count - 2; ++k) {
        const Vec3& pk = point(k);
        Vec3 side = vec3Cross(vec3Sub(pk, point(k - 1)), forward);
        const float length = vec3Length(side);
        // A segment along the view axis has no side: the quad collapses instead of going NaN.
        side = length > 0.0f ? vec3Scaled(side, 1.0f / length) : Vec3{};
        // With 16 points k ends at 14, so the last quad has t = 14/15 and alpha 222.
        const float t = float(k) / float(m_count - 1);
        ColorRGBA quadColour = 0;
        const float half = t * width * style(t, quadColour);
        const Vec3 left = vec3Sub(pk, vec3Scaled(side, half));
        const Vec3 right = vec3Add(pk, vec3Scaled(side, half));
        renderer->drawQuad3D(quadColour, previousLeft, left, previousRight, right);
        previousLeft = left;
        previousRight = right;
    }
}

void Trail::draw(float width) {
    drawRibbon(width, [this](float t, ColorRGBA& c) {
        // t stays below 1, so the alpha fits the top byte; the other three keep the owner's
        // colour.
        colour = (colour & 0x00FFFFFFu) | ColorRGBA(int(t * t * 255.0f)) << 24;
        c = colour;
        return 1.0f;
    });
}

BatTrail::BatTrail() : Trail(16) {
    colour = 0x40FF8040u;
}

void BatTrail::draw(float width, RandomSource& flicker) {
    drawRibbon(width, [&flicker](float t, ColorRGBA& c) {
        c = ColorRGBA(int(t * t * 255.0f)) << 24 | 0x00FF8040u;
        return 0.5f + float(flicker.next()) / 32768.0f;
    });
}

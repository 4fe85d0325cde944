/*
 * Turns the particle and score lists into textured quads and 3D text for the current renderer.
 * Each draw call reads the camera axes, sets one blend state for the whole list, skips entries
 * still on their delay, works out size, picture cell and opacity from the share of life left, then
 * releases the blend lock. The pop-up font is kept here too, and setting it also installs the
 * measuring function that the list code uses when a score is added.
 */
#include "game/Particles.h"
#include "game/Particles_local.h"

#include "platform/Renderer.h"
#include "scene/Camera.h"
#include "scene/RenderQueue.h"
#include "ui/BitmapFont.h"

#include <algorithm>
#include <cmath>

namespace {

const BitmapFont* gPopupFont = nullptr;

float measurePopupText(const char16_t* text, float scale) {
    return gPopupFont ? gPopupFont->measureScaled(text, scale) : 0.0f;
}

// The camera's right and up rows, scaled.
bool viewAxes(Vec3& right, Vec3& up) {
    // Callers test this result before they change any render state, so returning early leaves no
    // blend lock behind.
    if (!gCameraStack)
        return false;
    const Mat3& r = gCameraStack->transform.rotation;
    right = Vec3{r.m[0], r.m[1], r.m[2]};
    up = Vec3{r.m[3], r.m[4], r.m[5]};
    return true;
}

ColorRGBA withAlpha(ColorRGBA c, int a) {
    // The clamp matters because a fade can round to just under 0 at the end of a life, and a
    // negative value would otherwise spill into wrong bits.
    a = std::clamp(a, 0, 255);
    return (c & 0x00FFFFFFu) | ColorRGBA(a) << 24;
}

// Age a in 0..1 and the fade m of rings and streaks.
float ringFade(const Particle& p, float& age) {
    age = p.lifeTotal > 0.0f ? 1.0f - p.life / p.lifeTotal : 1.0f;
    // Rises to 1 over the first quarter of the life and falls to 0 over the other three: age 0.125
    // gives 0.5, 0.25 gives 1, 0.625 gives 0.5 again.
    return age < 0.25f ? 4.0f * age : 1.0f - (age - 0.25f) * 1.3333334f;
}

} // namespace

void drawParticles(ParticleList& list, ParticleKind kind, Texture* texture) {
    Renderer* const renderer = Renderer::current();
    Vec3 right, up;
    if (!renderer || !viewAxes(right, up) || list.count() == 0)
        return;
    switch (kind) {
    case ParticleKind::Debris:
        renderer->setBlendMode(kBlendAlpha | kBlendLocked);
        break;
    case ParticleKind::Ring:
    case ParticleKind::Streak:
        renderer->setBlendMode(kBlendAdditive | kBlendLocked);
        // Ring and streak corners are fixed in world axes, so which side the camera sees depends
        // on where it stands; without culling both sides show.
        renderer->setCullMode(0);
        break;
    case ParticleKind::Sprite:
        renderer->setBlendMode(list.blendMode());
        break;
    }
    for (int i = 0; i < list.count(); ++i) {
        Particle& p = list.at(i);
        if (p.delay > 0.0f)
            continue;
        const Vec3 r = vec3Scaled(right, p.size);
        const Vec3 u = vec3Scaled(up, p.size);
        const Vec3& c = p.position;
        switch (kind) {
        case ParticleKind::Debris: {
            // Remainders keep the dividend's sign; a negative cell counts from the far side.
            int column = int(4.0f * p.spinX) % 8;
            int row = int(2.0f * p.spinZ) % 4;
            // A spinX of -0.3 gives -1.2, cut to -1, which becomes column 7. Columns and rows both
            // come round again after 2 units of phase.
            if (column < 0)
                column += 8;
            if (row < 0)
                row += 4;
            const UvRect uv{float(column) / 8.0f, float(row) / 4.0f,
                            float(column) / 8.0f + 0.125f, float(row) / 4.0f + 0.25f};
            // Opaque until half the life is gone, then a straight fade: 0.5 s left of 2 s gives
            // 0.5, stored as alpha 127.
            const float k = p.lifeTotal > 0.0f ? std::min(1.0f, 2.0f * p.life / p.lifeTotal)
                                               : 0.0f;
            // Replaces the alpha given on adding. It is worked out from the life and not from the
            // old alpha, so drawing twice does not fade it twice.
            p.colour = withAlpha(p.colour, int(k * 255.0f));
            renderer->drawTexturedQuad3D(p.colour, texture, vec3Add(vec3Sub(c, r), u),
                                         vec3Add(vec3Add(c, r), u), vec3Sub(vec3Sub(c, r), u),
                                         vec3Sub(vec3Add(c, r), u), uv);
            break;
        }
        case ParticleKind::Ring: {
            float age = 0.0f;
            const float m = ringFade(p, age);
            // The half side grows from size to four times size; at age 0.5 it is 2.5 times. The
            // upper edge sits 0.25 further along z, so the square leans.
            const float w = (3.0f * age + 1.0f) * p.size;
            // Scales the particle's own alpha, so the result must stay out of the entry: stored
            // back, the fade would multiply up from frame to frame.
            const int a = int(float(p.colour >> 24) * m);
            renderer->drawTexturedQuad3D(withAlpha(p.colour, a), texture,
                                         Vec3{c.x - w, c.y + w, c.z + 0.25f},
                                         Vec3{c.x + w, c.y + w, c.z + 0.25f},
                                         Vec3{c.x - w, c.y - w, c.z}, Vec3{c.x + w, c.y - w, c.z},
                                         UvRect{});
            break;
        }
        case ParticleKind::Streak: {
            float age = 0.0f;
            const float m = ringFade(p, age);
            const int a = int(float(p.colour >> 24) * m);
            // The near end stays put while the far end runs from 0.05 to 16.05 past the centre;
            // halfway through the life it is at 8.05.
            const float far = c.z + 0.05f + 16.0f * age;
            renderer->drawTexturedQuad3D(withAlpha(p.colour, a), texture,
                                         Vec3{c.x - 0.05f, c.y, c.z - 0.05f},
                                         Vec3{c.x + 0.05f, c.y, c.z - 0.05f},
                                         Vec3{c.x - 0.05f, c.y, far}, Vec3{c.x + 0.05f, c.y, far},
                                         UvRect{});
            break;
        }
        case ParticleKind::Sprite: {
            const float k = p.lifeTotal > 0.0f ? p.life / p.lifeTotal : 0.0f;
            // The first tenth of the life runs the frames quickly from 15 down to 0, and the rest
            // runs them slowly back up. With k 0.95, f is 7.5 and the frame is 8; with k 0.5, f is
            // 8.25 and the frame is 7.
            const float f = (k > 0.9f ? (1.0f - k) * 10.0f : k * 1.1f) * 15.0f;
            const int frame = std::clamp(15 - int(f), 0, 15);
            const float u0 = float(frame % 4) / 4.0f;
            const float v0 = float(frame / 4) / 4.0f;
            ColorRGBA colour = p.colour;
            if (gRenderFlags & kStateGlobalAlpha) {
                // Alpha 200 under a global alpha of 128 gives 100. Only the local copy changes, so
                // the entry keeps its own alpha for the next frame.
                const unsigned a = (colour >> 24) * (gRenderFlags & kStateAlphaMask) / 255u;
                colour = withAlpha(colour, int(a));
            }
            renderer->drawTexturedQuad3D(colour, texture, vec3Add(vec3Sub(c, r), u),
                                         vec3Add(vec3Add(c, r), u), vec3Sub(vec3Sub(c, r), u),
                                         vec3Sub(vec3Add(c, r), u),
                                         UvRect{u0, v0, u0 + 0.25f, v0 + 0.25f});
            break;
        }
        }
    }
    renderer->setBlendMode(kBlendUnlock);
    if (kind == ParticleKind::Ring || kind == ParticleKind::Streak)
        renderer->setCullMode(2);
}

void drawScorePopups(ScorePopupList& list) {
    Renderer* const renderer = Renderer::current();
    Vec3 right, up;
    if (!renderer || !gPopupFont || !viewAxes(right, up) || list.count() == 0)
        return;
    renderer->setBlendMode(kBlendAdditive | kBlendLocked);
    for (int i = 0; i < list.count(); ++i) {
        ScorePopup& p = list.at(i);
        if (p.delay > 0.0f)
            continue;
        const float k = p.lifeTotal > 0.0f ? std::min(1.0f, 2.0f * p.life / p.lifeTotal) : 0.0f;
        p.colour = withAlpha(p.colour, int(k * 255.0f));
        // Phase 0.25 is a quarter turn, which puts the text a full 0.25 units to the right.
        const float wobble = std::sin(p.phase * 6.28f) * 0.25f;
        // The text is drawn from its left end, so stepping back half its width along the camera's
        // right axis centres it on the position.
        const Vec3 origin = vec3Add(p.position, vec3Scaled(right, wobble - p.halfWidth));
        gPopupFont->drawText3D(renderer, p.text, p.colour, origin, right, up, p.scale);
    }
    renderer->setBlendMode(kBlendUnlock);
}


void setScorePopupFont(const BitmapFont* font) {
    gPopupFont = font;
    // Both pointers change together, so a score added without a font gets width 0 instead of a
    // call through a missing font.
    gPopupTextMeasure = font ? measurePopupText : nullptr;
}

const BitmapFont* scorePopupFont() {
    return gPopupFont;
}

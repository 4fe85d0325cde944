/*
 * Draws the level one pass at a time, and the overlays laid on the element or hut path point being
 * edited. The level passes get sky, ground and water through callbacks and hand elements, huts and
 * rails to their own drawing code, leaving out what the editor handles separately. Handle drawing
 * ends in drawHandleQuad, which relies on shared state set beforehand: the points in
 * gHandlePoints, the highlight in gHighlightedHandle and the pictures in gHandleSprites. The
 * element passed to a handle call supplies only its heading, so the points must already belong to
 * that element.
 */
#include "level/draw/EditorDrawing.h"

#include "level/Hut.h"
#include "level/Level.h"
#include "level/LevelEditing.h"
#include "level/draw/ElementDrawing.h"
#include "level/draw/HutDrawing.h"
#include "level/draw/RailDrawing.h"
#include "scene/Camera.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"

#include <cmath>

namespace {

constexpr float kResizeHalfSize = 0.25f;
constexpr float kCentreHalfSize = 0.4f;
constexpr float kPulseGrowth = 0.2f;
// The floor is drawn nearer-or-equal, so that it shows through nothing drawn at its own depth.
constexpr std::uint32_t kFloorDepthMode = kDepthLessEqual;
constexpr float kHutHeadingLength = 0.5f;
constexpr float kDegToRad = kPi / 180.0f;

HandleSprites gHandleSprites;

// Climbs the parent links starting at the element itself, so a container counts as inside itself.
// A null container holds nothing, which lets callers pass an unset skip without testing it.
bool insideChainOf(const LevelElement* element, const LevelElement* container) {
    if (!container)
        return false;
    for (const LevelElement* e = element; e; e = e->parent)
        if (e == container)
            return true;
    return false;
}

// A flat quad on the plane at height y, centred on (cx, cz) of an element's local axes: p0 and p1
// along local +z (the top edge of a picture), p0 and p2 at local -x.
void flatQuad(const LevelElement& e, const Vec3& centre, float half, Vec3 (&out)[4]) {
    const float c = e.cosHeading;
    const float s = e.sinHeading;
    // Local x is (c, 0, -s), local z is (s, 0, c) (see LevelElement).
    const auto at = [&](float lx, float lz) {
        // With a heading of 90 degrees (c = 0, s = 1) the local corner (-half, half) lands at
        // (centre.x + half, centre.z + half): the quad turns about its own centre and stays level
        // at centre.y.
        return Vec3{centre.x + lx * c + lz * s, centre.y, centre.z - lx * s + lz * c};
    };
    out[0] = at(-half, half);
    out[1] = at(half, half);
    out[2] = at(-half, -half);
    out[3] = at(half, -half);
}

void drawHandleQuad(const LevelElement& e, const Vec3& centre, float half, const UvRect& uv,
                    ColorRGBA colour) {
    Renderer* r = Renderer::current();
    if (!r)
        return;
    Vec3 q[4];
    flatQuad(e, centre, half, q);
    if (gHandleSprites.texture)
        r->drawTexturedQuad3D(colour, gHandleSprites.texture, q[0], q[1], q[2], q[3], uv);
    else
        r->drawQuad3D(colour, q[0], q[1], q[2], q[3]);
}

void drawCentreHandle(const LevelElement& element, float phase, int handle, const UvRect& uv) {
    const bool lit = highlightedHandleIndex() == handle;
    drawHandleQuad(element, gHandlePoints[handle], handleHalfSize(kCentreHalfSize, lit, phase), uv,
                   lit ? kHandleHighlightColour : kHandleColour);
}

} // namespace

bool footprintOutsidePlayArea(const Level& level) {
    const float limit = kPlayAreaHalfSize + kPlayAreaTolerance;
    for (const LevelElement* e = level.elements; e; e = e->next) {
        const float hx = e->extent.x * 0.5f;
        const float hz = e->extent.z * 0.5f;
        for (int k = 0; k < 4; ++k) {
            // Bit 0 of k picks the x side and bit 1 the z side. The corners are tested after
            // turning, so a box that fits at heading 0 can still stick out at 45 degrees.
            const Vec3 p = e->localToWorld(k & 1 ? hx : -hx, k & 2 ? hz : -hz, 0.0f);
            if (p.x < -limit || p.x > limit || p.z < -limit || p.z > limit)
                return true;
        }
    }
    return false;
}

void drawLevelForEditor(const Level& level, std::uint32_t passFlags, float height,
                        const EditorScenePasses& passes, const Camera& camera,
                        const EditorPassSkip& skip) {
    Renderer* r = Renderer::current();
    if (!r)
        return;
    if ((passFlags & kEditorPassSky) && passes.drawSky)
        passes.drawSky(int(level.backdrop));
    if (passFlags & kEditorPassFloor) {
        if (SceneNode* ground =
                passes.groundModel ? passes.groundModel(int(level.theme)) : nullptr) {
            // Without a warning material the corner scan is skipped and the current override stays
            // untouched.
            const bool warn = passes.warningMaterial && footprintOutsidePlayArea(level);
            RenderMaterial* const previous =
                warn ? RenderQueue::setOverrideMaterial(passes.warningMaterial) : nullptr;
            r->setDepthMode(kFloorDepthMode);
            gKeepDepthMode = true;
            ground->draw(kDrawQueue);
            RenderQueue::flushFrame();
            // drawBricks gives way to an override already in force, so a warning material left set
            // here would also cover the bricks of the element pass.
            if (warn)
                RenderQueue::setOverrideMaterial(previous);
        }
    }
    if ((passFlags & kEditorPassWater) && passes.drawWater) {
        passes.drawWater();
        RenderQueue::flushFrame();
    }
    if (passFlags & kEditorPassElements) {
        for (const LevelElement* e = level.elements; e; e = e->next)
            if (!insideChainOf(e, gHandleElement) && !insideChainOf(e, skip.element))
                drawElement(*e, height, 0);
    }
    r->reset(std::uint32_t(kMouseSurfaceWidth), std::uint32_t(kMouseSurfaceHeight));
    r->disableLighting();
    if (passFlags & kEditorPassHuts)
        for (const Hut* hut = level.huts; hut; hut = hut->next)
            if (hut != skip.hut)
                drawHut(*hut, kEditorObjectColour);
    if (passFlags & kEditorPassRails)
        for (const Rail* rail = level.rails; rail; rail = rail->next)
            if (rail != skip.rail)
                drawRail(*rail, kEditorObjectColour, -1, camera);
    r->enableLighting();
}

void drawFootprint(const LevelElement& element) {
    Renderer* r = Renderer::current();
    if (!r)
        return;
    Vec3 q[4];
    const float hx = element.extent.x * 0.5f;
    const float hz = element.extent.z * 0.5f;
    // The corners go in strip order, both at +z before both at -z, as in flatQuad; going round the
    // ring instead would make the quad cross itself.
    q[0] = element.localToWorld(-hx, hz, 0.0f);
    q[1] = element.localToWorld(hx, hz, 0.0f);
    q[2] = element.localToWorld(-hx, -hz, 0.0f);
    q[3] = element.localToWorld(hx, -hz, 0.0f);
    r->drawQuad3D(kFootprintColour, q[0], q[1], q[2], q[3]);
}

void setHandleSprites(const HandleSprites& sprites) {
    gHandleSprites = sprites;
}

float handleHalfSize(float base, bool highlighted, float phase) {
    if (!highlighted)
        return base;
    // The phase rises to one half and falls back: with base 0.4, phases 0.25, 0.5 and 0.75 give
    // 0.45, 0.5 and 0.45. A phase above 1 would make p negative and shrink the handle below its
    // base.
    const float p = phase <= 0.5f ? phase : 1.0f - phase;
    return base + kPulseGrowth * p;
}

int highlightedHandleIndex() {
    if (gHighlightedHandle == kNoHandle)
        return -1;
    // The drag bit is masked off first, so a handle stays lit while it is dragged. The range check
    // keeps a stray value from matching a handle.
    const int i = int(gHighlightedHandle & ~kHandleHighlightBit);
    return i >= 0 && i < kHandleCount ? i : -1;
}

void drawResizeHandles(const LevelElement& element, float phase) {
    const int lit = highlightedHandleIndex();
    for (int i = 0; i < 9; ++i) {
        // Each cell is a quarter of the image wide and high: handle 5 is column 2, row 1, so it
        // covers u 0.5 to 0.75 and v 0.25 to 0.5.
        const float u = 0.25f * float(i % 3);
        const float v = 0.25f * float(i / 3);
        const UvRect cell{u, v, u + 0.25f, v + 0.25f};
        drawHandleQuad(element, gHandlePoints[i], handleHalfSize(kResizeHalfSize, lit == i, phase),
                       cell, lit == i ? kHandleHighlightColour : kHandleColour);
    }
}

void drawHeightHandle(const LevelElement& element, float phase) {
    drawCentreHandle(element, phase, kHeightHandle, gHandleSprites.centre);
}

void drawRotateHandle(const LevelElement& element, float phase) {
    drawCentreHandle(element, phase, kRotateHandle, gHandleSprites.rotate);
}

void drawHutPointHandles(const Hut& hut, int i, const Camera& camera, ColorRGBA colour) {
    if (i < 0 || i >= hut.path.count)
        return;
    const PathPoint& p = hut.path.points[i];
    // Path points are stored relative to the hut, so its position is added before drawing.
    const Vec3 at = vec3Add(hut.position, p.vec());
    drawPathPoint(at, camera, colour);
    Renderer* r = Renderer::current();
    if (!r)
        return;
    // The heading is in degrees, with 0 pointing along +z and 90 along +x.
    const float h = float(p.heading) * kDegToRad;
    const Vec3 tip{at.x + std::sin(h) * kHutHeadingLength, at.y,
                   at.z + std::cos(h) * kHutHeadingLength};
    r->drawLine3DWidth(colour, at, tip, 2.0f);
}

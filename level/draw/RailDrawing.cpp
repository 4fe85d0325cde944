/*
 * Draws rails and their cars as lines and camera-facing sprites through the current renderer.
 * drawRail is the full picture: dashed path, points, cars, then the two end symbols on top. Path
 * points are relative to the rail, so rail.position is added before drawing. The sprite image is
 * shared state set through setRailSprites, and drawing calls do nothing when there is no renderer.
 */
#include "level/draw/RailDrawing.h"

#include "level/LevelElement.h"
#include "level/Rail.h"
#include "level/draw/ElementDrawing.h"
#include "scene/Camera.h"

#include <cmath>

namespace {

constexpr float kDegToRad = kPi / 180.0f;
constexpr ColorRGBA kFixedColour = 0xFF00FF00u;
constexpr ColorRGBA kTurningColour = 0xFFFF0000u;
constexpr ColorRGBA kCarriedColour = 0xFFFF00FFu;
constexpr float kLineWidth = 2.0f;
constexpr float kSpriteHalfSize = 0.25f;
// Dash and gap pieces one eighth of a track segment may be drawn in; a level is 16 units wide,
// so a real track needs a few hundred at the most.
constexpr int kMaxDashesPerSample = 2048;

// Read by drawSprite for points and cars alike. It holds a borrowed texture pointer, so the
// texture must stay alive until other sprites are set.
RailSprites gSprites;

Vec3 cameraRight(const Camera& camera) {
    const Mat3& m = camera.transform.rotation;
    return {m.m[0], m.m[1], m.m[2]};
}

Vec3 cameraUp(const Camera& camera) {
    const Mat3& m = camera.transform.rotation;
    return {m.m[3], m.m[4], m.m[5]};
}

// Unit vector in the ground plane for a heading in degrees: 0 gives +z, 90 gives +x.
Vec3 along(float headingDegrees) {
    const float h = headingDegrees * kDegToRad;
    return {std::sin(h), 0.0f, std::cos(h)};
}

void drawSprite(const Vec3& at, const UvRect& source, ColorRGBA colour, const Camera& camera) {
    Renderer* renderer = Renderer::current();
    if (!renderer)
        return;
    if (!gSprites.texture) {
        drawPointMarker(at, colour, camera);
        return;
    }
    // Offsets along the camera's own axes keep the quad facing the viewer from every angle.
    const Vec3 r = vec3Scaled(cameraRight(camera), kSpriteHalfSize);
    const Vec3 u = vec3Scaled(cameraUp(camera), kSpriteHalfSize);
    renderer->drawTexturedQuad3D(colour, gSprites.texture, vec3Add(vec3Sub(at, r), u),
                                 vec3Add(vec3Add(at, r), u), vec3Sub(vec3Sub(at, r), u),
                                 vec3Sub(vec3Add(at, r), u), source);
}

// An end symbol at `at` pointing along heading: a bar across the track where cars turn round,
// an arrow head where they wrap.
void drawEndSymbol(Renderer& renderer, const Vec3& at, float headingDegrees, bool turnsRound,
                   ColorRGBA colour) {
    const Vec3 forward = vec3Scaled(along(headingDegrees), 0.3f);
    // The forward vector turned a quarter in the ground plane, so it is also 0.3 long. The bar
    // therefore spans 0.6, from tip - side to tip + side.
    const Vec3 side{forward.z, 0.0f, -forward.x};
    const Vec3 tip = vec3Add(at, forward);
    renderer.drawLine3DWidth(colour, at, tip, kLineWidth);
    if (turnsRound) {
        renderer.drawLine3DWidth(colour, vec3Sub(tip, side), vec3Add(tip, side), kLineWidth);
    } else {
        // The arrow's barbs end 0.15 behind the tip and 0.15 to either side, half of forward and
        // of side.
        const Vec3 back = vec3Sub(tip, vec3Scaled(forward, 0.5f));
        renderer.drawLine3DWidth(colour, tip, vec3Add(back, vec3Scaled(side, 0.5f)), kLineWidth);
        renderer.drawLine3DWidth(colour, tip, vec3Sub(back, vec3Scaled(side, 0.5f)), kLineWidth);
    }
}

} // namespace

void setRailSprites(const RailSprites& sprites) {
    gSprites = sprites;
}

void drawPointMarker(const Vec3& point, ColorRGBA colour, const Camera& camera) {
    Renderer* renderer = Renderer::current();
    if (!renderer)
        return;
    // The same reach as kSpriteHalfSize, so a cross covers the extent of the sprite it stands in
    // for.
    const Vec3 r = vec3Scaled(cameraRight(camera), 0.25f);
    const Vec3 u = vec3Scaled(cameraUp(camera), 0.25f);
    renderer->drawLine3DWidth(colour, vec3Sub(point, r), vec3Add(point, r), kLineWidth);
    renderer->drawLine3DWidth(colour, vec3Sub(point, u), vec3Add(point, u), kLineWidth);
}

void drawRailPath(const Rail& rail, ColorRGBA colour) {
    Renderer* renderer = Renderer::current();
    if (!renderer || rail.path.segments < 1)
        return;
    const float dash = float(rail.speed + 1) / 15.0f;
    // phase: distance into the current dash (drawn) or gap; the pattern runs on across samples.
    float phase = 0.0f;
    bool drawing = true;
    // Start of the first segment. From here on each sample begins where the one before ended, so k
    // starts at 1.
    Vec3 previous = vec3Add(rail.position, rail.path.bezierPoint(0, 0.0f));
    for (int s = 0; s < rail.path.segments; ++s) {
        for (int k = 1; k <= 8; ++k) {
            const Vec3 next = vec3Add(rail.position, rail.path.bezierPoint(s, float(k) / 8.0f));
            const Vec3 step = vec3Sub(next, previous);
            const float length = vec3Length(step);
            // A piece of track too long for its dashes (points far out in a level file) is one
            // solid line, and one that is not a finite length is left out: counting dashes along
            // it would take for ever, or never end once a dash no longer moves the sum.
            if (!std::isfinite(length)) {
                // Moving on even when nothing is drawn lets the next sample start from its own
                // beginning. After a point that is not finite, the following sample is left out
                // too, as its length is not finite either.
                previous = next;
                continue;
            }
            // For a dash of 1.0 the limit is 2048 units. A dash of zero or less also ends here for
            // any sample with a length, so the loop below runs only with a positive dash. Phase
            // and drawing stay as they were.
            if (length > dash * float(kMaxDashesPerSample)) {
                renderer->drawLine3DWidth(colour, previous, next, kLineWidth);
                previous = next;
                continue;
            }
            float done = 0.0f;
            // A sample of length zero skips the loop, so the divisions by length never see zero.
            while (done < length) {
                // Ends at whichever comes first, the end of the current dash or gap or the end of
                // the sample.
                const float piece = std::fmin(dash - phase, length - done);
                if (drawing) {
                    const Vec3 a = vec3Add(previous, vec3Scaled(step, done / length));
                    const Vec3 b = vec3Add(previous, vec3Scaled(step, (done + piece) / length));
                    renderer->drawLine3DWidth(colour, a, b, kLineWidth);
                }
                done += piece;
                phase += piece;
                // Only a completed dash or gap flips the state; a piece cut off by the sample's
                // end leaves phase part way.
                if (phase >= dash) {
                    phase = 0.0f;
                    drawing = !drawing;
                }
            }
            previous = next;
        }
    }
}

void drawRailPoint(const Rail& rail, int i, ColorRGBA colour, const Camera& camera) {
    // An index outside the path, such as -1 for no selection, draws nothing.
    if (i < 0 || i >= rail.path.count)
        return;
    const PathPoint& p = rail.path.points[i];
    const Vec3 at = vec3Add(rail.position, p.vec());
    drawSprite(at, gSprites.point, colour, camera);
    // Looked up again because drawSprite returns quietly without a renderer. A tangent of 160
    // gives a handle 1 unit long.
    if (Renderer* renderer = Renderer::current())
        renderer->drawLine3DWidth(
            colour, at,
            vec3Add(at, vec3Scaled(along(float(p.heading)), float(p.tangent) * 0.00625f)),
            kLineWidth);
}

void drawRailPoints(const Rail& rail, ColorRGBA colour, int selection, const Camera& camera) {
    // The mask keeps only the top bit of the alpha byte, so unselected points fade from 0xFF to
    // 0x80 while their colour stays. With selection -1 all points are faded.
    for (int i = 0; i < rail.path.count; ++i)
        drawRailPoint(rail, i, i == selection ? colour : (colour & 0x80FFFFFFu), camera);
}

void drawRailCarMarker(const Rail& rail, const RailCar& car, ColorRGBA colour,
                       const Camera& camera) {
    drawSprite(rail.carWorldPosition(car), gSprites.car, colour, camera);
}

void drawCarriedOutlines(const RailCar& car) {
    for (const CarriedElementRef* ref = car.carried; ref; ref = ref->next)
        drawElementOutline(*ref->element, kCarriedColour, kLineWidth);
}

void drawRail(const Rail& rail, ColorRGBA colour, int selection, const Camera& camera) {
    drawRailPath(rail, colour);
    drawRailPoints(rail, colour, selection, camera);
    for (const RailCar* car = rail.cars; car; car = car->next)
        drawRailCarMarker(rail, *car, colour, camera);
    Renderer* renderer = Renderer::current();
    // The count check guards points[0] and points[count - 1] below. With a single point both
    // symbols sit on it, facing opposite ways.
    if (!renderer || rail.path.count == 0)
        return;
    const ColorRGBA symbol = rail.fixedOrientation ? kFixedColour : kTurningColour;
    const PathPoint& first = rail.path.points[0];
    const PathPoint& last = rail.path.points[rail.path.count - 1];
    drawEndSymbol(*renderer, vec3Add(rail.position, first.vec()), float(first.heading),
                  rail.backAndForth, symbol);
    // The half turn makes this symbol point against the last point's heading: a heading of 90 is
    // drawn towards -x.
    drawEndSymbol(*renderer, vec3Add(rail.position, last.vec()), float(last.heading) + 180.0f,
                  rail.backAndForth, symbol);
}

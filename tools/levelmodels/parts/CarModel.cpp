/*
 * Models the car, its driver, the paddle, two weapons and the cart in code, and adds them to a
 * GdModel as named, exported node trees. A builder registers its materials, gathers shapes into
 * one mesh per material, then hangs those meshes under a root node. The returned ids link the
 * steps, so a material or parent node has to exist before anything refers to it. Curved bodies are
 * lofted from eased sections and tyres turned from a profile, while boxes, tubes and capsules
 * supply the rest. Positions are in the root's local space, and neighbouring shapes overlap a
 * little so that no gaps show.
 */
#include "tools/levelmodels/parts/CarModel.h"

#include "tools/effectassets/parts/Skins.h"
#include "tools/meshlib/Mesh.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Material flags: lit with the material colour, optionally through the environment mapper.
constexpr std::uint32_t kLitColour = 0x11;
constexpr std::uint32_t kChrome = 0x51;
constexpr std::uint32_t kGlow = 0x10; // unlit: it shines by itself

Mesh box(const Vec3& size, const Vec3& centre) {
    return placed(makeBox(size), centre);
}

Mesh sphere(float radius, const Vec3& centre, int segments = 10) {
    // Half as many rings as segments, but at least 4: the default 10 gives 5, and 8 gives 4.
    return placed(makeSphere(radius, segments, std::max(4, segments / 2)), centre);
}

// A power of |x| keeping its sign: the superellipse's corner shape.
float signedPower(float x, float e) {
    // The power is taken of the absolute value because a negative base with a fractional exponent
    // gives NaN. Exponents below 1 push values towards 1 (0.5 to the power 0.6 is about 0.66),
    // which squares off a round section.
    return std::copysign(std::pow(std::fabs(x), e), x);
}

// A value eased between keys (key position, value), flat at every key.
float eased(const std::vector<std::pair<float, float>>& keys, float t) {
    // Needs at least one key, in rising order of position. Outside the keyed range the end values
    // hold.
    if (t <= keys.front().first)
        return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            // Here t is past the previous key and not past this one, so the divisor is above zero
            // even if a list holds two keys at one position.
            const float k = (t - keys[i - 1].first) / (keys[i].first - keys[i - 1].first);
            // Smoothstep has slope 0 at both ends, so neighbouring spans join without a crease.
            // Between the body's width keys (0.36, 0.13) and (0.46, 0.25), t = 0.385 gives k =
            // 0.25, s = 0.156 and a half width of about 0.149.
            const float s = k * k * (3.0f - 2.0f * k);
            return keys[i - 1].second + (keys[i].second - keys[i - 1].second) * s;
        }
    }
    return keys.back().second;
}

// A body lofted along z through superellipse sections: at t in [0, 1] the section spans z(t)
// with half width w(t), half height h(t) about the height c(t). u = t, v runs around from the
// bottom over +x, the top and -x (v0..v1 of the picture).
struct LoftShape {
    float z0 = 0.0f;
    float z1 = 1.0f;
    std::vector<std::pair<float, float>> halfWidth;
    std::vector<std::pair<float, float>> halfHeight;
    std::vector<std::pair<float, float>> centre;
    // 2 would give a plain ellipse; larger values make the section boxier.
    float exponent = 2.6f;
    float v0 = 0.0f;
    float v1 = 1.0f;
};

Vec3 loftPoint(const LoftShape& shape, float s, float t) {
    // s = 0 is the bottom, 0.25 the +x side, 0.5 the top and 0.75 the -x side. The exponent 2 / n
    // turns sine and cosine into a superellipse of order n: 2.6 gives about 0.77.
    const float phi = 2.0f * kPi * s;
    const float e = 2.0f / shape.exponent;
    const float w = eased(shape.halfWidth, t);
    const float h = eased(shape.halfHeight, t);
    return Vec3{w * signedPower(std::sin(phi), e),
                eased(shape.centre, t) - h * signedPower(std::cos(phi), e),
                shape.z0 + (shape.z1 - shape.z0) * t};
}

// Closes only the z1 end. The z0 end stays open, which the car's nose hides by ending inside the
// paddle.
Mesh makeLoft(const LoftShape& shape, int around, int along) {
    Mesh mesh = makeSurface(around, along, [&](float s, float t) {
        SurfacePoint p;
        p.position = loftPoint(shape, s, t);
        p.u = t;
        p.v = shape.v0 + (shape.v1 - shape.v0) * s;
        return p;
    });
    // The tail: a flat cap over the last section, facing +z.
    std::vector<std::uint16_t> rim;
    const Vec3 centre{0.0f, eased(shape.centre, 1.0f), shape.z1};
    // A fan around the section's centre, using the same angles as the loft's last row so that the
    // cap's edge meets the body exactly.
    for (int i = 0; i < around; ++i) {
        const float s0 = float(i) / float(around);
        const float s1 = float(i + 1) / float(around);
        addFlatTriangle(mesh, centre, loftPoint(shape, s0, 1.0f), loftPoint(shape, s1, 1.0f),
                        Vec3{0.0f, 0.0f, 1.0f});
    }
    // Each cap triangle added three vertices of its own, so the last around * 3 are the cap. This
    // must run before anything else is appended. The whole cap takes one spot of the picture near
    // its tail end, in the middle of the shape's v range.
    for (std::size_t i = mesh.vertices.size() - std::size_t(around) * 3; i < mesh.vertices.size();
         ++i) {
        mesh.vertices[i].u = 0.98f;
        mesh.vertices[i].v = 0.5f * (shape.v0 + shape.v1);
    }
    return mesh;
}

// Texture coordinates that show one spot of a picture over a whole mesh.
Mesh withUv(Mesh mesh, float u0, float u1, float v0, float v1, int axis) {
    // Works on its own copy of the mesh. The extent along the axis (0 for x, 1 for y, otherwise z)
    // is measured first, since u is spread between the two extremes.
    float lo = 1e9f, hi = -1e9f;
    for (const MeshVertex& vertex : mesh.vertices) {
        const float c = axis == 0   ? vertex.position.x
                        : axis == 1 ? vertex.position.y
                                    : vertex.position.z;
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    mesh.mapUv([&](MeshVertex& vertex) {
        const float c = axis == 0   ? vertex.position.x
                        : axis == 1 ? vertex.position.y
                                    : vertex.position.z;
        // A mesh with no extent along the axis takes the middle of the u range instead of dividing
        // by zero. For the rear wing, x from -0.26 to 0.26 becomes u 0.88 to 1, with x = 0 at
        // 0.94.
        const float k = hi > lo ? (c - lo) / (hi - lo) : 0.5f;
        vertex.u = u0 + (u1 - u0) * k;
        // v is constant at the middle of its range, so the mesh shows a single line of the
        // picture.
        vertex.v = v0 + (v1 - v0) * 0.5f;
    });
    return mesh;
}

// A tyre about the x axis centred at `at`: rounded shoulders, the hub fills the middle.
Mesh tyre(float radius, float width, const Vec3& at) {
    // The profile lists radius and height along the lathe's y axis; the quarter turn at the end
    // lays that axis along x. A front tyre of radius 0.105 gets a hole of about 0.061 and
    // shoulders of about 0.019, so the proportions hold for both wheel sizes.
    const float h = width * 0.5f;
    const float rim = radius * 0.58f;
    const float round = radius * 0.18f;
    const Mesh ring = makeLathe({{rim, -h},
                                 {rim, -h},
                                 {radius - round, -h},
                                 {radius - round * 0.3f, -h + round * 0.3f},
                                 {radius, -h + round},
                                 {radius, h - round},
                                 {radius - round * 0.3f, h - round * 0.3f},
                                 {radius - round, h},
                                 {rim, h},
                                 {rim, h}},
                                18);
    return placed(ring, at, rotationZ(-0.5f * kPi));
}

Mesh hub(float radius, float width, const Vec3& at, float side) {
    // At 0.6 of the radius the disc is slightly wider than the tyre's hole at 0.58, so no gap
    // shows. It is narrower than the tyre and sits recessed.
    Mesh disc = makeCylinder(radius * 0.6f, width * 0.86f, 12);
    Mesh nut = makeCylinder(radius * 0.18f, width * 0.3f, 6);
    // Moved before the quarter turn, while the axle is still y: +y becomes +x, so side 1 puts the
    // nut on the +x face. It then sticks out 0.15 of the width beyond the tyre.
    nut.transform(Mat3{}, Vec3{0.0f, side * width * 0.5f, 0.0f});
    disc.append(nut);
    return placed(disc, at, rotationZ(-0.5f * kPi));
}

// --- The car ---

LoftShape carBodyShape() {
    LoftShape s;
    // The nose ends inside the paddle, which the profile page holds at z -0.5 and play at -0.6.
    s.z0 = -0.55f;
    s.z1 = 0.52f;
    // Keys are positions along the body, not z: 0.7 lies at z = -0.55 + 1.07 * 0.7, about 0.2.
    // Each list is eased by itself, so the three need not share key positions, but each should
    // cover 0 to 1.
    s.halfWidth = {{0.0f, 0.015f}, {0.06f, 0.05f}, {0.2f, 0.085f}, {0.36f, 0.13f}, {0.46f, 0.25f},
                   {0.7f, 0.27f},  {0.86f, 0.19f}, {0.97f, 0.12f}, {1.0f, 0.1f}};
    s.halfHeight = {{0.0f, 0.015f},  {0.06f, 0.035f}, {0.2f, 0.055f},
                    {0.36f, 0.075f}, {0.46f, 0.085f}, {0.7f, 0.09f},
                    {0.86f, 0.085f}, {0.97f, 0.07f},  {1.0f, 0.055f}};
    s.centre = {{0.0f, 0.13f}, {0.2f, 0.145f}, {0.46f, 0.165f}, {1.0f, 0.18f}};
    return s;
}

LoftShape engineCoverShape() {
    LoftShape s;
    // The cover is sunk into the body instead of resting on it. At its key 0.15 it spans heights
    // 0.185 to 0.375, while the body's top there is at about 0.26, so the join stays hidden.
    s.z0 = 0.12f;
    s.z1 = 0.47f;
    s.halfWidth = {{0.0f, 0.05f}, {0.15f, 0.065f}, {0.7f, 0.05f}, {1.0f, 0.03f}};
    s.halfHeight = {{0.0f, 0.03f}, {0.15f, 0.095f}, {0.7f, 0.07f}, {1.0f, 0.035f}};
    s.centre = {{0.0f, 0.25f}, {0.15f, 0.28f}, {1.0f, 0.24f}};
    s.exponent = 2.2f;
    // Centred on v 0.5, the line that runs along the top of the body, so the cover continues the
    // picture's top stripe.
    s.v0 = 0.38f;
    s.v1 = 0.62f;
    return s;
}

// Material ids in the model. The zeros are placeholders that addCarAndBatParts overwrites before
// any mesh uses them.
struct CarMaterials {
    std::uint16_t skin = 0;
    std::uint16_t rubber = 0;
    std::uint16_t chrome = 0;
    std::uint16_t darkMetal = 0;
    std::uint16_t seat = 0;
};

void addChassis(GdModel& model, const CarMaterials& m, std::uint16_t car) {
    Mesh tyres;
    Mesh hubs;
    struct Wheel {
        float x, z, radius, width;
    };
    const Wheel wheels[4] = {{0.3f, -0.33f, 0.105f, 0.09f},
                             {-0.3f, -0.33f, 0.105f, 0.09f},
                             {0.37f, 0.32f, 0.13f, 0.13f},
                             {-0.37f, 0.32f, 0.13f, 0.13f}};
    for (const Wheel& w : wheels) {
        // The height is tied to the radius so that all four tyres touch the same level, -0.033:
        // the front axles sit at 0.072 and the rear ones at 0.097.
        const Vec3 at{w.x, w.radius - 0.033f, w.z};
        tyres.append(tyre(w.radius, w.width, at));
        // The sign turns each wheel nut to the outside of the car.
        hubs.append(hub(w.radius, w.width, at, w.x > 0.0f ? 1.0f : -1.0f));
    }
    // Exhaust pipes at the tail, where the flames come out.
    for (const float x : {-0.07f, 0.07f})
        hubs.append(makeTube({x, 0.235f, 0.42f}, {x, 0.26f, 0.56f}, 0.024f, 10));

    Mesh frame;
    // Suspension arms from the body to each hub, upper and lower.
    for (const Wheel& w : wheels) {
        // The body is about 0.085 half wide at the front wheels and 0.21 at the rear ones, so the
        // arms begin within its width. Narrowing the body means moving these too.
        const float inner = w.z < 0.0f ? 0.07f : 0.16f;
        const float hubY = w.radius - 0.033f;
        const float sx = w.x > 0.0f ? 1.0f : -1.0f;
        // The outer end stops just within the tyre's inner side. For the front wheel at x 0.3 that
        // is 0.2595, against a tyre side at 0.255.
        frame.append(makeTube({sx * inner, 0.12f, w.z - 0.03f},
                              {w.x - sx * w.width * 0.45f, hubY, w.z}, 0.011f, 6));
        frame.append(makeTube({sx * inner, 0.2f, w.z + 0.03f},
                              {w.x - sx * w.width * 0.45f, hubY + 0.03f, w.z}, 0.011f, 6));
    }
    // The roll hoop behind the driver, the steering wheel, the wing's end plates and struts.
    frame.append(makeCapsule({-0.085f, 0.24f, 0.2f}, {-0.085f, 0.5f, 0.21f}, 0.016f, 8));
    frame.append(makeCapsule({0.085f, 0.24f, 0.2f}, {0.085f, 0.5f, 0.21f}, 0.016f, 8));
    // The crossbar shares its end points with the two posts, so the capsules' round ends fill the
    // corners.
    frame.append(makeCapsule({-0.085f, 0.5f, 0.21f}, {0.085f, 0.5f, 0.21f}, 0.016f, 8));
    // The driver's hands are placed to meet this wheel; moving it means moving the hand points in
    // addDriver and the column below.
    frame.append(placed(makeTorus(0.055f, 0.011f, 16, 6), {0.0f, 0.37f, -0.1f}, rotationX(-0.35f)));
    frame.append(makeTube({0.0f, 0.33f, -0.13f}, {0.0f, 0.37f, -0.1f}, 0.01f, 6));
    // The plates stand at the ends of the rear wing, which is 0.52 wide and built in addBody
    // because it wears the skin. Both have to change together.
    for (const float x : {-0.26f, 0.26f})
        frame.append(box({0.012f, 0.1f, 0.13f}, {x, 0.4f, 0.5f}));
    for (const float x : {-0.09f, 0.09f})
        frame.append(makeTube({x, 0.24f, 0.44f}, {x, 0.4f, 0.48f}, 0.012f, 6));

    // The seat: a padded back and headrest behind the driver.
    Mesh seat = placed(makeCapsule({-0.05f, 0.0f, 0.0f}, {0.05f, 0.0f, 0.0f}, 0.04f, 10),
                       {0.0f, 0.4f, 0.17f});
    seat.append(placed(makeBox({0.17f, 0.14f, 0.035f}), {0.0f, 0.31f, 0.16f}, rotationX(-0.2f)));

    model.addGeometryNode({{m.rubber, model.addMesh(tyres)},
                           {m.chrome, model.addMesh(hubs)},
                           {m.darkMetal, model.addMesh(frame)},
                           {m.seat, model.addMesh(seat)}},
                          "car_chassis", car);
}

void addBody(GdModel& model, const CarMaterials& m, std::uint16_t car) {
    // Everything appended to this mesh is drawn with the skin material, so a change of skin
    // recolours the engine cover, wing and cockpit rim along with the body. Shapes without a
    // fitting layout therefore get their picture spot from withUv.
    Mesh body = makeLoft(carBodyShape(), 32, 40);
    body.append(makeLoft(engineCoverShape(), 16, 12));
    // The rear wing: a plane in the colours of the top stripe.
    body.append(
        withUv(box({0.52f, 0.02f, 0.11f}, {0.0f, 0.42f, 0.5f}), 0.88f, 1.0f, 0.47f, 0.53f, 0));
    // A cockpit rim around the driver.
    Mesh rim = placed(makeTorus(0.12f, 0.02f, 20, 6), {0.0f, 0.255f, 0.03f}, rotationX(0.5f * kPi),
                      {1.0f, 1.4f, 1.0f});
    // Axis 2 spreads u along the car's length once the rim is in place; v stays at 0.5, the top
    // stripe.
    body.append(withUv(rim, 0.5f, 0.6f, 0.48f, 0.52f, 2));
    model.addGeometryNode({{m.skin, model.addMesh(body)}}, "car_body", car);
}

// --- The driver ---

struct DriverMaterials {
    std::uint16_t helmet = 0;
    std::uint16_t visor = 0;
    std::uint16_t uniform = 0;
    std::uint16_t gloves = 0;
};

void addDriver(GdModel& model, const DriverMaterials& m, std::uint16_t car) {
    // Everything below is measured in the driver's own space and shrunk to 0.85 by this node. A
    // point p there lands at (0, 0.32, 0.05) + 0.85 * p in the car.
    Transform seat;
    seat.translation = Vec3{0.0f, 0.32f, 0.05f};
    seat.scale = Vec3{0.85f, 0.85f, 0.85f};
    const std::uint16_t bloke = model.addTransformNode(kGdLocalTransformNode, seat, "bloke", car);

    // The head has a node of its own, so a transform on it moves helmet and visor without the
    // body. The helmet's lower end, at 0.154, dips below the collar's top at 0.19 and leaves no
    // gap.
    Transform neck;
    neck.translation = Vec3{0.0f, 0.25f, 0.0f};
    const std::uint16_t head =
        model.addTransformNode(kGdLocalTransformNode, neck, "bloke_head", bloke);
    const Mesh shell = placed(makeSphere(0.1f, 20, 12), {}, Mat3{}, {1.0f, 0.96f, 1.08f});
    // The visor: a band of a slightly larger sphere across the front (u 0.62..0.88 of the way
    // round is the face, which looks along -z).
    Mesh visor = makeSurface(10, 4, [](float s, float t) {
        // The sweep runs from about 223 to 317 degrees, centred on 270, where the sine is -1 and
        // the face looks along -z.
        const float a = 2.0f * kPi * (0.62f + 0.26f * s);
        // A band of 18 degrees above and below the helmet's equator.
        const float polar = kPi * (0.4f + 0.2f * t);
        SurfacePoint p;
        // Each half axis is 0.004 larger than the shell's 0.1, 0.096 and 0.108, which keeps the
        // visor just outside the helmet.
        p.position = Vec3{0.104f * std::cos(a) * std::sin(polar), 0.1f * std::cos(polar),
                          0.112f * std::sin(a) * std::sin(polar)};
        p.u = s;
        p.v = t;
        return p;
    });
    model.addGeometryNode({{m.helmet, model.addMesh(shell)}, {m.visor, model.addMesh(visor)}},
                          "bloke_helmet", head);

    // The body: torso, arms reaching to the wheel, legs along the floor of the car.
    Mesh suit = placed(makeLathe({{0.0f, -0.15f},
                                  {0.07f, -0.15f},
                                  {0.09f, -0.1f},
                                  {0.095f, 0.0f},
                                  {0.105f, 0.09f},
                                  {0.07f, 0.15f},
                                  {0.035f, 0.18f},
                                  {0.0f, 0.19f}},
                                 16),
                       {}, Mat3{}, {1.0f, 1.0f, 0.8f});
    Mesh gloves;
    for (const float side : {-1.0f, 1.0f}) {
        // Limbs are pairs of capsules that share the elbow or knee point, so their round ends
        // close the joint at any bend.
        const Vec3 shoulder{side * 0.1f, 0.09f, 0.0f};
        const Vec3 elbow{side * 0.14f, -0.02f, -0.1f};
        // In the car this is (±0.047, 0.354, -0.078), close to the rim of the steering wheel,
        // whose radius is 0.055 around (0, 0.37, -0.1).
        const Vec3 hand{side * 0.055f, 0.04f, -0.15f};
        suit.append(makeCapsule(shoulder, elbow, 0.034f, 10));
        suit.append(makeCapsule(elbow, hand, 0.03f, 10));
        gloves.append(sphere(0.03f, hand, 8));
        const Vec3 hip{side * 0.05f, -0.12f, 0.0f};
        const Vec3 knee{side * 0.06f, -0.14f, -0.3f};
        // In the car this is (±0.051, 0.15, -0.341), inside the nose, which is about 0.085 half
        // wide around height 0.145 there.
        const Vec3 foot{side * 0.06f, -0.2f, -0.46f};
        suit.append(makeCapsule(hip, knee, 0.042f, 10));
        suit.append(makeCapsule(knee, foot, 0.036f, 10));
        // The shoes join the glove mesh because they share its dark material.
        gloves.append(placed(makeBox({0.05f, 0.07f, 0.04f}), {side * 0.06f, -0.19f, -0.49f}));
    }
    model.addGeometryNode({{m.uniform, model.addMesh(suit)}, {m.gloves, model.addMesh(gloves)}},
                          "bloke_body", bloke);
}

// --- The paddle ---

void addPaddle(GdModel& model, std::uint16_t skin, std::uint16_t rubber, std::uint16_t darkMetal) {
    constexpr float kHalfWidth = 0.95f;
    constexpr float kBottom = 0.02f;
    constexpr float kTop = 0.38f;
    // The front bows towards the field (-z) in the middle.
    auto front = [](float x) {
        // A parabola: z is -0.09 in the middle, -0.075 at half the width and -0.03 at the ends.
        const float k = x / kHalfWidth;
        return -0.03f - 0.06f * (1.0f - k * k);
    };
    Mesh face = makeSurface(24, 24, [&](float s, float t) {
        // s runs around the section and starts at the middle of the front; t runs along the paddle
        // from -x to +x.
        const float phi = 2.0f * kPi * s;
        const float x = -kHalfWidth + 2.0f * kHalfWidth * t;
        const float y =
            0.5f * (kBottom + kTop) + 0.5f * (kTop - kBottom) * signedPower(std::sin(phi), 0.6f);
        // Runs from front(x) to 0.07 behind it, so the paddle keeps its thickness while it follows
        // the bow.
        const float z = front(x) + 0.035f - 0.035f * signedPower(std::cos(phi), 0.6f);
        SurfacePoint p;
        p.position = Vec3{x, y, z};
        p.u = t;
        // v depends on the height alone, with the top edge at V0 and the bottom at V1. Front and
        // back therefore show the same strip, and it closes without a seam where s wraps round.
        p.v = kSkinPaddleV0 + (kSkinPaddleV1 - kSkinPaddleV0) * (kTop - y) / (kTop - kBottom);
        return p;
    });
    // The face is a tube open at both ends. The end capsules, of radius 0.05, are centred in its
    // 0.07 thickness and cover the openings.
    Mesh bumpers;
    for (const float side : {-1.0f, 1.0f})
        bumpers.append(makeCapsule({side * kHalfWidth, kBottom + 0.03f, front(kHalfWidth) + 0.035f},
                                   {side * kHalfWidth, kTop - 0.03f, front(kHalfWidth) + 0.035f},
                                   0.05f, 12));
    // Along the bottom edge a rubber lip that meets the floor.
    bumpers.append(makeTube({-kHalfWidth, kBottom + 0.01f, -0.05f},
                            {kHalfWidth, kBottom + 0.01f, -0.05f}, 0.022f, 8));
    Mesh struts;
    for (const float x : {-0.22f, 0.22f})
        struts.append(box({0.05f, 0.07f, 0.14f}, {x, 0.2f, 0.06f}));

    // A root of its own, not a child of the car, so the paddle is placed independently of it.
    const std::uint16_t root = model.addTransformNode(kGdLocalTransformNode, Transform{}, "bat", 0);
    model.addGeometryNode({{rubber, model.addMesh(bumpers)},
                           {skin, model.addMesh(face)},
                           {darkMetal, model.addMesh(struts)}},
                          "bat_paddle", root);
    model.addExport(kBatExportBat, root);
}

std::uint16_t addPicture(GdModel& model, const EffectImage& image) {
    return model.addTexture(image.width, image.height, image.pixels.data());
}

// Returns a reference into the list, so the list must outlive its use. An unknown name silently
// yields the first picture, and the list must not be empty.
const EffectImage& pictureNamed(const std::vector<EffectImage>& pictures, const std::string& name) {
    for (const EffectImage& image : pictures)
        if (image.name == name)
            return image;
    return pictures.front();
}

// A polished surface: the chrome reflection through the environment mapper, tinted.
struct Reflection {
    std::uint16_t texture = 0;
    std::uint16_t mapper = 0;
};

Reflection addReflection(GdModel& model) {
    const std::vector<EffectImage> cars = makeCarPictures();
    // Braces evaluate from left to right, so the texture is added before the mapper. Each call
    // adds a new pair to the model; callers share one result between several materials.
    return {addPicture(model, pictureNamed(cars, "cars\\_car_env.png")), model.addEnvMapper()};
}

std::uint16_t chromeMaterial(GdModel& model, const Reflection& reflection, ColorRGBA colour) {
    return model.addMaterial(kChrome, colour, reflection.texture, reflection.mapper);
}

} // namespace

void addCarAndBatParts(GdModel& model) {
    const std::vector<EffectImage> cars = makeCarPictures();
    const std::vector<EffectImage> uniforms = makeUniformPictures();
    CarMaterials m;
    // The body starts in the red skin, which the game puts on at load as well.
    m.skin = model.addMaterial(kLitColour, 0xFFFFFFFF,
                               addPicture(model, pictureNamed(cars, "cars\\_car_red.png")));
    m.rubber = model.addMaterial(kLitColour, 0xFF1E1E22);
    // One reflection serves both the chrome and the visor, which differ in tint alone.
    const Reflection reflection = addReflection(model);
    m.chrome = chromeMaterial(model, reflection, 0xFFE0E4EA);
    m.darkMetal = model.addMaterial(kLitColour, 0xFF3A3E46);
    m.seat = model.addMaterial(kLitColour, 0xFF2C2A30);

    // Created before the chassis, body and driver, which take its id as their parent.
    const std::uint16_t car = model.addTransformNode(kGdLocalTransformNode, Transform{}, "car", 0);
    addChassis(model, m, car);
    addBody(model, m, car);

    // Added once and used by two materials, so helmet and uniform show the same picture.
    const std::uint16_t suitPicture =
        addPicture(model, pictureNamed(uniforms, "uniforms\\_uniform_red.png"));
    DriverMaterials d;
    d.helmet = model.addMaterial(kLitColour, 0xFFFFFFFF, suitPicture);
    d.visor = chromeMaterial(model, reflection, 0xFF404858);
    d.uniform = model.addMaterial(kLitColour, 0xFFFFFFFF, suitPicture);
    d.gloves = model.addMaterial(kLitColour, 0xFF202024);
    addDriver(model, d, car);
    model.addExport(kBatExportCar, car);

    // Passes on the car's own material ids, so the paddle wears the same skin material as the
    // body.
    addPaddle(model, m.skin, m.rubber, m.darkMetal);
}

void addWeaponParts(GdModel& model) {
    // These materials are shared by both weapons. Each weapon is a tree of its own whose arm
    // starts at the origin and reaches along +x, so the origin is where it attaches.
    const std::uint16_t arm = model.addMaterial(kLitColour, 0xFF4A4E58);
    const std::uint16_t chrome = chromeMaterial(model, addReflection(model), 0xFFD0D8E8);
    const std::uint16_t lens = model.addMaterial(kGlow, 0xFFFF4030);
    const std::uint16_t gunmetal = model.addMaterial(kLitColour, 0xFF2E3036);
    const std::uint16_t olive = model.addMaterial(kLitColour, 0xFF5A6A30);

    {
        Mesh limb = makeCapsule({0.0f, 0.0f, 0.0f}, {0.88f, 0.0f, 0.0f}, 0.055f, 10);
        limb.append(sphere(0.09f, {0.9f, 0.0f, 0.0f}));
        Mesh emitter = makeTube({1.0f, 0.0f, 0.25f}, {1.0f, 0.0f, -0.42f}, 0.085f, 14);
        // The rings go into the arm's mesh to take its material. Their inner radius, 0.077, is
        // below the barrel's 0.085, so they sit in its surface without a gap.
        for (const float z : {0.12f, -0.05f, -0.22f})
            limb.append(placed(makeTorus(0.095f, 0.018f, 14, 6), {1.0f, 0.0f, z}));
        // The glow reaches z -0.51, past the muzzle at -0.42, so it shows as a bulb at the
        // barrel's end.
        const Mesh glow = sphere(0.07f, {1.0f, 0.0f, -0.44f}, 12);
        const std::uint16_t root =
            model.addTransformNode(kGdLocalTransformNode, Transform{}, "car_laser", 0);
        model.addGeometryNode({{arm, model.addMesh(limb)},
                               {chrome, model.addMesh(emitter)},
                               {lens, model.addMesh(glow)}},
                              "car_laser_geometry", root);
        model.addExport(kBatExportLaser, root);
    }
    {
        Mesh limb = makeCapsule({0.0f, 0.0f, 0.0f}, {0.58f, 0.0f, 0.0f}, 0.055f, 10);
        Mesh gun = box({0.22f, 0.16f, 0.34f}, {0.7f, 0.0f, 0.02f});
        for (const float x : {0.65f, 0.75f}) {
            // The barrels start inside the gun's box, whose front is at z -0.15. The wider sleeves
            // below end 0.01 beyond them.
            gun.append(makeTube({x, 0.02f, -0.12f}, {x, 0.02f, -0.56f}, 0.026f, 10));
            gun.append(makeTube({x, 0.02f, -0.5f}, {x, 0.02f, -0.57f}, 0.036f, 10));
        }
        // Turned to lie along x. Its top at -0.05 reaches into the box, whose underside is at
        // -0.08.
        const Mesh drum =
            placed(makeCylinder(0.07f, 0.18f, 12), {0.7f, -0.12f, 0.08f}, rotationZ(-0.5f * kPi));
        const std::uint16_t root =
            model.addTransformNode(kGdLocalTransformNode, Transform{}, "car_gun", 0);
        model.addGeometryNode({{arm, model.addMesh(limb)},
                               {gunmetal, model.addMesh(gun)},
                               {olive, model.addMesh(drum)}},
                              "car_gun_geometry", root);
        model.addExport(kBatExportGun, root);
    }
}

void addCartPart(GdModel& model) {
    const std::uint16_t paint = model.addMaterial(kLitColour, 0xFFD83A2A);
    const std::uint16_t trim = model.addMaterial(kLitColour, 0xFFF0C848);
    const std::uint16_t wheel = model.addMaterial(kLitColour, 0xFF24242A);
    const std::uint16_t lamp = model.addMaterial(kGlow, 0xFFFFF0B0);

    // The tub around the ball (which sits at (0, -0.5, -0.3), radius 0.5): floor, sides, back and
    // a raised nose.
    Mesh tub = box({1.2f, 0.1f, 1.5f}, {0.0f, -1.0f, -0.12f});
    for (const float side : {-1.0f, 1.0f})
        tub.append(box({0.08f, 0.5f, 1.5f}, {side * 0.6f, -0.72f, -0.12f}));
    // The inner face is at z -0.82, while the ball reaches back to -0.8; a thicker or nearer wall
    // would cut into it.
    tub.append(box({1.28f, 0.54f, 0.08f}, {0.0f, -0.7f, -0.86f}));
    Mesh nose = placed(makeWedge({1.28f, 0.7f, 0.4f}), {0.0f, -0.62f, 0.52f});
    tub.append(nose);
    Mesh rims;
    for (const float side : {-1.0f, 1.0f})
        rims.append(
            makeTube({side * 0.61f, -0.46f, -0.88f}, {side * 0.61f, -0.46f, 0.34f}, 0.04f, 8));
    rims.append(makeTube({-0.64f, -0.43f, -0.88f}, {0.64f, -0.43f, -0.88f}, 0.04f, 8));
    // The wheels reach from -1.22 up to -0.98, so their tops sit in the floor, whose underside is
    // at -1.05.
    Mesh wheels;
    for (const float z : {-0.7f, 0.45f})
        for (const float side : {-1.0f, 1.0f})
            wheels.append(placed(makeCylinder(0.12f, 0.08f, 12), {side * 0.56f, -1.1f, z},
                                 rotationZ(-0.5f * kPi)));
    const Mesh light = sphere(0.07f, {0.0f, -0.55f, 0.73f}, 10);

    const std::uint16_t root =
        model.addTransformNode(kGdLocalTransformNode, Transform{}, "cart", 0);
    model.addGeometryNode({{paint, model.addMesh(tub)},
                           {trim, model.addMesh(rims)},
                           {wheel, model.addMesh(wheels)},
                           {lamp, model.addMesh(light)}},
                          "cart_geometry", root);
    model.addExport(kBatExportCart, root);
}

#include "tools/effectassets/parts/PlayModels.h"

#include "tools/meshlib/Mesh.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kLitColour = 0x11; // lit, material colour

std::uint32_t texel(float r, float g, float b) {
    auto byte = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | byte(b) << 16 | byte(g) << 8 | byte(r);
}

// A ball picture: warm gold with two bright bands around its equator and a darker pole cap.
std::vector<std::uint32_t> ballPixels() {
    std::vector<std::uint32_t> pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float v = (float(y) + 0.5f) / 64.0f;
            const float band = std::fabs(v - 0.5f) < 0.06f ? 1.0f : 0.0f;
            const float swirl = 0.5f + 0.5f * std::sin(float(x) / 64.0f * 6.2831853f * 3.0f +
                                                     v * 9.0f);
            const float r = 0.85f + 0.15f * band;
            const float g = 0.62f + 0.25f * band + 0.08f * swirl;
            const float b = 0.18f + 0.7f * band;
            pixels[std::size_t(y * 64 + x)] = texel(r, g, b);
        }
    return pixels;
}

// A sky picture for the environment-mapped dome: soft bands of cloud over a pale blue.
std::vector<std::uint32_t> skyPixels() {
    std::vector<std::uint32_t> pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float u = float(x) / 64.0f;
            const float v = float(y) / 64.0f;
            const float cloud = 0.5f + 0.25f * std::sin(6.2831853f * (2.0f * u + 0.3f * v)) +
                                0.25f * std::sin(6.2831853f * (3.0f * v - u));
            pixels[std::size_t(y * 64 + x)] =
                texel(0.35f + 0.5f * cloud, 0.45f + 0.45f * cloud, 0.75f + 0.25f * cloud);
        }
    return pixels;
}

// The colour of a power-up type's capsule: by group (ball size and mode, bat size, weapons,
// speed, shield and lives), lighter for the later members of a group.
ColorRGBA capsuleColour(int type) {
    static const ColorRGBA kColours[20] = {
        0xFFE04040, 0xFFE07030, 0xFFE0A030, 0xFFE0D040, 0xFFA0E040, 0xFF40E060, 0xFF40E0B0,
        0xFF40C0E0, 0xFF4080E0, 0xFF6050E0, 0xFF9050E0, 0xFFC050E0, 0xFFE050C0, 0xFFE05090,
        0xFFF0F0F0, 0xFFB0B0B0, 0xFF50F0F0, 0xFF3070A0, 0xFF60A0FF, 0xFFFF60A0};
    return kColours[type % 20];
}

} // namespace

void addShotAndBallModels(GdModel& model) {
    // The ball.
    const std::vector<std::uint32_t> ball = ballPixels();
    const std::uint16_t ballTexture = model.addTexture(64, 64, ball.data());
    const std::uint16_t ballMaterial = model.addMaterial(kLitColour, 0xFFFFFFFF, ballTexture);
    const std::uint16_t ballMesh = model.addMesh(makeSphere(1.0f, 24, 16));
    const std::uint16_t ballRoot = model.addTransformNode(kGdLocalTransformNode, Transform{}, "1", 0);
    model.addGeometryNode({{ballMaterial, ballMesh}}, "ball_mesh", ballRoot);
    model.addExport(kBallExport, ballRoot);

    // The missile: a white body with a red nose and fins, along +z.
    const std::uint16_t white = model.addMaterial(kLitColour, 0xFFE8E8F0);
    const std::uint16_t red = model.addMaterial(kLitColour, 0xFFD03020);
    Mesh body = makeCylinder(0.12f, 0.7f, 12);
    body.transform(rotationX(kPi / 2.0f), Vec3{0.0f, 0.0f, -0.1f});
    Mesh nose = makeCone(0.12f, 0.3f, 12);
    nose.transform(rotationX(kPi / 2.0f), Vec3{0.0f, 0.0f, 0.4f});
    Mesh fins = makeBox(Vec3{0.5f, 0.04f, 0.15f});
    fins.transform(Mat3{}, Vec3{0.0f, 0.0f, -0.4f});
    Mesh upright = makeBox(Vec3{0.04f, 0.5f, 0.15f});
    upright.transform(Mat3{}, Vec3{0.0f, 0.0f, -0.4f});
    fins.append(upright);
    const std::uint16_t missileRoot =
        model.addTransformNode(kGdLocalTransformNode, Transform{}, "missile", 0);
    model.addGeometryNode({{white, model.addMesh(body)},
                           {red, model.addMesh(nose)},
                           {red, model.addMesh(fins)}},
                          "missile_mesh", missileRoot);
    model.addExport(kMissileExport, missileRoot);

    // The bullet: a small brass slug along +z.
    const std::uint16_t brass = model.addMaterial(kLitColour, 0xFFE0B050);
    Mesh slug = makeSphere(0.25f, 10, 6);
    slug.transform(Mat3{}, Vec3{}, Vec3{0.6f, 0.6f, 1.0f});
    const std::uint16_t bulletRoot =
        model.addTransformNode(kGdLocalTransformNode, Transform{}, "bullet", 0);
    model.addGeometryNode({{brass, model.addMesh(slug)}}, "bullet_mesh", bulletRoot);
    model.addExport(kBulletExport, bulletRoot);
}

void addSkyAndCapsuleModels(GdModel& model) {
    // The sky dome.
    const std::vector<std::uint32_t> sky = skyPixels();
    const std::uint16_t skyTexture = model.addTexture(64, 64, sky.data());
    const std::uint16_t skyMaterial = model.addMaterial(0x10, 0xFFFFFFFF, skyTexture);
    const std::uint16_t skyRoot = model.addTransformNode(kGdLocalTransformNode, Transform{}, "sky", 0);
    model.addGeometryNode({{skyMaterial, model.addMesh(makeSphere(1.0f, 24, 12))}}, "sky_mesh",
                          skyRoot);
    model.addExport(kSkyExport, skyRoot);

    // The capsules: a coloured pill with a white band around its middle. A capsule's position is
    // the bottom of the pill (it comes to rest at height 0), so the pill lies one radius up.
    constexpr float kPillRadius = 0.22f;
    Mesh pill = makeCylinder(kPillRadius, 0.76f, 16);
    pill.transform(rotationZ(kPi / 2.0f), Vec3{0.0f, kPillRadius, 0.0f});
    for (float end : {-0.38f, 0.38f}) {
        Mesh cap = makeSphere(kPillRadius, 16, 8);
        cap.transform(Mat3{}, Vec3{end, kPillRadius, 0.0f});
        pill.append(cap);
    }
    const std::uint16_t pillMesh = model.addMesh(pill);
    Mesh band = makeCylinder(0.235f, 0.16f, 16);
    band.transform(rotationZ(kPi / 2.0f), Vec3{0.0f, kPillRadius, 0.0f});
    const std::uint16_t bandMesh = model.addMesh(band);
    const std::uint16_t bandMaterial = model.addMaterial(kLitColour, 0xFFF8F8F8);
    for (int type = 0; type < 20; ++type) {
        const std::uint16_t colour = model.addMaterial(kLitColour, capsuleColour(type));
        const std::uint16_t root = model.addTransformNode(
            kGdLocalTransformNode, Transform{}, "capsule_" + std::to_string(type), 0);
        model.addGeometryNode({{colour, pillMesh}, {bandMaterial, bandMesh}},
                              "capsule_mesh_" + std::to_string(type), root);
        model.addExport(std::uint16_t(kFirstCapsuleExport + type), root);
    }
}

GdModel makePlayModels() {
    GdModel model;
    addShotAndBallModels(model);
    addSkyAndCapsuleModels(model);
    return model;
}

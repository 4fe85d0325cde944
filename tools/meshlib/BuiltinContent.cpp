/*
 * Builds sample content in code instead of reading it from files: a wipe shape, two pixel
 * patterns, a test model and a camera path. makeTestModel uses both patterns as textures and puts
 * together materials, meshes, a node tree, exports and one morph animation. Its parts refer to
 * each other by the ids that the model's add calls return, so whatever is referred to must be
 * added first.
 */
#include "tools/meshlib/BuiltinContent.h"

namespace {

// Bytes R, G, B, A in memory as one word on this little-endian machine.
std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
    // Each channel must lie in 0..255, or its high bits spill into the next one. rgba(240, 140,
    // 30) gives 0xFF1E8CF0, stored as the bytes F0 8C 1E FF.
    return r | g << 8 | b << 16 | a << 24;
}

Transform placed(float x, float y, float z) {
    Transform t;
    t.translation = {x, y, z};
    return t;
}

} // namespace

std::vector<Shape2DRecord> makeWipeShapes() { return {makeIrisShape(64, 0.5f, 2.0f)}; }

// Squares are 8 pixels wide, stored row by row. Pixel (8, 0) has the sum 1 and is orange; pixel
// (8, 8) has the sum 2 and is blue again.
std::vector<std::uint32_t> makeCheckerPixels(int size) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool odd = ((x / 8) + (y / 8)) % 2 != 0;
            pixels[static_cast<std::size_t>(y) * size + x] =
                odd ? rgba(240, 140, 30) : rgba(40, 80, 200);
        }
    }
    return pixels;
}

// Red grows along x and blue along y, over a constant green. The size must be at least 2, because
// size - 1 is the divisor.
std::vector<std::uint32_t> makeRampPixels(int size) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Multiplying before the integer division keeps the steps: for size 32, x = 16 gives
            // 4080 / 31 = 131 and x = 31 gives exactly 255.
            const auto r = static_cast<std::uint32_t>(255 * x / (size - 1));
            const auto b = static_cast<std::uint32_t>(255 * y / (size - 1));
            pixels[static_cast<std::size_t>(y) * size + x] = rgba(r, 200, b);
        }
    }
    return pixels;
}

GdModel makeTestModel() {
    GdModel model;
    const std::vector<std::uint32_t> checker = makeCheckerPixels(64);
    const std::vector<std::uint32_t> ramp = makeRampPixels(32);
    const std::uint16_t checkerTexture = model.addTexture(64, 64, checker.data());
    const std::uint16_t rampTexture = model.addTexture(32, 32, ramp.data());
    const std::uint16_t envMapper = model.addEnvMapper();

    const std::uint16_t litChecker = model.addMaterial(0x01, 0xFFFFFFFF, checkerTexture);
    const std::uint16_t litRed = model.addMaterial(0x11, 0xFFD04020);
    const std::uint16_t envRamp = model.addMaterial(0x41, 0xFFFFFFFF, rampTexture, envMapper);
    const std::uint16_t litGreen = model.addMaterial(0x11, 0xFF30B040);
    // Filled in by hand, with specular values that the addMaterial calls above do not pass. The id
    // is the list's size plus one, so it has to be taken before the push_back: with four materials
    // present it is 5.
    GdMaterial door;
    door.id = static_cast<std::uint16_t>(model.materials.size() + 1);
    door.textureId = rampTexture;
    door.flags = 0x801;
    door.colour = 0xFFFFFFFF;
    door.specularColour = 0xFFFFFFFF;
    door.specularByte = 128;
    model.materials.push_back(door);

    const std::uint16_t box = model.addMesh(makeBox({1.2f, 1.2f, 1.2f}));
    const std::uint16_t wedge = model.addMesh(makeWedge({1.2f, 1.2f, 1.2f}));
    const std::uint16_t cylinder = model.addMesh(makeCylinder(0.6f, 1.2f, 24));
    const std::uint16_t sphere = model.addMesh(makeSphere(0.7f, 24, 12));
    const std::uint16_t cone = model.addMesh(makeCone(0.6f, 1.2f, 24));

    const std::uint16_t root = model.addTransformNode(kGdTransformNode, Transform{}, "testmodel", 0);
    struct Part {
        const char* name;
        Vec3 at;
        float yaw; // radians about the vertical axis
        std::uint16_t material;
        std::uint16_t primitive;
    };
    // The wedge turns its slope towards a viewer in front (at -z).
    const Part parts[] = {{"box", {-3.0f, 0.0f, 0.0f}, 0.6f, litChecker, box},
                          {"wedge", {-1.0f, 0.0f, 0.0f}, kPi + 0.4f, litRed, wedge},
                          {"cylinder", {1.0f, 0.0f, 0.0f}, 0.0f, litGreen, cylinder},
                          {"sphere", {3.0f, 0.0f, 0.0f}, 0.0f, envRamp, sphere},
                          {"cone", {0.0f, 1.6f, 0.0f}, 0.0f, litRed, cone}};
    for (const Part& part : parts) {
        Transform t = placed(part.at.x, part.at.y, part.at.z);
        mat3RotationY(t.rotation, part.yaw);
        // Each part gets two nodes: a named holder that carries the place and the turn, and an
        // unnamed geometry node below it. Moving the holder thus moves the shape.
        const std::uint16_t holder =
            model.addTransformNode(kGdLocalTransformNode, t, part.name, root);
        model.addGeometryNode({{part.material, part.primitive}}, "", holder);
    }

    // The hut: a frame (two posts and a lintel) and a door panel that rolls up.
    Mesh frame;
    // The posts cover x 0.8..1.0 on either side, which leaves an opening 1.6 wide, the width of
    // the door panel. The lintel's underside at y = 1.0 meets their tops.
    for (const float x : {-0.9f, 0.9f}) {
        Mesh post = makeBox({0.2f, 2.0f, 0.3f});
        post.transform(Mat3{}, {x, 0.0f, 0.0f});
        frame.append(post);
    }
    Mesh lintel = makeBox({2.0f, 0.2f, 0.3f});
    lintel.transform(Mat3{}, {0.0f, 1.1f, 0.0f});
    frame.append(lintel);
    const std::uint16_t frameMesh = model.addMesh(frame);
    const Mesh panel = makeBox({1.6f, 2.0f, 0.1f});
    // The panel is a primitive of its own, of the morph kind, because its vertices move while the
    // frame's stay put.
    const std::uint16_t doorMesh = model.addMesh(panel, kGdMorphTriangleList);
    const std::uint16_t hut = model.addTransformNode(kGdTransformNode, Transform{}, "hut", 0);
    model.addGeometryNode({{litChecker, frameMesh}, {door.id, doorMesh}}, "door", hut);

    model.addExport(kTestModelExport, root);
    model.addExport(kTestHutExport, hut);

    // Opening moves every bottom vertex of the panel up to just below the lintel.
    GdAnimation animation;
    animation.id = 1;
    animation.type = 1;
    // A reference into animation, so everything below fills the animation in place.
    GdMorphClip& clip = animation.clip;
    clip.targetSetName = "doorset";
    clip.primitiveIds = {doorMesh};
    GdMorphTarget open;
    open.name = "open";
    GdDeltaSet deltas;
    deltas.bufferIndex = 0;
    // Deltas name vertices by their index in panel, so the panel must keep the vertex order it was
    // added with. Bottom vertices go from y = -1.0 to 0.9, just under the lintel at 1.0; top
    // vertices get no delta and stay.
    for (std::size_t i = 0; i < panel.vertices.size(); ++i) {
        if (panel.vertices[i].position.y < 0.0f) {
            deltas.deltas.push_back({static_cast<std::uint16_t>(i), {0.0f, 1.9f, 0.0f}});
        }
    }
    open.deltaSets.push_back(deltas);
    clip.targets.push_back(open);
    GdChannel channel;
    channel.name = "door";
    channel.secondName = "hut";
    channel.rate = 10;
    channel.length = 20;
    // The weight runs from 0 to 1 over the whole channel: the last key sits at 20, the same as
    // channel.length, so the two have to change together.
    channel.tracks.push_back({0, {{0, 0.0f}, {20, 1.0f}}});
    clip.channels.push_back(channel);
    // push_back copies the animation, so it comes last; later changes through clip would not reach
    // the model.
    model.animations.push_back(animation);
    return model;
}

// Six keys, k0 to k5, that share one target, so the camera is aimed at the same point from each of
// them. Positions and tangents are paired by index: both arrays need as many entries as the loop
// counts. Key k2 at (0, 4, -10), for example, has the tangent (3, 0, 0), which points along +x
// towards the side where k3 lies.
std::vector<GcpKey> makeTestCameraPath() {
    std::vector<GcpKey> keys;
    const Vec3 centre{0.0f, 0.5f, 0.0f};
    const Vec3 positions[] = {{-12, 4, -12}, {-8, 3, -8}, {0, 4, -10},
                              {8, 3, -8},    {10, 5, 0},  {8, 6, 8}};
    const Vec3 tangents[] = {{1, 0, 0},  {2, 0, -1}, {3, 0, 0},
                             {2, 0, 2},  {0, 1, 3},  {-2, 0, 2}};
    for (int i = 0; i < 6; ++i) {
        GcpKey key;
        key.name = std::string("k").append(std::to_string(i));
        key.position = positions[i];
        key.tangent = tangents[i];
        key.target = centre;
        keys.push_back(key);
    }
    return keys;
}

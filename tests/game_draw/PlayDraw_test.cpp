// One frame of play drawn through the OpenGL backend offscreen: a code-built field of blocks
// with balls and their trails, falling capsules with their glows, bursts, ring flashes, the
// shield beam, debris, sparks, rings and streaks, shadows, the rippling sea and the layered sky,
// against its reference picture.
#include "core/PixelImage.h"
#include "core/Random.h"
#include "core/Stream.h"
#include "game/Ball.h"
#include "game/BlockHulls.h"
#include "game/Capsule.h"
#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/PlayCatalogue.h"
#include "game/PlayField.h"
#include "game/PlaySeams.h"
#include "game/PowerUp.h"
#include "game/Sky.h"
#include "game/Water.h"
#include "level/draw/ElementDrawing.h"
#include "platform/GameLoop.h"
#include "platform/ManualClock.h"
#include "platform/Renderer.h"
#include "render/Texture.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/Model.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "scene/VertexBuffer.h"
#include "tools/golden_support/Golden.h"
#include "tools/effectassets/parts/EffectImages.h"
#include "tools/effectassets/parts/PlayModels.h"
#include "tools/probe_support/Divergence.h"
#include "tools/probe_support/ProbeRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// A ball that stays where it is put.
class StillBall final : public Ball {
public:
    StillBall() : Ball(0.25f) {}
    int update(float) override { return 1; }
};

Ref<ModelTexture> textureOf(const EffectImage& source) {
    PixelImage image;
    image.width = std::uint32_t(source.width);
    image.height = std::uint32_t(source.height);
    image.pixels = std::make_unique<std::uint32_t[]>(source.pixels.size());
    for (std::size_t i = 0; i < source.pixels.size(); ++i)
        image.pixels[i] = source.pixels[i];
    image.flags = PixelImage::kFlagTranslucent;
    Ref<ModelTexture> texture(new ModelTexture);
    texture->setImage(image);
    return texture;
}

// Where the frame's scenery goes: none (the golden frame); queued after a sky drawn first; or
// the play screen's way, the sky drawn behind the scenery's opaque surfaces and under its
// blended ones.
enum class Scenery { None, SkyFirst, SkyBehind };

class PlayFrame {
public:
    explicit PlayFrame(Scenery scenery) : m_scenery(scenery) {
        // Shared effect meshes made by earlier tests without a device have no buffers: made
        // again here, from the generator's start.
        releaseEffectResources();
        resetEffectRandom();
        for (const EffectImage& image : makeEffectImages())
            m_textures[image.name] = textureOf(image);
        EffectResources::setRainbowTexture(m_textures["images\\rainbow.png"].get());

        // The generator's models: ball, capsules and the sky dome.
        const std::vector<std::uint8_t> bytes = writeGd(makePlayModels());
        MemoryStream stream(bytes.data(), 0, int(bytes.size()));
        m_models = readModelSet(stream);
        SceneNode* const ball = m_models ? m_models->findMesh("1") : nullptr;
        const GeometryNode* ballGeometry =
            ball && ball->firstChild && ball->firstChild->typeId() == kNodeGeometry
                ? static_cast<const GeometryNode*>(ball->firstChild)
                : nullptr;

        PlayDrawResources resources;
        resources.debris = texture("images\\debris.png");
        resources.explode = texture("images\\explode.png");
        resources.laserRing = texture("images\\laser_ring.png");
        resources.rainbow = texture("images\\rainbow.png");
        resources.shadowRound = texture("images\\shadow_rnd.png");
        resources.shadowSquare = texture("images\\shadow_sq.png");
        resources.shadowTriangle = texture("images\\shadow_tri.png");
        resources.ballModel = ball;
        resources.ballMaterial = ballGeometry ? ballGeometry->item(0).material : nullptr;
        for (int type = 0; type < 20 && m_models; ++type)
            resources.capsuleModels[type] =
                m_models->findMesh(("capsule_" + std::to_string(type)).c_str());
        setPlayDrawResources(resources);

        // The layered sky.
        setBackdropModels(m_models ? m_models->findMesh("sky") : nullptr, nullptr);
        initBackdrop();
        setBackdropMode(0);
        setDrawCapabilityLevel(2);

        m_water.build(31, 31, m_textures["images\\water.png"].get(), kWaterThemeSea, 2);
        m_water.reset(kWaterThemeSea, 2);
        for (int i = 0; i < 40; ++i) {
            m_water.drop(-3.0f + 0.1f * float(i), 1.0f);
            m_water.step(kWaterThemeSea, 2);
        }

        PlaySeams seams;
        seams.effects = &m_effects;
        seams.drawing = &m_drawing;
        setPlaySeams(seams);
        buildField();
        if (ballGeometry)
            buildScenery(*ballGeometry->item(0).primitive);
    }

    ~PlayFrame() {
        m_field.clear();
        setShield(false);
        deleteAllEffects();
        setPlaySeams(PlaySeams{});
        setPlayDrawResources(PlayDrawResources{});
        releaseBackdrop();
        m_water.free();
        releaseEffectResources();
        freeBuiltInBlockDrawing();
        resetLights();
    }

    void draw() {
        resetDrawState(ClipRect{});
        clearLightSets();
        setAmbientLight(0xFF505058);
        addLight(&m_key, 0);
        addLight(&m_fill, 0);
        begin3DView(nullptr, 0xFF000000, kClearColor | kClearDepth);
        pushCamera(&m_camera);
        // The play screen's order: sky and scenery, shadows, solid objects, water, transparent
        // effects.
        if (m_scenery == Scenery::SkyBehind) {
            m_sceneryRoot->draw(kDrawQueue);
            RenderQueue::flushOpaque();
            drawBackdropBehind();
            RenderQueue::flushHeld();
        } else {
            drawBackdrop();
            if (m_scenery == Scenery::SkyFirst) {
                m_sceneryRoot->draw(kDrawQueue);
                RenderQueue::flushFrame();
            }
        }
        m_field.drawShadows();
        m_field.drawSolid();
        m_water.draw(kWaterThemeSea);
        RenderQueue::flushFrame();
        m_field.drawEffects();
        flush3DView();
        return2DView();
    }

private:
    Texture* texture(const char* name) { return m_textures[name]->texture(); }

    // Scenery as a theme brings it, made of the ball's unit sphere: an opaque hill behind the
    // field that leaves the sky in the corners, a blended veil and an additive glow each partly
    // over the hill, the sky and the blocks.
    void buildScenery(Primitive& sphere) {
        m_sceneryRoot.reset(new SceneNode);
        struct Piece {
            std::uint32_t flags;
            ColorRGBA colour;
            Vec3 at;
            float radius;
        };
        const Piece pieces[] = {
            {kMaterialLit | kMaterialColour, 0xFF40A040u, {0.0f, -30.0f, 60.0f}, 25.0f},
            {kMaterialBlended | kMaterialColour, 0x80FFE040u, {-12.0f, 0.0f, 40.0f}, 8.0f},
            {kMaterialBlended | kMaterialAdditive | kMaterialColour, 0x8040FFFFu,
             {12.0f, 2.0f, 30.0f}, 5.0f},
        };
        for (const Piece& piece : pieces) {
            Ref<RenderMaterial> material(new RenderMaterial);
            material->flags = piece.flags;
            material->colour = piece.colour;
            TransformNode* const node = new TransformNode;
            node->transform.translation = piece.at;
            node->transform.scale = Vec3{piece.radius, piece.radius, piece.radius};
            GeometryNode* const geometry = new GeometryNode;
            geometry->addItem(material.get(), &sphere);
            node->appendChild(geometry);
            m_sceneryRoot->appendChild(node);
        }
    }

    void addBlock(const PlayBlockType* type, std::uint16_t materialId, const Vec3& at,
                  const Vec3& size, float heading) {
        std::unique_ptr<BlockBody> body =
            placeBlockBody(*type->hull, size.x, size.y, size.z, heading, false);
        body->blockType = type;
        m_materials.push_back(std::make_unique<PlayBlockMaterial>());
        m_materials.back()->id = materialId;
        body->material = m_materials.back().get();
        body->position = at;
        body->restHeight = at.y;
        body->setHeading(heading);
        body->tint = kNoBlockTint;
        m_field.addBlock(std::move(body));
    }

    void buildField() {
        m_catalogue.addBlockType(1, 1, 0, {}, {}, false);
        m_catalogue.addBlockType(2, 0, 0, {}, {}, true);
        const PlayBlockType* box = m_catalogue.blockTypeById(1);
        // Two rows of bricks at the back, a low wall on the left, a turned pair on the right.
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 7; ++i)
                addBlock(box, std::uint16_t(1 + (i + row) % 4),
                         Vec3{-6.0f + 2.0f * float(i), 0.8f * float(row), 5.0f},
                         Vec3{1.8f, 0.75f, 0.9f}, 0.0f);
        for (int i = 0; i < 4; ++i)
            addBlock(box, 5, Vec3{-5.5f, 0.0f, -2.0f + 1.1f * float(i)}, Vec3{1.0f, 1.0f, 1.0f},
                     0.0f);
        addBlock(box, 6, Vec3{4.5f, 0.0f, 0.5f}, Vec3{2.0f, 0.6f, 1.0f}, 30.0f);
        addBlock(box, 7, Vec3{4.0f, 0.6f, 1.0f}, Vec3{1.2f, 0.6f, 1.2f}, -20.0f);

        // Balls with their trails.
        const Vec3 ballAt[2] = {{-1.5f, 1.2f, 0.5f}, {2.0f, 0.6f, -3.0f}};
        const Vec3 ballFrom[2] = {{-4.0f, 0.4f, -3.0f}, {-1.0f, 2.4f, -5.5f}};
        for (int b = 0; b < 2; ++b) {
            auto ball = std::make_unique<StillBall>();
            ball->position = ballAt[b];
            for (int i = 0; i < 16; ++i) {
                const float t = float(i) / 15.0f;
                Vec3 p = vec3Add(vec3Scaled(ballFrom[b], 1.0f - t), vec3Scaled(ballAt[b], t));
                p.y += 0.4f * std::sin(t * 3.0f);
                ball->trail.push(p);
            }
            m_field.addBall(std::move(ball));
        }

        // Capsules with glows, one still high, one bouncing.
        m_field.addCapsule(std::make_unique<PowerUpCapsule>(0, Vec3{0.5f, 1.6f, 1.5f}));
        m_field.addCapsule(std::make_unique<PowerUpCapsule>(8, Vec3{-3.0f, 0.35f, -4.0f}));

        // Effects part-way through their lives.
        new BurstEffect(Vec3{-2.0f, 1.2f, 5.0f}, 0xFFFF8030u, 1.1f);
        new BurstEffect(Vec3{3.0f, 0.5f, 5.0f}, 0xFF2060FFu, 0.9f);
        new RingFlashEffect(Vec3{4.5f, 0.6f, 0.5f}, 1.0f);
        setShield(true);
        for (int i = 0; i < 10; ++i)
            m_field.update(0.012f);

        // Particles.
        for (int i = 0; i < 24; ++i) {
            Particle p;
            const float a = float(i) * 0.7f;
            p.position = Vec3{-2.0f + std::cos(a) * 1.2f, 0.3f + 0.08f * float(i % 7),
                              4.0f + std::sin(a) * 0.8f};
            p.velocity = Vec3{std::cos(a) * 2.0f, 2.0f, std::sin(a) * 1.5f};
            p.size = 0.18f;
            p.life = 1.5f;
            p.colour = (i % 3 == 0) ? 0xFFFFA050u : (i % 3 == 1 ? 0xFFE0E0E0u : 0xFF80C0FFu);
            m_field.debrisParticles.add(p);
        }
        for (int i = 0; i < 8; ++i) {
            Particle p;
            p.position = Vec3{3.0f + 0.2f * float(i % 3), 0.8f + 0.15f * float(i), 4.4f};
            p.velocity = Vec3{0.0f, 0.3f, 0.0f};
            p.size = 0.6f;
            p.life = 0.6f + 0.1f * float(i);
            p.colour = 0xC0FFFFFFu;
            m_field.explosionParticles.add(p);
        }
        for (int i = 0; i < 6; ++i) {
            Particle p;
            p.position = Vec3{1.0f + 0.3f * float(i), 1.0f, -1.0f + 0.5f * float(i)};
            p.velocity = Vec3{0.0f, 0.5f, 1.0f};
            p.size = 0.3f;
            p.life = 1.0f;
            p.colour = 0xFFFF6020u;
            m_field.fireParticles.add(p);
        }
        Particle ring;
        ring.position = Vec3{-1.5f, 1.2f, 0.5f};
        ring.size = 0.35f;
        ring.life = 1.0f;
        ring.colour = 0xFF60FFFFu;
        m_field.ringParticles.add(ring);
        for (int i = 0; i < 3; ++i) {
            Particle streak;
            streak.position = Vec3{-0.6f + 0.6f * float(i), 0.4f, -6.5f};
            streak.velocity = Vec3{0.0f, 0.0f, 6.0f};
            streak.life = 1.2f;
            streak.colour = 0xFFFFFFFFu;
            m_field.streakParticles.add(streak);
        }
        for (int i = 0; i < 12; ++i)
            m_field.update(0.016f);

        // The play camera's lens: 30 degrees, near plane 8 (the sky is drawn with a near plane
        // of 1, so its depths lie behind everything the play camera sees).
        m_camera.fov = 0.52358335f;
        m_camera.nearClip = 8.0f;
        m_camera.setViewport(0, 0, 800, 600);
        // Behind and above the bat line, looking down at the middle of the field: rows right,
        // up, forward.
        const Vec3 eye{0.0f, 15.0f, -25.0f};
        lookAtBasis(m_camera.transform.rotation, Vec3{0.0f, 0.0f, 1.0f}, eye,
                    Vec3{0.0f, 1.0f, 0.0f});
        m_camera.transform.translation = eye;

        m_key.red = 1.0f;
        m_key.green = 0.95f;
        m_key.blue = 0.85f;
        m_key.specularFactor = 0.6f;
        m_key.setDirection(0.4f, -0.8f, 0.5f);
        m_fill.red = 0.25f;
        m_fill.green = 0.3f;
        m_fill.blue = 0.45f;
        m_fill.setDirection(-0.6f, -0.2f, -0.4f);
    }

    std::map<std::string, Ref<ModelTexture>> m_textures;
    std::unique_ptr<ModelSet> m_models;
    WaterSurface m_water;
    GamePlayEffects m_effects;
    GamePlayDrawing m_drawing;
    HullCatalogue m_catalogue;
    std::vector<std::unique_ptr<PlayBlockMaterial>> m_materials;
    PlayField m_field;
    Camera m_camera;
    DirectionalLight m_key;
    DirectionalLight m_fill;
    Scenery m_scenery;
    Ref<SceneNode> m_sceneryRoot;
};

bool renderPlayFrame(ProbeBackend backend, golden::Image& out, std::string& error,
                     Scenery scenery = Scenery::None) {
    ManualClock clock;
    // The scrolling noise of the effects is placed by the running millisecond total, the field's
    // bursts by the gameplay generator: each frame starts both afresh, so that a second frame
    // drawn in the same process is the same picture.
    gMsTotal = 0;
    resetRand15();
    const std::unique_ptr<Renderer> made = makeProbeRenderer(backend, nullptr, error);
    if (!made) {
        return false;
    }
    Renderer& renderer = *made;
    bool ok = true;
    {
        PlayFrame frame(scenery);
        for (int step = 0; step < 2 && ok; ++step) {
            clock.advanceMs(250);
            renderer.endFrame();
            if (!renderer.beginFrame(nullptr, 0xFF000000, kClearDepth)) {
                error = "cannot begin a frame";
                ok = false;
                break;
            }
            renderer.clearFrame(nullptr, 0xFF000000, kClearDepth);
            renderer.begin2D();
            frame.draw();
        }
        if (ok) {
            renderer.endFrame();
            std::unique_ptr<Texture> grab(createTexture(800, 600, nullptr));
            if (!grab || !renderer.beginFrame(nullptr, 0xFF000000, kClearDepth) ||
                renderer.grabFrame(grab.get()) != 1) {
                error = "cannot grab the frame";
                ok = false;
            } else {
                out = golden::fromPixels(grab->pixels, 800, 600, 800);
            }
            renderer.endFrame();
        }
    }
    renderer.releaseDevice();
    return ok;
}

TEST(PlayDrawGolden, AFrameOfPlayMatchesItsGolden) {
    golden::Image image;
    std::string error;
    ASSERT_TRUE(renderPlayFrame(ProbeBackend::OpenGL, image, error)) << error;
    // Not an empty frame: plenty of distinct colours.
    std::map<std::uint32_t, int> colours;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4 * 97)
        ++colours[std::uint32_t(image.rgba[i]) << 16 | std::uint32_t(image.rgba[i + 1]) << 8 |
                  image.rgba[i + 2]];
    EXPECT_GT(colours.size(), 200u);
    std::string message;
    EXPECT_TRUE(
        golden::checkGolden(TW_SOURCE_DIR "/tests/golden/play_frame.png", image, ".", message))
        << message;
}

// The same frame through the Direct3D 8 renderer, against the OpenGL golden with the backends'
// known differences left out and named.
TEST(PlayDrawGolden, AFrameOfPlayThroughDirect3D8MatchesTheOpenGLGolden) {
    golden::Image image;
    std::string error;
    ASSERT_TRUE(renderPlayFrame(ProbeBackend::Direct3D8, image, error)) << error;
    std::string message;
    EXPECT_TRUE(checkDirect3D8AgainstGolden(
        "play_frame", TW_SOURCE_DIR "/tests/golden/play_frame.png", image, ".", message))
        << message;
}

// The sky drawn behind the scenery's opaque surfaces shades only what they leave uncovered; the
// frame must be the one the sky drawn first gives, pixel for pixel, through either backend.
TEST(PlayDrawGolden, TheSkyBehindTheSceneryGivesTheFrameOfTheSkyDrawnFirst) {
    golden::Image bare;
    std::string error;
    ASSERT_TRUE(renderPlayFrame(ProbeBackend::OpenGL, bare, error)) << error;
    for (const ProbeBackend backend : {ProbeBackend::OpenGL, ProbeBackend::Direct3D8}) {
        const char* const name = backend == ProbeBackend::OpenGL ? "OpenGL" : "Direct3D 8";
        golden::Image first;
        golden::Image behind;
        ASSERT_TRUE(renderPlayFrame(backend, first, error, Scenery::SkyFirst)) << error;
        ASSERT_TRUE(renderPlayFrame(backend, behind, error, Scenery::SkyBehind)) << error;
        ASSERT_EQ(first.rgba.size(), behind.rgba.size()) << name;
        ASSERT_EQ(first.rgba.size(), bare.rgba.size()) << name;
        std::size_t differing = 0;
        std::size_t sceneryShown = 0;
        for (std::size_t i = 0; i < first.rgba.size(); i += 4) {
            if (std::memcmp(&first.rgba[i], &behind.rgba[i], 4) != 0)
                ++differing;
            if (std::memcmp(&first.rgba[i], &bare.rgba[i], 4) != 0)
                ++sceneryShown;
        }
        EXPECT_EQ(differing, 0u) << name;
        // The fixture shows what it is for: the scenery covers much of the frame, and the sky
        // still shows in the top corners.
        EXPECT_GT(sceneryShown, first.rgba.size() / 4 / 10) << name;
        for (const std::size_t corner : {std::size_t(0), std::size_t(799) * 4}) {
            EXPECT_EQ(std::memcmp(&first.rgba[corner], &bare.rgba[corner], 4), 0) << name;
        }
    }
}

} // namespace

// The bat's car as drawing poses it (weapon mounts, paddle, driver and head, held balls, catch
// fan) on a car tree built in code, and the material each new ball takes.
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/EffectDrawing.h"
#include "game/PlaySeams.h"
#include "game/PowerUp.h"
#include "level/Level.h"
#include "scene/Camera.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "tools/recording_renderer/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDegrees = kPi / 180.0f;

class BankShell final : public PlayShell {
public:
    int playerBank() const override { return bank; }
    int bank = -1;
};

// Fans and flashes started by the bat, recording where the fan was put.
class FanEffects final : public PlayEffects {
public:
    class Fan final : public PlayEffectHandle {
    public:
        explicit Fan(FanEffects& owner) : m_owner(owner) {}
        void moveTo(const Vec3& at) override { m_owner.fanAt = at; }
        void orient(const Mat3& rotation) override { m_owner.fanRotation = rotation; }

    private:
        FanEffects& m_owner;
    };
    std::unique_ptr<PlayEffectHandle> startCatchFan() override {
        return std::make_unique<Fan>(*this);
    }
    void startBurst(const Vec3&, ColorRGBA, float) override {}
    void startRingFlash(const Vec3&, float) override {}
    std::unique_ptr<HutDoorwayEffect> startDoorway(const Vec3&, const Vec3&, float) override {
        return nullptr;
    }
    void updateParticles(PlayField&, float) override {}
    void updateAllEffects(float) override {}
    void deleteAllEffects() override {}

    Vec3 fanAt;
    Mat3 fanRotation;
};

// The car as the loader leaves it: chassis, body, the driver with his head, the three weapon
// mounts and the paddle, every one a child of the car.
struct CarTree {
    CarTree() {
        car = retainRef(new LocalTransformNode);
        car->appendChild(new SceneNode);
        car->appendChild(new SceneNode);
        driver = new LocalTransformNode;
        driver->transform.translation = Vec3{0.0f, 0.32f, 0.05f};
        driver->transform.scale = Vec3{0.85f, 0.85f, 0.85f};
        head = new LocalTransformNode;
        head->transform.translation = Vec3{0.0f, 0.25f, 0.0f};
        driver->appendChild(head);
        car->appendChild(driver);
        for (LocalTransformNode** mount : {&laser, &gun, &missile}) {
            *mount = new LocalTransformNode;
            (*mount)->appendChild(new SceneNode);
            car->appendChild(*mount);
        }
        paddle = new LocalTransformNode;
        car->appendChild(paddle);

        PlayDrawResources resources;
        resources.carModel = car;
        resources.batModel = paddle;
        resources.driverModel = driver;
        resources.laserMount = laser;
        resources.gunMount = gun;
        resources.missileMount = missile;
        setPlayDrawResources(resources);
        gCameraStack = &camera;
    }
    ~CarTree() {
        RenderQueue::flushFrame();
        setPlayDrawResources(PlayDrawResources{});
        gCameraStack = nullptr;
        releaseRef(car);
    }

    RecordingRenderer renderer;
    Camera camera;
    LocalTransformNode* car = nullptr; // one reference; the car holds the others
    LocalTransformNode* driver = nullptr;
    LocalTransformNode* head = nullptr;
    LocalTransformNode* laser = nullptr;
    LocalTransformNode* gun = nullptr;
    LocalTransformNode* missile = nullptr;
    LocalTransformNode* paddle = nullptr;
};

void expectRotationY(const Mat3& m, float degrees, const char* what) {
    Mat3 expected;
    mat3RotationY(expected, degrees * kDegrees);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m.m[i], expected.m[i], 1e-5f) << what << " entry " << i;
}

TEST(BatParts, WeaponMountsComeOutWithAShortOvershootAndGoBackInScaledByTheirExtent) {
    struct Row {
        const char* what;
        float value;
        bool on;
        float extent; // 0: hidden
    };
    const Row rows[] = {
        {"in", 0.0f, true, 0.0f},
        {"just starting out", 0.1f, true, 0.35f * 1.3333f},
        {"at the top of the overshoot", 0.75f, true, 1.0f * 1.3333f},
        {"settling", 0.9f, true, 1.1f},
        {"out", 1.0f, true, 1.0f},
        {"going back in", 0.4f, false, 0.4f},
        {"back in", -0.01f, false, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_NEAR(weaponMountExtent(row.value, row.on), row.extent, 1e-5f);
        CarTree tree;
        {
            Bat bat(2.0f);
            bat.lasersOn = bat.gunsOn = bat.missilesOn = row.on;
            bat.laserMount = bat.gunMount = bat.missileMount = row.value;
            drawBat(bat, false);
            for (const LocalTransformNode* mount : {tree.laser, tree.gun, tree.missile}) {
                const bool hidden = mount->hidden();
                EXPECT_EQ(hidden, row.extent == 0.0f);
                if (hidden)
                    continue;
                const float scale = row.extent * (mount == tree.missile ? 0.65f : 0.75f);
                EXPECT_NEAR(mount->transform.scale.x, scale, 1e-5f);
                EXPECT_NEAR(mount->transform.scale.z, scale, 1e-5f);
                Mat3 turn;
                mat3Identity(turn);
                if (mount == tree.missile)
                    mat3RotationX(turn, 3.4906585f); // 200 degrees about its x axis
                for (int i = 0; i < 9; ++i)
                    EXPECT_NEAR(mount->transform.rotation.m[i], turn.m[i], 1e-5f);
            }
        }
    }
}

TEST(BatParts, PaddleDriverAndHeadTurnInsideTheCar) {
    CarTree tree;
    Bat bat(2.0f);
    bat.smoothedSpeed = 4.0f;
    bat.sizeFactor = 1.5f;
    bat.tiltDirection = -1.0f;
    bat.tiltAmount = 0.75f; // folded to 0.25
    drawBat(bat, false);
    const Transform& paddle = tree.paddle->transform;
    EXPECT_NEAR(paddle.translation.z, -0.6f, 1e-6f);
    EXPECT_NEAR(paddle.scale.x, 1.05f, 1e-6f);
    Mat3 tilt;
    mat3RotationY(tilt, 0.2f * 0.5f * -1.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(paddle.rotation.m[i], tilt.m[i], 1e-6f);
    // The driver keeps his seat and size; he and his head look round with the steering.
    expectRotationY(tree.driver->transform.rotation, -8.0f, "driver");
    expectRotationY(tree.head->transform.rotation, -12.0f, "head");
    EXPECT_FLOAT_EQ(tree.driver->transform.translation.y, 0.32f);
    EXPECT_FLOAT_EQ(tree.driver->transform.scale.x, 0.85f);
    // Steering past 10 turns them no further.
    bat.smoothedSpeed = -25.0f;
    drawBat(bat, false);
    expectRotationY(tree.driver->transform.rotation, 20.0f, "driver at the limit");
    expectRotationY(tree.head->transform.rotation, 30.0f, "head at the limit");
}

TEST(BatParts, TheCarShrinksAsItBurnsAndIsGoneOnceBurntOut) {
    Bat bat(2.0f);
    EXPECT_FLOAT_EQ(batCarTransform(bat).scale.x, 1.5f);
    bat.lostBall = true;
    const float scales[][2] = {{4.0f, 1.5f},
                               {2.0f, 1.5f},
                               {1.0f, 0.75f},
                               {0.0f, 0.0f},
                               {-0.5f, 0.0f}}; // burn timer, scale: never inside out
    for (const auto& row : scales) {
        bat.burnTimer = row[0];
        EXPECT_FLOAT_EQ(batCarTransform(bat).scale.y, row[1]) << row[0];
    }
}

TEST(BatParts, HeldBallsSitOnThePaddleWhereTheyLeaveItAndTheFanStandsInFront) {
    FanEffects effects;
    PlaySeams seams;
    seams.effects = &effects;
    setPlaySeams(seams);
    {
        CarTree tree;
        Bat bat(2.0f);
        bat.position.x = 2.0f;
        bat.update(0.016f); // the extents of the size
        Ball* ball = new Ball(kBallRadius);
        ball->position = Vec3{0.25f, 0.0f, 0.0f};
        bat.holdBall(ball);
        drawBat(bat, false);
        const Transform car = batCarTransform(bat);
        const Vec3 drawn = heldBallPlace(bat, *ball, car);
        const Vec3 leaves = bat.launchPlace(*ball);
        // On the paddle's front, right of centre as it leaves: within 0.15 units of the
        // launch place across and along the field, and sitting on the floor.
        EXPECT_NEAR(drawn.x, leaves.x, 1e-4f);
        EXPECT_NEAR(drawn.z, leaves.z, 0.15f);
        EXPECT_GT(drawn.z, -7.6f);
        EXPECT_NEAR(drawn.y, 0.15f, 1e-4f);
        // The catch fan stands where the paddle is, turned as the car.
        EXPECT_NEAR(effects.fanAt.x, 2.0f, 1e-4f);
        EXPECT_NEAR(effects.fanAt.z, -8.5f + 0.9f, 1e-4f);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(effects.fanRotation.m[i], car.rotation.m[i], 1e-5f);
        // Steering turns the car, and the held ball goes round with it.
        bat.smoothedSpeed = 8.0f;
        const Vec3 turned = heldBallPlace(bat, *ball, batCarTransform(bat));
        EXPECT_GT(std::fabs(turned.x - drawn.x), 0.01f);
    }
    setPlaySeams(PlaySeams{});
}

TEST(BallMaterial, EachBallTakesTheTextureOfThePlayersWorldElseOfTheLevelsTheme) {
    Ref<ModelTexture> textures[kBallTextureCount];
    for (Ref<ModelTexture>& t : textures)
        t.reset(new ModelTexture);
    Ref<ModelTexture> own(new ModelTexture);
    Ref<RenderMaterial> model(new RenderMaterial);
    model->flags = 0x11;
    model->colour = 0xFFFFFFFFu;
    model->specularPower = 12.0f;
    model->setTexture(own.get());
    Ref<TexCoordEnvMapper> envMapper(new TexCoordEnvMapper);
    PlayDrawResources resources;
    resources.ballMaterial = model.get();
    resources.envMapper = envMapper.get();
    for (int slot = 0; slot < kBallTextureCount; ++slot)
        resources.ballTextures[slot] = textures[slot].get();
    setPlayDrawResources(resources);
    BankShell shell;
    PlaySeams seams;
    seams.shell = &shell;
    setPlaySeams(seams);
    Level level;
    setCurrentLevel(&level);

    struct Row {
        int bank; // -1: no player, or the editor's
        int theme;
        int slot;
    };
    const Row rows[] = {
        {-1, 0, 4}, {-1, 1, 3}, {-1, 2, 3}, {-1, 3, 6}, {-1, 4, 0},  {-1, 5, 1},
        {-1, 6, 5}, {-1, 7, 7}, {-1, 8, 2}, {-1, 9, 8}, {-1, 12, 0}, {3, 0, 3},
        {7, 4, 7},  {6, 9, 6},  {8, 0, 8},  {0, 7, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "bank " << row.bank << " theme " << row.theme);
        shell.bank = row.bank;
        level.theme = std::uint16_t(row.theme);
        const Ball ball(kBallRadius);
        ASSERT_NE(ball.material, nullptr);
        EXPECT_EQ(ball.material->texture, textures[row.slot].get());
        EXPECT_EQ(ball.material->colour, 0xFFFFFFFFu);
        EXPECT_EQ(ball.material->specularPower, 12.0f);
        const bool shiny = row.slot == kEnvironmentTextureSlot;
        EXPECT_EQ(ball.material->animator, shiny ? envMapper.get() : nullptr);
        EXPECT_EQ(ball.material->flags, shiny ? 0x11u | 0x240u : 0x11u);
        // Every ball has a material of its own, a copy too.
        const std::unique_ptr<Ball> copy = ball.clone();
        EXPECT_NE(copy->material, ball.material);
        EXPECT_EQ(copy->material->texture, ball.material->texture);
    }
    // A world without a texture of its own shows the model's.
    resources.ballTextures[2] = nullptr;
    setPlayDrawResources(resources);
    shell.bank = 2;
    EXPECT_EQ(Ball(kBallRadius).material->texture, own.get());
    // Without a ball material (headless play) a ball has none.
    setPlayDrawResources(PlayDrawResources{});
    EXPECT_EQ(Ball(kBallRadius).material, nullptr);

    setCurrentLevel(nullptr);
    setPlaySeams(PlaySeams{});
}

} // namespace

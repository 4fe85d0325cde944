/*
 * Plays a Hut's door logic and its timed update against fakes that record what the hut asks for.
 * Calls run from preparePlay through addTarget and removeTarget to the opening of the doorway, and
 * the hut answers through HutPlayField and HutVisuals. The fakes hold references to counters and
 * logs owned by the test, so a hut holding a doorway effect must be deleted while the field is
 * still alive. The update tests also check how many random numbers are drawn, because the
 * generator is shared.
 */
#include "core/Random.h"
#include "level/Hut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct BodyRecord {
    HutBodyKind kind;
    Vec3 position;
    Vec3 size;
    float heading;
};

struct SparkRecord {
    int list;
    Vec3 position;
    Vec3 velocity;
    float size;
    float lifetime;
    ColorRGBA colour;
};

// Counts itself in and out, so the number of live effects shows whether the hut holds its effect
// and when it lets go.
class FakeEffect : public HutDoorwayEffect {
public:
    explicit FakeEffect(int& live) : m_live(live) { ++m_live; }
    ~FakeEffect() override { --m_live; }

private:
    int& m_live;
};

// Records what the door logic asks of the play field.
class FakeField : public HutPlayField {
public:
    void addHutBody(Hut& hut, HutBodyKind kind, const Vec3& position, const Vec3& size,
                    float heading) override {
        // A test that expects bodies must set expectedHut first; the null default fails this
        // check.
        EXPECT_EQ(&hut, expectedHut);
        bodies.push_back({kind, position, size, heading});
    }
    void lowerBlocksLeft() override { --blocksLeft; }
    void playDoorSound() override { ++doorSounds; }
    std::unique_ptr<HutDoorwayEffect> startDoorwayEffects(const Vec3& position,
                                                          const Vec3& facing) override {
        effectPosition = position;
        effectFacing = facing;
        ++effectsStarted;
        return std::make_unique<FakeEffect>(liveEffects);
    }
    void addSpark(int list, const Vec3& position, const Vec3& velocity, float size, float lifetime,
                  ColorRGBA colour) override {
        sparks.push_back({list, position, velocity, size, lifetime, colour});
    }

    const Hut* expectedHut = nullptr;
    std::vector<BodyRecord> bodies;
    std::vector<SparkRecord> sparks;
    int blocksLeft = 10;
    int doorSounds = 0;
    int effectsStarted = 0;
    int liveEffects = 0;
    Vec3 effectPosition;
    Vec3 effectFacing;
};

class FakeVisuals : public HutVisuals {
public:
    explicit FakeVisuals(std::vector<bool>& log) : m_log(log) {}
    void playDoorAnimation(bool opening) override { m_log.push_back(opening); }

private:
    std::vector<bool>& m_log;
};

// A hut at (2, 0, 3) whose door (point 0, at +1 in x) faces heading 90, with a track to (4, 1, 0).
std::unique_ptr<Hut> makeHut(std::uint8_t endKind) {
    // Path points are relative to the hut: the door stands at world x 2 + 1 = 3 and the track ends
    // at 2 + 4 = 6, height 1.
    auto hut = std::make_unique<Hut>();
    hut->position = {2, 0, 3};
    hut->path.insert(0, {1, 0, 0});
    hut->path.insert(1, {4, 1, 0});
    hut->path.points[0].heading = 90;
    hut->endKind = endKind;
    return hut;
}

} // namespace

TEST(HutPlay, DoorOpensOnTheLastLinkedTarget) {
    struct Case {
        int targets;
    };
    for (const Case c : {Case{0}, Case{1}, Case{2}}) {
        SCOPED_TRACE(c.targets);
        std::unique_ptr<Hut> hut = makeHut(0);
        std::vector<bool> animations;
        hut->visuals = std::make_unique<FakeVisuals>(animations);
        FakeField field;
        field.expectedHut = hut.get();
        // A stale count, which preparePlay has to clear; otherwise the door would wait for five
        // targets that nobody breaks.
        hut->targetCount = 5;
        hut->preparePlay();
        EXPECT_EQ(hut->targetCount, 0);
        EXPECT_FLOAT_EQ(hut->entryPoint.x, 1.0f);
        EXPECT_FLOAT_EQ(hut->exitPoint.x, 4.0f);

        // The play-field builder: one addTarget per linked Rail Target brick, then huts left
        // without one open at once.
        for (int i = 0; i < c.targets; ++i)
            hut->addTarget(field);
        if (hut->targetCount == 0) {
            hut->addBody(field, false);
            // A hut without targets gets its solid body here, since no addTarget call made one. It
            // opens straight away and without the door sound.
            hut->openDoorway(field);
        }
        // With two targets there is still one body at this point, so a second addTarget does not
        // add another.
        ASSERT_GE(field.bodies.size(), 1u);
        EXPECT_EQ(field.bodies[0].kind, HutBodyKind::Solid);
        EXPECT_FLOAT_EQ(field.bodies[0].position.x, 3.0f) << "the solid body stands at the door";
        EXPECT_FLOAT_EQ(field.bodies[0].position.z, 3.0f);
        EXPECT_FLOAT_EQ(field.bodies[0].size.y, 1.75f);
        EXPECT_FLOAT_EQ(field.bodies[0].heading, 90.0f);

        // Break the targets one by one: only the last one opens the door.
        for (int i = 0; i < c.targets; ++i) {
            EXPECT_EQ(field.bodies.size(), 1u) << "locked while a target stands";
            EXPECT_EQ(field.liveEffects, 0);
            hut->removeTarget(field);
        }
        ASSERT_EQ(field.bodies.size(), 2u);
        const BodyRecord& doorway = field.bodies[1];
        EXPECT_EQ(doorway.kind, HutBodyKind::Doorway);
        // Heading 90 makes the door face -x, so the doorway body stands 0.675 along that
        // direction, at x 2.325. The block count drops by one for the opening as a whole, not for
        // each target.
        EXPECT_NEAR(doorway.position.x, 3.0f - 0.675f, 1e-5f) << "in front of the door";
        EXPECT_NEAR(doorway.position.z, 3.0f, 1e-5f);
        EXPECT_FLOAT_EQ(doorway.size.z, 0.1f);
        EXPECT_EQ(field.blocksLeft, 9);
        EXPECT_EQ(field.doorSounds, c.targets > 0 ? 1 : 0) << "the sound comes with a break";
        EXPECT_EQ(field.effectsStarted, 1);
        EXPECT_EQ(field.liveEffects, 1);
        EXPECT_NEAR(field.effectPosition.y, 0.5f, 1e-6f);
        EXPECT_NEAR(field.effectFacing.x, -1.0f, 1e-6f);
        EXPECT_NEAR(field.effectFacing.z, 0.0f, 1e-6f);
        // The log holds true for opening and false for closing. A hut with targets first closes
        // its door, once even for two targets; one without targets never closes.
        const std::vector<bool> expected =
            c.targets > 0 ? std::vector<bool>{false, true} : std::vector<bool>{true};
        EXPECT_EQ(animations, expected);

        // A hut never locks again, and an extra break changes nothing.
        hut->removeTarget(field);
        EXPECT_EQ(field.bodies.size(), 2u);
        EXPECT_EQ(field.effectsStarted, 1);
        // The hut is declared before the field and would outlive it. Its effect writes to the
        // field's counter when destroyed, so the hut has to go first.
        hut.reset();
        EXPECT_EQ(field.liveEffects, 0) << "deleting the hut ends its doorway effect";
    }
}

TEST(HutPlay, UpdateKeepsTheEndKindAndSparksKindOne) {
    for (std::uint8_t kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(kind));
        std::unique_ptr<Hut> hut = makeHut(kind);
        // Inserting at 1 moves the old end to index 2. Both kinds are then set wrong on purpose:
        // update must put 0 on the middle point and endKind on the last.
        hut->path.insert(1, {2, 0, 0});
        hut->path.points[1].kind = 3;
        hut->path.points[2].kind = 2;
        FakeField field;
        // Puts the shared generator at the start of its sequence, where the fresh RandomSource
        // below also begins.
        resetRand15();
        // 130 steps of 16 ms: 2.08 s, ten sparks' worth.
        for (int step = 0; step < 130; ++step)
            hut->update(0.016f, field);
        EXPECT_EQ(hut->path.points[1].kind, 0);
        EXPECT_EQ(hut->path.points[2].kind, kind);
        const std::size_t expected = kind == 1 ? 10u : 0u;
        ASSERT_EQ(field.sparks.size(), expected);
        // Six numbers per spark and none otherwise.
        RandomSource reference;
        for (std::size_t i = 0; i < expected * 6; ++i)
            reference.next();
        // The next numbers agree only if update drew exactly as many as the reference skipped: 60
        // for kind 1 and none for the others.
        EXPECT_EQ(rand15(), reference.next());
        for (const SparkRecord& spark : field.sparks) {
            // Sparks start at the end of the track in world space, 2 + 4 = 6, and 0.25 above its
            // height of 1.
            EXPECT_FLOAT_EQ(spark.position.x, 6.0f);
            EXPECT_FLOAT_EQ(spark.position.y, 1.25f);
            EXPECT_FLOAT_EQ(spark.velocity.y, 1.0f);
            EXPECT_GE(spark.velocity.x, -0.5f);
            EXPECT_LT(spark.velocity.x, 0.5f);
            EXPECT_GE(spark.size, 0.75f);
            EXPECT_LT(spark.size, 1.0f);
            EXPECT_GE(spark.lifetime, 2.0f);
            EXPECT_LT(spark.lifetime, 3.5f);
            EXPECT_EQ(spark.colour, spark.list == 1 ? 0x80FFC0C0u : 0x40FFC0C0u);
        }
    }
}

// The pulse runs from 0 to 1 and keeps the remainder when it wraps: 1.3 becomes 0.3. The scale
// rises in a straight line to 1.25 at the middle and falls back, for example 1 + 0.25 / 2 = 1.125.
// Both ends give 1, so the hoop does not jump at the wrap.
TEST(HutPlay, PulseWrapsAndDrivesTheHoop) {
    std::unique_ptr<Hut> hut = makeHut(2);
    FakeField field;
    hut->update(1.3f, field);
    EXPECT_NEAR(hut->pulse, 0.3f, 1e-6f);
    struct Case {
        float pulse, scale;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.25f, 1.125f}, Case{0.5f, 1.25f},
                         Case{0.75f, 1.125f}, Case{1.0f, 1.0f}}) {
        hut->pulse = c.pulse;
        EXPECT_FLOAT_EQ(hut->pulseScale(), c.scale) << c.pulse;
    }
}

/*
 * Checks how rail cars and hut riders are moved along their paths. The tests build small paths by
 * hand, start a RailCarRunner or attach a PathRider, feed in seconds or distances, and compare
 * position, heading and segment with values worked out from the geometry. A runner is given its
 * rail and car through start() before it is updated, and blocks are attached only after that, when
 * the car has a place from which their offset can be measured. FakeBlock stands in for a level
 * block, so the place and heading a runner writes can be read back.
 */
#include "level/Hut.h"
#include "level/PathRider.h"
#include "level/Rail.h"
#include "level/RailCarRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A rail through the given points, every point heading along +x (a straight track when the points
// lie on the x axis).
std::unique_ptr<Rail> railThrough(const std::vector<Vec3>& points, std::int16_t heading = 90) {
    auto rail = std::make_unique<Rail>();
    // Inserting at index count appends, so the path keeps the order of the list.
    for (const Vec3& p : points)
        rail->path.insert(rail->path.count, p);
    for (int i = 0; i < rail->path.count; ++i)
        rail->path.points[i].heading = heading;
    return rail;
}

// A play-field block stand-in.
class FakeBlock : public RailCarriedBody {
public:
    explicit FakeBlock(Vec3 p, float h = 0.0f) : position(p), headingDegrees(h) {}
    Vec3 carriedPosition() const override { return position; }
    float carriedHeading() const override { return headingDegrees; }
    // Only x and z come in, so a runner cannot change a block's height through this call.
    void setCarriedPlace(float x, float z) override {
        position.x = x;
        position.z = z;
    }
    void setCarriedHeading(float degrees) override { headingDegrees = degrees; }
    void setCarrier(RailCarRunner* r) override { runner = r; }

    Vec3 position;
    float headingDegrees;
    // Set by the runner during attachBlock, which lets a test see that the block was told its
    // carrier.
    RailCarRunner* runner = nullptr;
};

void run(RailCarRunner& runner, float seconds, float step = 0.016f) {
    // The half step of slack keeps rounding in the summed t from adding or losing an update. For
    // 0.992 s and 0.016 s steps the last update starts at t = 0.976 (0.984 < 0.992), which makes
    // 62; at t = 0.992 the loop stops.
    for (float t = 0.0f; t + step * 0.5f < seconds; t += step)
        runner.update(step);
}

} // namespace

TEST(RailCarRunner, SpeedSetsTheDistancePerSecond) {
    struct Case {
        std::uint32_t speed;
        float unitsPerSecond;
    };
    // The factor is speed / 15 * 2 + 0.5, so speed 0 still creeps along at half a unit per second,
    // 7 gives about 1.433 and 15 gives 2.5.
    const Case cases[] = {{0, 0.5f}, {7, 7.0f / 15.0f * 2.0f + 0.5f}, {15, 2.5f}};
    for (const Case& c : cases) {
        auto rail = railThrough({{0, 0, 0}, {10, 0, 0}});
        rail->speed = c.speed;
        RailCar* car = rail->addCar();
        car->position = 0.0f;
        RailCarRunner runner;
        runner.start(*rail, *car);
        EXPECT_FLOAT_EQ(runner.speedFactor, c.unitsPerSecond);
        // One second of 16 ms steps (62.5 steps): 62 steps, then the half step.
        run(runner, 0.992f);
        runner.update(0.008f);
        EXPECT_NEAR(runner.worldPosition.x, c.unitsPerSecond, 1e-3f) << "speed " << c.speed;
        EXPECT_FLOAT_EQ(runner.worldPosition.y, 0.0f);
        // previousPosition is where the car stood before the last update, and that update was the
        // 0.008 s one. At speed 15 it lies 2.5 * 0.008 = 0.02 behind, at 2.48.
        EXPECT_NEAR(runner.previousPosition.x, c.unitsPerSecond - c.unitsPerSecond * 0.008f, 1e-3f);
    }
}

TEST(RailCarRunner, EndsTurnRoundOrWrap) {
    struct Case {
        bool backAndForth;
        float x;                 // one unit past the end
        std::uint32_t direction; // after the end
    };
    // Both cars overshoot x = 10 by one unit. The bouncing one spends that unit coming back and
    // stands at 9 with direction 1; the wrapping one spends it from point 0 onwards and stands at
    // 1, still with direction 0.
    const Case cases[] = {{true, 9.0f, 1}, {false, 1.0f, 0}};
    for (const Case& c : cases) {
        auto rail = railThrough({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
        rail->backAndForth = c.backAndForth;
        rail->speed = 15;
        RailCar* car = rail->addCar();
        // The whole part picks the segment and the fraction the place in it, so 1.5 is in the
        // middle of the second segment.
        car->position = 1.5f;
        RailCarRunner runner;
        runner.start(*rail, *car);
        const float toEnd = 10.0f - runner.worldPosition.x;
        // A single update has to cross many chords and the end of the rail, carrying the unused
        // distance over. Dividing by speedFactor turns the distance into seconds.
        runner.update((toEnd + 1.0f) / runner.speedFactor);
        EXPECT_NEAR(runner.worldPosition.x, c.x, 1e-3f) << c.backAndForth;
        EXPECT_EQ(runner.direction, c.direction);
        if (c.backAndForth) {
            // Back the way it came: the heading turns to the other way along x.
            EXPECT_NEAR(runner.heading, 180.0f, 1e-3f);
            // Eight units back from x = 9 cross the middle point in reverse and end at 1.
            runner.update(8.0f / runner.speedFactor);
            EXPECT_NEAR(runner.worldPosition.x, 1.0f, 1e-3f);
        }
    }
}

TEST(RailCarRunner, StoredPositionsMapOntoThePath) {
    struct Case {
        float stored;
        float u;
        bool back;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // With two segments, a negative value means its magnitude on the way back, and a value above 2
    // is mirrored at the end: 2.5 gives 4 - 2.5 = 1.5. Mirroring 5 gives -1, which is held at 0,
    // while -7 gives 7, held at 2. Values that are not finite become 0, going forward.
    const Case cases[] = {
        {-0.5f, 0.5f, true},
        {0.5f, 0.5f, false},
        {2.0f, 2.0f, false},
        {2.5f, 1.5f, true},
        {-2.0f, 2.0f, true},
        // Out of range or not a number: kept on the path.
        {5.0f, 0.0f, true},
        {-7.0f, 2.0f, true},
        {nan, 0.0f, false},
        {inf, 0.0f, false},
        {-inf, 0.0f, false},
    };
    for (const Case& c : cases) {
        bool back = false;
        // The second argument is the number of segments, one less than the three points used
        // below.
        EXPECT_FLOAT_EQ(railCarParameter(c.stored, 2, &back), c.u) << c.stored;
        EXPECT_EQ(back, c.back) << c.stored;
    }

    // A runner started from each of them stays on the path and keeps finite numbers.
    auto rail = railThrough({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    RailCar* car = rail->addCar();
    for (const Case& c : cases) {
        car->position = c.stored;
        // The stored direction is varied separately from the position, since a file can combine
        // them in ways that disagree.
        for (std::uint32_t direction : {0u, 1u}) {
            car->direction = direction;
            RailCarRunner runner;
            runner.start(*rail, *car);
            EXPECT_GE(runner.segment, 0);
            EXPECT_LT(runner.segment, 2);
            EXPECT_GE(runner.subStep, 0);
            // The upper bound is inclusive: a car at the end of a segment may hold the full chord
            // count.
            EXPECT_LE(runner.subStep, kRailChordsPerSegment);
            runner.update(0.5f);
            EXPECT_TRUE(std::isfinite(runner.worldPosition.x)) << c.stored;
            EXPECT_GE(runner.worldPosition.x, -1e-3f);
            EXPECT_LE(runner.worldPosition.x, 10.0f + 1e-3f);
        }
    }

    // A car at the very end takes the last segment at its end, in either direction.
    car->position = 2.0f;
    car->direction = 0;
    RailCarRunner atEnd;
    atEnd.start(*rail, *car);
    // Taking the whole part of 2.0 would give segment 2, which does not exist with three points.
    // The runner uses segment 1 with its 32 chords behind it instead.
    EXPECT_EQ(atEnd.segment, 1);
    EXPECT_EQ(atEnd.subStep, 32);
    EXPECT_NEAR(atEnd.worldPosition.x, 10.0f, 1e-4f);
    car->position = -0.5f;
    car->direction = 1;
    RailCarRunner onWayBack;
    onWayBack.start(*rail, *car);
    EXPECT_EQ(onWayBack.segment, 0);
    // The parameter is 0.5, and half of 32 chords is 16.
    EXPECT_EQ(onWayBack.subStep, 16);
    const float startX = onWayBack.worldPosition.x;
    onWayBack.update(0.2f);
    EXPECT_LT(onWayBack.worldPosition.x, startX) << "backward runs towards point 0";
}

TEST(RailCarRunner, RailWithoutLengthDoesNotHang) {
    // Every point in one corner with no tangents: every chord has length 0.
    auto rail = railThrough({{10, 8, 10}, {10, 8, 10}, {10, 8, 10}});
    for (int i = 0; i < rail->path.count; ++i)
        rail->path.points[i].tangent = 0;
    RailCar* car = rail->addCar();
    for (bool backAndForth : {true, false}) {
        rail->backAndForth = backAndForth;
        RailCarRunner runner;
        runner.start(*rail, *car);
        FakeBlock body({10, 8, 11});
        runner.attachBlock(&body);
        runner.update(1.0f);
        // Chords of length 0 use up none of the distance, so a loop that waits for the distance to
        // run out would never return here.
        runner.update(1000.0f);
        EXPECT_FLOAT_EQ(runner.worldPosition.x, 10.0f);
        // The blend divides by the chord length, which is 0 here and must not turn into a NaN
        // heading.
        EXPECT_TRUE(std::isfinite(runner.blendedHeading()));
        EXPECT_FLOAT_EQ(body.position.z, 11.0f);
    }

    // A rail with a single point (or none) has nothing to run along.
    Rail single;
    single.path.insert(0, {1, 0, 1});
    RailCar* lone = single.addCar();
    // Position 3 lies far beyond a path that has no segments; the car must end up on the only
    // point.
    lone->position = 3.0f;
    RailCarRunner runner;
    runner.start(single, *lone);
    runner.update(1.0f);
    EXPECT_FLOAT_EQ(runner.worldPosition.x, 1.0f);
}

TEST(RailCarRunner, CarriedBlocksFollowTheCar) {
    // Along +x, then a bend, then straight along -z while climbing.
    auto rail = railThrough({{0, 0, 0}, {5, 0, 0}, {8, 0, -3}, {8, 2, -10}});
    rail->path.points[2].heading = 180;
    rail->path.points[3].heading = 180;
    rail->speed = 15;
    RailCar* car = rail->addCar();
    car->position = 0.0f;
    for (bool fixed : {true, false}) {
        rail->fixedOrientation = fixed;
        RailCarRunner runner;
        runner.start(*rail, *car);
        // One unit to the +z side of the car, heading 30.
        FakeBlock body(vec3Add(runner.worldPosition, Vec3{0, 0.5f, 1}), 30.0f);
        runner.attachBlock(&body);
        EXPECT_EQ(body.runner, &runner);
        EXPECT_EQ(runner.blockCount(), 1);
        runner.update(14.0f / runner.speedFactor);
        // The exact offsets below hold only where the track is straight, so the test stops here if
        // the car is still in the bend.
        ASSERT_EQ(runner.segment, 2) << "on the last, straight part";
        const float dx = body.position.x - runner.worldPosition.x;
        const float dz = body.position.z - runner.worldPosition.z;
        // The rail has climbed by now, yet the block keeps the 0.5 it was given at the start.
        EXPECT_FLOAT_EQ(body.position.y, 0.5f) << "a car never changes a block's height";
        if (fixed) {
            EXPECT_NEAR(dx, 0.0f, 1e-4f);
            // With a fixed orientation the offset of one unit along +z is carried along unturned.
            EXPECT_NEAR(dz, 1.0f, 1e-4f);
            EXPECT_FLOAT_EQ(body.headingDegrees, 30.0f);
        } else {
            // Running along -z the car's heading is 90: the block has swung to its +x side.
            EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 1.0f, 1e-4f);
            // The car has turned from heading 0 to 90 since the block was attached, and the same
            // quarter turn takes the offset (0, 1) in x and z to (1, 0).
            EXPECT_NEAR(dx, 1.0f, 1e-3f);
            EXPECT_NEAR(dz, 0.0f, 1e-3f);
            EXPECT_NEAR(runner.blendedHeading(), 90.0f, 1e-3f);
            // The block keeps its own 30 degrees on top of the car's 90, which makes 120.
            EXPECT_NEAR(body.headingDegrees, runner.blendedHeading() + 30.0f, 1e-3f);
        }
        runner.dropBlock(&body);
        EXPECT_EQ(runner.blockCount(), 0);
        // A copy, because body.position itself would change if the runner still moved the block.
        const Vec3 left = body.position;
        runner.update(0.1f);
        EXPECT_FLOAT_EQ(body.position.x, left.x) << "a dropped block is not moved";
    }
}

TEST(RailCarRunner, HeadingBlendsTheShortWayRound) {
    struct Case {
        float previous, current, travelled, expected;
    };
    // The difference is brought into the half turn either way before it is scaled. From 350 to 10
    // it is +20, so halfway is 360, which is not wrapped to 0; from 10 to 350 it is -20, and a
    // quarter of that gives 5.
    const Case cases[] = {
        {10.0f, 50.0f, 0.5f, 30.0f},
        {350.0f, 10.0f, 0.5f, 360.0f},
        {10.0f, 350.0f, 0.25f, 5.0f},
        {90.0f, 90.0f, 0.0f, 90.0f},
    };
    for (const Case& c : cases) {
        RailCarRunner runner;
        runner.previousHeading = c.previous;
        runner.heading = c.current;
        // With a chord of length 1, travelled is itself the blend fraction.
        runner.chordLength = 1.0f;
        runner.travelled = c.travelled;
        EXPECT_NEAR(runner.blendedHeading(), c.expected, 1e-4f) << c.previous << " " << c.current;
    }
    RailCarRunner empty;
    empty.previousHeading = 20.0f;
    empty.heading = 40.0f;
    EXPECT_FLOAT_EQ(empty.blendedHeading(), 20.0f) << "a chord of no length gives t = 0";
    EXPECT_FLOAT_EQ(railChordHeading({0, 0, 0}, {1, 0, 0}, 7.0f), 0.0f);
    EXPECT_FLOAT_EQ(railChordHeading({0, 0, 0}, {0, 0, -1}, 7.0f), 90.0f);
    // Headings run from 0 along +x through 90 along -z, so +z comes out as 270 and not as -90.
    EXPECT_FLOAT_EQ(railChordHeading({0, 0, 0}, {0, 0, 1}, 7.0f), 270.0f);
    // A vertical chord has no direction in x and z, so the heading passed in, 7, is returned.
    EXPECT_FLOAT_EQ(railChordHeading({2, 0, 2}, {2, 5, 2}, 7.0f), 7.0f);
}

TEST(PathRider, RidesEightChordsPerSegmentToTheEnd) {
    Hut hut;
    hut.position = {1, 0, 2};
    hut.path.insert(0, {0, 0, 0});
    hut.path.insert(1, {0, 1, 4});
    PathRider rider;
    rider.attach(hut);
    // Path points are relative to the hut: point 0 at z = 0 with the hut at z = 2 gives world z 2.
    EXPECT_FLOAT_EQ(rider.worldPosition.z, 2.0f);
    // subStep counts the chord being ridden from 1, so a fresh rider is on chord 1.
    EXPECT_EQ(rider.subStep, 1);

    // A distance that ends exactly at the end of the chord stays on it.
    ASSERT_TRUE(rider.advance(rider.chordLength));
    EXPECT_EQ(rider.subStep, 1);
    EXPECT_FLOAT_EQ(rider.travelled, rider.chordLength);
    EXPECT_FLOAT_EQ(rider.previousPosition.z, 2.0f);

    int calls = 0;
    int highestSubStep = 1;
    Vec3 before = rider.worldPosition;
    while (rider.advance(0.05f)) {
        // The segment is a little over 4 units long, so steps of 0.05 need fewer than a hundred
        // calls; the limit stops a rider that never reports the end.
        ASSERT_LT(++calls, 1000);
        highestSubStep = std::max(highestSubStep, rider.subStep);
        EXPECT_FLOAT_EQ(rider.previousPosition.z, before.z);
        before = rider.worldPosition;
    }
    EXPECT_EQ(highestSubStep, kHutChordsPerSegment);
    EXPECT_EQ(rider.segment, 0);
    EXPECT_NEAR(rider.worldPosition.z, 6.0f, 1e-5f) << "on the last point";
    EXPECT_NEAR(rider.worldPosition.y, 1.0f, 1e-5f);
    EXPECT_FALSE(rider.advance(0.05f)) << "stays at the end";

    // Three points: the rider passes into the second segment.
    hut.path.insert(2, {0, 1, 8});
    // Attaching again puts the rider back at the start, now with the new third point in the path.
    rider.attach(hut);
    int segmentsSeen = 0;
    int lastSegment = -1;
    while (rider.advance(0.1f))
        if (rider.segment != lastSegment) {
            lastSegment = rider.segment;
            ++segmentsSeen;
        }
    EXPECT_EQ(segmentsSeen, 2);
    EXPECT_NEAR(rider.worldPosition.z, 10.0f, 1e-5f);

    // A track with a single point ends at once.
    Hut lone;
    lone.path.insert(0, {0, 0, 0});
    rider.attach(lone);
    // There is no chord to ride, so the first call already reports the end.
    EXPECT_FALSE(rider.advance(1.0f));
}

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Stream.h"
#include "scene/CameraPath.h"
#include "tools/meshlib/BuiltinContent.h"
#include "tools/meshlib/GcpWriter.h"

namespace {

std::unique_ptr<CameraPath> readBytes(const std::vector<std::uint8_t>& bytes) {
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    return readCameraPath(stream);
}

bool sameVec(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool isZero(const CameraPathKey& key) {
    return sameVec(key.tangent, {}) && sameVec(key.position, {}) && sameVec(key.target, {});
}

// Five keys on the x axis ten units apart, zero tangents, targets 100 units apart.
std::vector<GcpKey> straightKeys(int count) {
    std::vector<GcpKey> keys;
    for (int i = 0; i < count; ++i) {
        GcpKey key;
        key.name = "key";
        key.position = {10.0f * float(i), 0.0f, 0.0f};
        key.target = {100.0f * float(i), 0.0f, 0.0f};
        keys.push_back(key);
    }
    return keys;
}

} // namespace

TEST(CameraPathReadTest, WrittenPathReadsBackKeyForKey) {
    const std::vector<GcpKey> keys = makeTestCameraPath();
    const auto path = readBytes(writeGcp(keys));
    ASSERT_TRUE(path);
    ASSERT_EQ(path->keyCount, int(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(sameVec(path->keys[i].tangent, keys[i].tangent)) << i;
        EXPECT_TRUE(sameVec(path->keys[i].position, keys[i].position)) << i;
        EXPECT_TRUE(sameVec(path->keys[i].target, keys[i].target)) << i;
    }
    freeCameraPath(*path);
    EXPECT_EQ(path->keyCount, 0);
    EXPECT_FALSE(path->keys);
}

// Every prefix: without a whole count there is no path; otherwise every key wholly inside the
// prefix is read and every key after the cut stays zero.
TEST(CameraPathReadTest, EveryPrefixKeepsTheWholeKeysAndZeroesTheRest) {
    const std::vector<GcpKey> keys = makeTestCameraPath();
    const std::vector<std::uint8_t> bytes = writeGcp(keys);
    std::vector<std::size_t> keyEnd;
    std::size_t at = 4;
    for (const GcpKey& key : keys) {
        at += 1 + key.name.size() + 1 + 36;
        keyEnd.push_back(at);
    }
    ASSERT_EQ(at, bytes.size());
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        const auto path = readBytes(prefix);
        if (length < 4) {
            EXPECT_FALSE(path) << length;
            continue;
        }
        ASSERT_TRUE(path) << length;
        ASSERT_EQ(path->keyCount, int(keys.size()));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::size_t keyStart = i == 0 ? 4 : keyEnd[i - 1];
            if (keyEnd[i] <= length) {
                EXPECT_TRUE(sameVec(path->keys[i].position, keys[i].position)) << length;
            } else if (keyStart >= length) {
                EXPECT_TRUE(isZero(path->keys[i])) << length << " key " << i;
            }
        }
    }
}

TEST(CameraPathReadTest, KeyCountsOutsideTheLimitAreRefused) {
    struct Case {
        std::int32_t count;
        bool accepted;
    };
    const Case cases[] = {{0, true}, {3, true}, {-1, false}, {INT32_MIN, false},
                          {kMaxCameraPathKeys, true}, {kMaxCameraPathKeys + 1, false},
                          {INT32_MAX, false}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(4);
        std::memcpy(bytes.data(), &c.count, 4);
        const auto path = readBytes(bytes);
        EXPECT_EQ(bool(path), c.accepted) << c.count;
        if (path) {
            EXPECT_EQ(path->keyCount, c.count);
            for (std::int32_t i = 0; i < c.count; ++i) {
                ASSERT_TRUE(isZero(path->keys[std::size_t(i)]));
            }
        }
    }
}

// The follower on a straight five-key path: segments 1 and 2 are flown, the advance that
// finishes segment 2 carries on into segment 3, and the next one reports the end.
TEST(CameraPathFollowerTest, WalksSegmentsByDistanceAndStopsAtTheEnd) {
    const auto path = readBytes(writeGcp(straightKeys(5)));
    ASSERT_TRUE(path);
    struct Step {
        float distance;
        bool more;
        float x;       // eye position
        float targetX; // -1: not checked
        int segment;
    };
    // Zero tangents make each segment a straight eased line; chords of eighths add up exactly,
    // and halfway along a segment is t = 0.5, where the target is halfway too.
    const Step steps[] = {
        {0.0f, true, 10.0f, 100.0f, 1},  {5.0f, true, 15.0f, 150.0f, 1},
        {10.0f, true, 25.0f, 250.0f, 2}, {10.0f, true, 35.0f, 350.0f, 3},
        {1.0f, false, 35.0f, 350.0f, 3}, {50.0f, false, 35.0f, -1.0f, 3},
    };
    CameraPathFollower follower;
    follower.start(path.get());
    for (const Step& step : steps) {
        EXPECT_EQ(follower.advance(step.distance), step.more) << step.distance;
        EXPECT_NEAR(follower.position().x, step.x, 1e-3f);
        EXPECT_EQ(follower.position().y, 0.0f);
        EXPECT_EQ(follower.position().z, 0.0f);
        if (step.targetX >= 0.0f) {
            EXPECT_NEAR(follower.target().x, step.targetX, 1e-2f);
        }
        EXPECT_EQ(follower.segment(), step.segment);
    }
}

TEST(CameraPathFollowerTest, LongAdvanceInsideSegmentTwoStopsAtTheLastKey) {
    const auto path = readBytes(writeGcp(straightKeys(5)));
    CameraPathFollower follower;
    follower.start(path.get());
    EXPECT_TRUE(follower.advance(12.0f));
    EXPECT_EQ(follower.segment(), 2);
    EXPECT_FALSE(follower.advance(100.0f));
    EXPECT_NEAR(follower.position().x, 40.0f, 1e-4f);
    EXPECT_NEAR(follower.target().x, 400.0f, 1e-3f);
    EXPECT_FALSE(follower.advance(1.0f));
}

TEST(CameraPathFollowerTest, PointsFollowTheBezierOfPositionsAndTangents) {
    const std::vector<GcpKey> keys = makeTestCameraPath();
    const auto path = readBytes(writeGcp(keys));
    for (const float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        Vec3 p;
        Vec3 target;
        evaluateCameraPath(*path, 2, t, p, target);
        const Vec3 p0 = keys[2].position;
        const Vec3 p1 = vec3Add(keys[2].position, keys[2].tangent);
        const Vec3 p2 = vec3Sub(keys[3].position, keys[3].tangent);
        const Vec3 p3 = keys[3].position;
        const float s = 1.0f - t;
        const float x = s * s * s * p0.x + 3 * s * s * t * p1.x + 3 * s * t * t * p2.x +
                        t * t * t * p3.x;
        const float z = s * s * s * p0.z + 3 * s * s * t * p1.z + 3 * s * t * t * p2.z +
                        t * t * t * p3.z;
        EXPECT_NEAR(p.x, x, 1e-4f) << t;
        EXPECT_NEAR(p.z, z, 1e-4f) << t;
    }
    // The flight starts at key 1, never at key 0.
    CameraPathFollower follower;
    follower.start(path.get());
    EXPECT_TRUE(sameVec(follower.position(), keys[1].position));
    EXPECT_TRUE(follower.advance(1.0f));
    EXPECT_NEAR(vec3Length(vec3Sub(follower.position(), keys[1].position)), 1.0f, 1e-3f);
}

TEST(CameraPathFollowerTest, PathsTooShortToFlyAreFinishedAtOnce) {
    for (int count = 0; count <= 3; ++count) {
        const auto path = readBytes(writeGcp(straightKeys(count)));
        ASSERT_TRUE(path);
        CameraPathFollower follower;
        follower.start(path.get());
        EXPECT_FALSE(follower.advance(1.0f)) << count;
        EXPECT_EQ(follower.position().x, count >= 2 ? 10.0f : 0.0f) << count;
    }
    CameraPathFollower none;
    none.start(nullptr);
    EXPECT_FALSE(none.advance(1.0f));
}

// Damaged files never break the reader or the follower: flipped bytes give a path or null, and
// the follower stays inside the keys of an accepted one (the sanitizer build checks). A flipped
// exponent can make a path astronomically long, so the walk is only taken so far.
TEST(CameraPathReadTest, FlippedBytesNeverBreakTheReaderOrTheFollower) {
    const std::vector<std::uint8_t> bytes = writeGcp(makeTestCameraPath());
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (const std::uint8_t mask : {0x01, 0x40, 0xFF}) {
            std::vector<std::uint8_t> damaged = bytes;
            damaged[at] ^= mask;
            const auto path = readBytes(damaged);
            if (!path) {
                EXPECT_LT(at, 4u);
                continue;
            }
            CameraPathFollower follower;
            follower.start(path.get());
            for (int steps = 0; steps < 2000 && follower.advance(0.5f); ++steps) {
            }
            follower.start(path.get());
            follower.advance(1e30f);
        }
    }
}

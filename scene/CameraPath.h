#pragma once

#include <cstdint>
#include <memory>

#include "core/Math.h"

class Stream;

// A camera flight: a chain of cubic Bezier segments for the eye and straight lines for the
// look-at target, read from a ".gcp" file. Segment a runs from key a to key a + 1 with control
// points a.position, a.position + a.tangent, (a + 1).position - (a + 1).tangent, (a + 1).position.
struct CameraPathKey {
    Vec3 tangent;
    Vec3 position;
    Vec3 target;
};

struct CameraPath {
    std::int32_t keyCount = 0;
    std::unique_ptr<CameraPathKey[]> keys; // keyCount keys
};

// The most keys a path file may declare; a larger or negative count is refused before any
// memory is allocated.
constexpr std::int32_t kMaxCameraPathKeys = 65535;

// Reads a path (little-endian): s32 key count, then per key a name (u8 length and bytes,
// skipped), one skipped byte and nine floats (tangent, position, target). The keys are zeroed
// first; once the stream runs out the remaining values stay zero. Null when the count cannot be
// read or lies outside 0..kMaxCameraPathKeys.
std::unique_ptr<CameraPath> readCameraPath(Stream& stream);
// Frees the keys (the count becomes 0); the owner deletes the path.
void freeCameraPath(CameraPath& path);

// The point of segment a at t in 0..1, and its target. a + 1 must be a key of the path.
void evaluateCameraPath(const CameraPath& path, int segment, float t, Vec3& position,
                        Vec3& target);

// Walks a path by distance, segment by segment from key 1, each segment in eighths flown at a
// constant speed along the eighth's chord. Key 0 is never used; the walk ends when it reaches
// segment keyCount - 2, so a path needs at least four keys to move at all.
class CameraPathFollower {
public:
    // Puts the follower at key 1 (segment 1, first eighth). The path is not owned and must
    // outlive the follower's use. A path of fewer than three keys leaves the follower finished:
    // advance returns false, and the position is key 1's when there is one, else the origin.
    void start(const CameraPath* path);
    // Moves distance units along the path (0 changes nothing). False when the path is finished
    // (before moving, or on reaching the last key, where the follower stays).
    bool advance(float distance);

    const Vec3& position() const { return m_position; }
    const Vec3& target() const { return m_target; }
    int segment() const { return m_segment; }
    int subStep() const { return m_subStep; }

private:
    void beginSubStep();

    const CameraPath* m_path = nullptr; // not owned
    std::int32_t m_segment = 0;
    std::int32_t m_subStep = 1;
    float m_travelled = 0.0f;
    float m_subStepLength = 0.0f;
    Vec3 m_position;
    Vec3 m_target;
    Vec3 m_stepStartPosition;
    Vec3 m_stepStartTarget;
    Vec3 m_stepEndPosition;
    Vec3 m_stepEndTarget;
};

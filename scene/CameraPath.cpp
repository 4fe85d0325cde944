/*
 * Reads a camera path from a stream and flies along it by distance. Positions follow a cubic
 * Bezier curve between neighbouring keys, which the follower replaces with eight straight pieces
 * per segment. start must come before advance, and the follower keeps only a pointer, so the path
 * has to outlive its use.
 */
#include "scene/CameraPath.h"

#include "core/Stream.h"

std::unique_ptr<CameraPath> readCameraPath(Stream& stream) {
    stream.useLittleEndian();
    std::int32_t count = 0;
    // The count is checked before it sizes the allocation. Only a bad count gives null; a stream
    // that ends later still gives a path with the full keyCount.
    if (!stream.tryReadS32(count) || count < 0 || count > kMaxCameraPathKeys) {
        return nullptr;
    }
    auto path = std::make_unique<CameraPath>();
    path->keyCount = count;
    path->keys = std::make_unique<CameraPathKey[]>(static_cast<std::size_t>(count));
    // Once one read fails the stream holds less than any key needs, so every later key would
    // stay zero too: the first failure ends the reading.
    for (std::int32_t i = 0; i < count; ++i) {
        // Each record starts with a length byte, that many name bytes and one more byte, all
        // skipped. The length is at most 255, so the 256-byte buffer holds any name.
        std::uint8_t nameLength = 0;
        std::uint8_t skipped[256];
        if (!stream.tryReadU8(nameLength) ||
            (nameLength > 0 && !stream.tryReadBlock(skipped, nameLength, 1)) ||
            !stream.tryReadU8(skipped[0])) {
            break;
        }
        CameraPathKey& key = path->keys[static_cast<std::size_t>(i)];
        // This is the order of the floats in the stream. A key cut short keeps the fields read
        // before the failure.
        float* fields[9] = {&key.tangent.x,  &key.tangent.y,  &key.tangent.z,
                            &key.position.x, &key.position.y, &key.position.z,
                            &key.target.x,   &key.target.y,   &key.target.z};
        bool complete = true;
        for (float* field : fields) {
            if (!stream.tryReadFloat(*field)) {
                complete = false;
                break;
            }
        }
        if (!complete) {
            break;
        }
    }
    return path;
}

// A follower still pointing at this path then gets false from advance, as long as the CameraPath
// object itself exists.
void freeCameraPath(CameraPath& path) {
    path.keys.reset();
    path.keyCount = 0;
}

void evaluateCameraPath(const CameraPath& path, int segment, float t, Vec3& position,
                        Vec3& target) {
    const CameraPathKey& p = path.keys[static_cast<std::size_t>(segment)];
    const CameraPathKey& q = path.keys[static_cast<std::size_t>(segment) + 1];
    const Vec3 p0 = p.position;
    const Vec3 p1 = vec3Add(p.position, p.tangent);
    const Vec3 p2 = vec3Sub(q.position, q.tangent);
    const Vec3 p3 = q.position;
    const float s = 1.0f - t;
    const float b0 = s * s * s;
    const float b1 = 3.0f * s * s * t;
    const float b2 = 3.0f * s * t * t;
    const float b3 = t * t * t;
    position = vec3Add(vec3Add(vec3Scaled(p0, b0), vec3Scaled(p1, b1)),
                       vec3Add(vec3Scaled(p2, b2), vec3Scaled(p3, b3)));
    target = vec3Add(p.target, vec3Scaled(vec3Sub(q.target, p.target), t));
}

// Sub-steps 1 to 8 end at t = 0.125 to 1. The segment, sub-step and start point must be set
// beforehand, because the length is measured from that start.
void CameraPathFollower::beginSubStep() {
    evaluateCameraPath(*m_path, m_segment, static_cast<float>(m_subStep) / 8.0f,
                       m_stepEndPosition, m_stepEndTarget);
    m_travelled = 0.0f;
    m_subStepLength = vec3Length(vec3Sub(m_stepEndPosition, m_stepStartPosition));
}

void CameraPathFollower::start(const CameraPath* path) {
    m_path = path;
    m_segment = 1;
    m_subStep = 1;
    m_travelled = 0.0f;
    m_subStepLength = 0.0f;
    m_position = m_target = Vec3{};
    m_stepStartPosition = m_stepStartTarget = Vec3{};
    m_stepEndPosition = m_stepEndTarget = Vec3{};
    if (!path || !path->keys || path->keyCount < 2) {
        return;
    }
    // The flight begins at key 1, which is why at least two keys are needed to get this far.
    const CameraPathKey& first = path->keys[1];
    m_position = m_stepStartPosition = first.position;
    m_target = m_stepStartTarget = first.target;
    if (path->keyCount < 3) {
        // Too short to have a segment to fly: advance reports the end at once.
        return;
    }
    beginSubStep();
}

bool CameraPathFollower::advance(float distance) {
    // A new call stops once the segment reaches keyCount - 2, so with three keys the first call
    // already returns false.
    if (!m_path || !m_path->keys || m_path->keyCount < 3 ||
        m_segment >= m_path->keyCount - 2) {
        return false;
    }
    float d = distance;
    while (d > 0.0f) {
        const float rest = m_subStepLength - m_travelled;
        // Since d is above 0, passing this test means the piece has a positive length and the
        // division is defined. A piece of zero length has no rest and is stepped over.
        if (d <= rest) {
            m_travelled += d;
            const float f = m_travelled / m_subStepLength;
            m_position = vec3Add(m_stepStartPosition,
                                 vec3Scaled(vec3Sub(m_stepEndPosition, m_stepStartPosition), f));
            m_target = vec3Add(m_stepStartTarget,
                               vec3Scaled(vec3Sub(m_stepEndTarget, m_stepStartTarget), f));
            break;
        }
        m_position = m_stepEndPosition;
        m_target = m_stepEndTarget;
        if (m_subStep == 8) {
            ++m_segment;
            // Stops before beginSubStep would read a key past the end of the array; the position
            // stays on the last key.
            if (m_segment + 1 == m_path->keyCount) {
                return false;
            }
            m_subStep = 1;
            const CameraPathKey& key = m_path->keys[static_cast<std::size_t>(m_segment)];
            m_stepStartPosition = key.position;
            m_stepStartTarget = key.target;
        } else {
            ++m_subStep;
            m_stepStartPosition = m_stepEndPosition;
            m_stepStartTarget = m_stepEndTarget;
        }
        beginSubStep();
        // Carries the unused distance on: with 0.5 left in a piece and a distance of 1, the
        // remaining 0.5 goes into the next piece. rest was saved earlier because beginSubStep
        // resets the travelled length.
        d -= rest;
    }
    return true;
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"
#include "scene/RefCounted.h"
#include "scene/SceneNode.h"

class KeyframePlayer;
class Stream;
class VertexBuffer;
class VertexBufferList;

// Animation types of the model file's section 9.
constexpr int kAnimationMorphClip = 1;
constexpr int kAnimationTrackSet = 2;

// An animation of a model file (section 9), told apart by animationType.
class Animation : public RefCounted {
public:
    ~Animation() override = default;
    virtual int animationType() const = 0;

protected:
    Animation() = default;
};

// Per-vertex position changes of one buffer of a target set.
struct MorphDelta {
    std::uint16_t vertexIndex = 0;
    Vec3 delta;
};

struct DeltaSet {
    std::uint16_t bufferIndex = 0;     // into the target set's buffer list
    std::vector<MorphDelta> deltas;
    std::uint16_t smallest = 0xFFFF;   // smallest and largest vertex index of the deltas
    std::uint16_t largest = 0;
};

// One morph target: the deltas that a weight of 1 adds to the positions.
struct MorphTarget {
    std::string name;
    std::vector<DeltaSet> deltaSets;

    // Adds change x delta to the position of every delta's vertex in buffers (entries by the
    // delta sets' buffer index), then commits each buffer's changed range. Delta sets naming a
    // buffer the list does not hold, and deltas past a buffer's vertices, are skipped.
    void apply(float change, const VertexBufferList& buffers) const;
};

// The targets of a clip with the vertex buffers they deform, one per morphable primitive.
class MorphTargetSet final : public RefCounted {
public:
    MorphTargetSet() = default;
    // Releases the buffer list.
    ~MorphTargetSet() override;

    bool hasName = false;
    std::string name;
    std::vector<MorphTarget> targets;
    VertexBufferList* buffers = nullptr; // retained

    std::uint16_t targetCount() const { return std::uint16_t(targets.size()); }
};

struct WeightKey {
    std::uint16_t time = 0; // key-time units
    float weight = 0.0f;
};

// Keys of one target's weight, in ascending time (at least one key).
struct WeightTrack {
    std::uint16_t targetIndex = 0; // into the target set
    std::vector<WeightKey> keys;
    std::uint16_t lastKeyTime = 0;

    // The latest key time among keys 1 to i + 1, for each i below keys.size() - 1 (filled by
    // indexKeys; empty for tracks built in code). With it weightAt finds its key pair by binary
    // search, in whatever order the keys are, instead of walking them on every lookup.
    std::vector<std::uint16_t> reach;

    // The weight at time t: the first key's weight up to its time, the last key's from its
    // time on, and between two keys the straight line; the key pair is chosen by the integer
    // part of t (the last key before the first later one).
    float weightAt(float t) const;
    // Fills reach from the keys.
    void indexKeys();
};

// A named set of weight tracks played together. The game finds channels by their second name.
struct MorphChannel {
    std::string name;
    std::string secondName;
    std::uint16_t rate = 0;   // key-time units per second at speed 1
    std::uint16_t length = 0; // at least every track's last key time
    std::vector<WeightTrack> tracks;
};

// Animation type 1: a target set and the channels that play it.
class MorphClip final : public Animation {
public:
    MorphClip() = default;
    // Releases the target set.
    ~MorphClip() override;

    int animationType() const override { return kAnimationMorphClip; }

    MorphTargetSet* targetSet = nullptr; // retained
    std::vector<MorphChannel> channels;

    std::uint16_t channelCount() const { return std::uint16_t(channels.size()); }
    // The first channel whose second name equals name ignoring case, or null.
    const MorphChannel* findChannel(const char* secondName) const;
};

// Keyed node transforms (animation type 2): read and held, never played.
struct TransformKey {
    std::uint16_t time = 0;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // x, y, z (and w for rotations)
};

struct TransformTrack {
    std::uint16_t nodeId = 0;
    std::vector<TransformKey> positionKeys;
    std::vector<TransformKey> rotationKeys;
    std::vector<TransformKey> scaleKeys;
    std::uint16_t lastPositionTime = 0;
    std::uint16_t lastRotationTime = 0;
    std::uint16_t lastScaleTime = 0;
};

class TrackSet final : public Animation {
public:
    TrackSet() = default;

    int animationType() const override { return kAnimationTrackSet; }

    std::string name;
    std::uint16_t header1 = 0;
    std::uint16_t header2 = 0;
    std::vector<TransformTrack> tracks;
};

// Reads the body of a section-9 animation of type 1 (MorphClip) or 2 (TrackSet) from a
// little-endian stream, looking primitive ids up in lookup. Null (count 0 otherwise) for any
// other type, on a short read, and on morph data that does not fit what it names: a buffer
// index past the set's buffer list, a vertex index past its buffer, a primitive that is not a
// MorphTriangleList or is not found, a track's target index past the targets, or a track
// without keys. A clip read here sets morphSlot of each of its primitives to the primitive's
// place in the buffer list.
Animation* readAnimation(int type, Stream& stream, ModelObjectLookup* lookup);

// One target's weight on a morph node: what is applied to the buffers and what the players ask.
struct MorphWeight {
    float applied = 0.0f;
    float wanted = 0.0f;
    const MorphTarget* target = nullptr; // in the node's target set
};

// A scene node (type 5) that deforms its own vertex buffers by morph weights and draws its
// subtree with them: morphable primitives below it draw the node's buffers in place of their
// own. Cannot be cloned or read from files.
class MorphNode final : public SceneNode {
public:
    MorphNode() = default;
    // Returns the players to their pool, releases the target set and the buffer list.
    ~MorphNode() override;

    // Keeps the set and its buffer list (both retained) and makes one weight entry per target,
    // both weights 0. Null clears them.
    void setTargets(MorphTargetSet* set);
    // Replaces the buffer list (retained), for example by a clone so that this node deforms
    // buffers of its own; it must hold as many buffers as the target set's.
    void setBuffers(VertexBufferList* list);
    VertexBufferList* buffers() const { return m_buffers; }
    // Starts a player of channel (not owned; it must outlive the player) at speed
    // channel rate x speedFactor and puts it at the front of the node's players. True.
    bool play(const MorphChannel* channel, float speedFactor, bool loop);

    // Unless hidden: with kDrawQueue, advances every player (a finished one goes back to the
    // pool) and applies each weight whose wanted value differs from the applied one; then
    // pushes a state whose vertex-buffer table is the node's list (world transform identity
    // without a parent state), draws the children and pops.
    void draw(std::uint32_t drawFlags) override;
    SceneNode* clone() const override { return nullptr; }
    int typeId() const override { return kNodeMorph; }
    // Morph nodes are not stored in files: always false.
    bool readBody(Stream& stream, ModelObjectLookup* lookup) override;

    int weightCount() const { return int(m_weights.size()); }
    MorphWeight& weight(int i) { return m_weights[std::size_t(i)]; }
    int playerCount() const;

private:
    KeyframePlayer* m_players = nullptr; // linked through KeyframePlayer::next
    std::vector<MorphWeight> m_weights;
    MorphTargetSet* m_targetSet = nullptr; // retained: the weights point into it
    VertexBufferList* m_buffers = nullptr; // retained
};

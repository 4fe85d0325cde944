/*
 * Builds morph clips and keyed node transforms from a stream, and deforms a node's vertex buffers
 * by weighted position deltas as it is drawn. The readers check counts against the remaining
 * stream before allocating, and the morph reader also checks target, buffer and vertex indices
 * once the things they name are known. At draw time the players work on the node's shared array of
 * weights, and only the change in a weight since the last application is added to the buffers. The
 * buffers thus accumulate deltas, and each weight's applied value must keep matching what they
 * already contain.
 */
#include "scene/Morph.h"

#include <algorithm>
#include <memory>

#include "core/Stream.h"
#include "core/String.h"
#include "scene/KeyframePlayer.h"
#include "scene/Model.h"
#include "scene/Primitive.h"
#include "scene/RenderQueue.h"
#include "scene/VertexBuffer.h"

namespace {

// present is only ever set to true, after a successful read, so the caller must start it at false.
bool readName(Stream& stream, std::string& out, bool* present = nullptr) {
    if (!readModelName(stream, out)) {
        return false;
    }
    if (present) {
        *present = true;
    }
    return true;
}

bool readTarget(Stream& stream, MorphTarget& target) {
    std::uint16_t setCount = 0;
    if (!readName(stream, target.name) || !stream.tryReadU16(setCount)) {
        return false;
    }
    // Each delta set needs at least four bytes; a count the stream cannot hold is refused
    // before memory is taken.
    if (!stream.fits(std::int64_t(setCount) * 4)) {
        return false;
    }
    target.deltaSets.resize(setCount);
    for (DeltaSet& set : target.deltaSets) {
        std::uint16_t deltaCount = 0;
        // A delta takes 14 bytes: a u16 vertex index and three 4-byte floats. A count of 1000 thus
        // needs 14000 bytes left in the stream.
        if (!stream.tryReadU16(set.bufferIndex) || !stream.tryReadU16(deltaCount) ||
            !stream.fits(std::int64_t(deltaCount) * 14)) {
            return false;
        }
        set.deltas.resize(deltaCount);
        for (MorphDelta& delta : set.deltas) {
            if (!stream.tryReadU16(delta.vertexIndex) || !stream.tryReadFloat(delta.delta.x) ||
                !stream.tryReadFloat(delta.delta.y) || !stream.tryReadFloat(delta.delta.z)) {
                return false;
            }
            // The two tests are independent because the first delta has to set both bounds: with
            // index 7 alone, smallest and largest both become 7. A set without deltas keeps 0xFFFF
            // and 0, an inverted range, so users of the range test for an empty set first.
            if (delta.vertexIndex < set.smallest) {
                set.smallest = delta.vertexIndex;
            }
            if (delta.vertexIndex > set.largest) {
                set.largest = delta.vertexIndex;
            }
        }
    }
    return true;
}

// The set's body; the caller releases the set on false.
bool readTargetSet(Stream& stream, MorphTargetSet& set, ModelObjectLookup* lookup) {
    std::uint16_t targetCount = 0;
    // The smallest target is 3 bytes: a zero name length and a u16 set count.
    if (!readName(stream, set.name, &set.hasName) || !stream.tryReadU16(targetCount) ||
        !stream.fits(std::int64_t(targetCount) * 3)) {
        return false;
    }
    set.targets.resize(targetCount);
    for (MorphTarget& target : set.targets) {
        if (!readTarget(stream, target)) {
            return false;
        }
    }
    std::uint16_t bufferCount = 0;
    if (!stream.tryReadU16(bufferCount)) {
        return false;
    }
    // The set owns this reference from here on, so its destructor frees the list on the failing
    // returns below as well.
    set.buffers = retainRef(new VertexBufferList);
    for (std::uint16_t i = 0; i < bufferCount; ++i) {
        std::uint16_t primitiveId = 0;
        if (!stream.tryReadU16(primitiveId)) {
            return false;
        }
        Primitive* const primitive = lookup ? lookup->findPrimitive(primitiveId) : nullptr;
        // Only a morphable list has a slot to take; any other primitive cannot follow the
        // node's buffers.
        if (!primitive || primitive->typeId() != kPrimitiveMorphTriangleList) {
            return false;
        }
        auto* const morphable = static_cast<MorphTriangleList*>(primitive);
        if (!morphable->vertices()) {
            return false;
        }
        // Each pass either appends one buffer or fails the whole read, so i is also the buffer's
        // index in the list. A primitive listed twice keeps the later slot.
        set.buffers->append(morphable->vertices());
        morphable->morphSlot = i;
    }
    // Every delta must land inside the buffer it names.
    for (const MorphTarget& target : set.targets) {
        // This check has to wait until here because the deltas precede the buffer list in the
        // stream. Testing the largest index covers the whole set: a buffer of 100 vertices accepts
        // 99 and refuses 100. An empty set still needs a valid buffer index.
        for (const DeltaSet& deltas : target.deltaSets) {
            if (deltas.bufferIndex >= set.buffers->count()) {
                return false;
            }
            if (!deltas.deltas.empty() &&
                deltas.largest >= set.buffers->at(deltas.bufferIndex)->count) {
                return false;
            }
        }
    }
    return true;
}

bool readChannel(Stream& stream, MorphChannel& channel, std::uint16_t targetCount) {
    std::uint16_t trackCount = 0;
    if (!readName(stream, channel.name) || !readName(stream, channel.secondName) ||
        !stream.tryReadU16(channel.rate) || !stream.tryReadU16(channel.length) ||
        !stream.tryReadU16(trackCount) || !stream.fits(std::int64_t(trackCount) * 4)) {
        return false;
    }
    channel.tracks.resize(trackCount);
    for (WeightTrack& track : channel.tracks) {
        std::uint16_t keyCount = 0;
        if (!stream.tryReadU16(track.targetIndex) || !stream.tryReadU16(keyCount)) {
            return false;
        }
        // At least one key is required because keys.back() is taken below. A key is 6 bytes, a u16
        // time and a float weight.
        if (track.targetIndex >= targetCount || keyCount == 0 ||
            !stream.fits(std::int64_t(keyCount) * 6)) {
            return false;
        }
        track.keys.resize(keyCount);
        for (WeightKey& key : track.keys) {
            if (!stream.tryReadU16(key.time) || !stream.tryReadFloat(key.weight)) {
                return false;
            }
        }
        track.indexKeys();
        // This is the time of the last key in file order, which is the largest only when the keys
        // ascend. A stored channel length of 50 with a last key at 80 is raised to 80, so that the
        // channel does not end before its tracks.
        track.lastKeyTime = track.keys.back().time;
        if (track.lastKeyTime > channel.length) {
            channel.length = track.lastKeyTime;
        }
    }
    return true;
}

// Deletes an object nobody holds yet (count 0) through its own release.
void discard(RefCounted* object) {
    object->retain();
    object->release();
}

// The channel count comes first in the stream but the channels follow the target set, whose target
// count is needed to check their tracks. The clip is returned with count 0, and the caller takes
// the first reference.
MorphClip* readMorphClip(Stream& stream, ModelObjectLookup* lookup) {
    std::uint16_t channelCount = 0;
    if (!stream.tryReadU16(channelCount)) {
        return nullptr;
    }
    auto* const clip = new MorphClip;
    clip->targetSet = retainRef(new MorphTargetSet);
    // A channel takes at least 8 bytes: two name lengths of one byte and three u16 fields.
    bool ok = readTargetSet(stream, *clip->targetSet, lookup) &&
              stream.fits(std::int64_t(channelCount) * 8);
    if (ok) {
        clip->channels.resize(channelCount);
        for (MorphChannel& channel : clip->channels) {
            if (!readChannel(stream, channel, clip->targetSet->targetCount())) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        // Destroying the clip releases its target set, and with it the buffer list, however far
        // the read got.
        discard(clip);
        return nullptr;
    }
    return clip;
}

// A key is 14 bytes with 3 components and 18 with 4; unread components stay 0. lastTime ends as
// the time of the last key in file order and is left unchanged when count is 0.
bool readKeys(Stream& stream, std::vector<TransformKey>& keys, std::uint16_t count,
              int components, std::uint16_t& lastTime) {
    if (!stream.fits(std::int64_t(count) * (2 + 4 * components))) {
        return false;
    }
    keys.resize(count);
    for (TransformKey& key : keys) {
        if (!stream.tryReadU16(key.time)) {
            return false;
        }
        for (int c = 0; c < components; ++c) {
            if (!stream.tryReadFloat(key.values[c])) {
                return false;
            }
        }
        lastTime = key.time;
    }
    return true;
}

TrackSet* readTrackSet(Stream& stream) {
    auto set = std::make_unique<TrackSet>();
    std::uint16_t trackCount = 0;
    if (!readName(stream, set->name) || !stream.tryReadU16(set->header1) ||
        !stream.tryReadU16(set->header2) || !stream.tryReadU16(trackCount) ||
        !stream.fits(std::int64_t(trackCount) * 8)) {
        return nullptr;
    }
    set->tracks.resize(trackCount);
    for (TransformTrack& track : set->tracks) {
        std::uint16_t positions = 0;
        std::uint16_t rotations = 0;
        std::uint16_t scales = 0;
        if (!stream.tryReadU16(track.nodeId) || !stream.tryReadU16(positions) ||
            !stream.tryReadU16(rotations) || !stream.tryReadU16(scales) ||
            !readKeys(stream, track.positionKeys, positions, 3, track.lastPositionTime) ||
            !readKeys(stream, track.rotationKeys, rotations, 4, track.lastRotationTime) ||
            !readKeys(stream, track.scaleKeys, scales, 3, track.lastScaleTime)) {
            return nullptr;
        }
    }
    return set.release();
}

} // namespace

// change is a difference, not a weight: moving a target from 0.25 to 0.75 takes a call with 0.5.
// Calling again with the same value adds the deltas again.
void MorphTarget::apply(float change, const VertexBufferList& buffers) const {
    for (const DeltaSet& set : deltaSets) {
        if (set.deltas.empty() || set.bufferIndex >= buffers.count()) {
            continue;
        }
        VertexBuffer* const buffer = buffers.at(set.bufferIndex);
        if (!buffer) {
            continue;
        }
        for (const MorphDelta& delta : set.deltas) {
            if (delta.vertexIndex >= buffer->count) {
                continue;
            }
            const Vec3 p = buffer->position(delta.vertexIndex);
            buffer->setPosition(delta.vertexIndex, vec3Add(p, vec3Scaled(delta.delta, change)));
        }
        // The end is exclusive and limited to the buffer, since largest may belong to a delta
        // skipped above. In a buffer of 10 vertices, a largest index of 4 gives 5 and one of 20
        // gives 10. The sum is an int, so 65535 + 1 does not wrap.
        const int end = set.largest + 1 < buffer->count ? set.largest + 1 : buffer->count;
        buffer->commit(set.smallest, end);
    }
}

MorphTargetSet::~MorphTargetSet() { releaseRef(buffers); }

float WeightTrack::weightAt(float t) const {
    if (keys.empty()) {
        return 0.0f;
    }
    // Written as a negation so that a NaN time also takes the first key's weight and never reaches
    // the integer conversion below.
    if (!(t > static_cast<float>(keys[0].time))) {
        return keys[0].weight;
    }
    const auto whole = static_cast<std::int64_t>(t);
    std::size_t j = 0;
    // reach is used only when its size fits the keys; otherwise the walk below picks the same
    // pair. For key times 0, 10, 20 reach is 10, 20: at t = 12.5 the first entry above 12 is at
    // index 1, so the pair is keys 1 and 2 and g is 2.5 / 10 = 0.25. A single key has an empty
    // reach and gives j = 0.
    if (reach.size() + 1 == keys.size()) {
        // The first key after key 0 that is later than whole, less one.
        j = std::size_t(std::upper_bound(reach.begin(), reach.end(), whole,
                                         [](std::int64_t value, std::uint16_t time) {
                                             return value < std::int64_t(time);
                                         }) -
                        reach.begin());
    } else {
        while (j + 1 < keys.size() && !(whole < keys[j + 1].time)) {
            ++j;
        }
    }
    if (j + 1 == keys.size()) {
        return keys[j].weight;
    }
    const float t0 = keys[j].time;
    const float t1 = keys[j + 1].time;
    // The divisor is at least 1: key times are whole numbers, t0 is at most the integer part of t
    // and t1 is above it. Of two keys with equal times the later one starts the pair, so the
    // weight jumps there.
    const float g = (t - t0) / (t1 - t0);
    return (1.0f - g) * keys[j].weight + g * keys[j + 1].weight;
}

// A running maximum keeps reach sorted for the binary search even when key times are not: times 0,
// 10, 5, 20 give 10, 10, 20. Call this again after changing key times, because weightAt compares
// only the sizes and would use old values.
void WeightTrack::indexKeys() {
    reach.clear();
    std::uint16_t latest = 0;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        latest = std::max(latest, keys[i].time);
        reach.push_back(latest);
    }
}

MorphClip::~MorphClip() { releaseRef(targetSet); }

const MorphChannel* MorphClip::findChannel(const char* secondName) const {
    for (const MorphChannel& channel : channels) {
        if (secondName && compareNoCase(channel.secondName.c_str(), secondName) == 0) {
            return &channel;
        }
    }
    return nullptr;
}

Animation* readAnimation(int type, Stream& stream, ModelObjectLookup* lookup) {
    stream.useLittleEndian();
    if (type == kAnimationMorphClip) {
        return readMorphClip(stream, lookup);
    }
    if (type == kAnimationTrackSet) {
        return readTrackSet(stream);
    }
    return nullptr;
}

MorphNode::~MorphNode() {
    // The next pointer is saved first, because a player handed back to the pool may no longer be
    // read.
    while (m_players) {
        KeyframePlayer* const next = m_players->next;
        KeyframePlayer::deallocate(m_players);
        m_players = next;
    }
    releaseRef(m_targetSet);
    releaseRef(m_buffers);
}

// The weights point directly into set->targets, so that vector must not be resized while the node
// uses it. This also replaces the buffer list, so a list of the node's own has to be given through
// setBuffers afterwards.
void MorphNode::setTargets(MorphTargetSet* set) {
    assignRef(m_targetSet, set);
    assignRef(m_buffers, set ? set->buffers : nullptr);
    // Clearing before the resize resets old entries even when the target count is unchanged. An
    // applied weight of 0 presumes buffers at their undeformed positions.
    m_weights.clear();
    if (set) {
        m_weights.resize(set->targets.size());
        for (std::size_t i = 0; i < set->targets.size(); ++i) {
            m_weights[i].target = &set->targets[i];
        }
    }
}

void MorphNode::setBuffers(VertexBufferList* list) { assignRef(m_buffers, list); }

bool MorphNode::play(const MorphChannel* channel, float speedFactor, bool loop) {
    KeyframePlayer* const player = KeyframePlayer::allocate();
    player->start(channel, speedFactor, loop);
    player->next = m_players;
    m_players = player;
    return true;
}

int MorphNode::playerCount() const {
    int n = 0;
    for (const KeyframePlayer* p = m_players; p; p = p->next) {
        ++n;
    }
    return n;
}

void MorphNode::draw(std::uint32_t drawFlags) {
    if (hidden()) {
        return;
    }
    // Without this flag a draw leaves players, weights and vertex positions as they are and only
    // draws the children with the current buffers.
    if (drawFlags & kDrawQueue) {
        // link addresses the pointer that leads to the current player, so removing the first
        // player and removing a later one are the same step.
        KeyframePlayer** link = &m_players;
        while (*link) {
            KeyframePlayer* const player = *link;
            if (player->advance(m_weights.data(), weightCount())) {
                link = &player->next;
            } else {
                *link = player->next;
                KeyframePlayer::deallocate(player);
            }
        }
        // Weights are applied only after every player has advanced, so each target changes the
        // buffers at most once per draw. Going from 0.5 to 0.75 adds a quarter of the deltas.
        // Without buffers the applied value stays put and the change remains pending.
        for (MorphWeight& w : m_weights) {
            if (w.wanted != w.applied && w.target && m_buffers) {
                w.target->apply(w.wanted - w.applied, *m_buffers);
                w.applied = w.wanted;
            }
        }
    }
    RenderState* const state = RenderQueue::push();
    // The state borrows the list's table, which the node's reference keeps alive while the
    // children draw. The push must be matched by the pop below, so nothing may return in between.
    state->vertexBuffers = m_buffers ? m_buffers->buffers() : nullptr;
    state->vertexBufferCount = m_buffers ? m_buffers->count() : 0;
    if (!state->parent) {
        transformIdentity(state->world);
    }
    drawChildren(drawFlags);
    RenderQueue::pop();
}

bool MorphNode::readBody(Stream& /*stream*/, ModelObjectLookup* /*lookup*/) { return false; }

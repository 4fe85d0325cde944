/*
 * Checks the path from keyed weights to moved vertices: a track interpolates its keys at a given
 * time, a player turns clock time into track time and writes the wanted weight, and a morph node
 * applies that weight to its vertex buffers when it is drawn. The first tests use tracks and
 * channels built by hand; the later ones share a fixture that writes the test model, reads it back
 * and plays its "hut" channel. Time comes from a manual clock, so a test has to move the clock
 * before it advances a player or draws a node.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Stream.h"
#include "platform/GameLoop.h"
#include "platform/ManualClock.h"
#include "scene/KeyframePlayer.h"
#include "scene/Model.h"
#include "scene/Morph.h"
#include "scene/VertexBuffer.h"
#include "tests/scene/SceneTestSupport.h"
#include "tools/meshlib/BuiltinContent.h"
#include "tools/meshlib/GdWriter.h"

namespace {

// Builds a channel with a single track on target 0. The key list must not be empty, because its
// last key supplies lastKeyTime.
MorphChannel rampChannel(std::uint16_t rate, std::uint16_t length,
                         std::vector<WeightKey> keys) {
    MorphChannel channel;
    channel.rate = rate;
    channel.length = length;
    WeightTrack track;
    track.targetIndex = 0;
    track.keys = std::move(keys);
    // Taken from track.keys, since the parameter has just been moved from.
    track.lastKeyTime = track.keys.back().time;
    channel.tracks.push_back(track);
    return channel;
}

// A child that notes the vertex-buffer table of the state it is drawn in.
class TableProbe final : public SceneNode {
public:
    void draw(std::uint32_t) override {
        // The state pointer can be null, as it is again once a morph node's draw has returned; the
        // probe then records no table and a count of 0.
        seen = gCurrentRenderState ? gCurrentRenderState->vertexBuffers : nullptr;
        seenCount = gCurrentRenderState ? gCurrentRenderState->vertexBufferCount : 0;
        // Asked for during the draw, because the same primitive answers with a different buffer
        // once the node's state is gone.
        panelBuffer = panel ? panel->vertexBuffer() : nullptr;
    }
    const Primitive* panel = nullptr;
    VertexBuffer* panelBuffer = nullptr;
    VertexBuffer* const* seen = nullptr;
    // Stays at -1 until draw runs, which keeps "not drawn" apart from "drawn without a table",
    // where the count is 0.
    int seenCount = -1;
};

} // namespace

TEST(MorphWeightTest, WeightsFollowTheKeysChosenByTheWholeTime) {
    WeightTrack two;
    two.keys = {{0, 0.0f}, {10, 1.0f}};
    WeightTrack three;
    three.keys = {{0, 0.0f}, {10, 1.0f}, {20, 0.0f}};
    WeightTrack one;
    one.keys = {{5, 0.7f}};
    struct Case {
        const WeightTrack* track;
        float time;
        float weight;
    };
    // Times outside the keys hold the nearest end weight: -1 gives 0 and 30 gives 1 for the
    // two-key track. The pair around 9.5 and 10.5 straddles the middle key: 9.5 / 10 = 0.95 on the
    // way up, and 1 - 0.5 / 10 = 0.95 on the way down. A single key gives its weight at both times
    // tried.
    const Case cases[] = {
        {&two, -1.0f, 0.0f},  {&two, 0.0f, 0.0f},   {&two, 5.0f, 0.5f},   {&two, 10.0f, 1.0f},
        {&two, 30.0f, 1.0f},  {&three, 9.5f, 0.95f}, {&three, 10.5f, 0.95f},
        {&three, 15.0f, 0.5f}, {&three, 20.0f, 0.0f}, {&one, 0.0f, 0.7f},   {&one, 9.0f, 0.7f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.track->weightAt(c.time), c.weight, 1e-6f) << c.time;
    }
}

// A read track finds its key pair by binary search; the pair is the one the walk over the keys
// chooses, in any key order (files are not checked for it), for every time.
TEST(MorphWeightTest, IndexedLookupsChooseTheKeysTheWalkChooses) {
    // A fixed seed repeats the same keys on every run, so a failure can be reproduced.
    std::uint32_t state = 99;
    for (const int n : {1, 2, 3, 17, 300}) {
        for (const bool ordered : {true, false}) {
            WeightTrack walked;
            for (int i = 0; i < n; ++i) {
                state = state * 1664525u + 1013904223u;
                // Ordered times grow by 3 plus a jitter of 0 to 3, so neighbours can coincide: 3 +
                // 3 and 6 + 0 are both 6. Unordered times lie in 0 to 255, so 300 keys must
                // contain repeats.
                const auto time = std::uint16_t(ordered ? i * 3 + int(state >> 30) : state >> 24);
                walked.keys.push_back({time, float(state >> 16) / 65536.0f});
            }
            WeightTrack indexed = walked;
            indexed.indexKeys();
            // The index holds one entry fewer than there are keys, and so none for a single key.
            ASSERT_EQ(indexed.reach.size() + 1, indexed.keys.size());
            // Steps of 0.25 are exact in a float, so t lands on whole key times as well as between
            // them. The range also covers times before the first key and past the largest ordered
            // one, 299 * 3 + 3 = 900.
            for (float t = -2.0f; t < 1000.0f; t += 0.25f) {
                ASSERT_EQ(indexed.weightAt(t), walked.weightAt(t)) << n << " " << ordered << " " << t;
            }
        }
    }
}

TEST(KeyframePlayerTest, TimeRunsAtRateTimesSpeedAndStopsOrWrapsAtTheEnd) {
    ManualClock clock{100000, 1000}; // one count is one millisecond
    const MorphChannel channel = rampChannel(10, 20, {{0, 0.0f}, {20, 1.0f}});
    MorphWeight weight;
    const int live = KeyframePlayer::liveCount();
    KeyframePlayer* const player = KeyframePlayer::allocate();
    EXPECT_EQ(KeyframePlayer::liveCount(), live + 1);

    player->start(&channel, 1.0f, false);
    EXPECT_TRUE(player->advance(&weight, 1)); // no time has passed
    EXPECT_EQ(player->time, 0.0f);
    clock.advanceMs(1000);
    // One second at rate 10 and speed 1 is 10 units, halfway along the ramp. The true result means
    // that the player is still running.
    EXPECT_TRUE(player->advance(&weight, 1));
    EXPECT_FLOAT_EQ(player->time, 10.0f);
    EXPECT_FLOAT_EQ(weight.wanted, 0.5f);
    clock.advanceMs(1000);
    // The final weight is still written by the call that reports the end.
    EXPECT_FALSE(player->advance(&weight, 1)); // the key at time 20 after 2 s
    EXPECT_FLOAT_EQ(weight.wanted, 1.0f);

    player->start(&channel, 2.0f, true);
    clock.advanceMs(1500); // 30 units, capped at 20, then back to 0
    // The weight is taken at the capped time 20, giving 1, before the time wraps to 0. The next
    // 250 ms add 0.25 * 10 * 2 = 5 units and so give 0.25.
    EXPECT_TRUE(player->advance(&weight, 1));
    EXPECT_EQ(player->time, 0.0f);
    EXPECT_FLOAT_EQ(weight.wanted, 1.0f);
    clock.advanceMs(250);
    EXPECT_TRUE(player->advance(&weight, 1));
    EXPECT_FLOAT_EQ(weight.wanted, 0.25f);

    // A track naming a target the node does not have is skipped.
    const MorphChannel wide = rampChannel(10, 20, {{0, 0.5f}});
    MorphChannel shifted = wide;
    shifted.tracks[0].targetIndex = 3;
    player->start(&shifted, 1.0f, false);
    // A value the track could not produce, so a write to the wrong weight would show.
    weight.wanted = -1.0f;
    clock.advanceMs(10);
    player->advance(&weight, 1);
    EXPECT_EQ(weight.wanted, -1.0f);

    KeyframePlayer::deallocate(player);
    EXPECT_EQ(KeyframePlayer::liveCount(), live);
}

// Loads the written test model and finds the door's clip, channel and shared vertex buffer. The
// raw pointers are borrowed from the model set and are valid only while it lives.
class MorphNodeTest : public GLSpyTest {
protected:
    void SetUp() override {
        GLSpyTest::SetUp();
        const std::vector<std::uint8_t> bytes = writeGd(makeTestModel());
        MemoryStream stream(bytes.data(), 0, int(bytes.size()));
        set = readModelSet(stream);
        ASSERT_TRUE(set);
        clip = set->findClipByChannel("hut");
        ASSERT_TRUE(clip);
        channel = clip->findChannel("hut");
        doorBuffer = clip->targetSet->buffers->at(0);
        // The panel's first bottom vertex, which opening moves up by 1.9.
        for (int i = 0; i < doorBuffer->count; ++i) {
            if (doorBuffer->position(i).y < 0.0f) {
                bottom = i;
                break;
            }
        }
        ASSERT_GE(bottom, 0);
        closedY = doorBuffer->position(bottom).y;
    }
    void TearDown() override {
        set.reset();
        GLSpyTest::TearDown();
    }

    // A morph node over private copies of the door's buffers, drawing the hut.
    Ref<MorphNode> makeDoorNode() {
        Ref<MorphNode> node(new MorphNode);
        node->setTargets(clip->targetSet);
        // Without the clone, two nodes would move the same vertices and the model's own buffer
        // would change with them.
        Ref<VertexBufferList> copy(clip->targetSet->buffers->clone());
        node->setBuffers(copy.get());
        node->appendChild(set->findMesh("hut"));
        return node;
    }
    float yOf(const Ref<MorphNode>& node) const { return node->buffers()->at(0)->position(bottom).y; }

    ManualClock clock{100000, 1000}; // one count is one millisecond
    std::unique_ptr<ModelSet> set;
    MorphClip* clip = nullptr;
    const MorphChannel* channel = nullptr;
    VertexBuffer* doorBuffer = nullptr;
    int bottom = -1;
    float closedY = 0.0f;
};

TEST_F(MorphNodeTest, PlayingTheDoorMovesOnlyTheNodesOwnBuffers) {
    const int live = KeyframePlayer::liveCount();
    Ref<MorphNode> node = makeDoorNode();
    Ref<MorphNode> other = makeDoorNode();
    ASSERT_EQ(node->weightCount(), 1);
    EXPECT_TRUE(node->play(channel, 1.0f, false));
    EXPECT_EQ(node->playerCount(), 1);

    // One second at rate 10 reaches time 10 of 20, so the weight is 0.5 and the vertex rises by
    // 0.5 * 1.9 = 0.95.
    clock.advanceMs(1000);
    node->draw(kDrawQueue);
    other->draw(kDrawQueue);
    EXPECT_NEAR(yOf(node), closedY + 0.95f, 1e-5f);
    EXPECT_FLOAT_EQ(node->weight(0).applied, 0.5f);
    EXPECT_EQ(yOf(other), closedY);
    EXPECT_EQ(doorBuffer->position(bottom).y, closedY);

    // Drawing without kDrawQueue leaves players and weights alone.
    clock.advanceMs(500);
    node->draw(0);
    EXPECT_FLOAT_EQ(node->weight(0).applied, 0.5f);
    EXPECT_EQ(node->playerCount(), 1);

    // With or without the 500 ms of the draw above, the time now reaches the end at 20.
    clock.advanceMs(1000);
    node->draw(kDrawQueue);
    EXPECT_NEAR(yOf(node), closedY + 1.9f, 1e-5f);
    EXPECT_EQ(node->playerCount(), 0); // finished and removed in that draw
    EXPECT_EQ(KeyframePlayer::liveCount(), live);

    // The queued frame refers to the nodes' buffers: draw it while they live.
    RenderQueue::flushFrame();
    // A looping player does not finish by itself, so the count can drop only because the node
    // frees its player when it is destroyed.
    other->play(channel, 1.0f, true);
    EXPECT_EQ(KeyframePlayer::liveCount(), live + 1);
    other.reset();
    EXPECT_EQ(KeyframePlayer::liveCount(), live);
}

TEST_F(MorphNodeTest, ApplyingAChangeAndItsOppositeRestoresThePositions) {
    Ref<MorphNode> node = makeDoorNode();
    VertexBuffer* const buffer = node->buffers()->at(0);
    std::vector<Vec3> before;
    for (int i = 0; i < buffer->count; ++i) {
        before.push_back(buffer->position(i));
    }
    const MorphTarget& target = clip->targetSet->targets[0];
    target.apply(0.5f, *node->buffers());
    EXPECT_NEAR(buffer->position(bottom).y, closedY + 0.95f, 1e-6f);
    // The deltas are added to the current positions, not to a stored base, so the opposite weight
    // has to cancel them, apart from rounding.
    target.apply(-0.5f, *node->buffers());
    for (int i = 0; i < buffer->count; ++i) {
        EXPECT_NEAR(buffer->position(i).x, before[std::size_t(i)].x, 1e-6f);
        EXPECT_NEAR(buffer->position(i).y, before[std::size_t(i)].y, 1e-6f);
        EXPECT_NEAR(buffer->position(i).z, before[std::size_t(i)].z, 1e-6f);
    }
}

TEST_F(MorphNodeTest, TheSubtreeDrawsWithTheNodesBufferTable) {
    Ref<MorphNode> node = makeDoorNode();
    auto* const probe = new TableProbe;
    // The node keeps the probe alive; the raw pointer is for reading its notes afterwards.
    node->appendChild(probe);
    // The door panel (item 1 of the hut's geometry) below a morph node draws the node's copy,
    // elsewhere its own buffer.
    auto* const door = static_cast<GeometryNode*>(set->findMesh("door"));
    ASSERT_TRUE(door);
    ASSERT_EQ(door->itemCount(), 2);
    probe->panel = door->item(1).primitive;
    node->draw(kDrawQueue);
    EXPECT_EQ(probe->seen, node->buffers()->buffers());
    EXPECT_EQ(probe->seenCount, 1);
    EXPECT_EQ(probe->panelBuffer, node->buffers()->at(0));
    EXPECT_NE(probe->panelBuffer, doorBuffer);
    EXPECT_EQ(gCurrentRenderState, nullptr);
    EXPECT_EQ(probe->panel->vertexBuffer(), doorBuffer);
    RenderQueue::flushFrame();
    // A hidden node must not draw its children, so the probe's count has to stay at the -1 set
    // next.
    node->flags = kNodeHidden;
    probe->seenCount = -1;
    node->draw(kDrawQueue);
    EXPECT_EQ(probe->seenCount, -1);
}

/*
 * Checks how directional lights become counted device records and how those travel from light sets
 * through render states to the device. A light sits in the top set; taking lights refreshes it
 * into a record that the state then shares, and applyLights puts the requested records into device
 * slots. References are held by the light, the states and the device, so the tests follow refCount
 * along this path. A state's references last until RenderQueue::flushFrame, not just until the
 * state is popped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scene/Lights.h"
#include "scene/RenderQueue.h"
#include "tests/scene/SceneTestSupport.h"

namespace {

// Gives each test clean scene globals, a recording renderer and six fresh lights, two more than a
// state can take.
class LightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSceneGlobals();
        renderer = std::make_unique<RecordingRenderer>();
        for (auto& light : lights) {
            light = std::make_unique<DirectionalLight>();
        }
    }
    void TearDown() override {
        // The globals are reset while the renderer and the lights still exist, since the light
        // sets and device slots point to lights and records.
        resetSceneGlobals();
        renderer.reset();
    }
    // The lights a fresh state takes from the top set.
    std::vector<LightRecord*> taken() {
        RenderState* const state = RenderQueue::push();
        takeLights(state->world);
        std::vector<LightRecord*> out(state->lights, state->lights + kDeviceLightSlots);
        RenderQueue::pop();
        return out;
    }

    std::unique_ptr<RecordingRenderer> renderer;
    std::unique_ptr<DirectionalLight> lights[6];
};

} // namespace

TEST_F(LightsTest, SetDirectionNormalises) {
    DirectionalLight light;
    // Cleared so that the changed bit seen below can only come from setDirection. The length is
    // sqrt(4 + 9 + 1) = 3.742, which gives 2 / 3.742 = 0.5345.
    light.flags = 0;
    light.setDirection(2.0f, -3.0f, 1.0f);
    EXPECT_NEAR(light.direction.x, 0.5345f, 1e-4f);
    EXPECT_NEAR(light.direction.y, -0.8018f, 1e-4f);
    EXPECT_NEAR(light.direction.z, 0.2673f, 1e-4f);
    EXPECT_NE(light.flags & kLightChanged, 0u);
}

TEST_F(LightsTest, RefreshBuildsADirectionalRecordOnlyWhenChanged) {
    DirectionalLight& light = *lights[0];
    light.red = 1.0f;
    light.green = 0.5f;
    light.blue = 0.25f;
    light.specularFactor = 0.5f;
    // Also sets kLightChanged, which makes refresh pick up the colours written directly above.
    light.setDirection(0.0f, -1.0f, 0.0f);
    const Transform world;
    ASSERT_TRUE(light.refresh(world));
    LightRecord* const first = light.record;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->refCount, 1);
    EXPECT_EQ(first->light.type, 3u);
    EXPECT_FLOAT_EQ(first->light.diffuse[1], 0.5f);
    EXPECT_FLOAT_EQ(first->light.diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(first->light.specular[0], 0.5f);
    // Specular is the light's colour times the factor, 0.25 * 0.5 = 0.125. The fourth component is
    // 1 with a factor above zero and 0 without one, as checked further down.
    EXPECT_FLOAT_EQ(first->light.specular[2], 0.125f);
    EXPECT_FLOAT_EQ(first->light.specular[3], 1.0f);
    EXPECT_FLOAT_EQ(first->light.direction.y, -1.0f);
    EXPECT_EQ(light.flags & kLightChanged, 0u);
    EXPECT_TRUE(light.refresh(world));
    EXPECT_EQ(light.record, first); // unchanged: the same record

    light.specularFactor = 0.0f;
    // specularFactor is a plain field, so the change has to be flagged by hand. From here the
    // record is read through the light, as refresh may have replaced the one in first.
    light.flags |= kLightChanged;
    ASSERT_TRUE(light.refresh(world));
    EXPECT_FLOAT_EQ(light.record->light.specular[3], 0.0f);
    light.flags |= kLightOff;
    EXPECT_FALSE(light.refresh(world));
}

TEST_F(LightsTest, StatesTakeTheFirstFourLitSlotsAndNeverAnOffLight) {
    setAmbientLight(0xFF405060);
    lights[1]->flags |= kLightOff;
    for (int i = 0; i < 6; ++i) {
        addLight(lights[i].get(), 0);
    }
    // Off lights leave no gap: set slots 0, 2, 3 and 4 fill the state's four places in order.
    const std::vector<LightRecord*> got = taken();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], lights[0]->record);
    EXPECT_EQ(got[1], lights[2]->record); // the off light is skipped
    EXPECT_EQ(got[2], lights[3]->record);
    EXPECT_EQ(got[3], lights[4]->record);
    EXPECT_EQ(lights[1]->record, nullptr);
    EXPECT_EQ(lights[0]->record->refCount, 2); // the light and the state
    EXPECT_EQ(lights[5]->record, nullptr);     // a fifth lit light is never refreshed

    // The flush releases what the states took.
    RenderQueue::flushFrame();
    EXPECT_EQ(lights[0]->record->refCount, 1);
}

TEST_F(LightsTest, GeometryTakesLightsOncePerStateWithTheSetsAmbient) {
    setAmbientLight(0xFF405060);
    addLight(lights[0].get(), 0);
    Ref<TransformNode> root(new TransformNode);
    GeometryNode* g1 = new GeometryNode;
    GeometryNode* g2 = new GeometryNode;
    root->appendChild(g1);
    root->appendChild(g2);
    struct Spy : SceneNode {
        RenderState* state = nullptr;
        void draw(std::uint32_t) override { state = gCurrentRenderState; }
    };
    Spy* spy = new Spy;
    // Appended last, so it is drawn after both geometry nodes and sees the state they share. That
    // state is still readable after the draw, but only until the flush.
    root->appendChild(spy);
    root->draw(kDrawQueue);
    ASSERT_NE(spy->state, nullptr);
    EXPECT_NE(spy->state->flags & kStateLightsTaken, 0u);
    EXPECT_EQ(spy->state->lights[0], lights[0]->record);
    EXPECT_EQ(spy->state->ambient, 0xFF405060u);
    EXPECT_EQ(lights[0]->record->refCount, 2); // taken once, not once per geometry node
    RenderQueue::flushFrame();
    EXPECT_EQ(lights[0]->record->refCount, 1);
}

TEST_F(LightsTest, ApplyLightsSetsEachDeviceLightOnlyOnce) {
    addLight(lights[0].get(), 0);
    addLight(lights[1].get(), 0);
    const std::vector<LightRecord*> first = taken();
    const std::vector<LightRecord*> second = taken();
    applyLights(first.data());
    EXPECT_EQ(renderer->countOf("setLight"), 2);
    EXPECT_EQ(gLightFlags, kLightFlagSet);
    // Records are compared, not the states they came from, so a second state with the same lights
    // costs no device calls.
    applyLights(second.data()); // the same two records: nothing to do
    EXPECT_EQ(renderer->countOf("setLight"), 2);
    EXPECT_EQ(gDeviceLights[0], lights[0]->record);
    EXPECT_EQ(gDeviceLights[1], lights[1]->record);
    EXPECT_EQ(lights[0]->record->refCount, 4); // light, two states, device

    // A request without the first light: its slot is emptied and switched off at once.
    LightRecord* const only[4] = {lights[1]->record, nullptr, nullptr, nullptr};
    renderer->clearCalls();
    applyLights(only);
    EXPECT_EQ(gDeviceLights[0], nullptr);
    // A record already on the device keeps its slot, though the request lists it first. Moving it
    // to slot 0 would have needed a setLight call.
    EXPECT_EQ(gDeviceLights[1], lights[1]->record);
    EXPECT_EQ(renderer->countOf("setLight"), 0);
    ASSERT_EQ(renderer->countOf("disableLight"), 1);
    EXPECT_EQ(renderer->callsNamed("disableLight")[0].values[0], 0.0f);

    // A specular light sets the specular bit.
    lights[2]->specularFactor = 1.0f;
    addLight(lights[2].get(), 0);
    // No state has taken this light yet, so its record is built here by hand.
    ASSERT_TRUE(lights[2]->refresh(Transform{}));
    LightRecord* const shiny[4] = {lights[2]->record, nullptr, nullptr, nullptr};
    applyLights(shiny);
    EXPECT_EQ(gLightFlags, kLightFlagSet | kLightFlagSpecular);
    EXPECT_EQ(gDeviceLights[0], lights[2]->record); // the first free slot

    renderer->clearCalls();
    lightsOff();
    // Every slot is switched off, including slots 2 and 3, which never held a light.
    EXPECT_EQ(renderer->countOf("disableLight"), 4);
    for (LightRecord* record : gDeviceLights) {
        EXPECT_EQ(record, nullptr);
    }
    EXPECT_EQ(lights[2]->record->refCount, 1);
    RenderQueue::flushFrame();
}

TEST_F(LightsTest, LightSetStackAndSlots) {
    EXPECT_EQ(topLightSet(), nullptr);
    EXPECT_EQ(popLightSet(), nullptr);
    EXPECT_EQ(addLight(lights[0].get(), 3), nullptr); // pushes the bottom set
    LightSet* const bottom = topLightSet();
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->ambient, 0x20202020u);
    EXPECT_EQ(bottom->lights[3], lights[0].get());
    EXPECT_EQ(addLight(lights[1].get(), 3), lights[0].get()); // replaced, the old one returned
    // Slot 0 means any free place, while a number such as 3 names the slot to use.
    EXPECT_EQ(addLight(lights[2].get(), 0), nullptr);         // first empty slot
    EXPECT_EQ(bottom->lights[0], lights[2].get());
    EXPECT_EQ(removeLight(lights[2].get()), lights[2].get());
    EXPECT_EQ(removeLight(lights[2].get()), nullptr);

    // The bottom set is never popped.
    EXPECT_EQ(popLightSet(), bottom->lights);
    EXPECT_EQ(topLightSet(), bottom);

    pushLightSet();
    LightSet* const top = topLightSet();
    EXPECT_NE(top, bottom);
    EXPECT_EQ(top->below, bottom);
    for (int i = 0; i < kLightSetSlots; ++i) {
        // The six lights are reused to fill the set however many slots it has. Slot 0 gets light
        // 0, so finding light 5 there later shows the replacement.
        addLight(lights[i % 6].get(), 0);
    }
    addLight(lights[5].get(), 0); // all taken: slot 0 is replaced
    EXPECT_EQ(top->lights[0], lights[5].get());
    EXPECT_EQ(popLightSet(), bottom->lights);
    EXPECT_EQ(topLightSet(), bottom);
    // Unlike popLightSet, this removes the bottom set too.
    clearLightSets();
    EXPECT_EQ(topLightSet(), nullptr);
}

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Renderer.h"
#include "render/GLRenderer.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "tools/recording_renderer/RecordingRenderer.h"

// A recording renderer that reports itself as the OpenGL backend, so the queue takes its OpenGL
// flush; the GL calls of the scene code go to a real context made current beforehand.
class GLSpyRenderer : public RecordingRenderer {
public:
    int kind() const override { return kRendererKindOpenGL; }
    // How many setDepthMode calls were made so far: the flush sets the depth mode once before
    // each of its three passes, so a draw sees 1 (opaque), 2 (sorted) or 3 (additive).
    int depthModeCalls() const { return countOf("setDepthMode"); }
};

// One draw of a ProbePrimitive as it happened.
struct ProbeDraw {
    std::string name;
    int pass = 0;                      // GLSpyRenderer::depthModeCalls at the draw
    bool hadState = false;             // a state was current at the draw
    std::uint32_t stateFlags = 0;      // that state's flags
    Vec3 position;                     // and its world position
};

// A primitive that records its draws instead of drawing.
class ProbePrimitive final : public Primitive {
public:
    ProbePrimitive(std::string name, std::vector<ProbeDraw>& log, const GLSpyRenderer* spy)
        : m_name(std::move(name)), m_log(log), m_spy(spy) {}
    int typeId() const override { return kPrimitiveTriangleList; }
    void drawGL() override { record(); }
    void drawD3D8() override { record(); }
    VertexBuffer* vertexBuffer() const override { return nullptr; }

private:
    void record() {
        ProbeDraw d;
        d.name = m_name;
        d.pass = m_spy ? m_spy->depthModeCalls() : 0;
        if (gCurrentRenderState) {
            d.hadState = true;
            d.stateFlags = gCurrentRenderState->flags;
            d.position = gCurrentRenderState->world.translation;
        }
        m_log.push_back(d);
    }

    std::string m_name;
    std::vector<ProbeDraw>& m_log;
    const GLSpyRenderer* m_spy;
};

// Puts the queue's global state back to its start: nothing queued, no camera, no lights, no
// modifiers.
inline void resetSceneGlobals() {
    RenderQueue::flushHeld();
    RenderQueue::flushFrame();
    while (gCameraStack) {
        Camera* const top = gCameraStack;
        gCameraStack = top->next;
        top->next = nullptr;
    }
    resetLights();
    resetDrawState(ClipRect{});
    RenderQueue::setOverrideMaterial(nullptr);
    for (RenderMaterial*& m : gSecondPassMaterials) {
        m = nullptr;
    }
    gKeepDepthMode = false;
}

// A windowless OpenGL context with an open frame, and a GLSpyRenderer as the current renderer
// on top of it: renderer calls are recorded, GL calls reach the context.
class GLSpyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Renderer::acceptBlendMode(kBlendUnlock);
        Renderer::acceptBlendMode(0);
        gl = std::make_unique<GLRenderer>(800, 600);
        ASSERT_TRUE(gl->createDevice());
        ASSERT_TRUE(gl->beginFrame(nullptr, 0xFF000000, kClearDepth));
        spy = std::make_unique<GLSpyRenderer>();
        camera = new Camera;
        camera->retain();
        camera->setViewport(0, 0, 800, 600);
        resetSceneGlobals();
        pushCamera(camera);
        spy->clearCalls();
    }
    void TearDown() override {
        resetSceneGlobals();
        camera->release();
        spy.reset();
        if (gl) {
            gl->endFrame();
            gl.reset();
        }
    }

    // A transform node at position p holding one geometry node with (material, primitive);
    // count 0 (the caller retains or parents it).
    static TransformNode* placed(const Vec3& p, RenderMaterial* material, Primitive* primitive) {
        TransformNode* const node = new TransformNode;
        node->transform.translation = p;
        GeometryNode* const geometry = new GeometryNode;
        geometry->addItem(material, primitive);
        node->appendChild(geometry);
        return node;
    }
    // Draws a tree once with kDrawQueue, keeping it alive across the call.
    static void drawTree(SceneNode* root) {
        Ref<SceneNode> hold(root);
        root->draw(kDrawQueue);
    }
    // The names of the logged draws in order.
    std::vector<std::string> drawnNames() const {
        std::vector<std::string> names;
        for (const ProbeDraw& d : log) {
            names.push_back(d.name);
        }
        return names;
    }
    Ref<ProbePrimitive> probe(const std::string& name) {
        return Ref<ProbePrimitive>(new ProbePrimitive(name, log, spy.get()));
    }
    static Ref<RenderMaterial> material(std::uint32_t flags, ColorRGBA colour = 0xFFFFFFFF) {
        Ref<RenderMaterial> m(new RenderMaterial);
        m->flags = flags;
        m->colour = colour;
        return m;
    }

    std::unique_ptr<GLRenderer> gl;
    std::unique_ptr<GLSpyRenderer> spy;
    Camera* camera = nullptr;
    std::vector<ProbeDraw> log;
};

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/RefCounted.h"
#include "tools/probe_support/ProbeRenderer.h"

namespace golden {
struct Image;
}

class Camera;
class DirectionalLight;
class ModelTexture;
class RenderMaterial;
class Renderer;
class SceneNode;
class TexCoordScroller;

// Named 3D test scenes drawn through the scene library (trees, render queue, materials, lights,
// cameras) for the sceneprobe tool and the golden-image tests. Every scene is the same on every
// run for the same number of clock steps.
class SceneProbeScenes {
public:
    // Milliseconds the clock moves before each drawn frame, and the frames drawn by default.
    static constexpr int kStepMs = 250;
    static constexpr int kDefaultSteps = 8;

    // Builds the scenes' meshes, textures and materials for the current renderer (OpenGL), with
    // the scrolling animators started at the current clock reading.
    SceneProbeScenes();
    ~SceneProbeScenes();

    // The names drawScene knows.
    static const std::vector<std::string>& names();
    // Draws scene name as one 3D view inside an open frame in its 2D state; false for an unknown
    // name.
    bool drawScene(const std::string& name, Renderer& renderer);

private:
    void drawLitMaterials(Renderer& renderer);

    Ref<Camera> m_camera;
    Ref<SceneNode> m_backdrop;    // opaque, vertex-coloured
    Ref<SceneNode> m_solids;      // lit, textured, environment-mapped, alpha-tested, scrolling
    Ref<SceneNode> m_tinted;      // a lit, non-uniformly scaled sphere drawn under a tint
    Ref<SceneNode> m_faded;       // an opaque sphere drawn under the global alpha
    Ref<SceneNode> m_translucent; // blended panes and an additive glow
    Ref<TexCoordScroller> m_scroller;
    std::unique_ptr<DirectionalLight> m_key;
    std::unique_ptr<DirectionalLight> m_fill;
};

// Renders scene name headless with a new renderer of backend: steps frames, the clock moved
// kStepMs before each, then grabs the last one as the game grabs a frame (800 x 600). False,
// with error set, when the device, the frame or the grab fails or the name is unknown.
bool renderProbeScene(const std::string& name, int steps, golden::Image& out, std::string& error,
                      ProbeBackend backend = ProbeBackend::OpenGL);

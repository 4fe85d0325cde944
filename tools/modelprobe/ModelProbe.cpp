/*
 * Renders one named test scene into a single frame and hands the picture back. renderModelProbe
 * makes the renderer, begins the frame, picks the draw function by scene name, and then grabs or
 * ends the frame and releases the device. The scenes build their input with the writers and load
 * it through the runtime readers, so both sides of a format are exercised. The two 3D scenes share
 * the lights and the camera setup and finish in drawWorld.
 */
#include "tools/modelprobe/ModelProbe.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/Stream.h"
#include "platform/ManualClock.h"
#include "render/Texture.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/Model.h"
#include "scene/Morph.h"
#include "scene/RenderQueue.h"
#include "scene/Shape2D.h"
#include "scene/VertexBuffer.h"
#include "tools/meshlib/BuiltinContent.h"
#include "tools/meshlib/ByteWriter.h"
#include "tools/meshlib/GdWriter.h"
#include "tools/meshlib/Shape2DWriter.h"
#include "tools/probe_support/FrameGrab.h"

namespace {

// A camera over the whole surface at eye, pitched down by pitch radians, looking along +z.
void placeCamera(Camera& camera, const Vec3& eye, float pitch) {
    // The viewport and the far plane are set before updateProjection so that the projection is
    // computed from both.
    camera.setViewport(0, 0, 800, 600);
    camera.farClip = 1000.0f;
    camera.updateProjection();
    mat3RotationX(camera.transform.rotation, pitch);
    camera.transform.translation = eye;
}

// Registers two lights for as long as the object lives. The scene functions keep it as a local, so
// the lights are in place while drawWorld runs and are reset on every way out.
struct Lighting {
    DirectionalLight key;
    DirectionalLight fill;
    Lighting() {
        key.red = 1.0f;
        key.green = 0.95f;
        key.blue = 0.85f;
        key.specularFactor = 0.8f;
        key.setDirection(0.5f, -0.6f, 0.6f);
        fill.red = 0.25f;
        fill.green = 0.3f;
        fill.blue = 0.45f;
        fill.setDirection(-0.7f, 0.3f, 0.2f);
        // Old light sets are cleared before the new ones are added, so an earlier scene cannot add
        // to the picture.
        clearLightSets();
        setAmbientLight(0xFF303030);
        addLight(&key, 0);
        addLight(&fill, 0);
    }
    ~Lighting() { resetLights(); }
    // The light list is given the addresses of key and fill, so a copy would hold lights that were
    // never registered, and its destructor would reset the shared state early.
    Lighting(const Lighting&) = delete;
    Lighting& operator=(const Lighting&) = delete;
};

bool readModelBytes(const ModelProbeRequest& request, std::vector<std::uint8_t>& bytes,
                    std::string& error) {
    // An empty path means the built-in model, written to bytes here so that it takes the same
    // reading path as a file.
    if (request.modelPath.empty()) {
        bytes = writeGd(makeTestModel());
        return true;
    }
    if (!readBytesFromFile(request.modelPath.c_str(), bytes)) {
        error = "cannot read " + request.modelPath;
        return false;
    }
    return true;
}

// Colour bands behind the wipe so that its black mask shows.
void drawBands(Renderer& renderer) {
    const ColorRGBA colours[4] = {0xFFE05030, 0xFF30A0E0, 0xFF60C040, 0xFFF0D040};
    // Eight bands of 100 pixels fill the 800 wide surface, and each of the four colours appears
    // twice.
    for (int i = 0; i < 8; ++i) {
        renderer.fillRectColor(colours[i % 4], float(i) * 100.0f, 0.0f, 100.0f, 600.0f);
    }
    // A white strip from y = 290 to 310, centred on the 600 high surface.
    renderer.fillRectColor(0xFFFFFFFF, 0.0f, 290.0f, 800.0f, 20.0f);
}

bool drawWipe(Renderer& renderer, float factor, std::string& error) {
    const std::vector<std::uint8_t> bytes = writeShape2D(makeWipeShapes());
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    const std::unique_ptr<Geometry2D> geometry = readGeometry2D(stream);
    if (!geometry) {
        error = "the wipe shape does not read";
        return false;
    }
    // The bands go first, since the wipe is drawn over them.
    drawBands(renderer);
    drawGeometry2D(*geometry, renderer, factor);
    return true;
}

// One 3D pass of root under camera, cleared to a dark blue.
void drawWorld(Camera& camera, SceneNode& root) {
    resetDrawState(ClipRect{});
    begin3DView(nullptr, 0xFF182030, kClearColor | kClearDepth);
    pushCamera(&camera);
    root.draw(kDrawQueue);
    flush3DView();
    return2DView();
}

bool drawTestModel(const ModelProbeRequest& request, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!readModelBytes(request, bytes, error)) {
        return false;
    }
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    const std::unique_ptr<ModelSet> set = readModelSet(stream);
    // A set without meshes counts as a failure, because it would otherwise give an empty picture
    // that looks like a success.
    if (!set || set->meshes.empty()) {
        error = "the model does not read";
        return false;
    }
    Lighting lights;
    Ref<Camera> camera(new Camera);
    // A pitch of 0.3 from height 3 and 8 units back meets z = 0 at about 3 - 8 * tan(0.3) = 0.53,
    // just above the origin.
    placeCamera(*camera, {0.0f, 3.0f, -8.0f}, 0.3f);
    Ref<SceneNode> scene(new SceneNode);
    // Every export side by side: the first at the origin, the next ones behind it.
    for (std::size_t i = 0; i < set->meshes.size(); ++i) {
        SceneNode* const mesh = set->meshes[i];
        // The cast is valid only for this node type. Other nodes are still added to the scene but
        // keep their own place. The third export, i = 2, lands at z = 6.
        if (mesh->typeId() == kNodeTransform) {
            static_cast<TransformNode*>(mesh)->transform.translation = {0.0f, 0.0f,
                                                                        3.0f * float(i)};
        }
        scene->appendChild(mesh);
    }
    drawWorld(*camera, *scene);
    return true;
}

bool drawMorphDoor(int timeMs, std::string& error) {
    ManualClock time{1000, 1000}; // under the probe's control: one count is one millisecond
    // Always uses the built-in model, as the names looked up below belong to it.
    const std::vector<std::uint8_t> bytes = writeGd(makeTestModel());
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    const std::unique_ptr<ModelSet> set = readModelSet(stream);
    MorphClip* const clip = set ? set->findClipByChannel("hut") : nullptr;
    SceneNode* const hut = set ? set->findMesh("hut") : nullptr;
    if (!clip || !hut) {
        error = "the test model has no door";
        return false;
    }
    Lighting lights;
    Ref<Camera> camera(new Camera);
    placeCamera(*camera, {0.3f, 1.0f, -4.5f}, 0.12f);
    Ref<MorphNode> door(new MorphNode);
    door->setTargets(clip->targetSet);
    // The door works on its own clone of the buffer list, not on the one that the clip's target
    // set holds.
    Ref<VertexBufferList> own(clip->targetSet->buffers->clone());
    door->setBuffers(own.get());
    door->appendChild(hut);
    door->play(clip->findChannel("hut"), 1.0f, false);
    // The clock moves after play(), so the animation starts at the old time and is drawn timeMs
    // later: 250 shows it a quarter of a second in. A negative time counts as 0.
    time.now += std::uint64_t(timeMs < 0 ? 0 : timeMs);
    drawWorld(*camera, *door);
    return true;
}

} // namespace

bool renderModelProbe(const ModelProbeRequest& request, golden::Image& out, std::string& error) {
    std::unique_ptr<Renderer> made = makeProbeRenderer(request.backend, nullptr, error);
    if (!made) {
        return false;
    }
    Renderer& renderer = *made;
    bool ok = beginShownFrame(renderer, 0xFF000000, kClearColor | kClearDepth, error);
    if (ok) {
        if (request.scene == "wipe") {
            ok = drawWipe(renderer, request.factor, error);
        } else if (request.scene == "morph_door") {
            ok = drawMorphDoor(request.timeMs, error);
        } else if (request.scene == "model") {
            ok = drawTestModel(request, error);
        } else {
            error = "unknown scene " + request.scene;
            ok = false;
        }
    }
    if (ok) {
        ok = grabShownFrame(renderer, 0xFF000000, out, error);
    } else {
        // With no picture to grab, the frame that was begun is still ended before the device is
        // released.
        renderer.endFrame();
    }
    renderer.releaseDevice();
    return ok;
}

/*
 * Builds a small 3D scene in code, draws it through the scene library and can grab the result as
 * an image. The local helpers generate meshes, textures and materials, and the constructor hangs
 * them under five root nodes, grouped by the draw state they need. A draw resets the global state,
 * sets lights and camera, then sends the roots to the render queue in a fixed order, changing tint
 * and alpha between them. renderProbeScene runs the sequence around that: clock, renderer, scenes,
 * stepped frames, grab, release. The scenes must be gone before the device is released.
 */
#include "tools/sceneprobe/SceneProbeScenes.h"

#include <cmath>
#include <memory>

#include "core/PixelImage.h"
#include "platform/GameLoop.h"
#include "platform/ManualClock.h"
#include "platform/Renderer.h"
#include "render/Texture.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "scene/VertexBuffer.h"
#include "tools/golden_support/Golden.h"
#include "tools/probe_support/FrameGrab.h"
#include "tools/probe_support/ProbeRenderer.h"

namespace {

// Texture pixels: bytes R, G, B, A.
std::uint32_t texel(int r, int g, int b, int a) {
    // Red sits in the lowest byte: texel(40, 90, 200, 255) gives 0xFFC85A28. Arguments must stay
    // within 0 to 255, since a larger one would spill into the next channel.
    return std::uint32_t(a) << 24 | std::uint32_t(b) << 16 | std::uint32_t(g) << 8 |
           std::uint32_t(r);
}

// A 64 x 64 texture from a pixel function of (x, y).
template <class F> Ref<ModelTexture> makeTexture(F pixel) {
    PixelImage image;
    image.width = 64;
    image.height = 64;
    image.pixels = std::make_unique<std::uint32_t[]>(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Rows are stored one after another from y = 0, so pixel (3, 2) lands at index 131.
            image.pixels[std::size_t(y * 64 + x)] = pixel(x, y);
        }
    }
    Ref<ModelTexture> texture(new ModelTexture);
    texture->setImage(image);
    return texture;
}

// A unit sphere (radius 1) in the model file's vertex layout with outward normals and texture
// coordinates, turned into the backend's buffer, drawn as one strip with degenerate joins.
Ref<Primitive> makeSphere() {
    constexpr int kStacks = 16;
    constexpr int kSlices = 24;
    Ref<VertexArray> array(new VertexArray);
    // 17 rows of 25 columns make 425 vertices, well inside the range of 16-bit indices. The last
    // column repeats the positions of the first, so that u can run on to its end value at the seam
    // instead of jumping back to 0.
    array->allocate((kStacks + 1) * (kSlices + 1), kVertexPosition3, 0, true, true);
    for (int i = 0; i <= kStacks; ++i) {
        const float t = kPi * float(i) / float(kStacks);
        for (int j = 0; j <= kSlices; ++j) {
            const float p = 2.0f * kPi * float(j) / float(kSlices);
            const int v = i * (kSlices + 1) + j;
            // i = 0 is the pole at +y and i = kStacks the one at -y. With radius 1 around the
            // origin the position is also the outward normal, which is why n serves for both.
            const Vec3 n{std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p)};
            array->setPosition(v, n);
            array->setNormal(v, n);
            // u reaches 2 after a full turn, so a texture goes round the sphere twice, while v
            // covers it once from pole to pole.
            array->setTexCoord(v, 2.0f * float(j) / float(kSlices), float(i) / float(kStacks));
        }
    }
    Ref<IndexBuffer> indices(new IndexBuffer);
    for (int i = 0; i < kStacks; ++i) {
        if (i > 0) { // repeat the last and the next first index: two empty triangles
            // For i = 1 the strip reads 49, 24, 24, 50, 50, 25: every triangle across the join has
            // two equal indices and covers no area. Two added indices are an even number, so the
            // next row starts at an even place in the strip and keeps its winding.
            indices->indices.push_back(indices->indices.back());
            indices->indices.push_back(std::uint16_t((i + 1) * (kSlices + 1)));
        }
        for (int j = 0; j <= kSlices; ++j) {
            indices->indices.push_back(std::uint16_t((i + 1) * (kSlices + 1) + j));
            indices->indices.push_back(std::uint16_t(i * (kSlices + 1) + j));
        }
    }
    indices->computeRange();
    Ref<VertexBuffer> buffer(array->toBackendBuffer());
    // The local Refs end with this function, so the primitive must hold its own references to the
    // buffer and the indices.
    return Ref<Primitive>(new TriangleList(buffer.get(), indices.get()));
}

// A w x h quad in the z = 0 plane facing -z (the camera), with texture coordinates repeated
// `repeat` times and, when colours are given, one packed colour per corner (top-left,
// top-right, bottom-left, bottom-right).
Ref<Primitive> makeQuad(float w, float h, float repeat, const ColorRGBA* colours) {
    Ref<VertexArray> array(new VertexArray);
    array->allocate(4, kVertexPosition3, colours ? kVertexColourPacked : 0, !colours, !colours);
    const float x[4] = {-w / 2, w / 2, -w / 2, w / 2};
    const float y[4] = {h / 2, h / 2, -h / 2, -h / 2};
    for (int i = 0; i < 4; ++i) {
        array->setPosition(i, Vec3{x[i], y[i], 0.0f});
        array->setNormal(i, Vec3{0.0f, 0.0f, -1.0f});
        // Bit 0 of i marks the right-hand corners and bit 1 the bottom ones, so v grows downwards.
        // With repeat = 2, corner 1 gets (2, 0) and corner 2 gets (0, 2).
        array->setTexCoord(i, (i & 1) ? repeat : 0.0f, (i & 2) ? repeat : 0.0f);
        if (colours) {
            array->setColour(i, colours[i]);
        }
    }
    Ref<IndexBuffer> indices(new IndexBuffer(4));
    // Read as a strip, this order gives the triangles 0-1-2 and 1-2-3, which share the diagonal
    // from top right to bottom left.
    indices->indices = {0, 1, 2, 3};
    indices->computeRange();
    Ref<VertexBuffer> buffer(array->toBackendBuffer());
    return Ref<Primitive>(new TriangleList(buffer.get(), indices.get()));
}

// Both texture and animator may be null: the plain lit spheres pass neither.
Ref<RenderMaterial> makeMaterial(std::uint32_t flags, ColorRGBA colour, ModelTexture* texture,
                                 TexCoordAnimator* animator = nullptr) {
    Ref<RenderMaterial> m(new RenderMaterial);
    m->flags = flags;
    m->colour = colour;
    m->setTexture(texture);
    m->setAnimator(animator);
    return m;
}

// A transform node at position p (scale s, turned by yaw about the vertical axis) holding one
// geometry item; added to parent.
SceneNode* place(SceneNode* parent, SceneNode* node, const Vec3& p, RenderMaterial* material,
                 Primitive* primitive) {
    GeometryNode* const geometry = new GeometryNode;
    geometry->addItem(material, primitive);
    node->appendChild(geometry);
    // node must be a TransformNode or a LocalTransformNode, because whatever is not the first is
    // cast to the second. Only the translation is set here; a caller that wants a scale sets it on
    // the returned node.
    if (node->typeId() == kNodeTransform) {
        static_cast<TransformNode*>(node)->transform.translation = p;
    } else {
        static_cast<LocalTransformNode*>(node)->transform.translation = p;
    }
    parent->appendChild(node);
    return node;
}

} // namespace

SceneProbeScenes::SceneProbeScenes()
    : m_camera(new Camera), m_backdrop(new SceneNode), m_solids(new SceneNode),
      m_tinted(new SceneNode), m_faded(new SceneNode), m_translucent(new SceneNode),
      m_scroller(new TexCoordScroller), m_key(std::make_unique<DirectionalLight>()),
      m_fill(std::make_unique<DirectionalLight>()) {
    m_camera->setViewport(0, 0, 800, 600);
    m_camera->farClip = 1000.0f;
    // Recomputed last, once the viewport and farClip have their final values.
    m_camera->updateProjection();
    // Right along +x, up along +y, pitched down to look at the origin.
    mat3RotationX(m_camera->transform.rotation, std::atan(1.0f / 12.0f));
    // The camera stands 1 above and 12 in front of the origin, so the pitch that centres the
    // origin is atan(1 / 12), about 4.8 degrees. Moving the camera means changing that angle too.
    m_camera->transform.translation = Vec3{0.0f, 1.0f, -12.0f};

    // A warm, strong key and a weaker bluish fill. The x and y parts of their directions have
    // opposite signs, so a sphere shows a different tint on its two sides.
    m_key->red = 1.0f;
    m_key->green = 0.95f;
    m_key->blue = 0.85f;
    m_key->specularFactor = 0.8f;
    m_key->setDirection(0.5f, -0.6f, 0.6f);
    m_fill->red = 0.2f;
    m_fill->green = 0.25f;
    m_fill->blue = 0.4f;
    m_fill->setDirection(-0.7f, 0.3f, 0.2f);

    // Squares of 8 pixels: (0, 0) gives an even sum and is blue, (8, 0) an odd one and is cream.
    const Ref<ModelTexture> checker = makeTexture([](int x, int y) {
        return ((x / 8 + y / 8) & 1) ? texel(240, 240, 230, 255) : texel(40, 90, 200, 255);
    });
    // Each 16 x 16 cell has a round hole of radius about 5.5 around its pixel (8, 8). Alpha is
    // either 0 or 255, which gives the alpha test a clear edge to cut.
    const Ref<ModelTexture> holes = makeTexture([](int x, int y) {
        const int dx = (x % 16) - 8, dy = (y % 16) - 8;
        return dx * dx + dy * dy < 30 ? texel(0, 0, 0, 0) : texel(90, 220, 90, 255);
    });
    // Diagonal bands 8 pixels wide. The pattern repeats every 16 pixels and 64 is a multiple of
    // that, so the texture wraps without a seam as it scrolls.
    const Ref<ModelTexture> stripes = makeTexture([](int x, int y) {
        return (((x + y) / 8) & 1) ? texel(250, 210, 40, 255) : texel(120, 40, 150, 255);
    });
    // White throughout, with the shape held in alpha alone. Alpha falls with the square of the
    // distance left to the rim: halfway out, d = 0.5 gives 63. It is 0 along the border, so the
    // pane's square outline does not show.
    const Ref<ModelTexture> glow = makeTexture([](int x, int y) {
        const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
        const float d = std::sqrt(dx * dx + dy * dy) / 32.0f;
        const int a = d >= 1.0f ? 0 : int(255.0f * (1.0f - d) * (1.0f - d));
        return texel(255, 255, 255, a);
    });
    // A blue gradient over brown ground with an off-centre sun of radius 6, so that a reflection
    // shows which way up and which way round it is mapped. The gradients stay in byte range: red
    // ends at 153 in row 31 and at 79 in row 63.
    const Ref<ModelTexture> sky = makeTexture([](int x, int y) {
        const float dx = float(x) - 20.0f, dy = float(y) - 18.0f;
        const bool sun = dx * dx + dy * dy < 36.0f;
        if (sun) {
            return texel(255, 250, 220, 255);
        }
        return y < 32 ? texel(60 + y * 3, 120 + y * 3, 230, 255)
                      : texel(110 - (y - 32), 80 - (y - 32), 40, 255);
    });

    const Ref<Primitive> sphere = makeSphere();
    const Ref<Primitive> pane = makeQuad(2.4f, 2.4f, 1.0f, nullptr);
    const Ref<Primitive> tiled = makeQuad(2.4f, 2.4f, 2.0f, nullptr);
    const ColorRGBA corners[4] = {0xFF203060, 0xFF402050, 0xFF102010, 0xFF303018};
    const Ref<Primitive> backdrop = makeQuad(40.0f, 30.0f, 1.0f, corners);

    place(m_backdrop.get(), new TransformNode, {0.0f, 0.0f, 8.0f},
          makeMaterial(0, 0xFFFFFFFF, nullptr).get(), backdrop.get());

    // Top row: lit colour, lit texture, environment map; bottom row: alpha test, scrolling.
    Ref<RenderMaterial> litColour =
        makeMaterial(kMaterialLit | kMaterialColour, 0xFFD04020, nullptr);
    place(m_solids.get(), new TransformNode, {-4.8f, 2.2f, 0.0f}, litColour.get(), sphere.get());
    // The unnamed material's Ref lives until the end of this statement, by which time place has
    // handed it to the geometry node. litColour has a name because a second sphere uses it further
    // down.
    place(m_solids.get(), new TransformNode, {-1.6f, 2.2f, 0.0f},
          makeMaterial(kMaterialLit | kMaterialColour, 0xFFFFFFFF, checker.get()).get(),
          sphere.get());
    Ref<TexCoordEnvMapper> mapper(new TexCoordEnvMapper);
    place(
        m_solids.get(), new TransformNode, {1.6f, 2.2f, 0.0f},
        makeMaterial(kMaterialEnvMap | kMaterialColour, 0xFFFFFFFF, sky.get(), mapper.get()).get(),
        sphere.get());
    place(m_solids.get(), new TransformNode, {-4.8f, -2.2f, 0.0f},
          makeMaterial(kMaterialBlended | kMaterialAlphaTest | kMaterialTwoSided | kMaterialColour,
                       0xFFFFFFFF, holes.get())
              .get(),
          tiled.get());
    m_scroller->speedU = 0.25f;
    m_scroller->speedV = 0.1f;
    // Starting from the present clock reading makes the first frame scroll by the time since
    // construction, not by the clock's whole value.
    m_scroller->lastTime = msClock();
    place(m_solids.get(), new TransformNode, {-1.6f, -2.2f, 0.0f},
          makeMaterial(kMaterialColour, 0xFFFFFFFF, stripes.get(), m_scroller.get()).get(),
          pane.get());

    // A lit sphere squashed unevenly (its normals renormalised), drawn under a tint.
    SceneNode* const squashed = place(m_tinted.get(), new LocalTransformNode, {4.8f, 2.2f, 0.0f},
                                      litColour.get(), sphere.get());
    // The cast is valid because this node was created as a LocalTransformNode just above.
    static_cast<LocalTransformNode*>(squashed)->transform.scale = Vec3{1.3f, 0.7f, 1.0f};

    // An opaque lit sphere drawn faded through the global alpha, in front of the backdrop.
    place(m_faded.get(), new TransformNode, {4.8f, -2.2f, 0.0f},
          makeMaterial(kMaterialLit | kMaterialColour, 0xFF40E060, nullptr).get(), sphere.get());

    // Two blended panes overlapping at different depths, and an additive glow over the
    // scrolling pane.
    place(m_translucent.get(), new TransformNode, {1.2f, -2.0f, 0.5f},
          makeMaterial(kMaterialBlended | kMaterialColour, 0x90E03030, nullptr).get(), pane.get());
    // This pane is one unit nearer to the camera than the previous one, and they overlap from x =
    // 0.8 to 2.4 and from y = -3.2 to -1.3. That region shows whether blending runs from back to
    // front.
    place(m_translucent.get(), new TransformNode, {2.0f, -2.5f, -0.5f},
          makeMaterial(kMaterialBlended | kMaterialColour, 0x903050F0, nullptr).get(), pane.get());
    place(
        m_translucent.get(), new TransformNode, {-1.0f, -1.6f, -1.0f},
        makeMaterial(kMaterialBlended | kMaterialAdditive | kMaterialColour, 0xFFFFC040, glow.get())
            .get(),
        pane.get());
}

SceneProbeScenes::~SceneProbeScenes() {
    // addLight was given plain pointers to lights this object owns. The destructor body runs
    // before the members are destroyed, so the reset happens while both lights still exist.
    resetLights();
}

const std::vector<std::string>& SceneProbeScenes::names() {
    // A name listed here needs a matching branch in drawScene, or callers will be offered a scene
    // that cannot be drawn.
    static const std::vector<std::string> kNames = {"lit_materials"};
    return kNames;
}

bool SceneProbeScenes::drawScene(const std::string& name, Renderer& renderer) {
    if (name == "lit_materials") {
        drawLitMaterials(renderer);
        return true;
    }
    return false;
}

void SceneProbeScenes::drawLitMaterials(Renderer& /*renderer*/) {
    resetDrawState(ClipRect{});
    // Without clearing, each further frame would add the same two lights to set 0 again.
    clearLightSets();
    setAmbientLight(0xFF303030);
    addLight(m_key.get(), 0);
    addLight(m_fill.get(), 0);

    begin3DView(nullptr, 0xFF000000, kClearColor | kClearDepth);
    pushCamera(m_camera.get());
    m_backdrop->draw(kDrawQueue);
    m_solids->draw(kDrawQueue);
    // The tint is global, so the former value is kept and put back before the next group is drawn.
    const ColorRGBA previousTint = setGlobalTint(0xFF80C0FF);
    m_tinted->draw(kDrawQueue);
    setGlobalTint(previousTint);
    // 0x70 is 112 of 255, about 44 percent. It must return to full before the translucent group,
    // whose panes would otherwise fade as well.
    setGlobalAlpha(0x70);
    m_faded->draw(kDrawQueue);
    setGlobalAlpha(0xFF);
    m_translucent->draw(kDrawQueue);
    // The queue is flushed while the 3D view is still active; only then does the state go back to
    // the 2D one that the caller's frame expects.
    flush3DView();
    return2DView();
}

bool renderProbeScene(const std::string& name, int steps, golden::Image& out, std::string& error,
                      ProbeBackend backend) {
    // Created before the scenes, so that the scroller's starting time is read from this clock.
    ManualClock clock;
    std::unique_ptr<Renderer> made = makeProbeRenderer(backend, nullptr, error);
    if (!made) {
        return false;
    }
    Renderer& renderer = *made;
    bool ok = true;
    {
        // The inner scope destroys the scenes, with their textures and buffers, before
        // releaseDevice.
        SceneProbeScenes scenes;
        for (int step = 0; step < steps && ok; ++step) {
            // The clock moves before the draw, so the last of 8 frames shows the scene at 2000 ms.
            // steps must be at least 1 for there to be a frame to grab.
            clock.advanceMs(SceneProbeScenes::kStepMs);
            if (!beginShownFrame(renderer, 0xFF000000, kClearDepth, error)) {
                ok = false;
                break;
            }
            if (!scenes.drawScene(name, renderer)) {
                // The name is checked only when a frame is already open; clearing ok ends the loop
                // and skips the grab.
                error = "unknown scene " + name;
                ok = false;
            }
        }
        if (ok) {
            ok = grabShownFrame(renderer, 0xFF000000, out, error);
        }
    }
    renderer.releaseDevice();
    return ok;
}

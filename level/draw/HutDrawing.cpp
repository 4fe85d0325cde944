/*
 * Turns a hut's path into a rail and slat mesh, places copies of the shared hut and hoop models,
 * and draws them for play and for editing. setHutResources fills one shared set of models, door
 * clip and textures that the rest reads, so it has to run before buildHutPathMesh if the hut is to
 * get its own model instance. For play, buildHutPathMesh samples the curve, derives a frame per
 * sample and stores the finished nodes in hut.visuals, which drawHutModel queues. Editing goes
 * through drawHut, which works the guide lines out again from the path on each call and needs no
 * build.
 */
#include "level/draw/HutDrawing.h"

#include "level/Hut.h"
#include "level/draw/MeshBuilder_local.h"
#include "platform/Renderer.h"
#include "scene/Camera.h"
#include "scene/Morph.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "scene/VertexBuffer.h"

#include <cmath>

namespace {

constexpr float kDegToRad = kPi / 180.0f;
const Vec3 kHutScale{1.25f, 1.75f, 1.25f};
constexpr float kRailOffset = 0.25f; // each rail's line from the curve, along the side axis
constexpr float kSlatHalfWidth = 0.15f;
constexpr float kSlatDepth = 0.1f;
constexpr const char* kDoorOpenChannel = "hut";
constexpr const char* kDoorCloseChannel = "hut_close";

struct Installed {
    Ref<SceneNode> hutModel;
    Ref<SceneNode> hoopModel;
    Ref<MorphClip> doorClip;
    Ref<ModelTexture> railTexture;
    Ref<ModelTexture> slatTexture;
    // A plain pointer, unlike the Ref members, so whoever installs the texture has to keep it
    // alive until it is replaced or cleared.
    Texture* shadowTexture = nullptr;
    // Placements of shared copies for huts without an instance of their own (editing) and for
    // the hoops.
    Ref<TransformNode> hutPlacement;
    Ref<TransformNode> hoopPlacement;
};

// Created on first use and kept until the program exits, so clearHutResources has to empty it
// while the renderer still exists.
Installed& installed() {
    static Installed resources;
    return resources;
}

// A placement node over a copy of a model's tree.
Ref<TransformNode> placementOver(SceneNode* model) {
    // The node is created even for a null model and then has no child, so drawing it shows
    // nothing. The null placement tests in the draw functions therefore cover the time before
    // installing and after clearing.
    Ref<TransformNode> placement(new TransformNode);
    if (model)
        if (SceneNode* copy = model->cloneTree())
            placement->appendChild(copy);
    return placement;
}

// Fills the rotation with a turn about the vertical axis. At heading 0 it is the identity; at 90
// the first row is (0, 0, -1) and the third is (1, 0, 0).
void setTurned(Transform& t, float headingDegrees, const Vec3& position, const Vec3& scale) {
    const float h = headingDegrees * kDegToRad;
    const float c = std::cos(h);
    const float s = std::sin(h);
    const float rows[9] = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
    for (int i = 0; i < 9; ++i)
        t.rotation.m[i] = rows[i];
    t.translation = position;
    t.scale = scale;
}

// The play visuals of one hut.
class HutPlayVisuals final : public HutVisuals {
public:
    void playDoorAnimation(bool opening) override {
        // The clip is looked up at the moment of playing, so the door stays still once the
        // resources are cleared. A missing clip, morph node or channel makes the call do nothing.
        const MorphClip* clip = installed().doorClip.get();
        if (!clip || !morph)
            return;
        if (const MorphChannel* channel =
                clip->findChannel(opening ? kDoorOpenChannel : kDoorCloseChannel))
            morph->play(channel, 1.0f, false);
    }

    Ref<TransformNode> track;
    Ref<TransformNode> placement; // the hut model instance at the door
    MorphNode* morph = nullptr;   // below placement, owned by it
};

// The frame of the track at each sample: side axis and up axis (up has a positive height).
struct TrackFrame {
    Vec3 side{1, 0, 0};
    Vec3 up{0, 1, 0};
};

// Samples are relative to the hut's position. The inner loop starts at 1 because the start of a
// segment is the end of the one before; two segments give 1 + 2 x 8 = 17 samples. An empty path
// gives none.
std::vector<Vec3> trackSamples(const PathPointList& path) {
    std::vector<Vec3> samples;
    if (path.count == 0)
        return samples;
    samples.push_back(path.curvePoint(0, 0.0f));
    for (int s = 0; s < path.segments; ++s)
        for (int k = 1; k <= 8; ++k)
            samples.push_back(path.curvePoint(s, float(k) / 8.0f));
    return samples;
}

std::vector<TrackFrame> trackFrames(const std::vector<Vec3>& samples) {
    std::vector<TrackFrame> frames(samples.size());
    // The default frame, side +x and up +y, serves samples at the start of a path that have no
    // horizontal step yet.
    TrackFrame last;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        // A frame looks from the previous sample to its own; the first has no predecessor and
        // looks ahead to the second. With one sample both ends are the same point and the default
        // frame stays.
        const Vec3& from = k > 0 ? samples[k - 1] : samples[0];
        const Vec3& to = k > 0 ? samples[k] : (samples.size() > 1 ? samples[1] : samples[0]);
        // Only the horizontal part of the step is tested below, so a purely vertical step also
        // keeps the last frame, as it gives no heading to derive a side axis from.
        const Vec3 d = vec3Sub(to, from);
        // A sample that repeats the one before (a point twice in one place) keeps the frame.
        if (d.x * d.x + d.z * d.z > 1e-12f) {
            Mat3 m;
            mat3LookAt(m, from, to);
            TrackFrame f;
            f.side = {m.m[0], m.m[1], m.m[2]};
            f.up = {m.m[3], m.m[4], m.m[5]};
            // Flipping up alone may change the handedness of the frame. The rail section is
            // symmetric about the up axis, and addRail picks its winding from the finished
            // vertices, so either handedness works there.
            if (f.up.y < 0.0f)
                f.up = vec3Scaled(f.up, -1.0f);
            last = f;
        }
        frames[k] = last;
    }
    return frames;
}

// One rail of rhombus cross-section along the samples: four vertices per sample, four faces as
// strips joined into one.
void addRail(CodeMesh& mesh, const std::vector<Vec3>& samples,
             const std::vector<TrackFrame>& frames, float sideOffset) {
    // Offsets along side and up: the top corner lies on the rail's line and the section reaches
    // 0.1 to each side and 0.2 down.
    const float corner[4][2] = {{0.0f, 0.0f}, {0.1f, -0.1f}, {0.0f, -0.2f}, {-0.1f, -0.1f}};
    // The second rail goes into the same mesh, so its indices have to start after the vertices
    // already there.
    const std::size_t first = mesh.vertices.size();
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const TrackFrame& f = frames[k];
        const Vec3 line = vec3Add(samples[k], vec3Scaled(f.side, sideOffset));
        // Normals point away from the centre of the section, 0.1 below the line. The faces share
        // these corner vertices, so shading runs smoothly around the rail instead of showing hard
        // edges.
        const Vec3 middle = vec3Add(line, vec3Scaled(f.up, -0.1f));
        for (const auto& c : corner) {
            const Vec3 p = vec3Add(line, vec3Add(vec3Scaled(f.side, c[0]), vec3Scaled(f.up, c[1])));
            Vec3 n = vec3Sub(p, middle);
            vec3Normalize(n);
            mesh.add(p, n, 0.0f, 0.0f);
        }
    }
    const auto index = [&](std::size_t k, int c) { return std::uint16_t(first + k * 4 + c); };
    for (int face = 0; face < 4; ++face) {
        // The mask closes the ring: face 3 joins corner 3 to corner 0.
        const int a = face;
        const int b = (face + 1) & 3;
        // Wind the face so that its first triangle faces outward (clockwise seen from outside:
        // the cross product of its first two edges points along the outward normal).
        bool swap = false;
        if (samples.size() > 1) {
            const Vec3 v0 = mesh.vertices[index(0, a)].position;
            const Vec3 v1 = mesh.vertices[index(0, b)].position;
            const Vec3 v2 = mesh.vertices[index(1, a)].position;
            const Vec3 outward =
                vec3Add(mesh.vertices[index(0, a)].normal, mesh.vertices[index(0, b)].normal);
            // The winding is decided once, at the first two samples, and kept for the whole length
            // of the face. The sum of the two corner normals serves as the outward direction.
            swap = vec3Dot(vec3Cross(vec3Sub(v1, v0), vec3Sub(v2, v0)), outward) < 0.0f;
        }
        std::vector<std::uint16_t> part;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            part.push_back(index(k, swap ? b : a));
            part.push_back(index(k, swap ? a : b));
        }
        mesh.appendStrip(part);
    }
}

void addSlats(CodeMesh& mesh, const std::vector<Vec3>& samples,
              const std::vector<TrackFrame>& frames) {
    std::vector<std::uint16_t> part;
    float along = 0.0f;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        if (k > 0)
            along += vec3Length(vec3Sub(samples[k], samples[k - 1]));
        const TrackFrame& f = frames[k];
        const Vec3 centre = vec3Add(samples[k], vec3Scaled(f.up, -kSlatDepth));
        // The texture coordinate follows the length travelled, not the sample number, so the slats
        // keep their spacing where samples lie closer together. One unit of track covers three
        // repeats of the texture.
        const float u = 3.0f * along;
        part.push_back(
            mesh.add(vec3Add(centre, vec3Scaled(f.side, -kSlatHalfWidth)), f.up, u, 1.0f / 32.0f));
        part.push_back(
            mesh.add(vec3Add(centre, vec3Scaled(f.side, kSlatHalfWidth)), f.up, u, 3.0f / 32.0f));
    }
    mesh.appendStrip(part);
}

Ref<RenderMaterial> material(std::uint32_t flags, ColorRGBA colour, ModelTexture* texture,
                             TexCoordAnimator* animator) {
    Ref<RenderMaterial> m(new RenderMaterial);
    m->flags = flags;
    m->colour = colour;
    m->specularPower = 20.0f;
    m->setTexture(texture);
    m->setAnimator(animator);
    return m;
}

Ref<TransformNode> buildTrack(const Hut& hut) {
    Ref<TransformNode> track(new TransformNode);
    // The mesh is built relative to the hut, and this translation places it. It is set only here,
    // so a hut that moves or whose path or colours change needs a new build.
    track->transform.translation = hut.position;
    const std::vector<Vec3> samples = trackSamples(hut.path);
    // A strip needs two samples, so an empty path yields a placed node without geometry.
    if (samples.size() < 2)
        return track;
    const std::vector<TrackFrame> frames = trackFrames(samples);
    CodeMesh rails;
    // Both rails share one mesh and so one material, coloured by colourA; the slats are separate
    // because they need alpha testing and take colourB.
    addRail(rails, samples, frames, -kRailOffset);
    addRail(rails, samples, frames, kRailOffset);
    CodeMesh slats;
    addSlats(slats, samples, frames);
    const Ref<Primitive> railPrimitive = rails.toPrimitive();
    const Ref<Primitive> slatPrimitive = slats.toPrimitive();
    GeometryNode* geometry = new GeometryNode;
    Installed& r = installed();
    if (railPrimitive) {
        Ref<TexCoordEnvMapper> mapper(new TexCoordEnvMapper);
        // Lit, material colour, environment-mapped coordinates.
        geometry->addItem(material(kMaterialLit | kMaterialColour | kMaterialEnvMap, hut.colourA,
                                   r.railTexture.get(), mapper.get())
                              .get(),
                          railPrimitive.get());
    }
    if (slatPrimitive)
        // Material colour, two-sided, alpha-tested.
        geometry->addItem(material(kMaterialColour | kMaterialTwoSided | kMaterialAlphaTest,
                                   hut.colourB, r.slatTexture.get(), nullptr)
                              .get(),
                          slatPrimitive.get());
    track->appendChild(geometry);
    return track;
}

void drawHoops(const Hut& hut) {
    Installed& r = installed();
    // End kind 0 has no hoop, and kinds beyond the known range are ignored, which leaves the
    // default case below to the remaining valid ones.
    if (hut.endKind == 0 || hut.endKind > Hut::kMaxEndKind || !r.hoopPlacement ||
        hut.path.count == 0)
        return;
    const PathPoint& last = hut.path.points[hut.path.count - 1];
    const Vec3 at = vec3Add(hut.position, last.vec());
    Transform& t = r.hoopPlacement->transform;
    switch (hut.endKind) {
    case 1:
        setTurned(t, float(last.heading), at, {1, 1, 1});
        r.hoopPlacement->draw(kDrawQueue);
        break;
    case 2: {
        const float s = hut.pulseScale();
        setTurned(t, float(last.heading), at, {s, s, s});
        r.hoopPlacement->draw(kDrawQueue);
        break;
    }
    // Two half-size hoops side by side, shifted along the first row of the rotation so that the
    // pair turns with the last point. At heading 0 they sit at x - 0.25 and x + 0.25.
    default: {
        setTurned(t, float(last.heading), at, {0.5f, 0.5f, 0.5f});
        const Vec3 firstRow{t.rotation.m[0], t.rotation.m[1], t.rotation.m[2]};
        for (const float shift : {-0.25f, 0.25f}) {
            t.translation = vec3Add(at, vec3Scaled(firstRow, shift));
            r.hoopPlacement->draw(kDrawQueue);
        }
        break;
    }
    }
}

void drawSharedHutModel(const Hut& hut) {
    Installed& r = installed();
    if (!r.hutPlacement)
        return;
    setTurned(r.hutPlacement->transform, hut.doorHeading(), hut.doorPosition(), kHutScale);
    r.hutPlacement->draw(kDrawQueue);
}

} // namespace

void setHutResources(const HutResources& resources) {
    Installed& r = installed();
    r.hutModel.reset(resources.hutModel);
    r.hoopModel.reset(resources.hoopModel);
    r.doorClip.reset(resources.doorClip);
    r.railTexture.reset(resources.railTexture);
    r.slatTexture.reset(resources.slatTexture);
    r.shadowTexture = resources.shadowTexture;
    // The shared placements are rebuilt from the new models. Huts already built for play keep the
    // instance they were given and need buildHutPathMesh again to take up a new model.
    r.hutPlacement = placementOver(resources.hutModel);
    r.hoopPlacement = placementOver(resources.hoopModel);
}

namespace {

// Walks the siblings in a loop and their children by recursion. Materials without a texture are
// left as they are, so plainly coloured parts of the model stay plain.
void retexture(SceneNode* node, ModelTexture* texture) {
    for (; node; node = node->nextSibling) {
        if (node->typeId() == kNodeGeometry) {
            const auto* geometry = static_cast<const GeometryNode*>(node);
            for (int i = 0; i < geometry->itemCount(); ++i) {
                RenderMaterial* m = geometry->item(i).material;
                if (m && m->texture)
                    m->setTexture(texture);
            }
        }
        retexture(node->firstChild, texture);
    }
}

} // namespace

void setHutModelTexture(ModelTexture* texture) {
    // The walk begins at the first child, which keeps the sibling loop inside the model's own
    // tree. A null texture leaves the present one in place.
    SceneNode* model = installed().hutModel.get();
    if (model && texture)
        retexture(model->firstChild, texture);
}

void clearHutResources() {
    installed() = Installed{};
}

// Has to agree with trackSamples, eight samples per segment and one for the start: three segments
// give 25.
int hutTrackSampleCount(const Hut& hut) {
    return hut.path.count == 0 ? 0 : hut.path.segments * 8 + 1;
}

void buildHutPathMesh(Hut& hut) {
    hut.preparePlay();
    auto visuals = std::make_unique<HutPlayVisuals>();
    visuals->track = buildTrack(hut);
    Installed& r = installed();
    // Created even without a hut model, because drawHutModel reads its firstChild without testing
    // the placement itself. A childless placement is the sign to draw the shared copy.
    visuals->placement.reset(new TransformNode);
    if (r.hutModel) {
        MorphNode* morph = new MorphNode;
        if (r.doorClip && r.doorClip->targetSet) {
            morph->setTargets(r.doorClip->targetSet);
            // Each hut deforms buffers of its own, so that one door opening leaves the others.
            if (r.doorClip->targetSet->buffers) {
                VertexBufferList* own = r.doorClip->targetSet->buffers->clone();
                morph->setBuffers(own);
            }
        }
        if (SceneNode* copy = r.hutModel->cloneTree())
            morph->appendChild(copy);
        visuals->placement->appendChild(morph);
        visuals->morph = morph;
    }
    // Stored only when complete; visuals from an earlier build are replaced here, so node pointers
    // obtained from hutPlayNodes before this call must not be used afterwards.
    hut.visuals = std::move(visuals);
}

HutPlayNodes hutPlayNodes(const Hut& hut) {
    HutPlayNodes nodes;
    // The cast gives null for a hut without visuals, and the result then keeps its null members.
    if (const auto* visuals = dynamic_cast<const HutPlayVisuals*>(hut.visuals.get())) {
        nodes.track = visuals->track.get();
        nodes.model = visuals->placement.get();
        nodes.door = visuals->morph;
    }
    return nodes;
}

void drawHutModel(const Hut& hut) {
    const HutPlayVisuals* visuals = dynamic_cast<const HutPlayVisuals*>(hut.visuals.get());
    if (visuals && visuals->track)
        visuals->track->draw(kDrawQueue);
    if (visuals && visuals->placement->firstChild) {
        // The placement is set anew on each draw, so the model follows the door's current position
        // and heading, while the track stays where it was built.
        setTurned(visuals->placement->transform, hut.doorHeading(), hut.doorPosition(), kHutScale);
        visuals->placement->draw(kDrawQueue);
    } else {
        drawSharedHutModel(hut);
    }
    drawHoops(hut);
}

void drawHutShadow(const Hut& hut) {
    Renderer* renderer = Renderer::current();
    Texture* texture = installed().shadowTexture;
    if (!renderer || !texture)
        return;
    const Vec3 d = hut.doorPosition();
    // At height 1 the shadow has faded out completely. Below that the opacity falls linearly:
    // height 0 gives 255 and height 0.5 gives 127.
    if (d.y >= 1.0f)
        return;
    const float h = hut.doorHeading() * kDegToRad;
    const float s = std::sin(h);
    const float c = std::cos(h);
    const auto at = [&](float x, float z) { return Vec3{d.x + x, 0.0f, d.z + z}; };
    // The corners run in rows, not around the edge. At heading 0 they are (-1.25, 1.25), (1.5,
    // 1.25), (-1.25, -1.5) and (1.5, -1.5) in x and z. The extra 0.25 is added along the world
    // axes after turning, so the shadow leans towards +x and -z whatever the heading.
    const Vec3 p0 = at(1.25f * (s - c), 1.25f * (s + c));
    const Vec3 p1 = at(1.25f * (s + c) + 0.25f, 1.25f * (c - s));
    const Vec3 p2 = at(-1.25f * (s + c), -1.25f * (c - s) - 0.25f);
    const Vec3 p3 = at(1.25f * (c - s) + 0.25f, -1.25f * (s + c) - 0.25f);
    const std::uint32_t alpha = std::uint32_t((1.0f - d.y) * 255.0f);
    renderer->drawTexturedQuad3D((alpha << 24) | 0x00FFFFFFu, texture, p0, p1, p2, p3, UvRect{});
}

void drawHut(const Hut& hut, ColorRGBA colour) {
    // Global alpha is shared state, so it is put back to 255 at the end; a return added in between
    // would leave later drawing translucent.
    setGlobalAlpha(128);
    if (Renderer* renderer = Renderer::current()) {
        // Guide lines: the curve every 0.1 of each segment as two side lines with cross lines.
        const ColorRGBA quarter = ((colour >> 26) << 24) | (colour & 0x00FFFFFFu);
        // Shifting the top byte down and back up scales the alpha alone: 255 becomes 127 here and
        // 63 for quarter.
        const ColorRGBA half = ((colour >> 25) << 24) | (colour & 0x00FFFFFFu);
        Vec3 previousLeft;
        Vec3 previousRight;
        bool havePrevious = false;
        for (int s = 0; s < hut.path.segments; ++s) {
            for (int k = 0; k <= 10; ++k) {
                // The start of a later segment is the end of the one before and is already drawn.
                if (havePrevious && k == 0)
                    continue;
                const float t = float(k) / 10.0f;
                const Vec3 p = vec3Add(hut.position, hut.path.curvePoint(s, t));
                // The direction comes from a step of 0.01 ahead, or back at t = 1, so that the
                // parameter never leaves the segment.
                const Vec3 q =
                    vec3Add(hut.position, hut.path.curvePoint(s, t < 1.0f ? t + 0.01f : t));
                const Vec3 back =
                    vec3Add(hut.position, hut.path.curvePoint(s, t < 1.0f ? t : t - 0.01f));
                Vec3 along = vec3Sub(q, t < 1.0f ? p : back);
                along.y = 0.0f;
                // A vertical or standing curve has no horizontal direction. Using +z avoids
                // normalising a zero vector and puts the side lines at x + 0.25 and x - 0.25.
                if (vec3Length(along) == 0.0f)
                    along = {0, 0, 1};
                vec3Normalize(along);
                const Vec3 side{along.z * kRailOffset, 0.0f, -along.x * kRailOffset};
                const Vec3 left = vec3Add(p, side);
                const Vec3 right = vec3Sub(p, side);
                renderer->drawLine3D(half, left, right);
                if (havePrevious) {
                    renderer->drawLine3D(colour, previousLeft, left);
                    renderer->drawLine3D(colour, previousRight, right);
                    // The faint diagonal from the previous left point to the new right one crosses
                    // the cell between two cross lines.
                    renderer->drawLine3D(quarter, previousLeft, right);
                }
                previousLeft = left;
                previousRight = right;
                havePrevious = true;
            }
        }
    }
    // The shared copy is used even if the hut has an instance of its own, so the editor's model
    // does not depend on a build.
    drawSharedHutModel(hut);
    drawHoops(hut);
    setGlobalAlpha(255);
}

void drawPathPoint(const Vec3& point, const Camera& camera, ColorRGBA colour) {
    Renderer* renderer = Renderer::current();
    if (!renderer)
        return;
    // The first two rows of the camera's rotation are its right and up axes, so the cross faces
    // the viewer from any direction.
    const Mat3& m = camera.transform.rotation;
    const Vec3 right = vec3Scaled(Vec3{m.m[0], m.m[1], m.m[2]}, 0.25f);
    const Vec3 up = vec3Scaled(Vec3{m.m[3], m.m[4], m.m[5]}, 0.25f);
    renderer->drawLine3DWidth(colour, vec3Sub(point, right), vec3Add(point, right), 2.0f);
    renderer->drawLine3DWidth(colour, vec3Sub(point, up), vec3Add(point, up), 2.0f);
}

void drawHutPath(const Hut& hut, const Camera& camera, ColorRGBA colour) {
    // Path points are stored relative to the hut, so its position is added before drawing.
    for (int i = 0; i < hut.path.count; ++i)
        drawPathPoint(vec3Add(hut.position, hut.path.points[i].vec()), camera, colour);
}

#include "level/draw/ElementDrawing.h"

#include "level/BlockIds.h"
#include "level/Level.h"
#include "level/draw/MeshBuilder_local.h"
#include "platform/GameLoop.h"
#include "platform/Renderer.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"

#include <cmath>
#include <map>

namespace {

constexpr float kDegToRad = kPi / 180.0f;
constexpr std::uint16_t kSpinningObject = 0x8005;     // one turn every 2000 ms
constexpr std::uint16_t kSlowSpinningObject = 0x8007; // one turn every 4000 ms
constexpr ColorRGBA kGroupOutline = 0xFF00FF00u;
constexpr ColorRGBA kLowLinkOutline = 0xFFFF0000u;
constexpr ColorRGBA kHutLinkOutline = 0xFF0000FFu;

// The stand-in catalogue: one box mesh shared by every type (both variants), and one lit colour
// material per material id, its colour spread over the hue circle so neighbouring ids differ.
class BuiltInBlockDrawing final : public BlockDrawCatalogue {
public:
    // The mesh is made on first request, and the result is null for as long as it cannot be built.
    TransformNode* brickMesh(std::uint16_t, int) override {
        if (!m_mesh)
            build();
        return m_mesh.get();
    }

    // Id 0 means no material. Others are created on first use and kept in the map, which holds a
    // reference until free().
    RenderMaterial* blockRenderMaterial(std::uint16_t material, bool& twoTexture) override {
        twoTexture = false;
        if (material == 0)
            return nullptr;
        Ref<RenderMaterial>& slot = m_materials[material];
        if (!slot) {
            slot.reset(new RenderMaterial);
            slot->flags = kMaterialLit | kMaterialColour;
            slot->colour = paletteColour(material);
        }
        return slot.get();
    }

    // Drops the cached mesh and materials; the next request makes them afresh, so pointers handed
    // out earlier must not be kept across this call.
    void free() {
        m_mesh.reset();
        m_materials.clear();
    }

private:
    static ColorRGBA paletteColour(std::uint16_t material) {
        // A golden-angle walk round the hue circle at fixed saturation and value.
        const float hue = std::fmod(float(material) * 137.508f, 360.0f) / 60.0f;
        // The integer part of hue picks one of six sectors and f is the position inside it.
        // Material 1 gives 137.508 / 60 = 2.29, so sector 2 with f = 0.29 and a green of about
        // (0.32, 0.9, 0.49).
        const int sector = int(hue) % 6;
        const float f = hue - std::floor(hue);
        const float v = 0.9f;
        const float p = v * 0.35f;
        // q falls from v to p as f goes from 0 to 1 while t rises from p to v, so colours meet
        // without a jump at sector borders.
        const float q = v * (1.0f - 0.65f * f);
        const float t = v * (1.0f - 0.65f * (1.0f - f));
        const float rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        return colorFromFloats(rgb[sector][0], rgb[sector][1], rgb[sector][2], 1.0f);
    }

    void build() {
        CodeMesh box;
        const Vec3 up{0, 1, 0};
        const Vec3 sides[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
        // A little smaller than the brick, so that neighbouring bricks show their seams.
        constexpr float kHalf = 0.47f;
        // The box stands on its origin, from y = 0 to 0.94, and is centred in x and z. drawBricks
        // depends on this: it places the origin at the bottom of a row and scales upwards.
        const Vec3 centre{0, kHalf, 0};
        for (const Vec3& n : sides)
            box.addQuad(vec3Add(centre, vec3Scaled(n, kHalf)), n, up, kHalf, kHalf);
        box.addQuad({0, 2.0f * kHalf, 0}, {0, 1, 0}, {0, 0, 1}, kHalf, kHalf);
        box.addQuad({0, 0, 0}, {0, -1, 0}, {0, 0, 1}, kHalf, kHalf);
        // Without a renderer that makes buffers there is nothing to draw, and nothing is kept:
        // a later call tries again.
        const Ref<Primitive> primitive = box.toPrimitive();
        if (!primitive)
            return;
        Ref<RenderMaterial> plain(new RenderMaterial);
        plain->flags = kMaterialLit | kMaterialColour;
        plain->colour = 0xFFE0E0E0u;
        m_mesh.reset(new TransformNode);
        GeometryNode* geometry = new GeometryNode;
        geometry->addItem(plain.get(), primitive.get());
        m_mesh->appendChild(geometry);
    }

    Ref<TransformNode> m_mesh;
    std::map<std::uint16_t, Ref<RenderMaterial>> m_materials;
};

BuiltInBlockDrawing& builtIn() {
    static BuiltInBlockDrawing drawing;
    return drawing;
}

// Not owned, so a catalogue must be replaced here before it is destroyed. Null selects the
// built-in one.
BlockDrawCatalogue* installed = nullptr;

Renderer* renderer() {
    return Renderer::current();
}

// The eight corners of a turned box: bottom four, then top four, each ring in the order
// (-x, -z), (+x, -z), (+x, +z), (-x, +z) of the local axes.
void orientedCorners(const Vec3& p, const Vec3& e, float c, float s, Vec3 (&out)[8]) {
    // The position is the centre of the base, not of the box: only x and z are halved. For
    // position 0, extent (2, 1, 4) and heading 0, corner 0 is (-1, 0, -2) and corner 6 is (1, 1,
    // 2).
    const float hx = e.x * 0.5f;
    const float hz = e.z * 0.5f;
    const float lx[4] = {-hx, hx, hx, -hx};
    const float lz[4] = {-hz, -hz, hz, hz};
    for (int k = 0; k < 8; ++k) {
        const int i = k & 3;
        out[k] = {p.x + lx[i] * c + lz[i] * s, p.y + (k >= 4 ? e.y : 0.0f),
                  p.z - lx[i] * s + lz[i] * c};
    }
}

void drawBricks(const LevelElement& e, float cutHeight) {
    const bool faded = e.rowBase + e.position.y > cutHeight;
    if (faded)
        setGlobalAlpha(64);
    BlockDrawCatalogue& catalogue = blockDrawCatalogue();
    int variant = 0;
    bool bound = false;
    RenderMaterial* previousOverride = RenderQueue::overrideMaterial();
    // An override set by the caller wins over the element's own material. Rail targets, and
    // elements whose material is not found, keep the materials of the mesh itself.
    if (!previousOverride && e.type != kRailTargetType) {
        bool twoTexture = false;
        // This lookup only tests that the material exists, because binding a null one would still
        // touch the override. bindBlockMaterial then returns the mesh variant, 1 for two textures.
        if (catalogue.blockRenderMaterial(e.material, twoTexture)) {
            variant = bindBlockMaterial(e.material);
            bound = true;
        }
    }
    bool tinted = false;
    ColorRGBA previousTint = kNoTint;
    // A tint already in force takes precedence over the element's own tint.
    if (gGlobalTint == kNoTint && e.tint != kElementNoTint) {
        previousTint = setGlobalTint(e.tint);
        tinted = true;
    }
    // Comes after the binding because the variant chooses the mesh. With no mesh nothing is drawn,
    // but the state changed above is still restored below.
    if (TransformNode* mesh = catalogue.brickMesh(e.type, variant)) {
        const float h = brickMeshHeading(e, gFrameTime) * kDegToRad;
        const float c = std::cos(h);
        const float s = std::sin(h);
        // This transform belongs to the shared mesh, not to the element. Each brick overwrites the
        // translation, so mesh->draw has to use it before returning.
        Transform& t = mesh->transform;
        // Local x maps to (c, 0, -s) and local z to (s, 0, c), as in orientedCorners. The spin
        // enters only this matrix while the brick positions come from the element, so spinning
        // objects turn in place.
        t.rotation.m[0] = c;
        t.rotation.m[1] = 0.0f;
        t.rotation.m[2] = -s;
        t.rotation.m[3] = 0.0f;
        t.rotation.m[4] = 1.0f;
        t.rotation.m[5] = 0.0f;
        t.rotation.m[6] = s;
        t.rotation.m[7] = 0.0f;
        t.rotation.m[8] = c;
        // A raised base shortens every row. With brickSize.y = 1 and rowBase = 0.25 the rows are
        // 0.75 high and start 0.25, 1.0 and 1.75 above the element's position.
        const float rowHeight = e.brickSize.y - e.rowBase;
        t.scale = {e.brickSize.x, rowHeight, e.brickSize.z};
        for (int i = 0; i < e.ny; ++i)
            for (int j = 0; j < e.nz; ++j)
                for (int k = 0; k < e.nx; ++k) {
                    t.translation = e.localToWorld(e.brickOffsetX(k), e.brickOffsetZ(j),
                                                   e.position.y + e.rowBase + float(i) * rowHeight);
                    mesh->draw(kDrawQueue);
                }
    }
    if (tinted)
        setGlobalTint(previousTint);
    if (bound)
        RenderQueue::setOverrideMaterial(previousOverride);
    if (faded)
        setGlobalAlpha(255);
}

} // namespace

void setBlockDrawCatalogue(BlockDrawCatalogue* catalogue) {
    installed = catalogue;
}

BlockDrawCatalogue& blockDrawCatalogue() {
    return installed ? *installed : builtIn();
}

void freeBuiltInBlockDrawing() {
    builtIn().free();
}

int bindBlockMaterial(std::uint16_t material) {
    bool twoTexture = false;
    RenderMaterial* m = blockDrawCatalogue().blockRenderMaterial(material, twoTexture);
    // A missing material binds null, which clears the override just as clearBlockMaterial does.
    RenderQueue::setOverrideMaterial(m);
    return m && twoTexture ? 1 : 0;
}

void clearBlockMaterial() {
    RenderQueue::setOverrideMaterial(nullptr);
}

float brickMeshHeading(const LevelElement& element, int timeMs) {
    const int t = timeMs < 0 ? 0 : timeMs;
    if (element.type == kSpinningObject)
        return element.heading + float(t % 2000) / 1999.0f * 360.0f;
    if (element.type == kSlowSpinningObject)
        return element.heading + float(t % 4000) / 3999.0f * 360.0f;
    return element.heading;
}

// Single elements ignore mode. For groups it is passed down to nested ones, and only 0 adds the
// green outline.
void drawElement(const LevelElement& element, float cutHeight, int mode) {
    if (!element.isGroup()) {
        drawBricks(element, cutHeight);
        return;
    }
    const bool faded = element.rowBase + element.position.y > cutHeight;
    if (faded)
        setGlobalAlpha(64);
    for (const LevelElement* child : static_cast<const ElementGroup&>(element).children)
        drawElement(*child, cutHeight, mode);
    if (mode == 0)
        drawOrientedBoxOutline(element.position, element.extent, element.cosHeading,
                               element.sinHeading, kGroupOutline, 1.0f);
    if (faded)
        setGlobalAlpha(255);
}

void drawElementOutline(const LevelElement& element, ColorRGBA colour, float width) {
    if (element.isGroup()) {
        for (const LevelElement* child : static_cast<const ElementGroup&>(element).children)
            if (child->isGroup())
                drawElementOutline(*child, colour, width);
        // Set after the recursion, and again in each nested group, so groups are always outlined
        // at width 2 and the caller's width matters only for a single element. Children that are
        // not groups get no outline.
        width = 2.0f;
    }
    drawOrientedBoxOutline(element.position, element.extent, element.cosHeading, element.sinHeading,
                           colour, width);
}

void drawElementBox(const LevelElement& element, ColorRGBA colour) {
    if (element.isGroup())
        for (const LevelElement* child : static_cast<const ElementGroup&>(element).children)
            drawElementBox(*child, colour);
    drawOrientedBox(element.position, element.extent, element.cosHeading, element.sinHeading,
                    colour);
}

void drawOrientedBox(const Vec3& position, const Vec3& extent, float cosHeading, float sinHeading,
                     ColorRGBA colour) {
    Renderer* r = renderer();
    if (!r)
        return;
    Vec3 v[8];
    orientedCorners(position, extent, cosHeading, sinHeading, v);
    // Sides, then top and bottom; each quad as a strip.
    for (int i = 0; i < 4; ++i) {
        // The mask wraps corner 3 back to corner 0, closing the ring.
        const int j = (i + 1) & 3;
        r->drawQuad3D(colour, v[4 + i], v[4 + j], v[i], v[j]);
    }
    // Each ring is reordered into a strip by swapping its last two corners. The bottom starts from
    // the opposite z side to the top, so the faces wind outwards both ways.
    r->drawQuad3D(colour, v[7], v[6], v[4], v[5]);
    r->drawQuad3D(colour, v[0], v[1], v[3], v[2]);
}

void drawOrientedBoxOutline(const Vec3& position, const Vec3& extent, float cosHeading,
                            float sinHeading, ColorRGBA colour, float width) {
    Renderer* r = renderer();
    if (!r)
        return;
    Vec3 v[8];
    orientedCorners(position, extent, cosHeading, sinHeading, v);
    // Each turn draws one bottom edge, the top edge above it and the upright at corner i, which
    // makes the twelve edges without repeats.
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        r->drawLine3DWidth(colour, v[i], v[j], width);
        r->drawLine3DWidth(colour, v[4 + i], v[4 + j], width);
        r->drawLine3DWidth(colour, v[i], v[4 + i], width);
    }
}

void drawLevelElements(const Level& level, float cutHeight) {
    for (const LevelElement* e = level.elements; e; e = e->next)
        drawElement(*e, cutHeight, 1);
}

void drawElementsForEditor(const Level& level, ColorRGBA colour, const LevelElement* skipped) {
    // Climbs from the element to its outermost container, so skipping a group also skips what is
    // inside it. With nothing skipped it returns false at once.
    const auto left = [skipped](const LevelElement* e) {
        for (; skipped && e; e = e->parent)
            if (e == skipped)
                return true;
        return false;
    };
    for (const LevelElement* e = level.elements; e; e = e->next) {
        if (left(e))
            continue;
        // Elements inside a group are left to the group loop at the end, but the link check below
        // still applies to them.
        if (!e->parent)
            drawElementOutline(*e, colour, 1.0f);
        if (e->link == 0)
            continue;
        const LevelElement* anchor = level.findElementById(e->link);
        // Only an element strictly lower than the one it links to can be marked: at y = 2 under an
        // anchor at 3 it goes on to the overlap test, while equal heights are passed over.
        if (!anchor || !(e->position.y < anchor->position.y))
            continue;
        const bool triangular =
            blockCatalogueIds().blockTypeSizeClass(anchor->type) == kSizeClassTriangle;
        if (e->overlapsBox(anchor->position, anchor->extent, anchor->heading, triangular))
            drawElementOutline(*e, kLowLinkOutline, 3.0f);
    }
    // Draws the box directly, because drawElementOutline would force width 2 and draw nested
    // groups again.
    for (const ElementGroup* g = level.groups; g; g = static_cast<const ElementGroup*>(g->next))
        if (!left(g))
            drawOrientedBoxOutline(g->position, g->extent, g->cosHeading, g->sinHeading, colour,
                                   1.0f);
}

void drawHutLinks(const Level& level, const Hut* hut) {
    // Without a hut, position is -1 and every target is outlined in green. The later test for a
    // position above 0 also keeps targets with a hutLink of 0 from matching.
    const int position = hut ? level.hutIndex(hut) : -1;
    Renderer* r = renderer();
    for (const LevelElement* e = level.elements; e; e = e->next) {
        if (e->type != kRailTargetType)
            continue;
        // The high cut keeps the bricks opaque up to a height of 1000.
        drawElement(*e, 1000.0f, 0);
        if (r)
            r->disableLighting();
        const ColorRGBA colour =
            position > 0 && e->hutLink == position ? kHutLinkOutline : kGroupOutline;
        drawOrientedBoxOutline(e->position, e->extent, e->cosHeading, e->sinHeading, colour, 1.0f);
        // Lighting is switched back on inside the loop because the next target's bricks are drawn
        // before it is disabled again.
        if (r)
            r->enableLighting();
    }
}

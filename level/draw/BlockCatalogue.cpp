/*
 * Builds the block types and materials of the game and answers lookups for them by id, name hash
 * or picture fingerprint. A build first empties the catalogue, then turns each row of the type
 * table and its shape meshes into a type, then makes the textured materials, the special ones
 * numbered 55 to 60 and last those from the user's PNG folder. A material's fingerprint is
 * computed from its pixels and scroll speeds, so it must be taken again when either changes.
 * Installing hands out the catalogue's own address, and freeing, which every build does first,
 * withdraws it, so install comes after build.
 */
#include "level/draw/BlockCatalogue.h"

#include "core/PixelImage.h"
#include "level/HullStrip.h"
#include "os/files/Files.h"
#include "render/Texture.h"
#include "scene/Primitive.h"
#include "scene/RefCounted.h"
#include "scene/RenderMaterial.h"
#include "scene/SceneNode.h"
#include "scene/VertexBuffer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Deeper trees are not walked (model files refuse them anyway).
constexpr int kMaxHullTreeDepth = 256;

// Hulls: "own" is a mesh hull of the type's own mesh (hull export 0); "of N" names N's mesh.
const std::vector<BlockTypeRow> kTypeTable = {
    {1, "Cube", 0x100, 0x200, 1, false, kHullBox, 0},
    {2, "Wedge (Up)", 0x101, 0x201, 1, false, kHullFromMesh, 0},
    {3, "Wedge (Down)", 0x102, 0x202, 1, false, kHullFromMesh, 0},
    {4, "Wedge (Side)", 0x103, 0x203, 2, false, kHullFromMesh, 0},
    {5, "Sphere", 0x104, 0, 0, true, 2, 0},
    {6, "Hemisphere (Up)", 0x105, 0, 0, true, kHullFromMesh, 0x108},
    {7, "Hemisphere (Down)", 0x106, 0, 0, true, kHullFromMesh, 0x109},
    {8, "Hemisphere (Side)", 0x107, 0, 0, true, kHullFromMesh, 0x10A},
    {9, "Pyramid (Up)", 0x108, 0x208, 1, false, kHullFromMesh, 0},
    {10, "Pyramid (Down)", 0x109, 0x209, 0, false, kHullFromMesh, 0},
    {11, "Pyramid (Side)", 0x10A, 0x20A, 0, false, kHullFromMesh, 0},
    {12, "Cylinder (Up)", 0x10B, 0, 1, false, 3, 0},
    {13, "Cylinder (Side)", 0x10C, 0, 1, true, 4, 0},
    {14, "Cylinder Quarter (Up)", 0x10D, 0, 2, false, kHullFromMesh, 0x103},
    {15, "Cylinder Quarter (Side Top)", 0x10E, 0, 1, false, kHullFromMesh, 0x101},
    {16, "Cylinder Quarter (Side Bottom)", 0x10F, 0, 1, false, kHullFromMesh, 0x102},
    {17, "Cylinder Inner Quarter (Up)", 0x129, 0, 2, false, kHullFromMesh, 0x103},
    {18, "Cylinder Inner Quarter (Side Top)", 0x12A, 0, 1, false, kHullFromMesh, 0x101},
    {19, "Cylinder Inner Quarter (Side Bottom)", 0x12B, 0, 1, false, kHullFromMesh, 0x102},
    {32, "Cylinder Bend Up To Side", 0x110, 0, 1, false, 5, 0},
    {33, "Cylinder Bend Side To Side", 0x112, 0, 2, false, 6, 0},
    {34, "Cylinder Bend Side To Up", 0x111, 0, 1, false, 7, 0},
    {48, "Square Corner Wedge (Up)", 0x113, 0x213, 1, false, kHullFromMesh, 0},
    {49, "Square Corner Wedge (Down)", 0x114, 0x214, 1, false, kHullFromMesh, 0},
    {50, "Square Corner Wedge (Side Top)", 0x115, 0x215, 2, false, kHullFromMesh, 0},
    {51, "Square Corner Wedge (Side Bottom)", 0x116, 0x216, 2, false, kHullFromMesh, 0},
    {52, "Square Corner Wedge (Side Top Back)", 0x117, 0x217, 2, false, kHullFromMesh, 0},
    {53, "Square Corner Wedge (Side Bottom Back)", 0x118, 0x218, 2, false, kHullFromMesh, 0},
    {64, "Triangular Corner Wedge (Top)", 0x119, 0x219, 2, false, kHullFromMesh, 0},
    {65, "Triangular Corner Wedge (Bottom)", 0x11A, 0x21A, 2, false, kHullFromMesh, 0},
    {80, "Triangular Inside Corner Wedge (Up)", 0x11B, 0x21B, 1, false, kHullFromMesh, 0},
    {81, "Triangular Inside Corner Wedge (Down)", 0x11C, 0x21C, 1, false, kHullFromMesh, 0},
    {82, "Triangular Inside Corner Wedge (Side Top)", 0x11D, 0x21D, 1, false, kHullFromMesh, 0},
    {83, "Triangular Inside Corner Wedge (Side Bottom)", 0x11E, 0x21E, 1, false, kHullFromMesh,
     0},
    {96, "Triangular Inside Flat Corner Wedge (Up)", 0x11F, 0x21F, 1, false, kHullFromMesh, 0},
    {97, "Triangular Inside Flat Corner Wedge (Down)", 0x120, 0x220, 1, false, kHullFromMesh, 0},
    {112, "Round Corner Wedge (Top)", 0x121, 0, 2, false, kHullFromMesh, 0x119},
    {113, "Round Corner Wedge (Bottom)", 0x122, 0, 2, false, kHullFromMesh, 0x11A},
    {0x1070, "Cone Corner (Up)", 0x123, 0, 2, false, kHullFromMesh, 0x119},
    {0x1071, "Cone Corner (Down", 0x124, 0, 2, false, kHullFromMesh, 0x11A},
    {0x1072, "Cone Corner Small (Up)", 0x125, 0, 2, false, kHullFromMesh, 0x119},
    {0x1073, "Cone Corner Small (Down)", 0x126, 0, 2, false, kHullFromMesh, 0x11A},
    {0x1074, "Half Wedge (Up)", 0x127, 0, 1, false, kHullFromMesh, 0},
    {0x1075, "Half Wedge (Down)", 0x128, 0, 1, false, kHullFromMesh, 0},
    {0x9001, "Rail Target", 0x400, 0, 0, false, kHullBox, 0},
    {0xA000, "Bumper #1", 0x401, 0, 0, true, 2, 0},
    {0x8001, "Big Tree Top", 0x300, 0, 0, false, kHullBox, 0},
    {0x8002, "Big Tree Trunk", 0x301, 0, 0, false, 3, 0},
    {0x8003, "Fir Tree", 0x302, 0, 0, false, 3, 0},
    {0x8004, "Flag", 0x303, 0, 0, false, kHullBox, 0},
    {0x8005, "Radar", 0x304, 0, 0, false, kHullBox, 0},
    {0x8006, "Starfish", 0x305, 0, 0, false, kHullBox, 0},
    {0x8007, "Shardlets", 0x306, 0, 0, false, kHullBox, 0},
    {0x8008, "Plant #1", 0x307, 0, 0, false, kHullBox, 0},
    {0x8009, "Plant #2", 0x308, 0, 0, false, kHullBox, 0},
    {0x800A, "Plant #3", 0x309, 0, 0, false, kHullBox, 0},
};


// Materials 1..54: two-texture, breakable and kind per texture, in loader order.
struct MaterialRow {
    // Copied to the material; blockRenderMaterial passes it on to its caller.
    bool twoTexture;
    bool breakable;
    int kind;
};
// Row i describes material i + 1, so the order of the rows fixes the ids. The first row is
// material 1, and the three rows with breakable false are materials 41, 42 and 43.
constexpr MaterialRow kMaterialRows[kBlockTextureCount] = {
    {false, true, 1}, {true, true, 2},  {false, true, 0}, {false, true, 2},  {false, true, 2},
    {false, true, 1}, {false, true, 2}, {false, true, 2}, {false, true, 0},  {true, true, 2},
    {true, true, 0},  {false, true, 1}, {false, true, 0}, {false, true, 0},  {true, true, 1},
    {true, true, 0},  {false, true, 1}, {false, true, 0}, {false, true, 0},  {false, true, 0},
    {false, true, 0}, {false, true, 0}, {false, true, 0}, {false, true, 0},  {false, true, 0},
    {true, true, 0},  {false, true, 0}, {false, true, 0}, {false, true, 1},  {false, true, 0},
    {false, true, 2}, {false, true, 1}, {false, true, 1}, {false, true, 0},  {false, true, 0},
    {false, true, 0}, {true, true, 0},  {true, true, 0},  {false, true, 0},  {true, true, 0},
    {false, false, 0}, {false, false, 0}, {false, false, 2}, {false, true, 0}, {false, true, 0},
    {true, true, 0},  {true, true, 2},  {false, true, 0}, {false, true, 0},  {false, true, 2},
    {false, true, 2}, {false, true, 2}, {false, true, 1}, {true, true, 1},
};

// This material loses the two-sided flag that createBlockMaterial gives to textures of blend mode
// 1.
constexpr std::int32_t kWebMaterial = 48;
// Lends its texture to the Unlit material and is the fallback for keys that carry the fingerprint
// below.
constexpr std::int32_t kWhiteMaterial = 49;
// High byte 0xA0 is the product part of the fingerprint, low byte 0xD4 the sum part (see
// computeMaterialFingerprint).
constexpr std::uint16_t kWhiteFingerprint = 0xA0D4;

// Each byte becomes one 16-bit unit of 0..255, with no UTF-8 decoding. The cast to unsigned char
// matters where char is signed: byte 0xE9 would otherwise widen to 0xFFE9. BlockMaterial::setName
// can therefore get the bytes back by masking with 0xFF.
std::u16string widen(std::string_view text) {
    std::u16string wide;
    for (const char c : text)
        wide.push_back(char16_t(static_cast<unsigned char>(c)));
    return wide;
}

// std::tolower is undefined for negative values other than EOF, hence the cast of each byte to
// unsigned char.
std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The size test must come first: for a text shorter than the tail the subtraction would wrap round
// and substr would throw.
bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// One byte into the fingerprint accumulators.
void mixByte(std::uint8_t b, std::uint32_t& s, std::uint32_t& p) {
    // s is the sum of all bytes modulo 256.
    s = (s + b) & 0xFFu;
    // p is a running product modulo 256. Zero bytes are left out, and a product that reaches 0
    // starts again at 1 (16 * 16 = 256 gives 0, then 1); otherwise p would stay 0 for all later
    // bytes.
    if (b != 0) {
        p = (p * b) & 0xFFu;
        if (p == 0)
            p = 1;
    }
}

// Takes the bytes from the lowest to the highest by shifting, so the result does not depend on the
// byte order of the machine.
void mixWord(std::uint32_t word, std::uint32_t& s, std::uint32_t& p) {
    for (int i = 0; i < 4; ++i)
        mixByte(std::uint8_t(word >> (8 * i)), s, p);
}

// Copies the bits instead of converting the value: 0.5 gives 0x3F000000 and -0.5 gives 0xBF000000.
std::uint32_t floatBits(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A copy of mesh that shares its children (each retained once more).
SceneNode* copySharingChildren(const SceneNode* mesh) {
    SceneNode* copy = mesh->clone();
    if (!copy)
        return nullptr;
    // Both nodes now start at the same child, and the sibling links lie in the children
    // themselves, so a child linked in behind the first one shows up under both. The retains below
    // give the copy its own reference to each child.
    copy->firstChild = mesh->firstChild;
    for (SceneNode* child = mesh->firstChild; child; child = child->nextSibling)
        child->retain();
    return copy;
}

// Walks the tree depth first and appends three corners per triangle. Positions go in as the vertex
// buffers hold them; no node's transform is applied.
void collectHullTriangles(const SceneNode* node, std::vector<Vec3>& out, bool& bad, int depth) {
    if (!node || depth > kMaxHullTreeDepth)
        return;
    if (node->typeId() == kNodeGeometry) {
        const auto* geometry = static_cast<const GeometryNode*>(node);
        for (int item = 0; item < geometry->itemCount(); ++item) {
            // Items without a primitive, or with one that is not a triangle list, add nothing to
            // the hull and are passed over without marking the mesh as bad.
            const Primitive* primitive = geometry->item(item).primitive;
            if (!primitive || (primitive->typeId() != kPrimitiveTriangleList &&
                               primitive->typeId() != kPrimitiveMorphTriangleList))
                continue;
            const auto* list = static_cast<const TriangleList*>(primitive);
            const VertexBuffer* vertices = list->vertices();
            const IndexBuffer* indices = list->indices();
            if (!vertices || !indices)
                continue;
            // A fresh strip for each item keeps a triangle from being joined out of the indices of
            // two different items.
            HullStrip strip;
            for (const std::uint16_t index : indices->indices) {
                if (index >= vertices->count) {
                    // The return leaves only this node, and the walk may go on through its
                    // siblings, but the flag stays set and meshHullTriangles then discards
                    // everything that was gathered.
                    bad = true;
                    return;
                }
                if (strip.add(vertices->position(index)))
                    out.insert(out.end(), std::begin(strip.triangle), std::end(strip.triangle));
            }
        }
    }
    for (const SceneNode* child = node->firstChild; child; child = child->nextSibling)
        collectHullTriangles(child, out, bad, depth + 1);
}

// The PNG of a user texture as a texture holder; null when it does not load.
ModelTexture* loadUserTexture(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    PixelImage image;
    const bool read = image.loadPngFile(file);
    // Closed before the result is looked at, so the file does not stay open when the PNG is
    // refused.
    std::fclose(file);
    if (!read)
        return nullptr;
    auto* texture = new ModelTexture;
    // This reference belongs to the caller, who must release it; the failure path below gives it
    // up itself.
    texture->retain();
    if (!texture->setImage(image)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

} // namespace

const std::vector<BlockTypeRow>& blockTypeTable() { return kTypeTable; }

BlockType::~BlockType() {
    // Drops the references taken in createBlockType. The hull source can be the same node as the
    // mesh; it was then retained once for each pointer, so releasing both is balanced.
    releaseRef(mesh);
    releaseRef(twoTextureMesh);
    releaseRef(hullSource);
}

BlockMaterial::~BlockMaterial() { releaseRef(renderMaterial); }

void BlockMaterial::setTexture(RenderMaterial* material) {
    assignRef(renderMaterial, material);
    // The fingerprint is taken from the material as it is at this moment. An animator set later is
    // not in it until refreshFingerprint is called.
    fingerprint = computeMaterialFingerprint(renderMaterial);
    const Texture* texture = renderMaterial ? renderMaterial->deviceTexture() : nullptr;
    // Without a device texture the sample texels keep their earlier values.
    if (texture)
        sampleTextureTexels(*texture, sampleTexels);
}

// To be called after a scroller has been set or its speeds changed, as buildMaterials does for the
// sliding materials.
void BlockMaterial::refreshFingerprint() { fingerprint = computeMaterialFingerprint(renderMaterial); }

void BlockMaterial::setName(std::u16string_view text) {
    // Longer names are cut, and m_name needs room for one unit more than kMaxBlockMaterialName,
    // for the closing zero.
    m_nameLength = int(std::min<std::size_t>(text.size(), kMaxBlockMaterialName));
    std::copy_n(text.begin(), m_nameLength, m_name);
    m_name[m_nameLength] = 0;
    // The hash covers the name after the cut. Code that compares a full name with it must cut that
    // name to the same length first, as addUserTextures does.
    nameHash = blockMaterialNameHash(name());
    // Keeps the low byte of each unit, which restores the original bytes for names made by widen;
    // units above 0xFF lose their high byte.
    m_narrowName.clear();
    for (int i = 0; i < m_nameLength; ++i)
        m_narrowName.push_back(char(m_name[i] & 0xFF));
}

std::uint16_t computeMaterialFingerprint(const RenderMaterial* material) {
    // No material, no device texture or no pixels gives 0. Real pixels cannot give 0, because the
    // product part is at least 1 and so the result is at least 256.
    const Texture* texture = material ? material->deviceTexture() : nullptr;
    if (!texture || !texture->pixels)
        return 0;
    std::uint32_t s = 0;
    std::uint32_t p = 1;
    for (std::uint32_t y = 0; y < texture->height; ++y) {
        // Rows lie paddedWidth texels apart, but only the first width texels of each are mixed in,
        // so the padding does not affect the fingerprint.
        const std::uint32_t* row = texture->pixels + std::size_t(y) * texture->paddedWidth;
        for (std::uint32_t x = 0; x < texture->width; ++x)
            mixWord(row[x], s, p);
    }
    // The speeds tell apart materials that share one texture. Each is mixed with a different
    // constant, since otherwise (0, 0.5) and (0.5, 0) would add the same bytes. For the four
    // sliding materials the amounts added to the sum are 196, 68, 242 and 114 modulo 256, all
    // different.
    if (material->animator && material->animator->typeId() == kAnimatorScroller) {
        const auto* scroller = static_cast<const TexCoordScroller*>(material->animator);
        mixWord(floatBits(scroller->speedU) ^ 0x14EDA997u, s, p);
        mixWord(floatBits(scroller->speedV) ^ 0xAB8F342Cu, s, p);
    }
    // Product in the high byte, sum in the low byte. Both are at most 255, so the value fits 16
    // bits.
    return std::uint16_t(p * 256u + s);
}

void sampleTextureTexels(const Texture& texture, ColorRGBA out[8]) {
    // Leaves out untouched, so the caller's earlier values stay.
    if (!texture.pixels || texture.width == 0 || texture.height == 0)
        return;
    const int w = int(texture.width);
    const int h = int(texture.height);
    // All eight points aim at the left half of the texture: four near its corners and four further
    // in. For 256 x 128 texels the x values are 1 and 126, then 32 and 95; the y values are 1 and
    // 127, then 32 and 96.
    const int points[8][2] = {
        {1, 1},
        {w / 2 - 2, 1},
        {1, h - 1},
        {w / 2 - 2, h - 1},
        {w / 8, h / 4},
        {w / 2 - w / 8 - 1, h / 4},
        {w / 8, h - h / 4},
        {w / 2 - w / 8 - 1, h - h / 4},
    };
    for (int i = 0; i < 8; ++i) {
        // Small textures put points outside: a width of 2 gives w / 2 - 2 = -1, which becomes 0,
        // and a height of 1 turns y = 1 into 0.
        const int x = std::clamp(points[i][0], 0, w - 1);
        const int y = std::clamp(points[i][1], 0, h - 1);
        const std::uint32_t q = texture.pixels[std::size_t(y) * texture.paddedWidth + std::size_t(x)];
        // Swaps the lowest byte with the third and keeps the other two: 0x11223344 becomes
        // 0x11443322.
        out[i] = (q & 0xFF00FF00u) | (q & 0xFFu) << 16 | (q >> 16 & 0xFFu);
    }
}

// The search is case-sensitive, so the caller passes the name in lower case.
UserTextureRules userTextureRules(std::string_view name) {
    UserTextureRules rules;
    // The ending itself has 8 characters and something must stand before it: "brick2tex.png"
    // counts as two-texture, "2tex.png" alone does not.
    rules.twoTexture = name.size() > 8 && endsWith(name, "2tex.png");
    rules.breakable = name.find("solid") == std::string_view::npos;
    // Glass is tested first, so "woodglass.png" becomes glass. A name with neither word keeps the
    // default kind of UserTextureRules.
    if (name.find("glass") != std::string_view::npos)
        rules.materialKind = kMaterialKindGlass;
    else if (name.find("wood") != std::string_view::npos)
        rules.materialKind = kMaterialKindWood;
    return rules;
}

std::vector<Vec3> meshHullTriangles(const SceneNode* node) {
    std::vector<Vec3> triangles;
    bool bad = false;
    collectHullTriangles(node, triangles, bad, 0);
    // One index beyond the vertices empties the whole result, so a caller gets either the full
    // hull or no triangles, not a part of it.
    if (bad)
        triangles.clear();
    return triangles;
}

// Goes through free so that an installed catalogue is withdrawn before its memory goes.
BlockCatalogue::~BlockCatalogue() { free(); }

void BlockCatalogue::install() {
    // Both registrations receive the plain address of this object, so it must stay where it is
    // until uninstall.
    setBlockCatalogueIds(this);
    setBlockDrawCatalogue(this);
    m_installed = true;
}

void BlockCatalogue::uninstall() {
    // A catalogue that is not installed must not clear the registrations, which may belong to
    // another one.
    if (!m_installed)
        return;
    setBlockCatalogueIds(nullptr);
    setBlockDrawCatalogue(nullptr);
    m_installed = false;
}

void BlockCatalogue::free() {
    // Withdrawn first, so that nobody reaches the lists through the registrations while they are
    // emptied.
    uninstall();
    m_types.clear();
    m_materials.clear();
    // Resetting both counters lets a later build give out the same ids again.
    lastBuiltInMaterialId = kLastBuiltInMaterialId;
    nextUserMaterialId = kFirstUserMaterialId;
}

BlockType& BlockCatalogue::createBlockType(SceneNode* mesh, SceneNode* twoTextureMesh,
                                           std::uint16_t id, int sizeClass, int shapeCode,
                                           SceneNode* hullSource, bool radialNormals,
                                           const char* paletteName) {
    auto type = std::make_unique<BlockType>();
    type->id = id;
    type->sizeClass = sizeClass;
    type->radialNormals = radialNormals;
    type->shapeCode = shapeCode;
    type->paletteName = paletteName ? paletteName : "";
    assignRef(type->mesh, mesh);
    if (twoTextureMesh) {
        // Without a two-texture mesh the second variant is a copy of the plain one with shared
        // children, so it is a separate node but has the same shapes below it.
        assignRef(type->twoTextureMesh, twoTextureMesh);
    } else if (mesh) {
        type->twoTextureMesh = retainRef(copySharingChildren(mesh));
    }
    // A hull source that is passed in is used for any shape code. Without one, codes from kHullBox
    // to 7 keep a null hull source and the others use the type's own mesh.
    const bool fixedHull = shapeCode >= kHullBox && shapeCode <= 7;
    if (hullSource)
        assignRef(type->hullSource, hullSource);
    else if (!fixedHull)
        assignRef(type->hullSource, mesh);
    // The list holds pointers, so the returned reference stays valid when more types are added,
    // until the catalogue is freed.
    m_types.push_back(std::move(type));
    return *m_types.back();
}

BlockMaterial& BlockCatalogue::createBlockMaterial(ModelTexture* texture, std::int32_t id,
                                                   bool twoTexture, bool breakable,
                                                   std::u16string_view name, int kind) {
    auto material = std::make_unique<BlockMaterial>();
    // Ref keeps the new render material alive until the block material has taken its own reference
    // in setTexture.
    Ref<RenderMaterial> render(new RenderMaterial);
    render->flags = kMaterialLit | kMaterialColour;
    render->colour = 0xFFFFFFFFu;
    render->setTexture(texture);
    // Textures of blend mode 1 are drawn with an alpha test and from both sides.
    if (texture && texture->texture() && texture->texture()->blendMode == 1)
        render->flags |= kMaterialAlphaTest | kMaterialTwoSided;
    material->id = id;
    // Comes after the texture has been put into the render material, because the fingerprint and
    // the sample texels are read from it here.
    material->setTexture(render.get());
    material->twoTexture = twoTexture;
    material->breakable = breakable;
    material->setName(name);
    material->materialKind = kind;
    appendBlockMaterial(std::move(material));
    return *m_materials.back();
}

void BlockCatalogue::appendBlockMaterial(std::unique_ptr<BlockMaterial> material) {
    // A null pointer is ignored, so the other methods can use the entries of the list without a
    // test.
    if (material)
        m_materials.push_back(std::move(material));
}

bool BlockCatalogue::removeBlockMaterial(std::int32_t id) {
    for (auto it = m_materials.begin(); it != m_materials.end(); ++it)
        if ((*it)->id == id) {
            // Destroys the material, so pointers and names taken from it become invalid. The
            // return must follow at once because erase also invalidates the iterator.
            m_materials.erase(it);
            return true;
        }
    return false;
}

// Returns true with the whole catalogue filled, or false with error set and the catalogue empty.
// Since free also uninstalls, a catalogue that was installed before must be installed again after
// a build.
bool BlockCatalogue::build(const BlockCatalogueAssets& assets, std::string& error) {
    free();
    for (const BlockTypeRow& row : kTypeTable) {
        SceneNode* mesh = assets.shapeMesh ? assets.shapeMesh(row.meshExport) : nullptr;
        SceneNode* twoTexture = nullptr;
        SceneNode* hull = nullptr;
        // Export 0 in the table means that the type has no such mesh, so it is not asked for and
        // does not count as missing.
        if (row.twoTextureExport)
            twoTexture = assets.shapeMesh ? assets.shapeMesh(row.twoTextureExport) : nullptr;
        if (row.hullExport)
            hull = assets.shapeMesh ? assets.shapeMesh(row.hullExport) : nullptr;
        // Picks the first absent mesh in the order plain, two-texture, hull; 0 means that all
        // needed ones are there. Without a shapeMesh function the first row already fails, with
        // 0x100.
        const std::uint16_t missing = !mesh                                     ? row.meshExport
                                      : row.twoTextureExport && !twoTexture ? row.twoTextureExport
                                      : row.hullExport && !hull             ? row.hullExport
                                                                            : 0;
        if (missing) {
            char text[96];
            std::snprintf(text, sizeof text, "shape mesh 0x%X of block type 0x%X is missing",
                          unsigned(missing), unsigned(row.id));
            error = text;
            free();
            return false;
        }
        createBlockType(mesh, twoTexture, row.id, row.sizeClass, row.shapeCode, hull,
                        row.radialNormals, row.paletteName);
    }
    buildMaterials(assets);
    // User textures come last because their names are checked against the built-in ones. A failure
    // to load one does not make the build fail.
    if (!assets.userTextureFolder.empty())
        addUserTextures(assets.userTextureFolder);
    return true;
}

void BlockCatalogue::buildMaterials(const BlockCatalogueAssets& assets) {
    for (int i = 0; i < kBlockTextureCount; ++i) {
        // A texture that is absent still gets its material, with a null texture and fingerprint 0,
        // so the ids after it do not shift.
        ModelTexture* texture =
            std::size_t(i) < assets.blockTextures.size() ? assets.blockTextures[std::size_t(i)]
                                                         : nullptr;
        const MaterialRow& row = kMaterialRows[i];
        BlockMaterial& material = createBlockMaterial(texture, i + 1, row.twoTexture, row.breakable,
                                                      widen(blockTextureNames()[std::size_t(i)]), row.kind);
        if (material.id == kWebMaterial)
            material.renderMaterial->flags &= ~kMaterialTwoSided;
    }
    lastBuiltInMaterialId = kLastBuiltInMaterialId;

    BlockMaterial& shiny = createBlockMaterial(assets.env1, 55, false, true, u"Shiny Metal",
                                               kMaterialKindGlass);
    Ref<TexCoordAnimator> envMapper(new TexCoordEnvMapper);
    shiny.renderMaterial->setAnimator(envMapper.get());
    shiny.renderMaterial->flags |= 0x240u;

    // Needs the loop above to have run. Unlit shares this texture and thus its fingerprint, so a
    // search by fingerprint finds material 49 first and Unlit is told apart by its name.
    const BlockMaterial* white = blockMaterialById(kWhiteMaterial);
    BlockMaterial& unlit =
        createBlockMaterial(white && white->renderMaterial ? white->renderMaterial->texture : nullptr,
                            56, false, true, u"Unlit", kMaterialKindGlass);
    unlit.renderMaterial->flags &= ~kMaterialLit;

    const char16_t* slidingNames[4] = {u"Sliding #1a", u"Sliding #1b", u"Sliding #1c",
                                       u"Sliding #1d"};
    // Speeds in u and v: the first pair scrolls along v in opposite directions, the second pair
    // along u.
    const float speeds[4][2] = {{0.0f, 0.5f}, {0.0f, -0.5f}, {0.5f, 0.0f}, {-0.5f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        BlockMaterial& sliding = createBlockMaterial(assets.scrollyWater, 57 + i, false, true,
                                                     slidingNames[i], kMaterialKindGlass);
        Ref<TexCoordScroller> scroller(new TexCoordScroller);
        scroller->speedU = speeds[i][0];
        scroller->speedV = speeds[i][1];
        sliding.renderMaterial->setAnimator(scroller.get());
        // createBlockMaterial took the fingerprint before the scroller was set. Without this call
        // all four would share one fingerprint, and a search by it would always end at 57.
        sliding.refreshFingerprint();
    }
    nextUserMaterialId = kFirstUserMaterialId;
}

void BlockCatalogue::addUserTextures(const std::string& folder) {
    std::vector<std::string> names = os::findFiles(folder, "*.png");
    // Sorted by name without regard to case, ties by bytes, so the ids are stable.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowercased(a);
        const std::string lb = lowercased(b);
        return la != lb ? la < lb : a < b;
    });
    for (const std::string& file : names) {
        // The name comes from the disk: only a plain file name inside the folder is opened.
        if (!os::isConfinedName(file))
            continue;
        // The lower-case form serves for the hash, the rules and the stored name, while the file
        // is opened under its original spelling, which a case-sensitive file system needs.
        const std::string lower = lowercased(file);
        const std::u16string wide = widen(lower);
        // Cut to the length that setName keeps; otherwise a long name would not match its own
        // stored hash.
        const std::uint32_t hash =
            blockMaterialNameHash(wide.substr(0, std::min<std::size_t>(wide.size(),
                                                                       kMaxBlockMaterialName)));
        ModelTexture* texture = loadUserTexture(folder + "/" + file);
        // A file that does not load takes no id.
        if (!texture)
            continue;
        // Compares with the built-in materials and the user textures accepted so far. Of
        // "Wall.png" and "wall.png" the first in sort order, "Wall.png", wins and the other is
        // dropped.
        bool duplicate = false;
        for (const auto& material : m_materials)
            if (material->id >= 1 && material->id < nextUserMaterialId &&
                material->nameHash == hash)
                duplicate = true;
        if (!duplicate) {
            const UserTextureRules rules = userTextureRules(lower);
            createBlockMaterial(texture, nextUserMaterialId, rules.twoTexture, rules.breakable, wide,
                                rules.materialKind);
            // Only an accepted texture uses up an id, so user ids follow one another without gaps.
            ++nextUserMaterialId;
        }
        // Gives up the reference from loadUserTexture, for duplicates as well; a material made
        // above must hold its own.
        texture->release();
    }
}

const BlockType* BlockCatalogue::blockTypeById(std::uint16_t id) const {
    for (const auto& type : m_types)
        if (type->id == id)
            return type.get();
    return nullptr;
}

BlockType* BlockCatalogue::blockTypeById(std::uint16_t id) {
    // std::as_const selects the const overload; without it this method would call itself without
    // end. Casting const away is allowed because this object is not const here.
    return const_cast<BlockType*>(std::as_const(*this).blockTypeById(id));
}

const BlockMaterial* BlockCatalogue::blockMaterialById(std::int32_t id) const {
    for (const auto& material : m_materials)
        if (material->id == id)
            return material.get();
    return nullptr;
}

std::int32_t BlockCatalogue::resolveBlockMaterialId(std::uint32_t nameHash,
                                                    std::uint16_t fingerprint) const {
    // Both keys zero stand for no material and give 0 without a search.
    if (nameHash == 0 && fingerprint == 0)
        return 0;
    // The name is tried on the whole list before any fingerprint, so a material whose picture has
    // changed is still found by its name. Among equal keys the earliest entry wins.
    for (const auto& material : m_materials)
        if (material->nameHash == nameHash)
            return material->id;
    for (const auto& material : m_materials)
        if (material->fingerprint == fingerprint)
            return material->id;
    // With no match, the white fingerprint gives material 49 and anything else material 1. If that
    // material is not in the list, as in an empty catalogue, the result is 0.
    const std::int32_t fallback = fingerprint == kWhiteFingerprint ? kWhiteMaterial : 1;
    return blockMaterialById(fallback) ? fallback : 0;
}

std::int32_t BlockCatalogue::clampBlockMaterialId(std::int32_t id) const {
    // 0 passes unchanged; negative ids and those above the last built-in one become 1, so -1 gives
    // 1.
    return id < 0 || id > lastBuiltInMaterialId ? 1 : id;
}

std::vector<BlockHullSource> BlockCatalogue::hullSources() const {
    std::vector<BlockHullSource> sources;
    for (const auto& type : m_types) {
        BlockHullSource source;
        source.id = type->id;
        source.sizeClass = type->sizeClass;
        source.shapeCode = type->shapeCode;
        source.radialNormals = type->radialNormals;
        source.meshTriangles = meshHullTriangles(type->mesh);
        // Filled only when the hull comes from another mesh. Type 6 takes its hull from mesh 0x108
        // and gets both lists; a wedge uses its own mesh and leaves this one empty.
        if (type->hullSource && type->hullSource != type->mesh)
            source.hullTriangles = meshHullTriangles(type->hullSource);
        sources.push_back(std::move(source));
    }
    return sources;
}

bool BlockCatalogue::hasBlockType(std::uint16_t typeId) const {
    return blockTypeById(typeId) != nullptr;
}

int BlockCatalogue::blockTypeSizeClass(std::uint16_t typeId) const {
    const BlockType* type = blockTypeById(typeId);
    // An unknown type counts as square, so callers get a usable size class without asking
    // hasBlockType first.
    return type ? type->sizeClass : kSizeClassSquare;
}

std::uint16_t BlockCatalogue::resolveMaterial(std::uint32_t nameHash,
                                              std::uint16_t fingerprint) const {
    // The cast keeps the value only while material ids stay below 65536.
    return std::uint16_t(resolveBlockMaterialId(nameHash, fingerprint));
}

std::uint16_t BlockCatalogue::clampMaterial(std::int32_t id) const {
    return std::uint16_t(clampBlockMaterialId(id));
}

bool BlockCatalogue::materialKeys(std::uint16_t id, std::uint32_t& nameHash,
                                  std::uint16_t& fingerprint) const {
    const BlockMaterial* material = blockMaterialById(id);
    // Both outputs are written in every case. An unknown id gives 0 and 0, which
    // resolveBlockMaterialId turns into 0 again.
    nameHash = material ? material->nameHash : 0;
    fingerprint = material ? material->fingerprint : 0;
    return material != nullptr;
}

std::string_view BlockCatalogue::materialName(std::uint16_t id) const {
    const BlockMaterial* material = blockMaterialById(id);
    // The view points into the material's own text, so it must not be kept past a setName, a
    // removal or a free. An unknown id gives an empty view.
    return material ? std::string_view(material->narrowName()) : std::string_view();
}

TransformNode* BlockCatalogue::brickMesh(std::uint16_t typeId, int variant) {
    const BlockType* type = blockTypeById(typeId);
    if (!type)
        return nullptr;
    // Variant 1 is the two-texture mesh and every other value the plain one. A mesh whose root is
    // not a transform node gives null, which makes the cast below valid. No reference is added for
    // the caller.
    SceneNode* mesh = variant == 1 ? type->twoTextureMesh : type->mesh;
    return mesh && mesh->typeId() == kNodeTransform ? static_cast<TransformNode*>(mesh) : nullptr;
}

RenderMaterial* BlockCatalogue::blockRenderMaterial(std::uint16_t materialId, bool& twoTexture) {
    const BlockMaterial* material = blockMaterialById(materialId);
    // Set to false for an unknown material, so the caller need not initialise it. The returned
    // pointer stays owned by the catalogue's material.
    twoTexture = material && material->twoTexture;
    return material ? material->renderMaterial : nullptr;
}

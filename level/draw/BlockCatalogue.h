#pragma once

#include "level/BlockTextureNames.h"

#include "core/Math.h"
#include "level/BlockIds.h"
#include "level/draw/ElementDrawing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ModelTexture;
class RenderMaterial;
class SceneNode;
class Texture;
class TransformNode;

// The block catalogue: the fixed block types that levels are built from (display meshes, footprint
// class, how the collision hull is made, radial normals) and the block materials (a render
// material on a block texture, a name, an id, the name hash and texture fingerprint that level
// files store, a break-sound kind and whether bricks of it can break). Built once by the asset
// loader after the shape meshes and block textures are loaded; read-only afterwards, except
// that brick drawing caches the last heading per mesh.
//
// Collision hulls. The hull bodies are gameplay's type (game/ sits above this library), so the
// catalogue does not hold them itself: each type records how its hull is made (a shape code, and
// for mesh hulls the mesh whose triangles give it), and hullSources() hands those out with the
// triangles already read the way the hull reader reads strips. Gameplay builds and owns the
// bodies from them (HullCatalogue::addBlockType, one call per source, in catalogue order) when
// the catalogue has been built, and frees them with the catalogue.

constexpr int kBlockTypeCount = 56;
constexpr int kBuiltInMaterialCount = 60;    // 1..54 textures, 55..60 the special materials
constexpr std::int32_t kFirstUserMaterialId = 61;
constexpr int kMaxBlockMaterialName = 32;    // 16-bit units, without the terminator

// Break-sound kinds of materials.
constexpr int kMaterialKindPlain = 0;
constexpr int kMaterialKindGlass = 1;
constexpr int kMaterialKindWood = 2;

// A sample colour that was never taken (no texture).
constexpr ColorRGBA kUnsampledTexel = 0xFFFFFFFFu;

// Shape codes of createBlockType: 1 box (prism for the triangular footprint), 2..7 the fixed
// shapes 2..7, 0 (or any other) a hull from the triangles of a mesh.
constexpr int kHullFromMesh = 0;
constexpr int kHullBox = 1;

struct BlockType {
    float headingCache[2] = {0.0f, 0.0f}; // last heading (degrees) written into mesh 0 and 1
    int sizeClass = kSizeClassSquare;
    std::uint16_t id = 0;
    bool radialNormals = false;
    SceneNode* mesh = nullptr;           // display mesh, retained
    // Mesh for two-texture materials, retained. Where the table lists none it is a copy of the
    // display mesh that shares the display mesh's child list: its own transform, the same
    // geometry. Neither list may be changed afterwards.
    SceneNode* twoTextureMesh = nullptr;
    int shapeCode = kHullFromMesh;
    // For a mesh hull: the mesh whose triangles give the hull (this type's own mesh or another
    // type's), retained; null for the fixed hulls.
    SceneNode* hullSource = nullptr;
    const char* paletteName = ""; // the editor's name of the type

    BlockType() = default;
    BlockType(const BlockType&) = delete;
    BlockType& operator=(const BlockType&) = delete;
    // Releases the meshes.
    ~BlockType();
};

class BlockMaterial {
public:
    BlockMaterial() = default;
    BlockMaterial(const BlockMaterial&) = delete;
    BlockMaterial& operator=(const BlockMaterial&) = delete;
    // Releases the render material.
    ~BlockMaterial();

    // Keeps a reference to material (releasing the previous one), recomputes the fingerprint and
    // samples the eight texels of its texture.
    void setTexture(RenderMaterial* material);
    // Copies at most 32 units of text (none for empty) and recomputes nameHash.
    void setName(std::u16string_view text);
    // The fingerprint of the current render material again (after its animator changed).
    void refreshFingerprint();

    std::u16string_view name() const { return std::u16string_view(m_name, m_nameLength); }
    // The name as 8-bit text (each unit cut to its low byte) for listings.
    const std::string& narrowName() const { return m_narrowName; }

    std::int32_t id = 0;
    std::uint32_t nameHash = 0;
    std::uint16_t fingerprint = 0;
    bool twoTexture = false;
    bool breakable = true;
    RenderMaterial* renderMaterial = nullptr; // owned reference
    ColorRGBA sampleTexels[8] = {kUnsampledTexel, kUnsampledTexel, kUnsampledTexel,
                                 kUnsampledTexel, kUnsampledTexel, kUnsampledTexel,
                                 kUnsampledTexel, kUnsampledTexel};
    int materialKind = kMaterialKindPlain;

private:
    char16_t m_name[kMaxBlockMaterialName + 1] = {};
    int m_nameLength = 0;
    std::string m_narrowName;
};

// The 16-bit texture fingerprint of a render material: over every byte of its texture's image
// (rows of width x 4 bytes R, G, B, A), s = sum mod 256 and p = product of the non-zero bytes mod
// 256 (a product that becomes 0 restarts at 1); a scroller animator mixes in its speeds (bit
// patterns of u XOR 0x14EDA997 and v XOR 0xAB8F342C, lowest byte first). p * 256 + s; 0 without
// a texture.
std::uint16_t computeMaterialFingerprint(const RenderMaterial* material);
// The eight debris colours of a texture, all in its left half, as 0xAARRGGBB. Each sample point
// is clamped into the image, so tiny textures are sampled inside their pixels. Unchanged when
// the texture has no pixels.
void sampleTextureTexels(const Texture& texture, ColorRGBA out[8]);

// What a user texture's file name says about its material (the name is lowercased first):
// two-texture when longer than 8 characters and ending in "2tex.png", breakable unless it
// contains "solid", kind glass when it contains "glass", else wood when it contains "wood".
struct UserTextureRules {
    bool twoTexture = false;
    bool breakable = true;
    int materialKind = kMaterialKindPlain;
};
UserTextureRules userTextureRules(std::string_view lowercasedFileName);

// The triangles of a mesh as the collision-hull reader sees them: every primitive of every
// geometry node under node, in tree order, each read as one strip by HullStrip. Three vertices
// each, in the order the hull reader winds them. Empty when an index lies outside its vertices.
std::vector<Vec3> meshHullTriangles(const SceneNode* node);

// How gameplay makes one type's hull: shape code, the triangles of the type's own mesh and, for
// a hull taken from another mesh, that mesh's triangles (else empty).
struct BlockHullSource {
    std::uint16_t id = 0;
    int sizeClass = kSizeClassSquare;
    int shapeCode = kHullFromMesh;
    bool radialNormals = false;
    std::vector<Vec3> meshTriangles;
    std::vector<Vec3> hullTriangles;
};

// What buildBlockCatalogue takes from the asset loader.
struct BlockCatalogueAssets {
    // The shape mesh exported from "models\themes.gd" under an export id, or null; not retained
    // for the caller.
    std::function<SceneNode*(std::uint16_t exportId)> shapeMesh;
    // The 54 block textures in the loader's order ("blue_glass" first); a null entry gives a
    // material without texture.
    std::vector<ModelTexture*> blockTextures;
    ModelTexture* env1 = nullptr;         // "images\env1.png"
    ModelTexture* scrollyWater = nullptr; // "images\scrolly_water.png"
    // The folder of user textures (normally the start folder's "levels/textures"); empty or
    // missing means none.
    std::string userTextureFolder;
};

class BlockCatalogue final : public BlockCatalogueIds, public BlockDrawCatalogue {
public:
    BlockCatalogue() = default;
    BlockCatalogue(const BlockCatalogue&) = delete;
    BlockCatalogue& operator=(const BlockCatalogue&) = delete;
    // freeBlockCatalogue, and leaves the installations it holds.
    ~BlockCatalogue() override;

    // buildBlockCatalogue: the 56 types in table order, the 60 built-in materials, then the user
    // textures. False (with the catalogue freed and error set) when a shape mesh is missing.
    bool build(const BlockCatalogueAssets& assets, std::string& error);
    // Releases every type's meshes and every material's render material; deletes all.
    void free();
    // Makes this the catalogue that level files and brick drawing consult; uninstall restores
    // the built-in stand-ins (done by free and the destructor when installed).
    void install();
    void uninstall();

    // A new type, appended. Without a two-texture mesh, a copy of mesh sharing its children is
    // made. hullSource is the mesh of a mesh hull taken from another type (null: the own mesh
    // for shape code 0, none for the fixed shapes).
    BlockType& createBlockType(SceneNode* mesh, SceneNode* twoTextureMesh, std::uint16_t id,
                               int sizeClass, int shapeCode, SceneNode* hullSource,
                               bool radialNormals, const char* paletteName);
    // A new material on texture (may be null), appended: a render material with flags 0x11 (lit,
    // material colour) and colour 0xFFFFFFFF, plus 0x420 (alpha test, two-sided) when the image
    // has transparent pixels; its texture, flags, name and kind.
    BlockMaterial& createBlockMaterial(ModelTexture* texture, std::int32_t id, bool twoTexture,
                                       bool breakable, std::u16string_view name, int kind);
    void appendBlockMaterial(std::unique_ptr<BlockMaterial> material);
    // Unlinks and deletes the first material with the id; false when there is none.
    bool removeBlockMaterial(std::int32_t id);
    // Adds the "*.png" files of folder as user materials from nextUserMaterialId on, sorted by
    // name; unreadable files, names that are not plain file names and duplicate names are
    // skipped. Nothing when the folder does not exist.
    void addUserTextures(const std::string& folder);

    const BlockType* blockTypeById(std::uint16_t id) const;
    BlockType* blockTypeById(std::uint16_t id);
    const BlockMaterial* blockMaterialById(std::int32_t id) const;
    // 0 when both are 0; the first material with the hash; else the first with the
    // fingerprint; else 49 when the fingerprint is 0xA0D4, otherwise 1; 0 when that does not
    // exist.
    std::int32_t resolveBlockMaterialId(std::uint32_t nameHash, std::uint16_t fingerprint) const;
    // id, or 1 when id < 0 or id > lastBuiltInMaterialId.
    std::int32_t clampBlockMaterialId(std::int32_t id) const;

    // Every type's hull recipe, in type order.
    std::vector<BlockHullSource> hullSources() const;

    int blockTypeCount() const { return int(m_types.size()); }
    const BlockType& blockTypeAt(int i) const { return *m_types[std::size_t(i)]; }
    int materialCount() const { return int(m_materials.size()); }
    const BlockMaterial& materialAt(int i) const { return *m_materials[std::size_t(i)]; }

    std::int32_t lastBuiltInMaterialId = kLastBuiltInMaterialId;
    std::int32_t nextUserMaterialId = kFirstUserMaterialId;

    // BlockCatalogueIds.
    bool hasBlockType(std::uint16_t typeId) const override;
    int blockTypeSizeClass(std::uint16_t typeId) const override;
    std::uint16_t resolveMaterial(std::uint32_t nameHash, std::uint16_t fingerprint) const override;
    std::uint16_t clampMaterial(std::int32_t id) const override;
    bool materialKeys(std::uint16_t id, std::uint32_t& nameHash,
                      std::uint16_t& fingerprint) const override;
    std::string_view materialName(std::uint16_t id) const override;

    // BlockDrawCatalogue.
    TransformNode* brickMesh(std::uint16_t type, int variant) override;
    RenderMaterial* blockRenderMaterial(std::uint16_t material, bool& twoTexture) override;

private:
    void buildMaterials(const BlockCatalogueAssets& assets);

    std::vector<std::unique_ptr<BlockType>> m_types;
    std::vector<std::unique_ptr<BlockMaterial>> m_materials;
    bool m_installed = false;
};

// One row of the block type table, for tools and tests: the export ids of its meshes (two-texture
// 0 when the type uses a copy of its mesh), footprint class, radial flag, shape code and, for a
// hull taken from another type's mesh, that mesh's export id.
struct BlockTypeRow {
    std::uint16_t id;
    const char* paletteName;
    std::uint16_t meshExport;
    std::uint16_t twoTextureExport;
    int sizeClass;
    bool radialNormals;
    int shapeCode;
    std::uint16_t hullExport;
};
const std::vector<BlockTypeRow>& blockTypeTable();

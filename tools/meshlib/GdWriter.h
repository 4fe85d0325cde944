#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"
#include "tools/meshlib/Mesh.h"

// The model file (".gd") as plain records, and its writer. The writer writes exactly what the
// records say, in the nine sections of the format (little-endian, no header); it checks
// nothing, so tests can build damaged files with it too. `GdModel::add...` helpers hand out
// unique ids from 1 and lay meshes out the way the reader expects.

// Vertex format flags and the layout `gdVertexBufferFromMesh` writes.
constexpr std::uint8_t kGdPosition3 = 0x02;
constexpr std::uint8_t kGdColourPacked = 0x04;
constexpr std::uint8_t kGdColour4F = 0x0C;
constexpr std::uint8_t kGdNormal = 0x10;
constexpr std::uint8_t kGdTexCoord = 0x20;

// Node types and primitive types of the format.
constexpr std::uint16_t kGdTransformNode = 1;
constexpr std::uint16_t kGdLocalTransformNode = 2;
constexpr std::uint16_t kGdGeometryNode = 4;
constexpr std::uint16_t kGdTriangleList = 2;
constexpr std::uint16_t kGdMorphTriangleList = 5;

struct GdVertexBuffer {
    std::uint16_t id = 0;
    std::uint16_t count = 0;
    std::uint8_t strideWords = 0;
    std::uint8_t flags = 0;
    std::uint16_t offsets = 0;
    // count x strideWords words, written raw (little-endian).
    std::vector<std::uint32_t> words;
};

struct GdIndexBuffer {
    std::uint16_t id = 0;
    std::vector<std::uint16_t> indices;
};

struct GdAnimator {
    std::uint16_t id = 0;
    std::uint16_t type = 3; // the environment mapper; the only type files carry
    float scaleU = 0.49f;
    float scaleV = 0.49f;
    float offsetU = 0.5f;
    float offsetV = 0.5f;
};

struct GdTexture {
    std::uint16_t id = 0;
    std::uint16_t kind = 1;
    std::vector<std::uint8_t> png; // a whole PNG stream, written without a length
};

struct GdMaterial {
    std::uint16_t id = 0;
    std::uint16_t textureId = 0;
    std::uint16_t animatorId = 0;
    std::uint32_t flags = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    // Written only when flags has 0x800.
    std::uint32_t specularColour = 0;
    std::uint8_t specularByte = 0;
};

struct GdPrimitive {
    std::uint16_t id = 0;
    std::uint16_t type = kGdTriangleList;
    std::uint16_t vertexBufferId = 0;
    std::uint16_t indexBufferId = 0;
};

struct GdNode {
    std::uint16_t id = 0;
    std::uint16_t type = kGdTransformNode;
    Transform transform;                                    // types 1 and 2
    std::vector<std::array<std::uint16_t, 2>> items;        // type 4: (material, primitive)
    std::uint16_t parentId = 0;
    std::uint16_t firstChildId = 0;
    std::uint16_t nextSiblingId = 0;
    std::string name;
};

struct GdExport {
    std::uint16_t exportId = 0;
    std::uint16_t nodeId = 0;
};

struct GdDelta {
    std::uint16_t vertexIndex = 0;
    Vec3 delta;
};

struct GdDeltaSet {
    std::uint16_t bufferIndex = 0;
    std::vector<GdDelta> deltas;
};

struct GdMorphTarget {
    std::string name;
    std::vector<GdDeltaSet> deltaSets;
};

struct GdWeightKey {
    std::uint16_t time = 0;
    float weight = 0.0f;
};

struct GdWeightTrack {
    std::uint16_t targetIndex = 0;
    std::vector<GdWeightKey> keys;
};

struct GdChannel {
    std::string name;
    std::string secondName;
    std::uint16_t rate = 10;
    std::uint16_t length = 0;
    std::vector<GdWeightTrack> tracks;
};

// Animation type 1.
struct GdMorphClip {
    std::string targetSetName;
    std::vector<GdMorphTarget> targets;
    std::vector<std::uint16_t> primitiveIds; // type-5 primitives, one buffer each
    std::vector<GdChannel> channels;
};

struct GdVectorKey {
    std::uint16_t time = 0;
    std::array<float, 4> values{}; // 3 used for position and scale keys, 4 for rotations
};

struct GdTransformTrack {
    std::uint16_t nodeId = 0;
    std::vector<GdVectorKey> positionKeys;
    std::vector<GdVectorKey> rotationKeys;
    std::vector<GdVectorKey> scaleKeys;
};

// Animation type 2 (keyed transforms, held by the reader but never played).
struct GdTrackSet {
    std::string name;
    std::uint16_t header1 = 0;
    std::uint16_t header2 = 0;
    std::vector<GdTransformTrack> tracks;
};

struct GdAnimation {
    std::uint16_t id = 0;
    std::uint16_t type = 1;
    GdMorphClip clip;       // type 1
    GdTrackSet trackSet;    // type 2
};

struct GdModel {
    std::vector<GdVertexBuffer> vertexBuffers;
    std::vector<GdIndexBuffer> indexBuffers;
    std::vector<GdAnimator> animators;
    std::vector<GdTexture> textures;
    std::vector<GdMaterial> materials;
    std::vector<GdPrimitive> primitives;
    std::vector<GdNode> nodes;
    std::vector<GdExport> exports;
    std::vector<GdAnimation> animations;

    // Id helpers: each returns the new record's id (1, 2, ... per section).
    // A textured, coloured, lit-ready vertex buffer and its strip index buffer from a mesh,
    // with a primitive of the given type over them; returns the primitive id.
    std::uint16_t addMesh(const Mesh& mesh, std::uint16_t primitiveType = kGdTriangleList);
    // The same without texture coordinates, for meshes whose materials have no texture (or make
    // their coordinates from the normals): a smaller vertex.
    std::uint16_t addUntexturedMesh(const Mesh& mesh);
    // A texture from 32-bit pixels (bytes R, G, B, A); both sides must be powers of two for the
    // reader to accept it. 0 when the PNG cannot be made.
    std::uint16_t addTexture(int width, int height, const std::uint32_t* pixels);
    std::uint16_t addEnvMapper();
    std::uint16_t addMaterial(std::uint32_t flags, ColorRGBA colour, std::uint16_t textureId = 0,
                              std::uint16_t animatorId = 0);
    // A node below parentId (0: a root), linked as the parent's last child.
    std::uint16_t addTransformNode(std::uint16_t type, const Transform& transform,
                                   const std::string& name, std::uint16_t parentId);
    std::uint16_t addGeometryNode(const std::vector<std::array<std::uint16_t, 2>>& items,
                                  const std::string& name, std::uint16_t parentId);
    void addExport(std::uint16_t exportId, std::uint16_t nodeId);

    // The node record with this id, or null.
    GdNode* node(std::uint16_t id);
    // The primitive's vertex buffer record, or null.
    const GdVertexBuffer* vertexBufferOfPrimitive(std::uint16_t primitiveId) const;
};

// The layout of mesh vertices in files: texture coordinates (2 words), colour (1 packed word),
// normal (3), position (3): stride 9, offsets 0x0236, flags 0x3E (colour type 4 floats, which
// keeps an interleaved format with normals; the colour is still one packed word).
GdVertexBuffer gdVertexBufferFromMesh(std::uint16_t id, const Mesh& mesh);
// Without texture coordinates: colour (1 packed word), normal (3), position (3): stride 7,
// offsets 0x0014, flags 0x1E.
GdVertexBuffer gdUntexturedVertexBufferFromMesh(std::uint16_t id, const Mesh& mesh);
// The position of vertex i of a buffer in that layout (three floats at the position offset).
Vec3 gdVertexPosition(const GdVertexBuffer& buffer, int i);

// The whole file.
std::vector<std::uint8_t> writeGd(const GdModel& model);

// A PNG stream of width x height pixels (bytes R, G, B, A); empty on failure.
std::vector<std::uint8_t> encodePng(int width, int height, const std::uint32_t* pixels);

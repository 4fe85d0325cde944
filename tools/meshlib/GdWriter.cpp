/*
 * Builds a model as flat lists of records that refer to each other by 16-bit id, and serialises
 * it. The add helpers append a record and return its id for use in later records, so meshes and
 * materials come before the geometry nodes that name them, and a parent before its children.
 * writeGd then walks the lists in a fixed section order and copies the fields through a
 * ByteWriter, leaving out those that a record's type or flags do not call for. Textures are
 * already PNG bytes by then, made by encodePng when they were added.
 */
#include "tools/meshlib/GdWriter.h"

#include <cstdio>
#include <cstring>

#include "core/PixelImage.h"
#include "tools/meshlib/ByteWriter.h"

namespace {

// memcpy reinterprets the bits without breaking the aliasing rules: 1.0f becomes 0x3F800000.
// bitsFloat is the inverse, which lets gdVertexPosition read back what vertexWords stored.
std::uint32_t floatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsFloat(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One past the highest id, whatever the order: ids 1, 7, 2 give 8, and an empty list gives 1. Gaps
// are not refilled. The highest id must stay below 65535, since the sum would wrap to 0, the value
// that stands for no node or no texture.
template <typename T> std::uint16_t nextId(const std::vector<T>& records) {
    std::uint16_t id = 0;
    for (const T& record : records) {
        id = record.id > id ? record.id : id;
    }
    return static_cast<std::uint16_t>(id + 1);
}

void writeTransform(ByteWriter& out, const Transform& t) {
    for (const float value : t.rotation.m) {
        out.f32(value);
    }
    out.f32(t.translation.x);
    out.f32(t.translation.y);
    out.f32(t.translation.z);
    out.f32(t.scale.x);
    out.f32(t.scale.y);
    out.f32(t.scale.z);
}

// Writes no count, so the caller has to write it beforehand. components may be at most 4, the size
// of the values array; a 3-component key takes 14 bytes and a 4-component key 18.
void writeVectorKeys(ByteWriter& out, const std::vector<GdVectorKey>& keys, int components) {
    for (const GdVectorKey& key : keys) {
        out.u16(key.time);
        for (int i = 0; i < components; ++i) {
            out.f32(key.values[static_cast<std::size_t>(i)]);
        }
    }
}

void writeClip(ByteWriter& out, const GdMorphClip& clip) {
    // The channel count comes first, but the channels themselves follow only after the targets and
    // the primitive ids. Moving it next to its loop would change the format.
    out.u16(static_cast<std::uint32_t>(clip.channels.size()));
    out.name(clip.targetSetName);
    out.u16(static_cast<std::uint32_t>(clip.targets.size()));
    for (const GdMorphTarget& target : clip.targets) {
        out.name(target.name);
        out.u16(static_cast<std::uint32_t>(target.deltaSets.size()));
        for (const GdDeltaSet& set : target.deltaSets) {
            out.u16(set.bufferIndex);
            out.u16(static_cast<std::uint32_t>(set.deltas.size()));
            for (const GdDelta& delta : set.deltas) {
                out.u16(delta.vertexIndex);
                out.f32(delta.delta.x);
                out.f32(delta.delta.y);
                out.f32(delta.delta.z);
            }
        }
    }
    out.u16(static_cast<std::uint32_t>(clip.primitiveIds.size()));
    for (const std::uint16_t id : clip.primitiveIds) {
        out.u16(id);
    }
    for (const GdChannel& channel : clip.channels) {
        out.name(channel.name);
        out.name(channel.secondName);
        out.u16(channel.rate);
        out.u16(channel.length);
        out.u16(static_cast<std::uint32_t>(channel.tracks.size()));
        for (const GdWeightTrack& track : channel.tracks) {
            out.u16(track.targetIndex);
            out.u16(static_cast<std::uint32_t>(track.keys.size()));
            for (const GdWeightKey& key : track.keys) {
                out.u16(key.time);
                out.f32(key.weight);
            }
        }
    }
}

void writeTrackSet(ByteWriter& out, const GdTrackSet& set) {
    out.name(set.name);
    out.u16(set.header1);
    out.u16(set.header2);
    out.u16(static_cast<std::uint32_t>(set.tracks.size()));
    for (const GdTransformTrack& track : set.tracks) {
        out.u16(track.nodeId);
        // All three key counts precede the first key, so the key lists follow one another with
        // nothing between them.
        out.u16(static_cast<std::uint32_t>(track.positionKeys.size()));
        out.u16(static_cast<std::uint32_t>(track.rotationKeys.size()));
        out.u16(static_cast<std::uint32_t>(track.scaleKeys.size()));
        writeVectorKeys(out, track.positionKeys, 3);
        writeVectorKeys(out, track.rotationKeys, 4);
        writeVectorKeys(out, track.scaleKeys, 3);
    }
}

} // namespace

namespace {

// The words of a mesh's vertices: texture coordinates first when wanted, then the packed colour,
// the normal and the position.
GdVertexBuffer vertexWords(std::uint16_t id, const Mesh& mesh, bool texCoords) {
    GdVertexBuffer buffer;
    buffer.id = id;
    // The count is cut to 16 bits while all the words are stored, so a mesh may have at most 65535
    // vertices for the two to agree.
    buffer.count = static_cast<std::uint16_t>(mesh.vertices.size());
    buffer.strideWords = texCoords ? 9 : 7;
    buffer.flags = kGdPosition3 | kGdColour4F | kGdNormal | (texCoords ? kGdTexCoord : 0);
    // Each hex digit is a word offset, from the lowest: position, normal, colour, texture
    // coordinates. 0x0236 puts the position at word 6, the normal at 3, the colour at 2 and the
    // coordinates at 0; 0x0014 moves the first three down by two. A change to the push order below
    // has to change these digits too.
    buffer.offsets = texCoords ? 0x0236 : 0x0014;
    buffer.words.reserve(mesh.vertices.size() * buffer.strideWords);
    for (const MeshVertex& vertex : mesh.vertices) {
        if (texCoords) {
            buffer.words.push_back(floatBits(vertex.u));
            buffer.words.push_back(floatBits(vertex.v));
        }
        buffer.words.push_back(vertex.colour);
        for (const float value : {vertex.normal.x, vertex.normal.y, vertex.normal.z,
                                  vertex.position.x, vertex.position.y, vertex.position.z})
            buffer.words.push_back(floatBits(value));
    }
    return buffer;
}

} // namespace

GdVertexBuffer gdVertexBufferFromMesh(std::uint16_t id, const Mesh& mesh) {
    return vertexWords(id, mesh, true);
}

GdVertexBuffer gdUntexturedVertexBufferFromMesh(std::uint16_t id, const Mesh& mesh) {
    return vertexWords(id, mesh, false);
}

Vec3 gdVertexPosition(const GdVertexBuffer& buffer, int i) {
    // The lowest digit of offsets is the position's word: vertex 2 of a textured buffer starts at
    // 2 x 9 + 6 = 24. The index is not checked, so i must lie within the buffer.
    const std::size_t base =
        static_cast<std::size_t>(i) * buffer.strideWords + (buffer.offsets & 0xF);
    return {bitsFloat(buffer.words[base]), bitsFloat(buffer.words[base + 1]),
            bitsFloat(buffer.words[base + 2])};
}

namespace {

// Adds the vertex buffer, the index buffer and the primitive that ties them together by id.
// vertices must not refer into model.vertexBuffers, because push_back may move that storage and
// the id is read again afterwards. The caller picks the vertex buffer's id; the other two are
// picked here.
std::uint16_t addPrimitive(GdModel& model, const GdVertexBuffer& vertices, const Mesh& mesh,
                           std::uint16_t primitiveType) {
    model.vertexBuffers.push_back(vertices);
    GdIndexBuffer indices;
    indices.id = nextId(model.indexBuffers);
    indices.indices = mesh.strip;
    model.indexBuffers.push_back(indices);
    GdPrimitive primitive;
    primitive.id = nextId(model.primitives);
    primitive.type = primitiveType;
    primitive.vertexBufferId = vertices.id;
    primitive.indexBufferId = indices.id;
    model.primitives.push_back(primitive);
    return primitive.id;
}

} // namespace

std::uint16_t GdModel::addUntexturedMesh(const Mesh& mesh) {
    return addPrimitive(*this, gdUntexturedVertexBufferFromMesh(nextId(vertexBuffers), mesh), mesh,
                        kGdTriangleList);
}

std::uint16_t GdModel::addMesh(const Mesh& mesh, std::uint16_t primitiveType) {
    return addPrimitive(*this, gdVertexBufferFromMesh(nextId(vertexBuffers), mesh), mesh,
                        primitiveType);
}

std::uint16_t GdModel::addTexture(int width, int height, const std::uint32_t* pixels) {
    GdTexture texture;
    texture.png = encodePng(width, height, pixels);
    // Leaves before an id is taken or a record is stored, so a failed texture does not change the
    // model.
    if (texture.png.empty()) {
        return 0;
    }
    texture.id = nextId(textures);
    textures.push_back(std::move(texture));
    return textures.back().id;
}

std::uint16_t GdModel::addEnvMapper() {
    GdAnimator animator;
    animator.id = nextId(animators);
    animators.push_back(animator);
    return animator.id;
}

// The specular fields keep their zero defaults. For flags with 0x800, which makes writeGd write
// them, other values have to be set on the record in materials.
std::uint16_t GdModel::addMaterial(std::uint32_t flags, ColorRGBA colour,
                                   std::uint16_t textureId, std::uint16_t animatorId) {
    GdMaterial material;
    material.id = nextId(materials);
    material.flags = flags;
    material.colour = colour;
    material.textureId = textureId;
    material.animatorId = animatorId;
    materials.push_back(material);
    return material.id;
}

namespace {

// Appends child to its parent's chain of siblings: adding nodes 2 and 3 under node 1 sets
// firstChildId of 1 to 2, then nextSiblingId of 2 to 3. A parent that is not in the list yet is
// skipped silently; the child keeps its parentId, but no node leads to it.
void linkUnder(GdModel& model, GdNode& child) {
    if (child.parentId == 0) {
        return;
    }
    GdNode* parent = model.node(child.parentId);
    if (!parent) {
        return;
    }
    if (parent->firstChildId == 0) {
        parent->firstChildId = child.id;
        return;
    }
    GdNode* last = model.node(parent->firstChildId);
    // Walks to the end of the chain, which must not loop back on itself. If an id in it has no
    // record, last becomes null and the child stays unlinked.
    while (last && last->nextSiblingId != 0) {
        last = model.node(last->nextSiblingId);
    }
    if (last) {
        last->nextSiblingId = child.id;
    }
}

} // namespace

std::uint16_t GdModel::addTransformNode(std::uint16_t type, const Transform& transform,
                                        const std::string& name, std::uint16_t parentId) {
    GdNode record;
    record.id = nextId(nodes);
    record.type = type;
    record.transform = transform;
    record.name = name;
    record.parentId = parentId;
    nodes.push_back(record);
    linkUnder(*this, nodes.back());
    return record.id;
}

std::uint16_t GdModel::addGeometryNode(const std::vector<std::array<std::uint16_t, 2>>& items,
                                       const std::string& name, std::uint16_t parentId) {
    GdNode record;
    record.id = nextId(nodes);
    record.type = kGdGeometryNode;
    record.items = items;
    record.name = name;
    record.parentId = parentId;
    nodes.push_back(record);
    linkUnder(*this, nodes.back());
    return record.id;
}

// Takes the ids as given: neither a repeated export id nor a node id without a record is noticed.
void GdModel::addExport(std::uint16_t exportId, std::uint16_t nodeId) {
    exports.push_back({exportId, nodeId});
}

// The pointer leads into the nodes vector, so adding another node may invalidate it. Among
// duplicate ids the first record wins.
GdNode* GdModel::node(std::uint16_t id) {
    for (GdNode& record : nodes) {
        if (record.id == id) {
            return &record;
        }
    }
    return nullptr;
}

// Follows the primitive's vertexBufferId to the record. The result is null when either id is
// unknown, and it stays valid only until vertexBuffers is next changed.
const GdVertexBuffer* GdModel::vertexBufferOfPrimitive(std::uint16_t primitiveId) const {
    for (const GdPrimitive& primitive : primitives) {
        if (primitive.id != primitiveId) {
            continue;
        }
        for (const GdVertexBuffer& buffer : vertexBuffers) {
            if (buffer.id == primitive.vertexBufferId) {
                return &buffer;
            }
        }
    }
    return nullptr;
}

std::vector<std::uint8_t> writeGd(const GdModel& model) {
    ByteWriter out;
    // List sizes are written as 16 bits while the loops write all the entries, so a list may hold
    // at most 65535 for the count to match what follows.
    out.u16(static_cast<std::uint32_t>(model.vertexBuffers.size()));
    for (const GdVertexBuffer& buffer : model.vertexBuffers) {
        out.u16(buffer.id);
        out.u16(buffer.count);
        out.u8(buffer.strideWords);
        out.u8(buffer.flags);
        out.u16(buffer.offsets);
        // The number of words is not written. A reader can only derive it from count and
        // strideWords, so their product must equal words.size().
        for (const std::uint32_t word : buffer.words) {
            out.u32(word);
        }
    }
    out.u16(static_cast<std::uint32_t>(model.indexBuffers.size()));
    for (const GdIndexBuffer& buffer : model.indexBuffers) {
        out.u16(buffer.id);
        out.u16(static_cast<std::uint32_t>(buffer.indices.size()));
        for (const std::uint16_t index : buffer.indices) {
            out.u16(index);
        }
    }
    out.u16(static_cast<std::uint32_t>(model.animators.size()));
    for (const GdAnimator& animator : model.animators) {
        out.u16(animator.id);
        out.u16(animator.type);
        if (animator.type == 3) {
            out.f32(animator.scaleU);
            out.f32(animator.scaleV);
            out.f32(animator.offsetU);
            out.f32(animator.offsetV);
        }
    }
    out.u16(static_cast<std::uint32_t>(model.textures.size()));
    for (const GdTexture& texture : model.textures) {
        out.u16(texture.id);
        out.u16(texture.kind);
        out.bytes(texture.png.data(), texture.png.size());
    }
    out.u16(static_cast<std::uint32_t>(model.materials.size()));
    for (const GdMaterial& material : model.materials) {
        out.u16(material.id);
        out.u16(material.textureId);
        out.u16(material.animatorId);
        out.u32(material.flags);
        out.u32(material.colour);
        // The optional part adds five bytes: a record takes 14 without this flag and 19 with it,
        // so flags must be written before it.
        if (material.flags & 0x800) {
            out.u32(material.specularColour);
            out.u8(material.specularByte);
        }
    }
    out.u16(static_cast<std::uint32_t>(model.primitives.size()));
    for (const GdPrimitive& primitive : model.primitives) {
        out.u16(primitive.id);
        out.u16(primitive.type);
        out.u16(primitive.vertexBufferId);
        out.u16(primitive.indexBufferId);
    }
    out.u16(static_cast<std::uint32_t>(model.nodes.size()));
    for (const GdNode& node : model.nodes) {
        out.u16(node.id);
        out.u16(node.type);
        // The type decides the payload: item pairs for geometry, a transform for the two transform
        // types, nothing for other values. The links and the name follow in each case.
        if (node.type == kGdGeometryNode) {
            out.u16(static_cast<std::uint32_t>(node.items.size()));
            for (const auto& item : node.items) {
                out.u16(item[0]);
                out.u16(item[1]);
            }
        } else if (node.type == kGdTransformNode || node.type == kGdLocalTransformNode) {
            writeTransform(out, node.transform);
        }
        out.u16(node.parentId);
        out.u16(node.firstChildId);
        out.u16(node.nextSiblingId);
        out.name(node.name);
    }
    out.u16(static_cast<std::uint32_t>(model.exports.size()));
    for (const GdExport& record : model.exports) {
        out.u16(record.exportId);
        out.u16(record.nodeId);
    }
    out.u16(static_cast<std::uint32_t>(model.animations.size()));
    for (const GdAnimation& animation : model.animations) {
        out.u16(animation.id);
        out.u16(animation.type);
        // Just the part that matches the type is written; the other one is dropped even if it is
        // filled. Other types end after the id and type.
        if (animation.type == 1) {
            writeClip(out, animation.clip);
        } else if (animation.type == 2) {
            writeTrackSet(out, animation.trackSet);
        }
    }
    return out.take();
}

// Goes through a temporary file because savePngFile writes to a FILE; the system removes that file
// once it is closed.
std::vector<std::uint8_t> encodePng(int width, int height, const std::uint32_t* pixels) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::tmpfile();
    if (!file) {
        return bytes;
    }
    const long written = savePngFile(file, width, height, pixels);
    // The positive result serves as the stream's length in bytes. The seek is needed both to start
    // at the beginning and to switch the stream from writing to reading. A short read clears the
    // buffer, so callers get a whole PNG or an empty vector.
    if (written > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        bytes.resize(static_cast<std::size_t>(written));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            bytes.clear();
        }
    }
    std::fclose(file);
    return bytes;
}

/*
 * Builds scene trees and the buffers, textures, materials and animations they use from a binary
 * stream. Model::read goes section by section and stores each object under its id in that
 * section's dictionary, which holds a reference, so that later items can look up earlier ones.
 * Node links stay ids until the last section is in; resolveLinks then checks them as a whole and
 * turns them into pointers. readModelSet moves the exports and animations into a ModelSet, and the
 * Model's destructor drops the references that remain, so only what the set still reaches lives
 * on.
 */
#include "scene/Model.h"

#include <unordered_map>

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "scene/Morph.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/VertexBuffer.h"

// Lets readPrimitive, which gets no model argument, find the buffers its ids name. Set only while
// Model::read runs.
Model* gModelBeingRead = nullptr;

namespace {

// Deletes an object nobody holds yet (count 0) through its own release.
void discard(RefCounted* object) {
    // An object with a count above 0 belongs to some holder and is left alone, so this may be
    // called after a failed registerId, which takes no reference.
    if (object && object->refCount() == 0) {
        object->retain();
        object->release();
    }
}

// Keeps gModelBeingRead set for one read, whichever way it ends.
class ReadingModel {
public:
    // The former value is put back at the end, not null, so a read started inside another read
    // leaves the outer one working.
    explicit ReadingModel(Model* model) : m_previous(gModelBeingRead) { gModelBeingRead = model; }
    ~ReadingModel() { gModelBeingRead = m_previous; }
    ReadingModel(const ReadingModel&) = delete;
    ReadingModel& operator=(const ReadingModel&) = delete;

private:
    Model* m_previous;
};

// PNG lengths are big-endian while the model stream is set to little-endian, so the value is put
// together from raw bytes.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// Takes the PNG stream at the position, chunk by chunk, into bytes; false when it is cut short,
// is not a PNG or grows past kMaxModelPngBytes.
bool takePngStream(Stream& stream, std::vector<std::uint8_t>& bytes) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    bytes.resize(8);
    if (!stream.tryReadBlock(bytes.data(), 8, 1) ||
        !std::equal(bytes.begin(), bytes.end(), kSignature)) {
        return false;
    }
    for (;;) {
        const std::size_t at = bytes.size();
        // Takes the chunk's length and type, 4 bytes each. Both stay in bytes, since the decoder
        // later needs the whole PNG.
        bytes.resize(at + 8);
        if (!stream.tryReadBlock(bytes.data() + at, 8, 1)) {
            return false;
        }
        // A chunk takes 12 + length bytes: length field, type, data and CRC. With at = 8 and
        // length = 13 the buffer grows to 33 bytes, and the read below takes the last 17. Testing
        // length by itself first keeps a huge value from wrapping the sum where size_t has 32
        // bits.
        const std::uint32_t length = bigEndian32(bytes.data() + at);
        // The chunk's data and its CRC must keep the whole stream within the limit.
        if (length > std::uint32_t(kMaxModelPngBytes) ||
            at + 12 + length > std::size_t(kMaxModelPngBytes)) {
            return false;
        }
        const bool end = std::equal(bytes.begin() + std::ptrdiff_t(at + 4),
                                    bytes.begin() + std::ptrdiff_t(at + 8), "IEND");
        bytes.resize(at + 12 + length);
        if (!stream.tryReadBlock(bytes.data() + at + 8, int(length + 4), 1)) {
            return false;
        }
        // Stops right after the end chunk's CRC, so the stream stands at the next item of the
        // model.
        if (end) {
            return true;
        }
    }
}

bool readNodeName(Stream& stream, SceneNode& node) {
    std::string name;
    if (!readModelName(stream, name)) {
        return false;
    }
    node.setName(name);
    return true;
}

SceneNode* newNodeOfType(std::uint16_t type) {
    switch (type) {
    case kNodeTransform:
        return new TransformNode;
    case kNodeLocalTransform:
        return new LocalTransformNode;
    case kNodeGeometry:
        return new GeometryNode;
    default:
        return nullptr;
    }
}

} // namespace

ModelDictionary::~ModelDictionary() { clear(); }

// Two rules, chosen by the id's top bit. An id below 0x8000 may have one live object: a second
// object under id 5 is refused. An id from 0x8000 up may repeat, but its object must not already
// be stored under a nonzero id. On false no reference has been taken and the object is still the
// caller's.
bool ModelDictionary::add(std::uint16_t id, RefCounted* object) {
    if ((id & 0x8000) == 0) {
        const auto live = m_liveById.find(id);
        if (live != m_liveById.end() && live->second > 0) {
            return false;
        }
    } else if (object) {
        const auto held = m_holds.find(object);
        if (held != m_holds.end() && held->second.second > 0) {
            return false;
        }
    }
    // The serial ties the entry in the list to its place in the id's queue, so that take removes
    // the right one when several entries share an id.
    const std::uint64_t serial = m_nextSerial++;
    m_entries.push_back({{id, retainRef(object)}, serial});
    m_byId[id].emplace_back(serial, object);
    if (object) {
        ++m_liveById[id];
        // first counts all entries with this object, second only those with a nonzero id, which
        // the check above uses.
        std::pair<int, int>& held = m_holds[object];
        ++held.first;
        if (id != 0) {
            ++held.second;
        }
    }
    return true;
}

// Among entries with the same id the oldest wins. The reference stays with the dictionary.
RefCounted* ModelDictionary::find(std::uint16_t id) const {
    const auto found = m_byId.find(id);
    return found == m_byId.end() || found->second.empty() ? nullptr : found->second.front().second;
}

bool ModelDictionary::holds(const RefCounted* object) const {
    const auto held = m_holds.find(object);
    return object && held != m_holds.end() && held->second.first > 0;
}

// The dictionary's reference passes to the caller, who must release it. Entries after i move down
// by one, so a loop over indices must not step on after a take.
RefCounted* ModelDictionary::take(std::size_t i) {
    const Stored stored = m_entries[i];
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
    const std::uint16_t id = stored.entry.id;
    RefCounted* const object = stored.entry.object;
    IdQueue& queue = m_byId[id];
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->first == stored.serial) {
            queue.erase(it);
            break;
        }
    }
    if (object) {
        --m_liveById[id];
        std::pair<int, int>& held = m_holds[object];
        --held.first;
        if (id != 0) {
            --held.second;
        }
    }
    return object;
}

void ModelDictionary::clear() {
    // Entries leave the list before their release, which may free whole trees.
    std::deque<Stored> entries;
    entries.swap(m_entries);
    m_byId.clear();
    m_liveById.clear();
    m_holds.clear();
    for (Stored& stored : entries) {
        releaseRef(stored.entry.object);
    }
}

Model::~Model() {
    // Clears the sections from first to last; left to the array's own destruction they would go
    // from last to first.
    for (ModelDictionary& dictionary : m_sections) {
        dictionary.clear();
    }
}

bool Model::registerId(ModelSection which, std::uint16_t id, RefCounted* object) {
    return dictionary(which).add(id, object);
}

TexCoordAnimator* Model::findAnimator(std::uint16_t id) {
    // The cast checks nothing at run time. This lookup and the ones below rely on each section
    // holding objects of its own type only, which readItem sees to.
    return static_cast<TexCoordAnimator*>(dictionary(ModelSection::Animators).find(id));
}

ModelTexture* Model::findTexture(std::uint16_t id) {
    return static_cast<ModelTexture*>(dictionary(ModelSection::Textures).find(id));
}

RenderMaterial* Model::findMaterial(std::uint16_t id) {
    return static_cast<RenderMaterial*>(dictionary(ModelSection::Materials).find(id));
}

Primitive* Model::findPrimitive(std::uint16_t id) {
    return static_cast<Primitive*>(dictionary(ModelSection::Primitives).find(id));
}

SceneNode* Model::findNode(std::uint16_t id) {
    return static_cast<SceneNode*>(dictionary(ModelSection::Nodes).find(id));
}

VertexBuffer* Model::findVertexBuffer(std::uint16_t id) {
    return static_cast<VertexBuffer*>(dictionary(ModelSection::VertexBuffers).find(id));
}

IndexBuffer* Model::findIndexBuffer(std::uint16_t id) {
    return static_cast<IndexBuffer*>(dictionary(ModelSection::IndexBuffers).find(id));
}

SceneNode* Model::findExport(std::uint16_t id, bool remove) {
    ModelDictionary& exports = dictionary(ModelSection::Exports);
    for (std::size_t i = 0; i < exports.count(); ++i) {
        if (exports.entry(i).id == id) {
            // With remove set the caller receives the list's reference; otherwise the pointer is
            // only borrowed from the model.
            return static_cast<SceneNode*>(remove ? exports.take(i) : exports.entry(i).object);
        }
    }
    return nullptr;
}

SceneNode* Model::takeFirstExport() {
    ModelDictionary& exports = dictionary(ModelSection::Exports);
    return exports.count() == 0 ? nullptr : static_cast<SceneNode*>(exports.take(0));
}

Animation* Model::takeFirstAnimation() {
    ModelDictionary& animations = dictionary(ModelSection::Animations);
    return animations.count() == 0 ? nullptr : static_cast<Animation*>(animations.take(0));
}

bool Model::read(Stream& stream) {
    const ReadingModel reading(this);
    stream.useLittleEndian();
    // Links and the texel budget start afresh for each read. The budget is shared by all textures
    // of the model, not given to each.
    m_links.clear();
    m_texelsLeft = kMaxModelTexels;
    // Sections are read in enum order, and an item can find by id only what was registered before
    // it. Changing the enum's order therefore changes both the format and which lookups succeed.
    for (int i = 0; i < kModelSectionCount; ++i) {
        if (!readSection(static_cast<ModelSection>(i), stream)) {
            return false;
        }
    }
    // A first child or next sibling may be a node that comes later in the section, so links are
    // resolved only after all nodes are known. On failure the objects read so far stay in the
    // dictionaries until the model is cleared or destroyed.
    return resolveLinks();
}

bool Model::readSection(ModelSection which, Stream& stream) {
    std::uint16_t count = 0;
    if (!stream.tryReadU16(count)) {
        return false;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        if (!readItem(which, stream)) {
            return false;
        }
    }
    return true;
}

// Reads one id and then the section's own kind of item. Most cases leave the new object in object
// for the shared check and registration at the end; nodes and exports register themselves and
// return.
bool Model::readItem(ModelSection which, Stream& stream) {
    std::uint16_t id = 0;
    if (!stream.tryReadU16(id)) {
        return false;
    }
    RefCounted* object = nullptr;
    switch (which) {
    case ModelSection::VertexBuffers: {
        VertexArray array;
        if (!array.read(stream)) {
            return false;
        }
        object = array.toBackendBuffer();
        break;
    }
    case ModelSection::IndexBuffers: {
        auto* const indices = new IndexBuffer;
        if (!indices->read(stream)) {
            discard(indices);
            return false;
        }
        object = indices;
        break;
    }
    case ModelSection::Animators:
    case ModelSection::Textures:
    case ModelSection::Primitives:
    case ModelSection::Animations: {
        std::uint16_t type = 0;
        if (!stream.tryReadU16(type)) {
            return false;
        }
        if (which == ModelSection::Animators) {
            object = readTexCoordAnimator(type, stream);
        } else if (which == ModelSection::Textures) {
            object = readModelTexture(type, stream, m_texelsLeft);
        } else if (which == ModelSection::Primitives) {
            object = readPrimitive(stream, type);
        } else {
            object = readAnimation(type, stream, this);
        }
        break;
    }
    case ModelSection::Materials: {
        auto* const material = new RenderMaterial;
        if (!material->read(stream, this)) {
            discard(material);
            return false;
        }
        object = material;
        break;
    }
    case ModelSection::Nodes: {
        std::uint16_t type = 0;
        if (!stream.tryReadU16(type)) {
            return false;
        }
        SceneNode* const node = newNodeOfType(type);
        NodeLinks links;
        // The order of these calls is the order of the fields in the stream, and the first failure
        // stops the rest. An unknown type gives a null node, which ends the test before anything
        // is called on it.
        if (!node || !node->readBody(stream, this) || !stream.tryReadU16(links.parentId) ||
            !stream.tryReadU16(links.firstChildId) || !stream.tryReadU16(links.nextSiblingId) ||
            !readNodeName(stream, *node)) {
            discard(node);
            return false;
        }
        links.node = node;
        if (!registerId(which, id, node)) {
            discard(node);
            return false;
        }
        // The link record holds a bare pointer, so it is added only once the dictionary's
        // reference keeps the node alive.
        m_links.push_back(links);
        return true;
    }
    case ModelSection::Exports: {
        std::uint16_t nodeId = 0;
        if (!stream.tryReadU16(nodeId)) {
            return false;
        }
        // A node exported twice would be linked into a scene twice, closing a loop of siblings
        // that every walk of the scene would follow for ever.
        SceneNode* const node = findNode(nodeId);
        return node && !section(ModelSection::Exports).holds(node) &&
               registerId(which, id, node);
    }
    }
    if (!object) {
        return false;
    }
    if (!registerId(which, id, object)) {
        discard(object);
        return false;
    }
    return true;
}

// Checks the whole graph on index arrays first and writes to the nodes only after every check has
// passed, so a refused model has no half-made links. The checks are: ids that exist, no cycles,
// limits on depth and visits, and reference counts that balance.
bool Model::resolveLinks() {
    const std::size_t n = m_links.size();
    std::unordered_map<const SceneNode*, int> indexOf;
    indexOf.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        indexOf.emplace(m_links[i].node, int(i));
    }
    // Child and sibling links as node indices (-1: none); an id naming no node fails.
    std::vector<int> child(n, -1);
    std::vector<int> sibling(n, -1);
    std::vector<int> firstChildLinks(n, 0);
    std::vector<int> siblingLinks(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const NodeLinks& links = m_links[i];
        for (const auto& [id, out] : {std::pair{links.firstChildId, &child[i]},
                                      std::pair{links.nextSiblingId, &sibling[i]}}) {
            if (id == 0) {
                continue;
            }
            // Each node that findNode returns must also be in m_links, since indexOf.at throws for
            // an unknown one. readItem adds a node to both.
            SceneNode* const target = findNode(id);
            if (!target) {
                return false;
            }
            *out = indexOf.at(target);
        }
        if (child[i] >= 0) {
            ++firstChildLinks[std::size_t(child[i])];
        }
        if (sibling[i] >= 0) {
            ++siblingLinks[std::size_t(sibling[i])];
        }
    }

    // Depth-first over child and sibling links without recursion: a link back to a node still
    // open is a cycle. Finishing order gives each node's depth of children below it.
    enum : std::uint8_t { kWhite, kGrey, kBlack };
    std::vector<std::uint8_t> colour(n, kWhite);
    std::vector<int> depth(n, 0);      // levels of this node and its children
    std::vector<int> chainDepth(n, 0); // deepest of this node and the siblings after it
    // Nodes a walk of the subtree visits (shared subtrees count once per way to them), and the
    // same for this node with the siblings after it; kept below kMaxModelTreeVisits.
    std::vector<std::int64_t> visits(n, 0);
    std::vector<std::int64_t> chainVisits(n, 0);
    std::vector<int> finished;
    finished.reserve(n);
    std::vector<std::pair<int, bool>> stack;
    // A start from every index also reaches nodes that no link leads to.
    for (std::size_t start = 0; start < n; ++start) {
        if (colour[start] != kWhite) {
            continue;
        }
        stack.push_back({int(start), false});
        while (!stack.empty()) {
            auto& [v, expanded] = stack.back();
            // Copied out because v and expanded refer into the stack, and a push_back below may
            // move its storage. expanded is set before the pushes for the same reason.
            const auto node = std::size_t(v);
            if (!expanded) {
                // A node can be pushed again while still white, when two links lead to it. The
                // entry reached later finds it finished and is dropped.
                if (colour[node] == kBlack) {
                    stack.pop_back();
                    continue;
                }
                colour[node] = kGrey;
                expanded = true;
                for (const int next : {child[node], sibling[node]}) {
                    if (next < 0) {
                        continue;
                    }
                    if (colour[std::size_t(next)] == kGrey) {
                        return false;
                    }
                    if (colour[std::size_t(next)] == kWhite) {
                        stack.push_back({next, false});
                    }
                }
                continue;
            }
            // Second visit: the child and the sibling are finished, so their chain values are
            // final. Example: A has children B and C, and C has child D. D has depth 1, C 2, B 1
            // with chain depth 2, so A has depth 3; A's visits are 4.
            stack.pop_back();
            colour[node] = kBlack;
            depth[node] = 1 + (child[node] >= 0 ? chainDepth[std::size_t(child[node])] : 0);
            if (depth[node] > kMaxModelTreeDepth) {
                return false;
            }
            const int after = sibling[node] >= 0 ? chainDepth[std::size_t(sibling[node])] : 0;
            chainDepth[node] = depth[node] > after ? depth[node] : after;
            visits[node] = 1 + (child[node] >= 0 ? chainVisits[std::size_t(child[node])] : 0);
            // Both parts were built from values already held to the limit, so the sum stays at
            // most twice the limit plus one. Without a limit, shared subtrees could double the
            // visits at every level, and a small file could make a walk extremely long.
            chainVisits[node] =
                visits[node] + (sibling[node] >= 0 ? chainVisits[std::size_t(sibling[node])] : 0);
            if (chainVisits[node] > kMaxModelTreeVisits) {
                return false;
            }
            finished.push_back(int(node));
        }
    }

    // A node is released once by every child list it is in (each list starts at a first-child
    // link and runs along sibling links) and retained once per link to it: the two counts must
    // agree. Reverse finishing order visits every node before its sibling.
    std::vector<std::int64_t> lists(firstChildLinks.begin(), firstChildLinks.end());
    for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
        const auto node = std::size_t(*it);
        if (sibling[node] >= 0) {
            // A sibling belongs to every list its predecessor is in. The predecessor's total is
            // final here because its own predecessors came earlier in this order.
            lists[std::size_t(sibling[node])] += lists[node];
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Two parents may share a first child X: 2 lists, 2 links. If X also has a sibling Y, then
        // Y is in 2 lists but has 1 link, and would be released once too often. A sibling of a
        // node in no child list fails as well, with 0 lists against 1 link.
        if (lists[i] != firstChildLinks[i] + siblingLinks[i]) {
            return false;
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        SceneNode* const node = m_links[i].node;
        // parent takes no reference, so parent and child do not keep each other alive. A parent id
        // that names no node gives null and does not fail the read.
        node->parent = m_links[i].parentId != 0 ? findNode(m_links[i].parentId) : nullptr;
        node->firstChild = child[i] >= 0 ? retainRef(m_links[std::size_t(child[i])].node) : nullptr;
        node->nextSibling =
            sibling[i] >= 0 ? retainRef(m_links[std::size_t(sibling[i])].node) : nullptr;
    }
    m_links.clear();
    return true;
}

ModelSet::~ModelSet() { freeModelSet(*this); }

SceneNode* ModelSet::findMesh(const char* name) const {
    for (SceneNode* mesh : meshes) {
        if (SceneNode* const found = mesh ? mesh->findByName(name) : nullptr) {
            return found;
        }
    }
    return nullptr;
}

MorphClip* ModelSet::findClipByChannel(const char* name) const {
    for (Animation* animation : animations) {
        // The type is tested before the cast, since the list holds animations of any kind.
        if (animation && animation->animationType() == kAnimationMorphClip) {
            auto* const clip = static_cast<MorphClip*>(animation);
            if (clip->findChannel(name)) {
                return clip;
            }
        }
    }
    return nullptr;
}

bool readModelName(Stream& stream, std::string& out) {
    std::uint8_t n = 0;
    if (!stream.tryReadU8(n)) {
        return false;
    }
    // The length byte is at most 255, so the text always fits. It is not null-terminated; assign
    // goes by n, and a length of 0 reads nothing and gives an empty name.
    char text[256];
    if (n > 0 && !stream.tryReadBlock(text, n, 1)) {
        return false;
    }
    out.assign(text, n);
    return true;
}

std::unique_ptr<ModelSet> readModelSet(Stream& stream) {
    Model model;
    if (!model.read(stream)) {
        return nullptr;
    }
    auto set = std::make_unique<ModelSet>();
    // Each take hands its reference straight to the set. A null ends the loop, which works because
    // readItem registers no null export or animation.
    while (SceneNode* const mesh = model.takeFirstExport()) {
        set->meshes.push_back(mesh);
    }
    while (Animation* const animation = model.takeFirstAnimation()) {
        set->animations.push_back(animation);
    }
    return set;
}

void freeModelSet(ModelSet& set) {
    std::vector<SceneNode*> meshes;
    // The lists are emptied before any release, so a second call finds nothing to free.
    meshes.swap(set.meshes);
    for (SceneNode*& mesh : meshes) {
        releaseRef(mesh);
    }
    std::vector<Animation*> animations;
    animations.swap(set.animations);
    for (Animation*& animation : animations) {
        releaseRef(animation);
    }
}

ModelTexture* readModelTexture(int kind, Stream& stream, std::int64_t& texelsLeft) {
    if (kind != 1) {
        return nullptr;
    }
    std::vector<std::uint8_t> png;
    if (!takePngStream(stream, png)) {
        return nullptr;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The size is taken from the PNG data before decoding, so a small file that declares a huge
    // image is refused before its pixels are unpacked.
    if (!readPngSize(png.data(), png.size(), width, height) ||
        width > kMaxModelTextureDimension || height > kMaxModelTextureDimension) {
        return nullptr;
    }
    const std::int64_t texels = std::int64_t(width) * std::int64_t(height);
    if (texels > texelsLeft) {
        return nullptr;
    }
    // Charged before decoding: a 256 x 128 image takes 32768 texels from what later textures may
    // use.
    texelsLeft -= texels;
    PixelImage image;
    if (!image.loadPngMemory(png.data(), png.size(), kMaxModelTextureDimension)) {
        return nullptr;
    }
    auto* const texture = new ModelTexture;
    if (!texture->setImage(image)) {
        discard(texture);
        return nullptr;
    }
    return texture;
}

Primitive* readPrimitive(Stream& stream, int type) {
    std::uint16_t vertexId = 0;
    std::uint16_t indexId = 0;
    if (!gModelBeingRead || !stream.tryReadU16(vertexId) || !stream.tryReadU16(indexId)) {
        return nullptr;
    }
    if (type != kPrimitiveTriangleList && type != kPrimitiveMorphTriangleList) {
        return nullptr;
    }
    VertexBuffer* const vertices = gModelBeingRead->findVertexBuffer(vertexId);
    IndexBuffer* const indices = gModelBeingRead->findIndexBuffer(indexId);
    if (!vertices || !indices) {
        return nullptr;
    }
    // Every index must name a vertex: the strip is drawn straight from the buffer. The largest
    // index, kept when the buffer was read, answers for all of them, so that many primitives
    // sharing one long buffer cost no walk of it each.
    if (!indices->indices.empty() && indices->largest >= vertices->count) {
        return nullptr;
    }
    if (type == kPrimitiveTriangleList) {
        return new TriangleList(vertices, indices);
    }
    auto* const morphable = new MorphTriangleList(vertices, indices);
    morphable->captureBasePositions();
    return morphable;
}

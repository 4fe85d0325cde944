#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scene/RefCounted.h"
#include "scene/SceneNode.h"

class Animation;
class IndexBuffer;
class VertexBuffer;
class ModelTexture;
class Primitive;
class Stream;

// A list of (16-bit id, object) entries in the order they were added; each entry holds one
// reference. Lookups compare all 16 bits and find the first entry with the id. Adding, finding
// and taking the first entry take constant time whatever the number of entries, so a file of
// tens of thousands of items reads in time proportional to its size.
class ModelDictionary {
public:
    struct Entry {
        std::uint16_t id = 0;
        RefCounted* object = nullptr; // retained
    };

    ModelDictionary() = default;
    ModelDictionary(const ModelDictionary&) = delete;
    ModelDictionary& operator=(const ModelDictionary&) = delete;
    // Releases every entry, first first.
    ~ModelDictionary();

    // The registration rules: refused (false, nothing stored) when the id has bit 15 clear and
    // an entry with that id and a non-null object exists, or when the id has bit 15 set and the
    // same object is already held under a non-zero id. Otherwise appends the entry and retains
    // the object.
    bool add(std::uint16_t id, RefCounted* object);
    // The first entry's object with this id, or null.
    RefCounted* find(std::uint16_t id) const;
    // Whether some entry holds object (not null).
    bool holds(const RefCounted* object) const;
    // Removes entry i and returns its object with the entry's reference (the caller takes it).
    // Constant time for the first entry, linear otherwise.
    RefCounted* take(std::size_t i);
    // Releases every entry, first first.
    void clear();

    std::size_t count() const { return m_entries.size(); }
    const Entry& entry(std::size_t i) const { return m_entries[i].entry; }

private:
    struct Stored {
        Entry entry;
        std::uint64_t serial = 0; // order of adding
    };
    // Entries of one id, in the order added: (serial, object).
    using IdQueue = std::deque<std::pair<std::uint64_t, RefCounted*>>;

    std::deque<Stored> m_entries;
    std::unordered_map<std::uint16_t, IdQueue> m_byId;
    // Per id: entries with a non-null object. Per object: entries holding it, and those of
    // them under a non-zero id.
    std::unordered_map<std::uint16_t, int> m_liveById;
    std::unordered_map<const RefCounted*, std::pair<int, int>> m_holds;
    std::uint64_t m_nextSerial = 0;
};

// Sections of a model file, in file order.
enum class ModelSection : std::uint8_t {
    VertexBuffers,
    IndexBuffers,
    Animators,
    Textures,
    Materials,
    Primitives,
    Nodes,
    Exports,
    Animations,
};
constexpr int kModelSectionCount = 9;

// The most levels of children a model's node tree may have; deeper trees are refused (drawing,
// searching and freeing a tree recurse once per level).
constexpr int kMaxModelTreeDepth = 256;
// The most node visits a walk of one tree may take. Subtrees may be shared, and a file whose
// shared subtrees multiply at every level would make every walk (drawing, searching, cloning)
// practically endless; such files are refused.
constexpr std::int64_t kMaxModelTreeVisits = std::int64_t(1) << 20;

// The largest PNG stream a model texture may hold, in bytes.
constexpr int kMaxModelPngBytes = 10000000;
// The widest and tallest model texture accepted. The game's model textures are at most 256
// pixels on a side.
constexpr std::uint32_t kMaxModelTextureDimension = 2048;
// The texels that the textures of one model file may hold together (64 MiB of pixels); the
// game's model files hold a few thousand.
constexpr std::int64_t kMaxModelTexels = std::int64_t(16) << 20;

// The contents of one model file (".gd"): nine dictionaries of numbered objects in section
// order. Everything lives while something refers to it; freeing the model releases its own
// references.
class Model final : public ModelObjectLookup {
public:
    Model() = default;
    // Releases every object of every dictionary, section 1 first, first entry first.
    ~Model() override;

    // Reads a whole file (little-endian, nine sections, no header): builds every object,
    // its textures holding at most kMaxModelTexels together,
    // registers it under its id, then resolves the node links. True only when every item was
    // read, every required id found, every registration accepted, no node exported twice and
    // the links form trees:
    // no node reachable from itself through child and sibling links, no tree deeper than
    // kMaxModelTreeDepth or larger than kMaxModelTreeVisits to walk, and every child or
    // sibling link matched by the list that will
    // release it (a node linked from more places than the lists it is in would be released
    // too often or never). On false the model holds what it registered so far and its owner
    // frees it.
    bool read(Stream& stream);

    int exportCount() const { return int(section(ModelSection::Exports).count()); }
    int animationCount() const { return int(section(ModelSection::Animations).count()); }
    // The exported node with this export id, or null. With remove, its entry leaves the
    // dictionary and the caller takes over the entry's reference; without, the model keeps it.
    SceneNode* findExport(std::uint16_t id, bool remove);
    // Removes the first export (animation) and returns it with the entry's reference; null
    // when there is none.
    SceneNode* takeFirstExport();
    Animation* takeFirstAnimation();
    // Appends object under id to a section by the registration rules (ModelDictionary::add).
    bool registerId(ModelSection which, std::uint16_t id, RefCounted* object);

    const ModelDictionary& section(ModelSection which) const {
        return m_sections[static_cast<int>(which)];
    }

    // Lookups of the section readers (not retained for the caller).
    TexCoordAnimator* findAnimator(std::uint16_t id) override;
    ModelTexture* findTexture(std::uint16_t id) override;
    RenderMaterial* findMaterial(std::uint16_t id) override;
    Primitive* findPrimitive(std::uint16_t id) override;
    SceneNode* findNode(std::uint16_t id);
    VertexBuffer* findVertexBuffer(std::uint16_t id);
    IndexBuffer* findIndexBuffer(std::uint16_t id);

private:
    // A node's three link ids, held until every section is read.
    struct NodeLinks {
        SceneNode* node = nullptr; // held by the nodes dictionary
        std::uint16_t parentId = 0;
        std::uint16_t firstChildId = 0;
        std::uint16_t nextSiblingId = 0;
    };

    bool readSection(ModelSection which, Stream& stream);
    bool readItem(ModelSection which, Stream& stream);
    bool resolveLinks();

    ModelDictionary& dictionary(ModelSection which) {
        return m_sections[static_cast<int>(which)];
    }

    ModelDictionary m_sections[kModelSectionCount];
    std::vector<NodeLinks> m_links;
    std::int64_t m_texelsLeft = kMaxModelTexels; // of the file being read
};

// The model whose file is being read, for the section readers; null outside Model::read.
extern Model* gModelBeingRead;

// The exported nodes (meshes) of one file in section-8 order and its animations in section-9
// order, each holding one reference.
class ModelSet {
public:
    ModelSet() = default;
    ModelSet(const ModelSet&) = delete;
    ModelSet& operator=(const ModelSet&) = delete;
    // freeModelSet.
    ~ModelSet();

    std::vector<SceneNode*> meshes;
    std::vector<Animation*> animations;

    // SceneNode::findByName on each mesh in order; the first match or null.
    SceneNode* findMesh(const char* name) const;
    // The first morph clip with a channel whose second name equals name ignoring case, or null.
    class MorphClip* findClipByChannel(const char* name) const;
};

// Reads a name field of the model file's records: a u8 length, then that many bytes. False on a
// short read (out is then unchanged).
bool readModelName(Stream& stream, std::string& out);

// Reads a model and keeps only its exports and animations; everything not reachable from them
// is freed with the temporary model. Null when the model cannot be read.
std::unique_ptr<ModelSet> readModelSet(Stream& stream);
// Releases every mesh and animation; the set is empty afterwards.
void freeModelSet(ModelSet& set);

// kind must be 1. The PNG stream (signature through IEND, no length field) is taken from the
// stream's position, chunk by chunk, leaving the stream just past it, then decoded and made the
// texture (both sides powers of two). texelsLeft is what the file may still hold: the image's
// texels, known from its header, are taken from it before it is decoded. Null (count 0
// otherwise) on any failure, including a PNG longer than kMaxModelPngBytes, an image wider or
// taller than kMaxModelTextureDimension and one of more texels than are left.
ModelTexture* readModelTexture(int kind, Stream& stream, std::int64_t& texelsLeft);
// type 2 TriangleList, 5 MorphTriangleList: u16 vertex-buffer id and u16 index-buffer id, both
// looked up in gModelBeingRead and required; a morphable list copies its base positions. Null
// (count 0 otherwise) without a model being read, for any other type, an id that is not found,
// or an index at or past the vertex count (which would draw outside the buffer).
Primitive* readPrimitive(Stream& stream, int type);

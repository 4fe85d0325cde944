#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Math.h"
#include "scene/RefCounted.h"

class Primitive;
class RenderMaterial;
class Stream;
class TexCoordAnimator;
class ModelTexture;

// Type ids of the scene node kinds (SceneNode::typeId).
constexpr int kNodePlain = 0;
constexpr int kNodeTransform = 1;
constexpr int kNodeLocalTransform = 2;
constexpr int kNodeCamera = 3;
constexpr int kNodeGeometry = 4;
constexpr int kNodeMorph = 5;

// SceneNode::flags bits.
constexpr std::uint32_t kNodeHidden = 0x1; // the node and its subtree are not drawn

// Draw-flags bits passed down SceneNode::draw.
constexpr std::uint32_t kDrawQueue = 0x2; // geometry queues its items, morph nodes animate

// Objects a model file refers to by 16-bit id, resolved in the model being read. The model
// reader implements it; the body readers of nodes and materials look ids up through it. Each
// lookup returns the object (not retained for the caller) or null when the id is not found.
class ModelObjectLookup {
public:
    virtual ~ModelObjectLookup() = default;
    virtual TexCoordAnimator* findAnimator(std::uint16_t id) = 0; // section 3
    virtual ModelTexture* findTexture(std::uint16_t id) = 0;      // section 4
    virtual RenderMaterial* findMaterial(std::uint16_t id) = 0;   // section 5
    virtual Primitive* findPrimitive(std::uint16_t id) = 0;       // section 6
};

// A node of a scene tree. A parent retains each of its children; the child's parent pointer is
// not a reference. A tree is drawn once per frame with draw(kDrawQueue) between begin3DView and
// RenderQueue::flushFrame (RenderQueue.h): nothing reaches the device while drawing, geometry
// is queued.
class SceneNode : public RefCounted {
public:
    // A plain node (type id 0): no name, no parent, no children, flags 0.
    SceneNode() = default;

    SceneNode* parent = nullptr;      // not retained; set when added to a parent
    SceneNode* firstChild = nullptr;  // retained by this node
    SceneNode* nextSibling = nullptr; // next child of the same parent
    std::uint32_t flags = 0;          // kNodeHidden

    // The name (set by the model reader), null when it has none.
    const char* name() const { return m_hasName ? m_name.c_str() : nullptr; }
    void setName(std::string_view text);
    void clearName();

    // Releases every child in list order (each may take its subtree with it) and frees the
    // name.
    ~SceneNode() override;
    // Draws the node with the caller's draw flags, passed unchanged to the children. A plain
    // node draws its children in list order unless hidden.
    virtual void draw(std::uint32_t drawFlags);
    // A new node of the same kind (count 0) with the kind's own data but never the name,
    // flags, parent or children; null for kinds that cannot be cloned (morph nodes).
    virtual SceneNode* clone() const;
    // kNode* of the kind.
    virtual int typeId() const { return kNodePlain; }
    // clone() with a cloneTree() of every child appended in order; count 0. Null when this
    // node cannot be cloned; a child that cannot be cloned is left out.
    virtual SceneNode* cloneTree() const;
    // child becomes the first child; retained.
    virtual void addChildFront(SceneNode* child);
    // child becomes the last child (nextSibling cleared); retained.
    virtual void appendChild(SceneNode* child);
    // Unlinks child from the list and releases it; its own parent and sibling fields stay as
    // they were. Nothing when child is not a child of this node.
    virtual void removeChild(SceneNode* child);
    // Reads the kind's body of a model-file node record, looking ids up in lookup. False for
    // kinds that are not stored in files (plain nodes, cameras, morph nodes) and on bad data.
    virtual bool readBody(Stream& stream, ModelObjectLookup* lookup);

    // This node when its name is set and equals name ignoring case, else the first match of a
    // depth-first search of the children in list order; null when none matches.
    SceneNode* findByName(const char* name);

    // Draws every child with drawFlags.
    void drawChildren(std::uint32_t drawFlags);
    bool hidden() const { return (flags & kNodeHidden) != 0; }

private:
    std::string m_name;
    bool m_hasName = false;
};

// A node that places its subtree in the world: its transform replaces whatever was inherited.
// Blocks come from a free list of their own, refilled 32 at a time and never shrunk.
class TransformNode : public SceneNode {
public:
    TransformNode() = default;

    Transform transform; // world transform of the subtree

    // Unless hidden: pushes a render state whose world transform is this transform and whose
    // matrix is that transform relative to the current camera, draws the children, pops.
    void draw(std::uint32_t drawFlags) override;
    SceneNode* clone() const override;
    int typeId() const override { return kNodeTransform; }
    // The transform as 15 floats (rotation, translation, scale). False on a short read.
    bool readBody(Stream& stream, ModelObjectLookup* lookup) override;

    // The pooled storage behind new and delete of this class: one block of the class's size.
    static void* allocate();
    static void deallocate(void* block);
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
};

// A node whose transform is relative to the world transform of the state it is drawn in.
// Pooled like TransformNode, in a list of its own.
class LocalTransformNode : public SceneNode {
public:
    LocalTransformNode() = default;

    Transform transform; // relative to the parent state's world transform

    // Unless hidden: pushes a render state whose world transform is the parent state's composed
    // with this transform (this transform alone without a parent state), sets its matrix
    // relative to the current camera, draws the children, pops.
    void draw(std::uint32_t drawFlags) override;
    SceneNode* clone() const override;
    int typeId() const override { return kNodeLocalTransform; }
    bool readBody(Stream& stream, ModelObjectLookup* lookup) override;

    static void* allocate();
    static void deallocate(void* block);
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
};

// A material with the primitive it draws; both retained by the item's owner.
struct GeometryItem {
    RenderMaterial* material = nullptr;
    Primitive* primitive = nullptr;
};

// A node that hands its (material, primitive) items to the render queue. It pushes no state of
// its own, so it must lie below a transform node, a camera or a morph node.
class GeometryNode : public SceneNode {
public:
    GeometryNode() = default;
    // Releases the material and primitive of every item, then the children.
    ~GeometryNode() override;

    // Unless hidden: with kDrawQueue, the current state takes the lights of the top light set
    // (once per state) and every item goes to RenderQueue::enqueue in item order; then the
    // children are drawn.
    void draw(std::uint32_t drawFlags) override;
    // A new geometry node sharing the same items (each retained once more).
    SceneNode* clone() const override;
    int typeId() const override { return kNodeGeometry; }
    // u16 item count, then per item u16 material id and u16 primitive id, each looked up and
    // retained. False on a short read or an id that is not found; the items read so far stay.
    bool readBody(Stream& stream, ModelObjectLookup* lookup) override;

    // Number of items (at most 65535).
    std::uint16_t itemCount() const { return std::uint16_t(m_items.size()); }
    const GeometryItem& item(int i) const { return m_items[std::size_t(i)]; }
    // Releases the old items and makes n empty ones.
    void setItemCount(int n);
    // Sets item i (below itemCount) to (material, primitive), retaining both and releasing what
    // was there.
    void setItem(int i, RenderMaterial* material, Primitive* primitive);
    // Appends an item, retaining both.
    void addItem(RenderMaterial* material, Primitive* primitive);

private:
    void releaseItems();

    std::vector<GeometryItem> m_items;
};

// The index-th child of node (0 the first); null when node is null or has no such child.
SceneNode* nthChild(SceneNode* node, int index);
// The material of item item of node when node is a geometry node that has that item; else null.
RenderMaterial* geometryItemMaterial(SceneNode* node, int item);

// Sets the specular power of the material of every item of every geometry node in the tree
// under node (node included).
void setTreeSpecularPower(SceneNode* node, float power);

// The node transform relative to the camera transform: rotation N.rotation x transpose(C
// rotation); position the camera-frame coordinates of N's position divided by C's scale; scale
// N.scale / C.scale per axis.
Transform cameraRelativeTransform(const Transform& camera, const Transform& node);

// point in the local frame of t: ((p - t.position) . row i) / scale i per axis.
Vec3 transformPointToLocal(const Transform& t, const Vec3& point);

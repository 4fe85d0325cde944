/*
 * Builds, copies, searches and draws trees of reference-counted nodes. A draw runs from the root
 * down: transform nodes push a render state, fill in its world transform and camera-relative
 * matrix, draw their children and pop, while geometry nodes take lights into the current state and
 * queue their items. The camera therefore has to be on its stack before a tree is drawn. Parents
 * own their children through the reference count, and clones come back at count 0 for the caller
 * or a new parent to retain. Both transform node kinds get their storage from block pools.
 */
#include "scene/SceneNode.h"

#include "core/Stream.h"
#include "core/String.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/Pool_local.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"

// ---- SceneNode ----------------------------------------------------------------------------

void SceneNode::setName(std::string_view text) {
    // The flag is kept apart from the text, so a node given an empty name still counts as named.
    m_name.assign(text);
    m_hasName = true;
}

void SceneNode::clearName() {
    m_name.clear();
    m_hasName = false;
}

SceneNode::~SceneNode() {
    // Unlink first: a child's release may run arbitrary destructors.
    SceneNode* child = firstChild;
    // The list is detached before the first release, so code run by a child's destructor finds
    // this node without children instead of a half-released list.
    firstChild = nullptr;
    while (child) {
        // Read before the release, which may destroy the child and its nextSibling with it.
        SceneNode* const following = child->nextSibling;
        child->release();
        child = following;
    }
}

void SceneNode::drawChildren(std::uint32_t drawFlags) {
    for (SceneNode* child = firstChild; child; child = child->nextSibling) {
        child->draw(drawFlags);
    }
}

void SceneNode::draw(std::uint32_t drawFlags) {
    if (hidden()) {
        return;
    }
    drawChildren(drawFlags);
}

SceneNode* SceneNode::clone() const { return new SceneNode; }

SceneNode* SceneNode::cloneTree() const {
    // The virtual clone copies only the node's own data, so each kind gets tree copying without
    // overriding this method.
    SceneNode* const result = clone();
    if (!result) {
        return nullptr;
    }
    // Copied in list order, then linked from the back, so that a node of many children costs
    // time in proportion to them (appending walks the list each time).
    std::vector<SceneNode*> copies;
    for (const SceneNode* child = firstChild; child; child = child->nextSibling) {
        // A null copy drops that child together with its whole subtree, and the remaining siblings
        // keep their order.
        if (SceneNode* const copy = child->cloneTree()) {
            copies.push_back(copy);
        }
    }
    // For children A, B, C the copies are put in front as C, then B, then A, which leaves the list
    // A, B, C again. Each insertion raises a copy's count from 0 to 1.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        result->addChildFront(*it);
    }
    // The children hold their references through result; result itself is the caller's, at 0.
    return result;
}

// The child must not be in a list already: its nextSibling is overwritten, which would cut off the
// siblings behind it in the old list.
void SceneNode::addChildFront(SceneNode* child) {
    child->nextSibling = firstChild;
    firstChild = child;
    child->parent = this;
    child->retain();
}

void SceneNode::appendChild(SceneNode* child) {
    child->parent = this;
    // Cleared before linking because the child becomes the end of the list, and every walk here
    // stops at a null nextSibling. Appending a node that is already the last child would link it
    // to itself and make those walks endless.
    child->nextSibling = nullptr;
    if (!firstChild) {
        firstChild = child;
    } else {
        SceneNode* last = firstChild;
        while (last->nextSibling) {
            last = last->nextSibling;
        }
        last->nextSibling = child;
    }
    child->retain();
}

void SceneNode::removeChild(SceneNode* child) {
    // Walks the links rather than the nodes, so removing the first child rewrites firstChild by
    // the same path as any other. A null child matches nothing and ends at the return below.
    SceneNode** link = &firstChild;
    while (*link && *link != child) {
        link = &(*link)->nextSibling;
    }
    if (!*link) {
        return;
    }
    *link = child->nextSibling;
    // Released last, since this may destroy the child and the unlinking above still reads its
    // nextSibling.
    child->release();
}

bool SceneNode::readBody(Stream& /*stream*/, ModelObjectLookup* /*lookup*/) { return false; }

SceneNode* SceneNode::findByName(const char* wanted) {
    // Unnamed nodes never match, but their children are still searched. A null wanted matches no
    // node and gives null after the full walk.
    if (m_hasName && wanted && compareNoCase(m_name.c_str(), wanted) == 0) {
        return this;
    }
    for (SceneNode* child = firstChild; child; child = child->nextSibling) {
        if (SceneNode* const found = child->findByName(wanted)) {
            return found;
        }
    }
    return nullptr;
}

// ---- transforms ---------------------------------------------------------------------------

Transform cameraRelativeTransform(const Transform& camera, const Transform& node) {
    Transform r;
    mat3MultiplyTransposed(r.rotation, camera.rotation, node.rotation);
    // Every axis of the camera's scale must be nonzero. With an unrotated camera at x 10 and scale
    // 2, a node at x 14 gets d.x = (14 - 10) / 2 = 2.
    const Vec3 d{(node.translation.x - camera.translation.x) / camera.scale.x,
                 (node.translation.y - camera.translation.y) / camera.scale.y,
                 (node.translation.z - camera.translation.z) / camera.scale.z};
    const float* c = camera.rotation.m;
    // Each component is the dot product of d with one row of the camera's rotation, which
    // expresses the offset along the camera's own axes.
    r.translation = Vec3{d.x * c[0] + d.y * c[1] + d.z * c[2],
                         d.x * c[3] + d.y * c[4] + d.z * c[5],
                         d.x * c[6] + d.y * c[7] + d.z * c[8]};
    r.scale = Vec3{node.scale.x / camera.scale.x, node.scale.y / camera.scale.y,
                   node.scale.z / camera.scale.z};
    return r;
}

Vec3 transformPointToLocal(const Transform& t, const Vec3& point) {
    // With no rotation, translation x 1 and scale 2, a point at x 5 becomes (5 - 1) / 2 = 2. The
    // scale must be nonzero on each axis.
    const Vec3 d = vec3Sub(point, t.translation);
    const float* r = t.rotation.m;
    return Vec3{(d.x * r[0] + d.y * r[1] + d.z * r[2]) / t.scale.x,
                (d.x * r[3] + d.y * r[4] + d.z * r[5]) / t.scale.y,
                (d.x * r[6] + d.y * r[7] + d.z * r[8]) / t.scale.z};
}

namespace {

// The matrix of a state for a world transform: relative to the current camera (the world
// itself when no camera is stacked).
void setStateMatrix(RenderState& state) {
    // The camera is read now, while the tree is being drawn, so one pushed later does not change
    // matrices already computed.
    if (gCameraStack) {
        transformToMatrix(state.matrix, cameraRelativeTransform(gCameraStack->transform,
                                                                state.world));
    } else {
        transformToMatrix(state.matrix, state.world);
    }
}

using TransformPool = scenepool::BlockPool<sizeof(TransformNode), 32>;
using LocalTransformPool = scenepool::BlockPool<sizeof(LocalTransformNode), 32>;

// Never destroyed: nodes may outlive static destruction order, and the blocks stay reachable.
TransformPool& transformPool() {
    static TransformPool* pool = new TransformPool;
    return *pool;
}
LocalTransformPool& localTransformPool() {
    static LocalTransformPool* pool = new LocalTransformPool;
    return *pool;
}

} // namespace

// ---- TransformNode ------------------------------------------------------------------------

void TransformNode::draw(std::uint32_t drawFlags) {
    if (hidden()) {
        return;
    }
    // Push comes after the hidden test and pop after the children, so each path through here
    // leaves the state stack balanced.
    RenderState* const state = RenderQueue::push();
    state->world = transform;
    // Needs state->world, so it has to follow the assignment above.
    setStateMatrix(*state);
    drawChildren(drawFlags);
    RenderQueue::pop();
}

SceneNode* TransformNode::clone() const {
    TransformNode* const copy = new TransformNode;
    copy->transform = transform;
    return copy;
}

bool TransformNode::readBody(Stream& stream, ModelObjectLookup* /*lookup*/) {
    return readTransform(transform, stream);
}

// Hands out raw storage only; construction is left to the new expression.
void* TransformNode::allocate() { return transformPool().take(); }
void TransformNode::deallocate(void* block) { transformPool().give(block); }

// Blocks fit this class exactly; a derived class (larger) takes the global allocator.
void* TransformNode::operator new(std::size_t size) {
    return size == sizeof(TransformNode) ? allocate() : ::operator new(size);
}

void TransformNode::operator delete(void* block, std::size_t size) {
    // SceneNode's destructor is virtual, so delete passes the size of the actual class even
    // through a base pointer. The test thus picks the same allocator that operator new chose.
    if (size == sizeof(TransformNode)) {
        deallocate(block);
    } else {
        ::operator delete(block);
    }
}

// ---- LocalTransformNode -------------------------------------------------------------------

void LocalTransformNode::draw(std::uint32_t drawFlags) {
    if (hidden()) {
        return;
    }
    RenderState* const state = RenderQueue::push();
    // The new state's parent is the one this node is drawn in, so nested local transforms
    // accumulate down the tree.
    if (state->parent) {
        transformCompose(state->world, state->parent->world, transform);
    } else {
        state->world = transform;
    }
    setStateMatrix(*state);
    drawChildren(drawFlags);
    RenderQueue::pop();
}

SceneNode* LocalTransformNode::clone() const {
    LocalTransformNode* const copy = new LocalTransformNode;
    copy->transform = transform;
    return copy;
}

bool LocalTransformNode::readBody(Stream& stream, ModelObjectLookup* /*lookup*/) {
    return readTransform(transform, stream);
}

void* LocalTransformNode::allocate() { return localTransformPool().take(); }
void LocalTransformNode::deallocate(void* block) { localTransformPool().give(block); }

// Blocks fit this class exactly; a derived class (larger) takes the global allocator.
void* LocalTransformNode::operator new(std::size_t size) {
    return size == sizeof(LocalTransformNode) ? allocate() : ::operator new(size);
}

void LocalTransformNode::operator delete(void* block, std::size_t size) {
    if (size == sizeof(LocalTransformNode)) {
        deallocate(block);
    } else {
        ::operator delete(block);
    }
}

// ---- GeometryNode -------------------------------------------------------------------------

GeometryNode::~GeometryNode() { releaseItems(); }

void GeometryNode::releaseItems() {
    // Items hold plain pointers, so clearing the vector alone would leave the reference counts
    // raised.
    for (GeometryItem& item : m_items) {
        releaseRef(item.material);
        releaseRef(item.primitive);
    }
    m_items.clear();
}

void GeometryNode::setItemCount(int n) {
    releaseItems();
    // The vector is empty by now, so all n items start with null pointers. A negative n gives no
    // items.
    m_items.resize(std::size_t(n < 0 ? 0 : n));
}

void GeometryNode::setItem(int i, RenderMaterial* material, Primitive* primitive) {
    // The index is not checked; callers must size the list with setItemCount first.
    GeometryItem& item = m_items[std::size_t(i)];
    assignRef(item.material, material);
    assignRef(item.primitive, primitive);
}

void GeometryNode::addItem(RenderMaterial* material, Primitive* primitive) {
    m_items.push_back(GeometryItem{retainRef(material), retainRef(primitive)});
}

void GeometryNode::draw(std::uint32_t drawFlags) {
    if (hidden()) {
        return;
    }
    if (drawFlags & kDrawQueue) {
        RenderState* const state = gCurrentRenderState;
        // The flag lives on the state, so several geometry nodes directly below one transform node
        // take the lights once between them. Without a current state the lights are skipped, but
        // the items are still queued.
        if (state && !(state->flags & kStateLightsTaken)) {
            takeLights(state->world);
            state->flags |= kStateLightsTaken;
        }
        for (const GeometryItem& item : m_items) {
            RenderQueue::enqueue(item);
        }
    }
    drawChildren(drawFlags);
}

SceneNode* GeometryNode::clone() const {
    GeometryNode* const copy = new GeometryNode;
    copy->m_items.reserve(m_items.size());
    for (const GeometryItem& item : m_items) {
        // addItem retains both objects again, so original and copy can be destroyed in either
        // order.
        copy->addItem(item.material, item.primitive);
    }
    return copy;
}

bool GeometryNode::readBody(Stream& stream, ModelObjectLookup* lookup) {
    std::uint16_t count = 0;
    if (!stream.tryReadU16(count)) {
        return false;
    }
    // Drops the old items before any id is read, so a failed read does not bring them back. If the
    // second of three items fails, item 0 is filled and items 1 and 2 stay null.
    setItemCount(count);
    for (int i = 0; i < count; ++i) {
        std::uint16_t materialId = 0;
        std::uint16_t primitiveId = 0;
        // The lookup is tested inside the loop, so a body with count 0 succeeds even without one.
        if (!stream.tryReadU16(materialId) || !stream.tryReadU16(primitiveId) || !lookup) {
            return false;
        }
        RenderMaterial* const material = lookup->findMaterial(materialId);
        Primitive* const primitive = lookup->findPrimitive(primitiveId);
        if (!material || !primitive) {
            return false;
        }
        setItem(i, material, primitive);
    }
    return true;
}

SceneNode* nthChild(SceneNode* node, int index) {
    SceneNode* child = node ? node->firstChild : nullptr;
    // Stops at the end of the list, so an index that is too large gives null.
    for (int i = 0; child && i < index; ++i) {
        child = child->nextSibling;
    }
    return child;
}

RenderMaterial* geometryItemMaterial(SceneNode* node, int item) {
    // The type id is what makes the cast below valid.
    if (!node || node->typeId() != kNodeGeometry) {
        return nullptr;
    }
    const auto* const geometry = static_cast<const GeometryNode*>(node);
    return item >= 0 && item < geometry->itemCount() ? geometry->item(item).material : nullptr;
}

void setTreeSpecularPower(SceneNode* node, float power) {
    if (!node) {
        return;
    }
    if (node->typeId() == kNodeGeometry) {
        const GeometryNode* const geometry = static_cast<const GeometryNode*>(node);
        for (int i = 0; i < geometry->itemCount(); ++i) {
            if (RenderMaterial* const material = geometry->item(i).material) {
                // Writes to the material itself, so every other item sharing it changes too,
                // including those of cloned trees. Hidden nodes are not skipped.
                material->specularPower = power;
            }
        }
    }
    for (SceneNode* child = node->firstChild; child; child = child->nextSibling) {
        setTreeSpecularPower(child, power);
    }
}

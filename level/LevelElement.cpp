/*
 * Implements the transforms, footprint test and copying of level elements, and the groups that
 * gather them into trees. An element keeps a world transform and one relative to its parent;
 * storeRelativeTransform derives the second from the first and applyParentTransform does the
 * reverse, so store before a parent is moved or turned and apply afterwards. Parent and child
 * refer to each other, and toggleMember, the destructors and clone keep both sides in step. A
 * group's box comes from its members through updateBounds.
 */
#include "level/LevelElement.h"

#include "level/BlockIds.h"

#include <algorithm>
#include <cmath>

TW_DEFINE_POOLED_RECORD(LevelElement, 32)
TW_DEFINE_POOLED_RECORD(ElementGroup, 32)

namespace {

constexpr float kDegToRad = kPi / 180.0f;

std::uint32_t takeNextElementId() {
    const std::uint32_t id = gNextElementId;
    // Wraps to 1 rather than 0, because a link of 0 means no link when a group is cloned.
    gNextElementId = gNextElementId == 0xFFFFFFFFu ? 1u : gNextElementId + 1u;
    return id;
}

// Collects the elements of a tree in a fixed order (the node, then its children depth first),
// so that a tree and its copy can be walked side by side.
void flatten(const LevelElement* node, std::vector<const LevelElement*>& out) {
    out.push_back(node);
    if (node->isGroup())
        for (const LevelElement* child : static_cast<const ElementGroup*>(node)->children)
            flatten(child, out);
}

void flattenMutable(LevelElement* node, std::vector<LevelElement*>& out) {
    out.push_back(node);
    if (node->isGroup())
        for (LevelElement* child : static_cast<ElementGroup*>(node)->children)
            flattenMutable(child, out);
}

// Half-widths of a box's footprint (half axes along its heading) projected on the axes of a
// frame turned by `turn` degrees relative to the box.
void projectedHalfWidths(const Vec3& extent, float turnDegrees, float& bx, float& bz) {
    // The absolute values reach the farthest corner whatever the turn. A 4 by 2 box turned by 90
    // degrees gives bx = 1 and bz = 2.
    const float c = std::cos(turnDegrees * kDegToRad);
    const float s = std::sin(turnDegrees * kDegToRad);
    const float hx = extent.x * 0.5f;
    const float hz = extent.z * 0.5f;
    // The box's local x axis is (c, -s) and its z axis (s, c) in the frame (x, z).
    bx = std::fabs(c * hx) + std::fabs(s * hz);
    bz = std::fabs(s * hx) + std::fabs(c * hz);
}

// One side of the footprint test: box A (position a, extent ea, heading ha, triangular triA)
// against box B. True when B reaches A.
bool reachesFrom(const Vec3& a, const Vec3& ea, float ha, bool triA, const Vec3& b, const Vec3& eb,
                 float hb, bool triB) {
    const float ca = std::cos(ha * kDegToRad);
    const float sa = std::sin(ha * kDegToRad);
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float lx = ca * dx - sa * dz;
    const float lz = sa * dx + ca * dz;
    float bx = 0.0f;
    float bz = 0.0f;
    projectedHalfWidths(eb, hb - ha, bx, bz);
    // The 0.01 keeps boxes that merely touch from counting. With extents of 2 and centres 2 apart,
    // 4 is compared with 4.01 and B does not reach; at 1.9 apart, 4 exceeds 3.62 and this axis
    // passes.
    if ((bz + ea.z * 0.5f) * (bz + ea.z * 0.5f) <= lz * lz + 0.01f)
        return false;
    if ((bx + ea.x * 0.5f) * (bx + ea.x * 0.5f) <= lx * lx + 0.01f)
        return false;
    if (!triA)
        return true;
    // The triangle is the half of A's box where local z >= local x (scaled to the extent). B's two
    // half axes in A's frame:
    const float turn = (hb - ha) * kDegToRad;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const float ux = c * eb.x * 0.5f;
    const float uz = -s * eb.x * 0.5f;
    const float vx = s * eb.z * 0.5f;
    const float vz = c * eb.z * 0.5f;
    // n is negative on the half the triangle keeps: in a 2 by 2 box the point (-0.5, 0.5) gives -2
    // and (0.5, -0.5) gives 2. k1 and k2 are the changes of n along B's half axes, so combining
    // them with n gives its value at B's corners.
    const float n = ea.z * lx - ea.x * lz;
    const float k1 = ea.z * ux - ea.x * uz;
    const float k2 = ea.z * vx - ea.x * vz;
    if (n <= -0.01f)
        return true;
    if (n - k1 + k2 < -0.01f || n - k1 - k2 < -0.01f || n + k1 + k2 < -0.01f)
        return true;
    // This is the corner that B's own triangle cuts away, so it counts only when B is a full box.
    return !triB && n + k1 - k2 < -0.01f;
}

} // namespace

LevelElement::LevelElement() : id(takeNextElementId()) {}

LevelElement::~LevelElement() {
    // Without this the group would keep a dangling pointer. Leaving also recomputes the group's
    // bounds.
    if (parent)
        parent->toggleMember(this, false);
}

void LevelElement::setHeading(float degrees) {
    // localToWorld and picking read the cached cosine and sine, so a heading written directly
    // would leave them stale.
    heading = degrees;
    cosHeading = std::cos(degrees * kDegToRad);
    sinHeading = std::sin(degrees * kDegToRad);
}

void LevelElement::copyShapeFrom(const LevelElement& source) {
    // The id, parent, list neighbours and relative transform stay the target's own. link is copied
    // as it is and still holds the id used in the source.
    tint = source.tint;
    flags = source.flags;
    type = source.type;
    material = source.material;
    nx = source.nx;
    ny = source.ny;
    nz = source.nz;
    rowBase = source.rowBase;
    heading = source.heading;
    cosHeading = source.cosHeading;
    sinHeading = source.sinHeading;
    extent = source.extent;
    brickSize = source.brickSize;
    position = source.position;
    hutLink = source.hutLink;
    link = source.link;
}

std::unique_ptr<LevelElement> LevelElement::clone(bool) const {
    std::unique_ptr<LevelElement> copy(new LevelElement());
    copy->copyShapeFrom(*this);
    // The copy has no parent yet, so both transforms are equal. A group clone stores them again
    // once parent is set.
    copy->relativePosition = copy->position;
    copy->relativeHeading = copy->heading;
    if (copy->type == kRailTargetType)
        copy->material = 0;
    return copy;
}

long LevelElement::brickCount() const { return long(nx) * long(ny) * long(nz); }

// Does nothing for a plain element: ElementGroup::resize has already set its size and position,
// and the recursion ends here.
void LevelElement::resize(int, const LevelElement&, float) {}

void LevelElement::storeRelativeTransform() {
    if (!parent) {
        relativePosition = position;
        relativeHeading = heading;
        return;
    }
    // With the parent at the origin with heading 90 and the element at (1, 0, 0), the relative
    // position is (0, 0, 1), which applyParentTransform turns back into (1, 0, 0).
    const float q = parent->heading * kDegToRad;
    const float c = std::cos(q);
    const float s = std::sin(q);
    const Vec3 d = vec3Sub(position, parent->position);
    relativePosition = {c * d.x - s * d.z, d.y, s * d.x + c * d.z};
    relativeHeading = heading - parent->heading;
}

void LevelElement::applyParentTransform() {
    if (!parent) {
        position = relativePosition;
        setHeading(relativeHeading);
        return;
    }
    const float q = parent->heading * kDegToRad;
    const float c = std::cos(q);
    const float s = std::sin(q);
    const Vec3& r = relativePosition;
    position = vec3Add(parent->position, {c * r.x + s * r.z, r.y, c * r.z - s * r.x});
    setHeading(relativeHeading + parent->heading);
}

bool LevelElement::overlapsBox(const Vec3& q, const Vec3& e, float hq, bool otherTriangular) const {
    const bool triangular = blockCatalogueIds().blockTypeSizeClass(type) == kSizeClassTriangle;
    // Each call tests only the directions of its first box, so both are needed: a gap seen from
    // either one means no overlap.
    return reachesFrom(position, extent, heading, triangular, q, e, hq, otherTriangular) &&
           reachesFrom(q, e, hq, otherTriangular, position, extent, heading, triangular);
}

Vec3 LevelElement::localToWorld(float lx, float lz, float y) const {
    return {position.x + lx * cosHeading + lz * sinHeading, y,
            position.z - lx * sinHeading + lz * cosHeading};
}

float LevelElement::brickOffsetX(int k) const {
    // Space left over is shared among the nx - 1 gaps. Extent 10 with three bricks of 2 gives gaps
    // of 2 and offsets -4, 0 and 4. The guard avoids dividing by zero for a single brick.
    const float gap = nx > 1 ? (extent.x - float(nx) * brickSize.x) / float(nx - 1) : 0.0f;
    return brickSize.x * 0.5f + float(k) * (brickSize.x + gap) - extent.x * 0.5f;
}

float LevelElement::brickOffsetZ(int j) const {
    const float gap = nz > 1 ? (extent.z - float(nz) * brickSize.z) / float(nz - 1) : 0.0f;
    return brickSize.z * 0.5f + float(j) * (brickSize.z + gap) - extent.z * 0.5f;
}

// Groups.

ElementGroup::ElementGroup(int capacity) : m_capacity(std::max(0, capacity)) {
    type = 0;
    material = 0;
    children.reserve(std::size_t(m_capacity));
}

// Members live on without a parent unless ownsChildren is set.
ElementGroup::~ElementGroup() {
    // Each child is unhooked before it is deleted, so that it does not try to leave this group
    // while the array is being walked.
    const std::vector<LevelElement*> members = std::move(children);
    children.clear();
    for (LevelElement* child : members) {
        child->parent = nullptr;
        if (ownsChildren)
            delete child;
    }
}

bool ElementGroup::reserve(int n) {
    // Refuses a capacity too small for the current members; a smaller request that still fits them
    // succeeds and shrinks nothing.
    if (n < childCount())
        return false;
    if (n > m_capacity) {
        m_capacity = n;
        children.reserve(std::size_t(n));
    }
    return true;
}

// An element without a parent joins, a member leaves unless keep is set, and one in another group
// stays there. Null or the group itself changes no membership. The result is true in each case, so
// it does not tell whether anything changed.
bool ElementGroup::toggleMember(LevelElement* element, bool keep) {
    if (element && element != this) {
        if (!element->parent) {
            if (childCount() == m_capacity)
                reserve(std::max(1, m_capacity * 2));
            children.push_back(element);
            element->parent = this;
        } else if (element->parent == this && !keep) {
            const auto it = std::find(children.begin(), children.end(), element);
            if (it != children.end())
                children.erase(it);
            element->parent = nullptr;
        }
    }
    updateBounds();
    return true;
}

void ElementGroup::updateBounds() {
    // The seeds suit members within 1000 units of the origin. With no members they remain, giving
    // an extent of -2000 on each axis and a position at height 1000.
    float minX = 1000.0f;
    float minZ = 1000.0f;
    float maxX = -1000.0f;
    float maxZ = -1000.0f;
    float bottom = 1000.0f;
    float top = -1000.0f;
    for (LevelElement* child : children) {
        // A nested group has to refresh first, as its extent and position are read just below.
        if (child->isGroup())
            static_cast<ElementGroup*>(child)->updateBounds();
        const float hx = child->extent.x * 0.5f;
        const float hz = child->extent.z * 0.5f;
        for (int corner = 0; corner < 4; ++corner) {
            const Vec3 p = child->localToWorld(corner & 1 ? hx : -hx, corner & 2 ? hz : -hz, 0.0f);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
        bottom = std::min(bottom, child->position.y);
        top = std::max(top, child->position.y + child->extent.y);
    }
    // The box is measured along the world axes, hence heading 0. Members stay where they are, so
    // their relative transforms refer to the old frame until storeRelativeTransform runs.
    setHeading(0.0f);
    extent = {maxX - minX, top - bottom, maxZ - minZ};
    position = {(minX + maxX) * 0.5f, bottom, (minZ + maxZ) * 0.5f};
}

std::unique_ptr<LevelElement> ElementGroup::clone(bool remapLinks) const {
    std::unique_ptr<ElementGroup> copy(new ElementGroup(m_capacity));
    copy->setHeading(heading);
    copy->extent = extent;
    copy->position = position;
    copy->ownsChildren = true;
    for (const LevelElement* child : children) {
        // A link may point into another branch, so links are remapped only once the whole tree is
        // copied.
        LevelElement* childCopy = child->clone(false).release();
        // Hooked up directly, because toggleMember would recompute the bounds and lose the copied
        // heading.
        childCopy->parent = copy.get();
        copy->children.push_back(childCopy);
    }
    copy->storeRelativeTransform();
    if (remapLinks) {
        std::vector<const LevelElement*> source;
        std::vector<LevelElement*> target;
        flatten(this, source);
        flattenMutable(copy.get(), target);
        for (LevelElement* element : target) {
            if (element->link == 0)
                continue;
            // With ids 5 and 6 copied as 20 and 21, a link to 6 becomes 21. A link to an element
            // outside the tree becomes 0.
            std::uint32_t mapped = 0;
            for (std::size_t k = 0; k < source.size() && k < target.size(); ++k)
                if (source[k]->id == element->link) {
                    mapped = target[k]->id;
                    break;
                }
            element->link = mapped;
        }
    }
    return copy;
}

long ElementGroup::brickCount() const {
    long total = 0;
    for (const LevelElement* child : children)
        total += child->brickCount();
    return total;
}

// Members are rebuilt from the reference, not from their current size, so repeated calls do not
// pile up rounding. The group's own extent, position and heading must already hold the target
// values, and children are paired by index.
void ElementGroup::resize(int flag, const LevelElement& referenceElement, float baseHeight) {
    if (!referenceElement.isGroup())
        return;
    const ElementGroup& reference = static_cast<const ElementGroup&>(referenceElement);
    const float g = heading * kDegToRad;
    const float cg = std::cos(g);
    const float sg = std::sin(g);
    // The reference extent has to be non-zero on each axis for these ratios. With heading 0, sx
    // equals rx and sz equals rz.
    const float rx = extent.x / reference.extent.x;
    const float ry = extent.y / reference.extent.y;
    const float rz = extent.z / reference.extent.z;
    const float sx = cg * rx - sg * rz;
    const float sy = ry;
    const float sz = cg * rz + sg * rx;
    const float heightRatio = (extent.y + 0.0001f) / (reference.extent.y + 0.0001f);
    const std::size_t n = std::min(children.size(), reference.children.size());
    for (std::size_t k = 0; k < n; ++k) {
        LevelElement& c = *children[k];
        const LevelElement& r = *reference.children[k];
        const float ac = std::fabs(c.cosHeading);
        const float as = std::fabs(c.sinHeading);
        // A turned member's x axis may lie along world z, so its scale blends both extents: at 90
        // degrees ac is 0 and as is 1, and x follows the group's z extent.
        c.extent.x = r.extent.x * (ac * extent.x + as * extent.z + 0.0001f) /
                     (ac * reference.extent.x + as * reference.extent.z + 0.0001f);
        c.extent.z = r.extent.z * (ac * extent.z + as * extent.x + 0.0001f) /
                     (ac * reference.extent.z + as * reference.extent.x + 0.0001f);
        c.extent.y = r.extent.y * heightRatio;
        c.rowBase = r.rowBase * heightRatio;
        // Bricks are stretched to fill the new extent, so brickOffsetX and brickOffsetZ find no
        // gaps afterwards.
        c.brickSize = {c.extent.x / float(c.nx), c.extent.y / float(c.ny),
                       c.extent.z / float(c.nz)};
        const float dx = r.position.x - reference.position.x;
        const float dz = r.position.z - reference.position.z;
        const float x1 = (cg * dx - sg * dz) * sx;
        const float z1 = (sg * dx + cg * dz) * sz;
        c.position.x = position.x + cg * x1 + sg * z1;
        c.position.z = position.z + cg * z1 - sg * x1;
        // Heights scale away from baseHeight: with base 1 and ratio 2, a member at 3 moves to 5.
        c.position.y = baseHeight + (r.position.y - baseHeight) * sy;
        // Comes last because a nested group reads its own new extent and position as the target.
        c.resize(flag, r, baseHeight);
    }
}

void ElementGroup::storeRelativeTransform() {
    for (LevelElement* child : children)
        child->storeRelativeTransform();
    LevelElement::storeRelativeTransform();
}

void ElementGroup::applyParentTransform() {
    // The group goes first, since its children build on its new position and heading.
    LevelElement::applyParentTransform();
    for (LevelElement* child : children)
        child->applyParentTransform();
}

void setElementFloating(LevelElement* element, bool floating) {
    if (!element)
        return;
    if (!element->isGroup()) {
        // Overwrites flags whole; settleElements leaves an element alone whenever this is not 0.
        element->flags = floating ? 1u : 0u;
        return;
    }
    // A group's own flags stay as they were; the setting reaches the plain elements at any depth.
    for (LevelElement* child : static_cast<ElementGroup*>(element)->children)
        setElementFloating(child, floating);
}

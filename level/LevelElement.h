#pragma once

#include "core/Math.h"
#include "level/Pool.h"

#include <cstdint>
#include <memory>
#include <vector>

class ElementGroup;
class Level;
class Stream;

// The counter from which every new element and group takes its id; starts at 1 and never gives
// out 0 (after 0xFFFFFFFF it continues at 1).
extern std::uint32_t gNextElementId;

// Tint value meaning "no tint".
constexpr std::uint32_t kElementNoTint = 0x80000000u;

// One grid of nx x ny x nz identical bricks of one block type, material and tint, set out in an
// oriented box. `position` is the centre of the box in x and z and its bottom in y; the local x
// axis is (cos h, 0, -sin h) and the local z axis (sin h, 0, cos h) for heading h in degrees.
//
// A plain record with the virtual operations that elements and groups share. Elements and groups
// come from per-type free lists (`new` and `delete` go through them).
class LevelElement {
    TW_POOLED_RECORD(LevelElement)

public:
    // The defaults: a single 1 x 1 x 1 brick of type 0, material 1, no tint, heading 0, with the
    // next id from gNextElementId.
    LevelElement();
    // Leaves the parent group first, so that no group keeps a pointer to a deleted element.
    virtual ~LevelElement();

    virtual bool isGroup() const { return false; }
    // A copy with a new id, no parent and no list links; its relative placement is its own world
    // placement. A Rail Target copy gets material 0. remapLinks matters to groups only.
    virtual std::unique_ptr<LevelElement> clone(bool remapLinks) const;
    // nx * ny * nz for an element; the sum over the children for a group.
    virtual long brickCount() const;
    // Scales a group's children to its new extent (see ElementGroup); nothing for an element.
    virtual void resize(int flag, const LevelElement& reference, float baseHeight);
    // Writes the element's file chunk (0x3003 element, 0x3004 group); `level` gives the 1-based
    // positions of groups and elements. Throws IOException from the stream.
    virtual void write(Stream& stream, const Level& level) const;
    // Stores the placement relative to the parent (groups: children first).
    virtual void storeRelativeTransform();
    // Recomputes the world placement from the relative one under the parent (groups: their own
    // first, then the children).
    virtual void applyParentTransform();

    // Sets the heading in degrees and caches its cosine and sine.
    void setHeading(float degrees);
    // Footprint overlap of this element with a box at q with extent e and heading hq (degrees),
    // heights not considered; otherTriangular when the box has a triangular footprint. Touching
    // footprints (within 0.01) are apart.
    bool overlapsBox(const Vec3& q, const Vec3& e, float hq, bool otherTriangular) const;
    // The world position of a local offset (lx along local x, lz along local z) at height y.
    Vec3 localToWorld(float lx, float lz, float y) const;
    // The local offset (x, z) of brick column k and row j of the grid, from the box centre: the
    // bricks fill the extent, with equal gaps between them when they do not.
    float brickOffsetX(int k) const;
    float brickOffsetZ(int j) const;

    float heading = 0.0f; // degrees
    LevelElement* previous = nullptr; // element list of the level
    LevelElement* next = nullptr;     // element list, or the group list for groups
    ElementGroup* parent = nullptr;   // the containing group, not owned
    std::uint32_t tint = kElementNoTint;     // 0xAARRGGBB
    std::uint16_t type = 0;           // block type id
    std::uint16_t material = 1;       // block material id
    std::int16_t nx = 1;
    std::int16_t ny = 1;
    std::int16_t nz = 1;
    float rowBase = 0.0f; // the first row starts this far above position.y
    float cosHeading = 1.0f;
    float sinHeading = 0.0f;
    Vec3 extent{1.0f, 1.0f, 1.0f};
    Vec3 brickSize{1.0f, 1.0f, 1.0f};
    Vec3 position;
    std::uint32_t flags = 0;    // 1: floating, left where it is by settling
    std::uint8_t hutLink = 0;   // Rail Target: 1-based position of the hut it locks; 0 none
    Vec3 relativePosition;      // placement inside the parent group
    float relativeHeading = 0.0f;
    std::uint32_t id = 0;
    std::uint32_t link = 0; // id of the element of the same level this one is attached to

protected:
    // Copies every field of source but the id, links and parent (clone's common part).
    void copyShapeFrom(const LevelElement& source);
};

// An element that holds other elements and groups, so they move, turn, scale, copy and ride on
// rail cars as one. Its box is the bounding box of its children with heading 0 after
// updateBounds; its block type and material are 0.
class ElementGroup : public LevelElement {
    TW_POOLED_RECORD(ElementGroup)

public:
    // A group with room for capacity children, none yet, not owning them (draws an id).
    explicit ElementGroup(int capacity = 32);
    // Deletes the children when it owns them; children it does not own lose their parent.
    ~ElementGroup() override;

    bool isGroup() const override { return true; }
    // A deep copy that owns its children (each cloned into the same slot), with relative
    // placements stored. With remapLinks every link inside the copy that named an element of
    // this tree names that element's copy, and every other link becomes 0.
    std::unique_ptr<LevelElement> clone(bool remapLinks) const override;
    long brickCount() const override;
    // Scales the children to the group's new extent, which the caller has set; reference is a copy
    // of the group from before (same children in the same order), baseHeight the height about
    // which heights scale.
    void resize(int flag, const LevelElement& reference, float baseHeight) override;
    void write(Stream& stream, const Level& level) const override;
    void storeRelativeTransform() override;
    void applyParentTransform() override;

    // Grows the child array to n entries; false when n is below the child count. Never shrinks.
    bool reserve(int n);
    // An element without a parent joins (the array doubles when full) and gets this group as
    // parent; a child of this group leaves unless keep is set; an element of another group is
    // left alone. Then updateBounds. Returns true.
    bool toggleMember(LevelElement* element, bool keep);
    // Position and extent become the bounding box of the children (child groups first), heading 0.
    void updateBounds();

    int childCount() const { return int(children.size()); }
    int capacity() const { return m_capacity; }

    // The first childCount entries of the child array (elements or groups, not owned unless
    // ownsChildren).
    std::vector<LevelElement*> children;
    // When set, deleting the group deletes its children. Groups that belong to a level never own
    // their children: the level's element list does.
    bool ownsChildren = false;

private:
    int m_capacity;
};

// Sets the floating flag of an element, or of every element inside a group (groups keep theirs).
void setElementFloating(LevelElement* element, bool floating);

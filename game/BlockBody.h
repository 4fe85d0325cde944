#pragma once

#include "core/Math.h"
#include "level/RailCarRunner.h"

#include <cstdint>
#include <vector>

class Ball;
class BlockGrid;
class Hut;
struct PlayBlockMaterial;
struct PlayBlockType;

// Collision faces of a block body. Vertices and normals are in the body's frame: relative to the
// base centre, already scaled and turned by the block's size and heading, not translated.
//
// A quad's face normal is normalise(e3 x e0) with e0 = P1 - P0 and e3 = P0 - P3 (the two unit
// edges meeting at P0); edge normal i = normalise(e_i x face normal), pointing out of the face
// across edge i (N0 for P0-P1, N1 for P1-P2, N2 for P2-P3, N3 for P3-P0).
struct QuadFace {
    std::int32_t canBreak = 1; // a hit on this face may break the block
    Vec3 p[4];
    Vec3 edgeNormal[4];
    Vec3 normal;
};

// A triangle: e0 = P1 - P0, e1 = P2 - P1, e2 = P0 - P2; face normal normalise(e2 x e0).
struct TriangleFace {
    std::int32_t canBreak = 1;
    Vec3 p[3];
    Vec3 edgeNormal[3];
    Vec3 normal;
};

// Sets a face from its vertices and recomputes its normals (canBreak is kept).
void setQuadFace(QuadFace& face, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3);
void setTriangleFace(TriangleFace& face, const Vec3& p0, const Vec3& p1, const Vec3& p2);
// True when p lies inside every edge of the face: (p - a) . n < 0 for each edge's first vertex
// a and edge normal n. Heights above or below the face do not matter.
bool pointInQuad(const QuadFace& face, const Vec3& p);
bool pointInTriangle(const TriangleFace& face, const Vec3& p);

// The one nearest-hit record of a ball's sweep, reset before every sweep. Sweeps only lower the
// fraction: a test records its hit only when its fraction is strictly smaller.
struct HitRecord {
    float fraction = 1.01f; // of the sweep's move at the hit
    bool breaking = false;  // the hit may break a block
    class BlockBody* body = nullptr;
    Vec3 contact;      // centre of the ball at contact, in the frame passed to the sweep
    Vec3 normal;       // unit normal of the contact, towards the ball
    float kick = 0.0f; // 9 after a hit on a bumper-family block

    // Field by field: this runs before every sweep of every ball.
    void reset() {
        fraction = 1.01f;
        breaking = false;
        body = nullptr;
        contact = Vec3{};
        normal = Vec3{};
        kick = 0.0f;
    }
};
extern HitRecord gHitRecord;

// A sphere of a sweep: its radius and its centre (relative to whatever the sweep is against).
struct Sphere {
    float radius = 0.0f;
    Vec3 centre;
};

// One play-area wall: a point p is in front of it when normal . p - distance > 0.
struct BoundaryPlane {
    Vec3 normal;
    float distance = 0.0f;
    BoundaryPlane* next = nullptr;
};

// Sweeps. `move` is the whole displacement of the sweep; fractions are of that move.
//
// Plane (normal n, distance d): a sphere touching or inside (gap g <= r) with its centre in
// front by at least 0.00001 is pushed out: fraction 0 and contact = centre moved along n until
// it is 0.00001 clear. A centre behind the plane, a move that does not approach, or one that
// ends still clear give no hit. Otherwise fraction = (g - r) / (g - f) and the contact is
// backed off by 0.00001 of the move.
bool sweepSpherePlane(const Vec3& n, float d, const Sphere& sphere, const Vec3& move,
                      float& fraction, Vec3& contact);
// The plane sweep against a wall with the ball's absolute position; records a nearer hit with
// the plane's normal, not breaking, no body.
bool sweepSpherePlaneNearest(const BoundaryPlane& plane, const Sphere& sphere, const Vec3& move);
// Segment a-b. `fraction` is the limit F on the way in (only 0 < t < F counts) and the hit's
// fraction on the way out; the normal is unnormalised (length about the radius). A move parallel
// to the segment tests the start vertex a as a point.
bool sweepSphereEdge(const Sphere& sphere, const Vec3& move, const Vec3& a, const Vec3& b,
                     float& fraction, Vec3& contact, Vec3& normal);
// Face plane inside the face, then (quads only) the four edges, each against the recorded
// fraction; records every nearer hit in gHitRecord and normalises the recorded normal.
bool sweepSphereQuad(const QuadFace& face, const Sphere& sphere, const Vec3& move);
bool sweepSphereTriangle(const TriangleFace& face, const Sphere& sphere, const Vec3& move);

// Faces tested by sweepSphereQuad and sweepSphereTriangle since the program started: lets tests
// and benchmarks see that the bounding-sphere rejection ran before any face test.
std::uint64_t sweepFaceTestCount();

// Where the broad phase (game/BlockGrid.h) holds a live block, kept by the grid.
struct BlockGridSlot {
    BlockGrid* grid = nullptr; // null while the body is in no grid
    bool unbounded = false;    // its place or size is not a number: every query meets it
    // The other bounded bodies of the grid whose footprints overlap this one's
    // (BlockBody::overlaps): what this body can stand on or carry. Overlapping depends only on
    // the places in x and z, the headings and the sizes, so it holds until either body moves
    // or turns, which enters it again. Read with the two fields above at every settling step.
    std::vector<BlockBody*> overlapping;
    std::int16_t x0 = 0, z0 = 0, x1 = -1, z1 = -1; // the cells of its footprint square
    float x = 0.0f, z = 0.0f;                      // centre as entered
    float footprint = 0.0f;                        // half diagonal as entered
    Vec3 faceMin, faceMax;  // box of the face vertices in the body's frame (empty: no face)
    float boxX0 = 0.0f, boxZ0 = 0.0f, boxX1 = 0.0f, boxZ1 = 0.0f; // that box placed (BlockGrid)
    std::int32_t order = 0; // smaller keys come first
    std::uint32_t mark = 0; // the last query that gathered it
    float headingCos = 1.0f, headingSin = 0.0f; // the heading as entered
};

// The convex collision body of one placed block (and the base of the bat and of hut bodies):
// planar faces around a base centre, with the flags and links that decide what a hit does.
class BlockBody : public RailCarriedBody {
public:
    BlockBody(int quadCount, int triangleCount);
    // Leaves the grid that holds it.
    ~BlockBody() override;
    BlockBody(const BlockBody&) = delete;
    BlockBody& operator=(const BlockBody&) = delete;

    // What a hit does: a bumper scores 100 with a pop-up, a flash and a boing; a breaking hit
    // on a breakable block may drop a power-up and then destroys the block; a side or underside
    // hit (normal y below 0.25) on any other typed block thuds. A body without a block type
    // does nothing. `ball` is the ball or projectile that hit, or null. Always 0: the ball goes
    // on with its sweeps. The block may have moved to the dying list when it returns.
    virtual int onHit(bool breaking, Ball* ball);

    // Sweeps a sphere (centre relative to the base centre) along move (relative to the body)
    // against every face, after a bounding-sphere rejection; records the nearest hit in
    // gHitRecord with the body, its breaking flag (face canBreak and body breakable), radial
    // normals and the bumper kick. True when this body recorded a hit.
    bool sweepSphere(const Sphere& sphere, const Vec3& move);
    // Footprint overlap in the x-z plane, both ways; touching footprints (within the 0.01 margin
    // on squared distances) are apart. Triangular footprints (size class 2) are tested as such.
    bool overlaps(const BlockBody& other) const;
    bool overlapsOneWay(const BlockBody& other) const;
    // dyingTimer -= dt; true while it is above 0.
    bool tickDying(float dt);
    // Extents from the face vertices: half width and half depth are half the x and z spans,
    // height the y span.
    void updateBounds();
    // Sets the heading in degrees with its cosine and sine.
    void setHeading(float degrees);
    // The type id, or 0 without a block type.
    std::uint16_t typeId() const;
    bool isBumper() const;

    // What settling reads of every live block each step (links, type, support, motion, extents
    // and place) comes first and together, so that a step touches few cache lines per block.
    BlockBody* previous = nullptr; // live or dying list of the play field
    BlockBody* next = nullptr;
    const PlayBlockType* blockType = nullptr; // null for hut bodies, doorways and the bat
    std::int32_t supportIndex = 0;            // 1-based in gBlockSupportTable; 0 none
    std::int32_t tableIndex = 0;              // own index in gBlockSupportTable
    float supportOffset = 0.0f;               // height above the support's restHeight
    float supportTimer = 0.0f;                // (r + 1) * 0.25 at creation
    Vec3 velocity;           // x: sideways speed (bat); y: fallSpeed, fall displacement per step
    float dyingTimer = 0.0f; // seconds left after breaking
    float halfWidth = 0.0f;  // unrotated frame
    float height = 0.0f;
    float halfDepth = 0.0f;
    float restHeight = 0.0f;
    float boundingRadius = 0.0f; // around the base centre
    Vec3 position;               // x, base height y, z
    float headingCos = 1.0f;
    float headingSin = 0.0f;
    float heading = 0.0f;        // degrees
    std::int32_t flashClock = 0; // ms clock at the last pulse update of a bumper
    bool radialNormals = false;
    bool isBat = false;
    bool breakable = true;
    std::vector<QuadFace> quads;
    std::vector<TriangleFace> triangles;
    std::int32_t flashTimer = 0;  // ms left of a bumper's pulse
    ColorRGBA tint = 0xFFFFFFFFu; // 0x80000000 means none
    const PlayBlockMaterial* material = nullptr;
    std::int32_t hutLink = 0;         // Rail Target: 1-based number of its hut
    RailCarRunner* carrier = nullptr; // the rail car carrying the block, not owned
    Hut* doorwayHut = nullptr;        // hut of a doorway or hut body, not owned
    BlockGridSlot gridSlot;

    float fallSpeed() const { return velocity.y; }

    // A rail car moves the block in x and z and may turn it (the block enters its grid again
    // when its place or heading changes); the faces keep their turn.
    Vec3 carriedPosition() const override { return position; }
    float carriedHeading() const override { return heading; }
    void setCarriedPlace(float x, float z) override;
    void setCarriedHeading(float degrees) override;
    void setCarrier(RailCarRunner* runner) override { carrier = runner; }
};

// The bumper family of block type ids.
constexpr bool isBumperType(std::uint32_t typeId) {
    return (typeId & 0xF000u) == 0xA000u;
}
constexpr std::uint16_t kBumperType = 0xA000;
// A body tint meaning "no tint" (red, green, blue 0, alpha 128).
constexpr ColorRGBA kNoBlockTint = 0x80000000u;

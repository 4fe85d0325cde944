#pragma once

#include "core/Math.h"

#include <cstdint>
#include <vector>

class BlockBody;
struct BlockGridSlot;
struct Sphere;

// The broad phase of the play field's block queries (the balls' sweeps, the footprint overlaps
// of settling) over the live block bodies, which it does not own. Each body records its place
// in its own gridSlot, so a body that moves in x or z or turns enters itself again
// (BlockBody::setCarriedPlace, setCarriedHeading), and one deleted while entered leaves.
//
// A body is entered with its centre (x, z), its footprint's half diagonal, the box of its face
// vertices in its own frame, and that box placed in the x-z plane (grown by what rounding in the
// sweeps' own tests can move a face by). Two square grids over the x-z plane hold it: one in
// every cell that the square of side 2 x half diagonal about its centre meets, one in every
// cell that its placed box meets. It also keeps the list of the bodies whose footprints overlap
// its own (BlockBody::overlaps, with the heading as entered), found among those whose centres
// are nearer than the two half diagonals and kMargin. A body whose centre, size or faces are
// not numbers is unbounded instead: every query meets it.
//
// gatherBox gives each body once whose placed box meets a query box, in the order of the play
// field's live list (ascending order keys). A scan of the whole list whose test can only pass
// for such bodies meets the same bodies in the same order when it visits the gathered ones: it
// finds the same nearest hit, ties to the same first body, and every result stays what the scan
// gives. sweepBox is the query box that holds every body whose faces a sweep can come near.
//
// Main thread only. No allocation once the cells, overlap lists and gather lists have grown to
// the level's needs.
class BlockGrid {
public:
    // Cells of 1 x 1 unit over x and z from -16 to 16; a body or query further out is held by
    // the border cells, so nothing is missed there either.
    static constexpr float kCellSize = 1.0f;
    static constexpr int kCellsPerSide = 32;
    static constexpr float kHalfSpan = 16.0f;
    // Added to every query: rounding in the scan's own tests can let a body through that lies a
    // few millionths of a unit beyond what the query is built from.
    static constexpr float kMargin = 0.01f;
    // A box in the x-z plane, lower corner first.
    struct Box {
        float x0, z0, x1, z1;
    };

    BlockGrid();
    // clear().
    ~BlockGrid();
    BlockGrid(const BlockGrid&) = delete;
    BlockGrid& operator=(const BlockGrid&) = delete;

    // Enters a body that is in no grid, at its position, with its order key.
    void insert(BlockBody& body, std::int32_t order);
    // Takes a body out of this grid and out of the overlap lists; nothing for a body that
    // is not in it.
    void remove(BlockBody& body);
    // Enters a body again after its centre moved in x or z or it turned, with the same order key.
    void move(BlockBody& body);
    // Takes every body out (every slot cleared).
    void clear();
    int size() const { return m_size; }

    // The bodies whose placed boxes meet the box (touching counts), and every unbounded body,
    // into out (emptied first), in ascending order keys. The box must be finite.
    void gatherBox(const Box& box, std::vector<BlockBody*>& out);
    // The unbounded bodies, in no particular order.
    const std::vector<BlockBody*>& unbounded() const { return m_unbounded; }

    // The box, in the x-z plane, of the centres a sphere (absolute centre) passes when swept
    // along move over the fractions -0.00001 to 1.01 that a face test may record, grown by its
    // radius, kMargin, the farthest a body moving at up to bodySpeed units a second travels over
    // 1.01 x |dt|, and rounding: every body that mayMeetFaces keeps for that sweep has its placed
    // box meet it. Not finite when a value is not.
    static Box sweepBox(const Sphere& sphere, const Vec3& move, float bodySpeed, float dt);
    // False only when a sphere (centre in the body's frame) swept along move (in the body's
    // frame) cannot come within its radius of any face of a body with that slot: the box of
    // the centres it passes, over the fractions -0.00001 to 1.01 that a face test may record,
    // grown by the radius and kMargin, misses the box of the face vertices. True whenever a
    // value is not finite.
    static bool mayMeetFaces(const BlockGridSlot& slot, const Sphere& sphere, const Vec3& move);

    // The footprint's half diagonal a body is entered with.
    static float footprintOf(const BlockBody& body);

private:
    // A body's entry in a cell of the grid of footprint squares, and in one of placed boxes.
    struct NearEntry {
        float x, z, footprint;
        BlockBody* body;
    };
    struct BoxEntry {
        Box box;
        std::int32_t order;
        BlockBody* body;
    };
    struct Found {
        std::int32_t order;
        BlockBody* body;
    };
    static int cellOf(float coordinate);
    static std::size_t cellIndex(int cx, int cz) { return std::size_t(cz * kCellsPerSide + cx); }
    // The cells a placed box is entered in; false for an empty box (a body without faces).
    static bool boxCells(const BlockGridSlot& slot, int& x0, int& z0, int& x1, int& z1);
    // Bounded bodies within radius + half diagonal, each once, in no particular order.
    void gatherCells(float x, float z, float radius, std::vector<BlockBody*>& out);
    // m_sorting (with the unbounded bodies added) in ascending order keys, into out.
    void sortInto(std::vector<BlockBody*>& out);

    std::vector<std::vector<NearEntry>> m_nearCells;
    std::vector<std::vector<BoxEntry>> m_boxCells;
    std::vector<BlockBody*> m_unbounded;
    std::vector<BlockBody*> m_found; // insert's neighbour search
    std::vector<Found> m_sorting;    // a gather's bodies with their keys
    std::uint32_t m_mark = 0;        // the query in progress, stamped on what it gathered
    int m_size = 0;
};

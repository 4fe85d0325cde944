#pragma once

#include "game/BlockBody.h"
#include "game/BlockGrid.h"
#include "game/Particles.h"
#include "level/HutPlayField.h"

#include <cstdint>
#include <memory>
#include <vector>

class Ball;
class Bat;
class Hut;
class PowerUpCapsule;
class Level;
class Rail;
class RailCarRunner;
struct RailCar;

// The play area: x -8..8, floor y 0, ceiling y 10, back wall z 8, the bat line z -8 open.
// Objects further out than 15 in x or z, or below -15 in y, are removed.
constexpr float kPlayRemoveDistance = 15.0f;
// Seconds a broken block shrinks before it is deleted.
constexpr float kDyingTime = 0.5f;
// The most block bodies one level builds; bricks beyond it are left out.
constexpr int kMaxLevelBodies = 8192;

// An intrusive doubly linked list through the records' own previous/next links. The list does
// not own; PlayField deletes what it unlinks.
template <typename T> struct BodyList {
    T* head = nullptr;
    int count = 0;

    void pushFront(T* item) {
        item->previous = nullptr;
        item->next = head;
        if (head)
            head->previous = item;
        head = item;
        ++count;
    }
    void unlink(T* item) {
        if (item->previous)
            item->previous->next = item->next;
        else
            head = item->next;
        if (item->next)
            item->next->previous = item->previous;
        item->previous = item->next = nullptr;
        --count;
    }
    bool contains(const T* item) const {
        for (const T* p = head; p; p = p->next)
            if (p == item)
                return true;
        return false;
    }
};

// The one container of everything that moves or collides while a level is played. It owns
// every object on its lists. Main thread only.
class PlayField : public HutPlayField {
public:
    // Empty lists, zero counts, the particle lists with their capacities.
    PlayField();
    // clear().
    ~PlayField() override;
    PlayField(const PlayField&) = delete;
    PlayField& operator=(const PlayField&) = delete;

    // Takes ownership; pushed at the front of the ball list.
    Ball* addBall(std::unique_ptr<Ball> ball);
    // Unlinks; deletes when asked (otherwise ownership goes back to the caller).
    void removeBall(Ball* ball, bool destroy);
    // The bat, pushed at the front; the first bat is the bat of the rules. Every body on the bat
    // list is a Bat.
    void addBat(std::unique_ptr<Bat> bat);
    BlockBody* firstBat() const { return bats.head; }
    // Pushed at the front of the live blocks; breakableCount + 1 when breakable; blockCount + 1.
    BlockBody* addBlock(std::unique_ptr<BlockBody> block);
    // Appended; huts are numbered from 1 in this order.
    Hut* addHut(std::unique_ptr<Hut> hut);
    // The n-th hut counting from 1, or null.
    Hut* hutAt(int n) const;
    void addBoundaryPlane(const BoundaryPlane& plane);
    // Takes ownership; the capsule-appear sound, pushed at the front of the capsules.
    PowerUpCapsule* addCapsule(std::unique_ptr<PowerUpCapsule> capsule);
    // Appended; started by the caller.
    RailCarRunner* addRailCarRunner(std::unique_ptr<RailCarRunner> runner);
    // The runner made for that rail and car, or null.
    RailCarRunner* findRailCarRunner(const Rail* rail, const RailCar* car) const;

    // One step of dt seconds: balls (removed on a 0 result or out of the area), falling and
    // settling of typed live blocks, dying blocks, capsules (caught by the bat unless its
    // lost-ball sequence runs: 500 points and the power-up), then the particle lists and
    // effects.
    void update(float dt);
    // Breaks a live block: counts it, opens its hut when it was the last Rail Target, starts
    // the burst, moves it to the dying list (its support-table entry cleared, so blocks on it
    // lose their support), adds debris, sparks, the score and pop-up, and the break sound.
    // `ball` broke it (null for area damage); a ball adds its combo, a projectile or none 100.
    void destroyBlock(BlockBody* block, Ball* ball, bool withSound);
    // Breaks every breakable, typed live block whose bounding sphere meets the sphere
    // (distance - radius - bounding radius < 0), with no ball and with sound.
    void radiusDamage(const Vec3& centre, float radius);
    // The highest top (restHeight + height) of the other live blocks whose base is below this
    // block's and whose footprint overlaps it both ways; 0 when none. A top less than 0.01 above
    // the block's base raises the base to it. With useBroadPhase only the bodies that the block
    // grid keeps as overlapping the block are looked at, which gives the same height.
    float supportHeight(BlockBody& block);
    // Draw passes, through the drawing seam.
    void drawSolid() const;
    void drawShadows() const;
    void drawEffects() const;
    void refreshBlockFaces() const;
    // Empties everything: balls, bats, live and dying blocks, planes, capsules, huts; zero
    // counts; empty particle lists; every effect deleted; the support table's entries cleared
    // and gBat null.
    void clear();

    // Sweeps a sphere (absolute centre) along move against every live block in list order
    // (with breakableOnly, only the breakable blocks with a block type), recording the nearest
    // hit in gHitRecord (contact in absolute terms). Each body sees the move relative to its own
    // motion over dt seconds (velocity x dt) and is first rejected by its bounding sphere; a
    // later body wins only when strictly nearer. True when any block recorded a hit.
    //
    // With useBroadPhase the blocks come from the block grid: only those whose placed face box
    // the sweep's box meets and whose faces it comes near, still in list order, which records
    // exactly the hit of the whole list. Block velocities change only in this field's settling
    // (update) and before a block is added; positions in x and z and headings only through the
    // rail cars (setCarriedPlace, setCarriedHeading).
    bool sweepBlocks(const Sphere& sphere, const Vec3& move, float dt, bool breakableOnly = false);
    // The same against the boundary planes.
    bool sweepPlanes(const Sphere& sphere, const Vec3& move);
    // Drops a broken block as homing target of every ball.
    void clearHomingTarget(const BlockBody* block);
    // The k-th (from 0) of the live blocks that are breakable and have a block type, counted
    // along the live list; null when there are not that many.
    BlockBody* breakableTypedBlock(int k) const;

    // Block queries (sweeps, support heights) through the block grid; off, they scan every live
    // block, with the same results.
    bool useBroadPhase = true;
    std::int32_t breakableCount = 0;
    std::int32_t blockCount = 0;
    std::int32_t ballCount = 0;
    BodyList<Ball> balls;
    BodyList<BlockBody> blocks;
    BodyList<BlockBody> dyingBlocks;
    BodyList<BlockBody> bats;
    BoundaryPlane* boundaryPlanes = nullptr; // singly linked, owned
    BodyList<PowerUpCapsule> capsules;
    std::vector<std::unique_ptr<Hut>> huts;
    std::vector<std::unique_ptr<RailCarRunner>> railCarRunners;
    ParticleList debrisParticles;
    ParticleList ringParticles;
    ParticleList streakParticles;
    ParticleList explosionParticles;
    ParticleList fireParticles;
    ScorePopupList scorePopups;

    // The huts' door logic (HutPlayField).
    void addHutBody(Hut& hut, HutBodyKind kind, const Vec3& position, const Vec3& size,
                    float heading) override;
    void lowerBlocksLeft() override;
    void playDoorSound() override;
    std::unique_ptr<HutDoorwayEffect> startDoorwayEffects(const Vec3& position,
                                                          const Vec3& facing) override;
    // List 0 is explosionParticles, list 1 fireParticles.
    void addSpark(int list, const Vec3& position, const Vec3& velocity, float size, float lifetime,
                  ColorRGBA colour) override;

private:
    // The grid holds every live block at its place, the speed bound covers every live block's
    // velocity, and m_breakableTyped holds the breakable typed live blocks in the reverse of
    // list order (checked at each step in debug builds).
    bool broadPhaseHolds() const;
    void settleBlock(BlockBody& block, float dt);
    void updateCapsules(float dt);
    void deleteCapsule(PowerUpCapsule* capsule);
    void deleteList(BodyList<BlockBody>& list);

    // The broad phase over the live blocks: each block in the grid under an order key that
    // falls with every block pushed at the front of the list (so keys ascend along the list),
    // and the largest speed of any live block, which widens every sweep query.
    BlockGrid m_blockGrid;
    std::int32_t m_nextBlockOrder = 0;
    float m_blockSpeedBound = 0.0f;
    std::vector<BlockBody*> m_sweepBlocks; // a sweep's gathered blocks
    // The live blocks that are breakable and have a block type (both are set before a block is
    // added and never change), in the order they were added: the reverse of list order.
    std::vector<BlockBody*> m_breakableTyped;
};

extern PlayField* gPlayField;
// Stops the texture scrolling of the effects (the play screen calls it while the world is
// frozen: paused, or the level over).
void stopEffectScrolling();
// Block pointers by table index (see buildWorldFromLevel); grown to the block count of each
// level, never shrunk; an entry is cleared when its block breaks or the field is cleared.
extern std::vector<BlockBody*> gBlockSupportTable;

// Outcome of building a play field.
struct BuildReport {
    int bodies = 0;          // block bodies made
    long bricksLeftOut = 0;  // bricks beyond kMaxLevelBodies
    int elementsSkipped = 0; // elements with an unknown type, a missing hull or a non-finite field
};

// Fills the play field from a level (the current level with the first form): clears it, adds
// the huts, one body per brick of every element (rows from the bottom, then z, x fastest), the
// Rail Target links, opens huts without targets, links bricks standing on other elements to
// their supports, and adds the five boundary planes. Without a level the field is only cleared.
BuildReport buildWorldFromLevel();
BuildReport buildWorldFromLevel(PlayField& field, const Level* level);

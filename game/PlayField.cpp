/*
 * Runs the moving and colliding objects of a level: it owns them on intrusive lists, steps them in
 * a fixed order, and turns block hits into score, debris and sound. A hit arrives in
 * BlockBody::onHit, which passes a breaking one to destroyBlock; that takes the block off the live
 * list, the grid and the typed index and leaves it on the dying list until update deletes it.
 * Sphere sweeps and support heights ask the block grid, whose answers depend on the order keys and
 * the speed bound that addBlock and update maintain. Effects, records, power-ups and drawing are
 * optional seams, skipped when null.
 */
#include "game/PlayField.h"

#include "core/Random.h"
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/PowerUp.h"
#include "game/BlockHulls.h"
#include "game/PlayCatalogue.h"
#include "game/PlaySeams.h"
#include "level/BlockIds.h"
#include "level/Hut.h"
#include "level/LevelElement.h"
#include "level/RailCarRunner.h"

#include <algorithm>
#include <cassert>
#include <cmath>

PlayField* gPlayField = nullptr;
std::vector<BlockBody*> gBlockSupportTable;

namespace {

float random01() {
    return randomFloat(1.0f);
}

// Pop-ups show everywhere but in the front end's attract demo.
void showPopup(PlayField& field, std::int32_t value, ColorRGBA colour, const Vec3& at,
               float scale) {
    if (playRequestedScreenId() == kFrontEndScreenId)
        return;
    ScorePopup popup;
    popup.value = value;
    popup.colour = colour;
    popup.position = at;
    popup.velocity = Vec3{0.0f, 1.0f, 0.0f};
    popup.scale = scale;
    popup.life = 3.0f;
    field.scorePopups.add(popup);
}

} // namespace

void stopEffectScrolling() {
    if (PlayEffects* effects = playSeams().effects)
        effects->stopScrolling();
}

PlayField::PlayField()
    : debrisParticles(128, 8), ringParticles(128, 8), streakParticles(64, 8),
      explosionParticles(256, 8), fireParticles(256, 0x12), scorePopups(64) {}

PlayField::~PlayField() {
    clear();
}

Ball* PlayField::addBall(std::unique_ptr<Ball> ball) {
    // The list holds raw pointers, so ownership leaves the unique_ptr here and ends in removeBall
    // or clear.
    Ball* raw = ball.release();
    balls.pushFront(raw);
    ++ballCount;
    return raw;
}

void PlayField::removeBall(Ball* ball, bool destroy) {
    // The ball must be on the list. unlink takes an item without a previous link for the head, so
    // a ball that is already off would set the head to null and lose the rest.
    balls.unlink(ball);
    --ballCount;
    if (destroy)
        delete ball;
}

void PlayField::addBat(std::unique_ptr<Bat> bat) {
    bats.pushFront(bat.release());
}

BlockBody* PlayField::addBlock(std::unique_ptr<BlockBody> block) {
    BlockBody* raw = block.release();
    blocks.pushFront(raw);
    // Keys count down: the first block gets -1, the second -2. As each block goes to the front,
    // the list then reads -2, -1, ascending from the head as the grid's list order needs.
    m_blockGrid.insert(*raw, --m_nextBlockOrder);
    // Raised at once, because a sweep may come before the next update recomputes the bound; too
    // small a bound could make the sweep miss this block.
    m_blockSpeedBound = std::max(m_blockSpeedBound, vec3Length(raw->velocity));
    if (raw->breakable)
        ++breakableCount;
    // Appending here while the live list grows at its front makes this index the exact reverse of
    // list order. Breakable blocks without a type are counted above but not indexed.
    if (raw->breakable && raw->blockType)
        m_breakableTyped.push_back(raw);
    ++blockCount;
    return raw;
}

Hut* PlayField::addHut(std::unique_ptr<Hut> hut) {
    huts.push_back(std::move(hut));
    return huts.back().get();
}

Hut* PlayField::hutAt(int n) const {
    // Numbers start at 1, so a link of 0 gives null, as does one past the last hut.
    if (n < 1 || n > int(huts.size()))
        return nullptr;
    return huts[std::size_t(n - 1)].get();
}

void PlayField::addBoundaryPlane(const BoundaryPlane& plane) {
    // The field keeps its own copy, so the caller's plane need not outlive the call; the copied
    // next link is overwritten.
    BoundaryPlane* copy = new BoundaryPlane(plane);
    copy->next = boundaryPlanes;
    boundaryPlanes = copy;
}

PowerUpCapsule* PlayField::addCapsule(std::unique_ptr<PowerUpCapsule> capsule) {
    playGameSound(GameSound::PowerUpAppear, 1.0f, 1.0f);
    PowerUpCapsule* raw = capsule.release();
    capsules.pushFront(raw);
    return raw;
}

void PlayField::deleteCapsule(PowerUpCapsule* capsule) {
    capsules.unlink(capsule);
    capsule->release();
    delete capsule;
}

void PlayField::updateCapsules(float dt) {
    const Bat* bat = fieldBat(*this);
    // While the bat's lostBall is set, capsules neither move nor get caught. Without a bat they
    // still move but cannot be caught.
    if (bat && bat->lostBall)
        return;
    for (PowerUpCapsule* capsule = capsules.head; capsule;) {
        PowerUpCapsule* const following = capsule->next;
        // The catch area reaches 0.5 further on the low z side: a bat at z -8 with half depth 0.25
        // catches from -8.75 to -7.75.
        const bool caught =
            bat && capsule->isCaught(bat->position.x - bat->halfWidth,
                                     bat->position.z - bat->halfDepth - 0.5f,
                                     bat->position.x + bat->halfWidth,
                                     bat->position.z + bat->halfDepth);
        if (caught) {
            playAddScore(500);
            const float ox = random01() * 0.5f - 0.25f;
            const float oy = random01() * 0.5f;
            const Vec3& at = capsule->position;
            showPopup(*this, 500, 0xFF00FF00u, Vec3{at.x + ox, at.y + oy, at.z}, 0.03f);
            if (PlayRecords* records = playSeams().records)
                records->countCapsulesCaught(1);
            // Must come before deleteCapsule, since both this call and the reference `at` above
            // use the capsule.
            collectPowerUp(*capsule);
            playGameSound(GameSound::PowerUpPickup, 1.0f, 1.0f);
            deleteCapsule(capsule);
        } else if (!capsule->update(dt)) {
            deleteCapsule(capsule);
        }
        capsule = following;
    }
}

RailCarRunner* PlayField::addRailCarRunner(std::unique_ptr<RailCarRunner> runner) {
    railCarRunners.push_back(std::move(runner));
    return railCarRunners.back().get();
}

RailCarRunner* PlayField::findRailCarRunner(const Rail* rail, const RailCar* car) const {
    for (const auto& runner : railCarRunners)
        if (runner->rail == rail && runner->car == car)
            return runner.get();
    return nullptr;
}

void PlayField::update(float dt) {
    assert(broadPhaseHolds());
    // Rail cars move first, so the blocks they carry stand where this step's balls will meet
    // them. A runner whose blocks have all been broken is released and dropped.
    for (std::size_t i = 0; i < railCarRunners.size();) {
        RailCarRunner& runner = *railCarRunners[i];
        runner.update(dt);
        // Erasing shifts the next runner into slot i, so i advances only when this runner stays.
        if (runner.blockCount() == 0) {
            runner.releaseBlocks();
            railCarRunners.erase(railCarRunners.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    // Huts mark their paths' end kinds before the balls ride them, pulse and throw sparks.
    for (const auto& hut : huts)
        hut->update(dt, *this);
    // Balls, the next one taken first. A ball that its update handed to someone else (a
    // catching bat) is no longer on the list and is left alone.
    for (Ball* ball = balls.head; ball;) {
        Ball* const following = ball->next;
        const int keep = ball->update(dt);
        // Membership is tested before the ball is read, because update may have passed its
        // ownership on. Height has only a lower limit: y -16 removes a ball, y 16 does not.
        if (balls.contains(ball)) {
            const Vec3& p = ball->position;
            if (keep == 0 || std::fabs(p.z) > kPlayRemoveDistance ||
                std::fabs(p.x) > kPlayRemoveDistance || p.y < -kPlayRemoveDistance)
                removeBall(ball, true);
        }
        ball = following;
    }
    // Blocks fall and settle after the balls, which may have broken what they stood on. The
    // fastest block speed found here bounds how far the next step's ball sweeps reach for a
    // moving block, so it is taken over every block after the last move.
    float fastest = 0.0f;
    for (BlockBody* block = blocks.head; block; block = block->next) {
        // Most blocks stand still on the floor: settling would not touch them.
        const float y = block->position.y;
        if (block->blockType && (y > block->restHeight || y > 0.0f))
            settleBlock(*block, dt);
        // Squares are compared and one root is taken at the end: a velocity of (3, 0, 4) gives 25
        // here and a bound of 5.
        fastest = std::max(fastest, vec3Dot(block->velocity, block->velocity));
    }
    m_blockSpeedBound = std::sqrt(fastest);
    // Broken blocks are off the collision list and only shrink away, so their timers run after
    // the balls; one broken this step already takes its first tick. A block whose timer runs
    // out is deleted.
    for (BlockBody* block = dyingBlocks.head; block;) {
        // Read first, because the block may be unlinked and deleted below.
        BlockBody* const following = block->next;
        if (!block->tickDying(dt)) {
            dyingBlocks.unlink(block);
            delete block;
        }
        block = following;
    }
    // Falling power-up capsules, caught or lost.
    updateCapsules(dt);
    // Particles, pop-ups and effects last, from where this step left everything.
    if (PlayEffects* effects = playSeams().effects) {
        effects->updateParticles(*this, dt);
        effects->updateAllEffects(dt);
    }
}

// Works in two states. Above restHeight the block falls until it reaches it; at restHeight but
// above the floor it checks what carries it and may lower restHeight, which makes the next step
// fall. A block resting at 2 whose support is gone gets restHeight 0 at its next check and starts
// down one step later.
void PlayField::settleBlock(BlockBody& block, float dt) {
    if (!block.blockType)
        return;
    BlockBody* support = nullptr;
    // supportIndex counts from 1, with 0 for none. The entry is null once the supporting block has
    // broken, and the block is then treated as unsupported.
    if (block.supportIndex > 0 && std::size_t(block.supportIndex) <= gBlockSupportTable.size())
        support = gBlockSupportTable[std::size_t(block.supportIndex - 1)];
    // A reference, so the small lift that supportHeight may give block.position.y shows in y too.
    float& y = block.position.y;
    if (y > block.restHeight) {
        y += block.velocity.y;
        block.velocity.y -= dt * 0.1f;
        if (y <= block.restHeight) {
            y = block.restHeight;
            // Reaching restHeight does not yet mean landing, as whatever was there may have gone
            // during the fall. The highest of the top below, the support's carry height and the
            // floor decides: with restHeight 1 and nothing beneath, h is 0, restHeight becomes 0
            // and the fall goes on with its speed kept.
            float h = supportHeight(block);
            if (support) {
                const float carried = support->restHeight + block.supportOffset;
                if (carried > h)
                    h = carried;
            }
            if (h < 0.0f)
                h = 0.0f;
            if (h >= block.restHeight) {
                // With the timer at 0, an unsupported block looks beneath itself on the very next
                // step, since 0 - dt is already negative.
                block.supportTimer = 0.0f;
                block.velocity.y = 0.0f;
            } else {
                block.restHeight = h;
            }
        }
    } else if (y > 0.0f) {
        if (support) {
            // Taken from the support's resting height and not its current one, so a stack follows
            // its base down: with offset 1, a support whose restHeight drops from 2 to 1 moves
            // this one from 3 to 2. A higher top below overrides it.
            float rest = support->restHeight + block.supportOffset;
            if (rest < 0.0f)
                rest = 0.0f;
            block.restHeight = rest;
            const float below = supportHeight(block);
            if (below >= block.restHeight)
                block.restHeight = below;
        } else {
            // The link is dropped for good; from now on only the bodies underneath count.
            block.supportIndex = 0;
            block.supportTimer -= dt;
            if (block.supportTimer < 0.0f) {
                // The next look comes after a random wait: a draw of 0 gives 0.25 s, a draw of 1
                // gives 0.5 s. This spares a height query on each step and spreads the checks of
                // different blocks.
                block.supportTimer = (random01() + 1.0f) * 0.25f;
                block.restHeight = supportHeight(block);
            }
        }
    }
}

float PlayField::supportHeight(BlockBody& block) {
    float top = 0.0f;
    const auto consider = [&](const BlockBody* other, bool overlapKnown) {
        // The base must be strictly lower, so blocks level with each other never carry one
        // another.
        if (other == &block || !(other->position.y < block.position.y))
            return;
        if (!overlapKnown && !block.overlaps(*other))
            return;
        // Uses the resting height, so a lower block that is still falling counts where it is due
        // to stop.
        const float otherTop = other->restHeight + other->height;
        if (otherTop > top)
            top = otherTop;
    };
    // The grid keeps the bodies whose footprints overlap the block's (and every unbounded body
    // is looked at). The highest top does not depend on the order.
    const BlockGridSlot& slot = block.gridSlot;
    // A body that is unbounded or not in this grid has no usable overlap list, so it takes the
    // full scan.
    if (useBroadPhase && slot.grid == &m_blockGrid && !slot.unbounded) {
        for (const BlockBody* other : slot.overlapping)
            consider(other, true);
        for (const BlockBody* other : m_blockGrid.unbounded())
            consider(other, false);
    } else {
        for (const BlockBody* other = blocks.head; other; other = other->next)
            consider(other, false);
    }
    if (top > block.position.y && top - block.position.y < 0.01f)
        block.position.y = top;
    return top;
}

BlockBody* PlayField::breakableTypedBlock(int k) const {
    const int n = int(m_breakableTyped.size());
    if (k < 0 || k >= n)
        return nullptr;
    // Reads from the back to follow list order: with five entries, k 0 gives index 4 and k 4 gives
    // index 0.
    return m_breakableTyped[std::size_t(n - 1 - k)];
}

void PlayField::clearHomingTarget(const BlockBody* block) {
    for (Ball* ball = balls.head; ball; ball = ball->next)
        if (ball->homingTarget == block)
            ball->homingTarget = nullptr;
}

void PlayField::destroyBlock(BlockBody* block, Ball* ball, bool withSound) {
    // A block already broken in this step (a second hit, or area damage after a hit) is gone.
    if (!block || block->dyingTimer > 0.0f)
        return;
    const PlaySeams& seams = playSeams();
    if (seams.records)
        seams.records->countBlockDestroyed(1);
    if (block->typeId() == kRailTargetType) {
        if (Hut* hut = hutAt(block->hutLink))
            hut->removeTarget(*this);
    }
    const Vec3 at = block->position;
    if (block->breakable) {
        // Balls must let go now, because the block is deleted when its dying time runs out and a
        // homing target left behind would dangle.
        clearHomingTarget(block);
        --breakableCount;
        // Separate statements fix the order of the random draws, which the operands of | would
        // not. The colour packs as alpha, red, green, blue from the top byte: 255, 128, 0 gives
        // 0xFFFF8000.
        const int red = randomInt(256);
        const int green = randomInt(256);
        const int blue = randomInt(256);
        const ColorRGBA colour =
            0xFF000000u | ColorRGBA(red) << 16 | ColorRGBA(green) << 8 | ColorRGBA(blue);
        if (seams.effects)
            seams.effects->startBurst(Vec3{at.x, at.y + 0.5f * block->height, at.z}, colour,
                                      (block->halfWidth + block->height + block->halfDepth + 1.0f) *
                                          0.33f);
    }
    // Has to precede the push to the dying list, since both lists use the same previous and next
    // links.
    blocks.unlink(block);
    m_blockGrid.remove(*block);
    // Erased in place and not swapped with the last entry, because breakableTypedBlock relies on
    // the order.
    if (block->breakable && block->blockType) {
        const auto entry = std::find(m_breakableTyped.begin(), m_breakableTyped.end(), block);
        if (entry != m_breakableTyped.end())
            m_breakableTyped.erase(entry);
    }
    dyingBlocks.pushFront(block);
    block->dyingTimer = kDyingTime;
    // Lets settleBlock see that the support is gone, and keeps the table from pointing at a block
    // that is soon deleted.
    for (BlockBody*& entry : gBlockSupportTable)
        if (entry == block)
            entry = nullptr;
    if (block->carrier) {
        // The link is cut from both sides, because the block is about to be deleted while its
        // carrier may carry on with others.
        block->carrier->dropBlock(block);
        block->carrier = nullptr;
    }

    // Scales the debris by size. Half extents of 0.5 and a height of 1 give (0.25 + 1 + 0.25) x
    // 2/3 = 1, so 8 pieces of size 0.25 and 3 sparks. The clamp keeps the range from 4 pieces and
    // 1 spark to 16 pieces and 6 sparks.
    float m = (block->halfWidth * block->halfWidth + block->height * block->height +
               block->halfDepth * block->halfDepth) *
              0.6666667f;
    m = std::clamp(m, 0.5f, 2.0f);
    const float debrisSize = m * 0.15f + 0.1f;
    const int debrisCount = int(m * 8.0f);
    const int sparkCount = int(m * 3.0f);
    for (int i = 0; i < debrisCount; ++i) {
        Particle p;
        p.position = at;
        const float vx = random01() * 4.0f - 2.0f;
        const float vy = random01() * 4.0f + 2.0f;
        const float vz = random01() * 4.0f - 2.0f;
        p.velocity = Vec3{vx, vy, vz};
        p.size = debrisSize;
        p.life = 1.5f;
        p.delay = 0.0f;
        p.colour = 0x80808080u;
        if (block->material) {
            // Each piece draws its own one of the eight texels, mixed halfway with the tint if the
            // block has one; without a material it stays grey.
            p.colour = block->material->sampleTexels[randomInt(8)];
            if (block->tint != kNoBlockTint)
                colorLerp(p.colour, block->tint, 0.5f);
        }
        debrisParticles.add(p);
    }
    for (int i = 0; i < sparkCount; ++i) {
        Particle p;
        const float ox = random01() * 0.5f - 0.25f;
        const float oy = random01() * 0.5f + 0.5f;
        // Sparks start at the block's low z face, the side towards the bat line, and the random
        // delay below staggers them.
        p.position = Vec3{at.x + ox, at.y + oy, at.z - block->halfDepth};
        p.velocity = Vec3{0.0f, 0.1f, 0.0f};
        p.colour = 0x40FFFFFFu;
        p.delay = random01() * 0.3f;
        p.size = 1.0f;
        p.life = 0.75f;
        explosionParticles.add(p);
    }

    const float px = random01() * 0.5f - 0.25f;
    const float py = random01() * 0.5f + 0.5f;
    const Vec3 popupAt{at.x + px, at.y + py, at.z - block->halfDepth};
    if (!ball || ball->isProjectile()) {
        playAddScore(100);
        showPopup(*this, 100, 0xFFFFFF00u, popupAt, 0.03f);
    } else {
        // The ball scores its combo before it grows: at 150 it earns 150, the pop-up scale is 2 x
        // 0.002 + 0.02 = 0.024, and the next block is worth 200. Growth stops at 500. Each block
        // broken this way sets the combo timer to 1.5 again.
        playAddScore(ball->combo);
        showPopup(*this, ball->combo, 0xFFFFFFFFu, popupAt,
                  float((ball->combo - 50) / 50) * 0.002f + 0.02f);
        if (ball->combo < 500)
            ball->combo += 50;
        ball->comboTimer = 1.5f;
    }

    if (withSound) {
        if (block->material) {
            // Clamped because it indexes the sound table: a kind of 7 plays the entry for 2.
            const int kind = std::clamp(block->material->materialKind, 0, 2);
            playGameSound(kBreakSounds[kind], 1.0f, random01() * 0.5f + 1.0f);
        } else {
            playGameSound(GameSound::Explode, 1.0f, 1.0f);
        }
    }
}

void PlayField::radiusDamage(const Vec3& centre, float radius) {
    for (BlockBody* block = blocks.head; block;) {
        // Taken first, because destroyBlock relinks the block into the dying list; following its
        // next link afterwards would walk the wrong list.
        BlockBody* const following = block->next;
        if (block->breakable && block->blockType) {
            // With a distance of 3, a radius of 2 and a bounding radius of 1.2 the difference is
            // -0.2, so the block breaks; exact touching, at 0, does not.
            const float distance = vec3Length(vec3Sub(centre, block->position));
            if (distance - radius - block->boundingRadius < 0.0f)
                destroyBlock(block, nullptr, true);
        }
        block = following;
    }
}

bool PlayField::sweepBlocks(const Sphere& sphere, const Vec3& move, float dt, bool breakableOnly) {
    bool any = false;
    // Each body sees the sphere in its own frame; `gridded` bodies are first tested against
    // the box of their faces, which the face tests can only record a hit near.
    const auto sweep = [&](BlockBody* block, bool gridded) {
        if (breakableOnly && (!block->breakable || !block->blockType))
            return;
        const Sphere local{sphere.radius, vec3Sub(sphere.centre, block->position)};
        // The block's own motion is taken off the sphere's, so the block can be treated as still:
        // a move of (0, 0, 1) against a block falling at 2 over 0.1 s becomes (0, 0.2, 1).
        const Vec3 relative = vec3Sub(move, vec3Scaled(block->velocity, dt));
        if (gridded && !BlockGrid::mayMeetFaces(block->gridSlot, local, relative))
            return;
        if (block->sweepSphere(local, relative)) {
            // The contact was recorded in the block's frame. It is shifted only after a new hit by
            // this block, so an earlier block's contact is not moved twice.
            gHitRecord.contact = vec3Add(gHitRecord.contact, block->position);
            any = true;
        }
    };
    // A body can record a hit only when mayMeetFaces keeps it, and then its placed box meets
    // the sweep's box widened by the fastest block's motion over dt.
    const BlockGrid::Box box = BlockGrid::sweepBox(sphere, move, m_blockSpeedBound, dt);
    // A box with an infinite or NaN edge cannot be used as a grid query, so such a sweep tries
    // each live block.
    if (useBroadPhase && std::isfinite(box.x0) && std::isfinite(box.x1) && std::isfinite(box.z0) &&
        std::isfinite(box.z1)) {
        m_blockGrid.gatherBox(box, m_sweepBlocks);
        for (BlockBody* block : m_sweepBlocks)
            sweep(block, true);
    } else {
        for (BlockBody* block = blocks.head; block; block = block->next)
            sweep(block, false);
    }
    return any;
}

// Walks the whole live list twice, and is called from the assert in update, so release builds with
// NDEBUG skip it.
bool PlayField::broadPhaseHolds() const {
    if (m_blockGrid.size() != blocks.count)
        return false;
    for (const BlockBody* block = blocks.head; block; block = block->next) {
        const BlockGridSlot& slot = block->gridSlot;
        if (slot.grid != &m_blockGrid || !(slot.x == block->position.x) ||
            !(slot.z == block->position.z) || slot.footprint != BlockGrid::footprintOf(*block) ||
            !(slot.headingCos == block->headingCos && slot.headingSin == block->headingSin) ||
            vec3Length(block->velocity) > m_blockSpeedBound)
            return false;
        if (block->next && !(slot.order < block->next->gridSlot.order))
            return false;
    }
    // Goes backwards through the index in step with the live list: a missing or misplaced entry
    // fails inside the loop, a leftover one at the final return.
    auto typed = m_breakableTyped.rbegin();
    for (const BlockBody* block = blocks.head; block; block = block->next) {
        if (!block->breakable || !block->blockType)
            continue;
        if (typed == m_breakableTyped.rend() || *typed != block)
            return false;
        ++typed;
    }
    return typed == m_breakableTyped.rend();
}

bool PlayField::sweepPlanes(const Sphere& sphere, const Vec3& move) {
    bool any = false;
    // The call stands left of || so that it runs for each plane. The other way round, the first
    // hit would stop the tests and a nearer plane could be missed.
    for (const BoundaryPlane* plane = boundaryPlanes; plane; plane = plane->next)
        any = sweepSpherePlaneNearest(*plane, sphere, move) || any;
    return any;
}

void PlayField::drawSolid() const {
    if (PlayDrawing* drawing = playSeams().drawing)
        drawing->drawSolid(*this);
}

void PlayField::drawShadows() const {
    if (PlayDrawing* drawing = playSeams().drawing)
        drawing->drawShadows(*this);
}

void PlayField::drawEffects() const {
    if (PlayDrawing* drawing = playSeams().drawing)
        drawing->drawEffects(*this);
}

// Runs the drawing seam's face-line pass; the field itself is handed over as const.
void PlayField::refreshBlockFaces() const {
    if (PlayDrawing* drawing = playSeams().drawing)
        drawing->drawFaceLines(*this);
}

// Bats are deleted here through BlockBody pointers as well, which requires a virtual destructor in
// BlockBody.
void PlayField::deleteList(BodyList<BlockBody>& list) {
    while (BlockBody* block = list.head) {
        list.unlink(block);
        delete block;
    }
}

void PlayField::clear() {
    while (Ball* ball = balls.head)
        removeBall(ball, true);
    deleteList(bats);
    // The grid and the typed index hold plain pointers to the blocks, so they are emptied before
    // the blocks are deleted.
    m_blockGrid.clear();
    m_breakableTyped.clear();
    m_nextBlockOrder = 0;
    m_blockSpeedBound = 0.0f;
    deleteList(blocks);
    deleteList(dyingBlocks);
    while (BoundaryPlane* plane = boundaryPlanes) {
        boundaryPlanes = plane->next;
        delete plane;
    }
    while (PowerUpCapsule* capsule = capsules.head)
        deleteCapsule(capsule);
    huts.clear();
    for (auto& runner : railCarRunners)
        runner->releaseBlocks();
    railCarRunners.clear();
    breakableCount = 0;
    blockCount = 0;
    ballCount = 0;
    debrisParticles.clear();
    ringParticles.clear();
    streakParticles.clear();
    explosionParticles.clear();
    fireParticles.clear();
    scorePopups.clear();
    if (PlayEffects* effects = playSeams().effects)
        effects->deleteAllEffects();
    std::fill(gBlockSupportTable.begin(), gBlockSupportTable.end(), nullptr);
    gBat = nullptr;
}

void PlayField::addHutBody(Hut& hut, HutBodyKind kind, const Vec3& position, const Vec3& size,
                           float heading) {
    const PlayCatalogue* catalogue = playCatalogue();
    // Block type 1 supplies the hull when the catalogue has it; otherwise a box is built on the
    // spot, so huts get their bodies even without a catalogue.
    const PlayBlockType* box = catalogue ? catalogue->blockTypeById(1) : nullptr;
    std::unique_ptr<BlockBody> body;
    if (box && box->hull)
        body = placeBlockBody(*box->hull, size.x, size.y, size.z, heading, false);
    else
        body = placeBlockBody(*buildBoxHull(), size.x, size.y, size.z, heading, false);
    body->position = position;
    body->restHeight = position.y;
    body->setHeading(heading);
    body->doorwayHut = &hut;
    // Must be settled before addBlock, which reads breakable once to count the body; a solid part
    // therefore never adds to the blocks left to break.
    if (kind == HutBodyKind::Solid) {
        body->material = catalogue ? catalogue->blockMaterialById(1) : nullptr;
        body->breakable = false;
    }
    addBlock(std::move(body));
}

void PlayField::lowerBlocksLeft() {
    // Only the counter moves; unlike destroyBlock, no block leaves the live list.
    --breakableCount;
}

void PlayField::playDoorSound() {
    playGameSound(GameSound::Door, 1.0f, 1.0f);
}

std::unique_ptr<HutDoorwayEffect> PlayField::startDoorwayEffects(const Vec3& position,
                                                                 const Vec3& facing) {
    PlayEffects* effects = playSeams().effects;
    // Without effects the result is null, so the caller must be ready for a hut that has no
    // doorway effect.
    if (!effects)
        return nullptr;
    auto doorway = effects->startDoorway(position, facing, 2.0f);
    effects->startRingFlash(position, 1.0f);
    return doorway;
}

void PlayField::addSpark(int list, const Vec3& position, const Vec3& velocity, float size,
                         float lifetime, ColorRGBA colour) {
    Particle p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.life = lifetime;
    p.colour = colour;
    (list == 1 ? fireParticles : explosionParticles).add(p);
}

int BlockBody::onHit(bool breaking, Ball* ball) {
    // A body without a block type takes no part in scoring, sounds or breaking.
    if (!blockType)
        return 0;
    const PlaySeams& seams = playSeams();
    // A bumper pays its 100 on each hit, breaking or not; if the hit also breaks it, destroyBlock
    // adds its own score on top.
    if (isBumper()) {
        playAddScore(100);
        const float ox = random01() * 0.5f - 0.25f;
        const float oy = random01() * 0.5f + 0.5f;
        if (gPlayField)
            showPopup(*gPlayField, 100, 0xFFFF00FFu,
                      Vec3{position.x + ox, position.y + oy, position.z + halfDepth}, 0.03f);
        flashTimer = 250;
        flashClock = 0;
        if (seams.effects)
            seams.effects->startRingFlash(Vec3{position.x, position.y + height * 0.5f, position.z},
                                          1.0f);
        playGameSound(GameSound::Boing, 1.0f, 1.0f);
    }
    if (breaking && breakable) {
        // Told before destroyBlock, while the block is still on the live list and in the grid.
        if (seams.powerUps)
            seams.powerUps->onBreakingHit(*this, ball);
        // Afterwards this block is on the dying list but not yet deleted, so returning from its
        // own method is still valid.
        if (gPlayField)
            gPlayField->destroyBlock(this, ball, true);
    } else if (!isBumper() && gHitRecord.normal.y < 0.25f) {
        playGameSound(GameSound::Thud, 1.0f, 1.0f);
    }
    return 0;
}

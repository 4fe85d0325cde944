/*
 * Sets up a small play world in code, steps it by hand and reduces the outcome to counters, a
 * failure text or a comparable string. Elements, huts and rails only fill the level, which build
 * then carries into the field; balls, walls and the bat go straight into the field. What play asks
 * of the layers above lands in the recorder through the installed seams. Field, bat, seams and
 * catalogue are reached through globals, so only one harness may be alive at a time.
 */
#include "tools/play_harness/PlayHarness.h"

#include "core/Random.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/PowerUp.h"
#include "level/Hut.h"
#include "level/Level.h"
#include "level/LevelElement.h"
#include "level/Rail.h"
#include "tools/play_harness/TestBlockCatalogue.h"

#include <cmath>
#include <cstdio>

namespace {

// Counts its own deletion in the recorder, which therefore has to outlive it.
class RecordedDoorway : public HutDoorwayEffect {
public:
    explicit RecordedDoorway(int& ended) : m_ended(ended) {}
    ~RecordedDoorway() override { ++m_ended; }

private:
    int& m_ended;
};

// The shared count rises on construction and falls on deletion, so it is back at zero once the
// owners let go. Without a run list or place, setRunning and moveTo are accepted and dropped.
class CountedHandle : public PlayEffectHandle {
public:
    explicit CountedHandle(int& alive, std::vector<bool>* runs = nullptr, Vec3* place = nullptr)
        : m_alive(alive), m_runs(runs), m_place(place) {
        ++m_alive;
    }
    ~CountedHandle() override { --m_alive; }
    void moveTo(const Vec3& at) override {
        if (m_place)
            *m_place = at;
    }
    void setRunning(bool running) override {
        if (m_runs)
            m_runs->push_back(running);
    }

private:
    int& m_alive;
    std::vector<bool>* m_runs;
    Vec3* m_place;
};

// These globals outlast a harness, so it is called at both ends of one; otherwise a shield or a
// changed game speed would carry over into the next test.
void resetPowerUpState() {
    resetPowerUpHud();
    gLastDropTime = 0;
    gLastBreakTime = 0;
    gLastDropType = -1;
    gCatching = false;
    gShieldOn = false;
    gGameSpeed = 1.0f;
}

} // namespace

std::unique_ptr<PlayEffectHandle> RecordingPlaySeams::startCapsuleGlow(const Vec3&, ColorRGBA,
                                                                       float) {
    ++capsuleGlowsStarted;
    return std::make_unique<CountedHandle>(handlesAlive);
}

std::unique_ptr<PlayEffectHandle> RecordingPlaySeams::startShield(const Vec3&, ColorRGBA, float,
                                                                  float) {
    ++shieldsStarted;
    return std::make_unique<CountedHandle>(handlesAlive);
}

std::unique_ptr<PlayEffectHandle> RecordingPlaySeams::startCatchFan() {
    ++catchFansStarted;
    return std::make_unique<CountedHandle>(handlesAlive, &catchFanRuns, &catchFanPlace);
}

// Each assignment converts this to a different base class. The result holds bare pointers, so the
// recorder must stay alive and in place while they are installed.
PlaySeams RecordingPlaySeams::seams() {
    PlaySeams s;
    s.records = this;
    s.screens = this;
    s.sounds = this;
    s.ui = this;
    s.effects = this;
    s.powerUps = this;
    s.drawing = this;
    s.shell = this;
    return s;
}

int RecordingPlaySeams::countSounds(GameSound sound) const {
    int n = 0;
    for (const RecordedSound& s : sounds)
        n += s.sound == sound ? 1 : 0;
    return n;
}

void RecordingPlaySeams::addScore(std::int32_t points) {
    scoreValue += points;
    scoreAdds.push_back(points);
}

void RecordingPlaySeams::playSound(GameSound sound, bool loop, float volume, float pitch) {
    sounds.push_back({sound, loop, volume, pitch});
}

void RecordingPlaySeams::startBurst(const Vec3& centre, ColorRGBA colour, float size) {
    bursts.push_back({centre, colour, size});
}

void RecordingPlaySeams::startRingFlash(const Vec3& centre, float size) {
    ringFlashes.push_back({centre, size});
}

std::unique_ptr<HutDoorwayEffect> RecordingPlaySeams::startDoorway(const Vec3&, const Vec3&,
                                                                   float) {
    ++doorwaysStarted;
    return std::make_unique<RecordedDoorway>(doorwaysEnded);
}

// The ball moves before its count is tested: with stepsToLive 2 the calls return 1, 1, 0, and it
// has moved three times by then.
int DriftingBall::update(float dt) {
    ++updates;
    previousPosition = position;
    position = vec3Add(position, vec3Scaled(velocity, dt));
    if (stepsToLive < 0)
        return 1;
    return stepsToLive-- > 0 ? 1 : 0;
}

PlayHarness::PlayHarness()
    : catalogue(makeTestBlockCatalogue()), field(std::make_unique<PlayField>()),
      level(new Level()) {
    setPlayCatalogue(catalogue.get());
    setPlaySeams(seams.seams());
    gPlayField = field.get();
    gBat = nullptr;
    resetPowerUpState();
    resetRand15();
}

PlayHarness::~PlayHarness() {
    // The field is emptied and the shield dropped while the seams are still installed, so whatever
    // that reports still reaches the recorder. The global pointer is cleared before the field is
    // deleted, so it is not left on a dead one.
    field->clear();
    setShield(false);
    resetPowerUpState();
    gPlayField = nullptr;
    field.reset();
    setPlaySeams(PlaySeams{});
    setPlayCatalogue(nullptr);
    level.reset();
}

LevelElement* PlayHarness::addElement(const ElementSpec& spec) {
    std::unique_ptr<LevelElement> e(new LevelElement());
    e->type = spec.type;
    e->material = spec.material;
    e->position = spec.position;
    e->nx = std::int16_t(spec.nx);
    e->ny = std::int16_t(spec.ny);
    e->nz = std::int16_t(spec.nz);
    e->brickSize = spec.brickSize;
    e->extent = spec.extent;
    // Only three zeros ask for the default; one component set leaves the others at zero. Counts 4,
    // 2, 1 with bricks of 1 x 0.5 x 1 give 4 x 1 x 1.
    if (spec.extent.x == 0.0f && spec.extent.y == 0.0f && spec.extent.z == 0.0f)
        e->extent = Vec3{float(spec.nx) * spec.brickSize.x, float(spec.ny) * spec.brickSize.y,
                         float(spec.nz) * spec.brickSize.z};
    e->setHeading(spec.heading);
    e->rowBase = spec.rowBase;
    e->tint = spec.tint;
    e->hutLink = spec.hutLink;
    // The id is read now, so the supporting element must already have it.
    e->link = spec.standsOn ? spec.standsOn->id : 0;
    LevelElement* raw = e.get();
    level->append(std::move(e));
    return raw;
}

Hut* PlayHarness::addHut(const Vec3& position, const std::vector<Vec3>& points,
                         std::uint8_t endKind) {
    std::unique_ptr<Hut> hut(new Hut());
    hut->position = position;
    for (const Vec3& p : points)
        hut->path.insert(hut->path.count, p);
    hut->endKind = endKind;
    Hut* raw = hut.get();
    level->addHut(std::move(hut));
    return raw;
}

Rail* PlayHarness::addRail(const Vec3& position, const std::vector<Vec3>& points,
                           LevelElement* carried) {
    std::unique_ptr<Rail> rail(new Rail());
    rail->position = position;
    for (const Vec3& p : points)
        rail->path.insert(rail->path.count, p);
    // This becomes car 0, which the element is attached to; with a null element the car stays
    // empty.
    rail->addCar();
    if (carried)
        rail->attachToCar(0, carried);
    Rail* raw = rail.get();
    level->addRail(std::move(rail));
    return raw;
}

BuildReport PlayHarness::build() {
    return buildWorldFromLevel(*field, level.get());
}

int PlayHarness::liveBreakableTypedBlocks() const {
    int n = 0;
    for (const BlockBody* b = field->blocks.head; b; b = b->next)
        n += b->breakable && b->blockType ? 1 : 0;
    return n;
}

// Balls and breakable blocks are recounted by walking their lists, so a stored total that has
// drifted shows up.
std::string PlayHarness::invariantFailure() const {
    auto finite = [](const Vec3& v) {
        // Infinities fail here as well as NaN, so a runaway velocity is caught too.
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    int balls = 0;
    for (const Ball* b = field->balls.head; b; b = b->next) {
        ++balls;
        if (!finite(b->position) || !finite(b->velocity))
            return "a ball position or velocity is not a number";
    }
    if (balls != field->ballCount)
        return "ballCount " + std::to_string(field->ballCount) + " but " + std::to_string(balls) +
               " balls listed";
    if (field->breakableCount != liveBreakableTypedBlocks())
        return "breakableCount " + std::to_string(field->breakableCount) + " but " +
               std::to_string(liveBreakableTypedBlocks()) + " breakable typed blocks live";
    for (const BlockBody* b = field->blocks.head; b; b = b->next)
        if (!finite(b->position))
            return "a block position is not a number";
    // A lower bound, not an equality: 5 live and 2 dying blocks need at least 7, and more passes.
    if (field->blockCount < field->blocks.count + field->dyingBlocks.count)
        return "blockCount below the live and dying blocks";
    const ParticleList* lists[] = {&field->debrisParticles, &field->ringParticles,
                                   &field->streakParticles, &field->explosionParticles,
                                   &field->fireParticles};
    for (const ParticleList* list : lists)
        if (list->count() > list->capacity())
            return "a particle list over capacity";
    return {};
}

// A snapshot, so a test can break blocks while going through it without following a changed next
// pointer. Each pointer is good only while the field keeps that block.
std::vector<BlockBody*> PlayHarness::liveBlocks() const {
    std::vector<BlockBody*> out;
    for (BlockBody* b = field->blocks.head; b; b = b->next)
        out.push_back(b);
    return out;
}

DriftingBall* PlayHarness::addBall(const Vec3& position, const Vec3& velocity, bool projectile) {
    auto ball = std::make_unique<DriftingBall>(0.25f, projectile);
    ball->position = position;
    ball->velocity = velocity;
    DriftingBall* raw = ball.get();
    field->addBall(std::move(ball));
    return raw;
}

Ball* PlayHarness::addRealBall(const Vec3& position, const Vec3& velocity) {
    auto ball = std::make_unique<Ball>(kBallRadius);
    ball->position = position;
    ball->velocity = velocity;
    return field->addBall(std::move(ball));
}

void PlayHarness::addWalls() {
    // Each row is a normal and an offset, with the play side where dot(normal, point) is at least
    // the offset: the second row reads -y >= -10, so y <= 10. Together they bound x to -8..8, y to
    // 0..10 and z to at most 8. The side towards negative z stays open, where addBat puts the bat.
    const BoundaryPlane planes[5] = {{Vec3{0, 1, 0}, 0.0f},
                                     {Vec3{0, -1, 0}, -10.0f},
                                     {Vec3{1, 0, 0}, -8.0f},
                                     {Vec3{-1, 0, 0}, -8.0f},
                                     {Vec3{0, 0, -1}, -8.0f}};
    for (const BoundaryPlane& plane : planes)
        field->addBoundaryPlane(plane);
}

Bat* PlayHarness::addBat(float x) {
    auto bat = std::make_unique<Bat>(2.0f);
    bat->position = Vec3{x, -0.2f, -8.5f};
    Bat* raw = bat.get();
    field->addBat(std::move(bat));
    gBat = raw;
    // Needed before the first step, which updates the field ahead of the bat and would otherwise
    // meet a bat not yet placed.
    raw->update(0.0f);
    raw->placeForFrame();
    return raw;
}

void PlayHarness::step(float dt) {
    // Used again after the field update, so the bat must survive that update.
    Bat* bat = fieldBat(*field);
    if (bat && lastBallLost(*field, *bat))
        bat->resetPowerUps();
    // The clock still runs at 0 lives and stands still below that.
    if (seams.livesValue >= 0)
        seams.levelClock += dt;
    field->update(dt);
    tickPowerUpHud(dt);
    if (bat) {
        bat->update(dt);
        bat->placeForFrame();
    }
}

// Lists are written in their own order, so the same balls in another order give another digest.
// Blocks enter only through breakableCount.
std::string PlayHarness::digest() const {
    std::string out;
    char buffer[160];
    auto add = [&](const Vec3& v) {
        // Six hexadecimal digits hold the 23 fraction bits of a float, so finite values differing
        // in a single bit print differently, where rounded decimals could hide it; 0.25 prints as
        // 0x1.000000p-2.
        std::snprintf(buffer, sizeof buffer, "%.6a,%.6a,%.6a;", double(v.x), double(v.y),
                      double(v.z));
        out += buffer;
    };
    for (const Ball* b = field->balls.head; b; b = b->next) {
        add(b->position);
        add(b->velocity);
        std::snprintf(buffer, sizeof buffer, "r%.6a c%d m%d k%d;", double(b->radius), b->combo,
                      int(b->mode), b->stuckCount);
        out += buffer;
    }
    if (const Bat* bat = fieldBat(*field)) {
        add(bat->position);
        std::snprintf(buffer, sizeof buffer, "L%d t%.6a h%d;", int(bat->lostBall),
                      double(bat->burnTimer), bat->heldCount);
        out += buffer;
    }
    for (const PowerUpCapsule* c = field->capsules.head; c; c = c->next)
        add(c->position);
    std::snprintf(buffer, sizeof buffer, "n%d b%d s%d l%d c%d p%d,%d,%d", field->ballCount,
                  field->breakableCount, seams.scoreValue, seams.livesValue,
                  field->capsules.count, field->debrisParticles.count(),
                  field->explosionParticles.count(), field->fireParticles.count());
    out += buffer;
    return out;
}

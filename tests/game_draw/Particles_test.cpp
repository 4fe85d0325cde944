/*
 * Checks comma-grouped number text, the fixed-capacity particle and popup lists, and how particles
 * move, by filling a small list, stepping it and comparing the results. Adding an entry fills in
 * its derived fields; an update then runs down delay and life, moves what is due and removes the
 * dead in place. An index may therefore name a different particle after a step.
 */
#include "game/Particles.h"
#include "game/ScorePopup.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

std::string narrow(const char16_t* text) {
    std::string out;
    // Each unit is cut to a char, which loses nothing for the digits, commas and minus sign used
    // here; the text must end in a zero unit.
    for (; *text; ++text)
        out.push_back(char(*text));
    return out;
}

Particle particle(Vec3 position, Vec3 velocity, float life, float size = 0.2f) {
    Particle p;
    p.position = position;
    p.velocity = velocity;
    p.life = life;
    p.size = size;
    return p;
}

TEST(FormatWithCommas, GroupsOfThreeFromTheRight) {
    struct Case {
        std::int32_t value;
        const char* text;
    };
    const Case cases[] = {{0, "0"},
                          {7, "7"},
                          {999, "999"},
                          {1000, "1,000"},
                          {-1000, "-1,000"},
                          {123456, "123,456"},
                          {-1234567, "-1,234,567"},
                          {INT_MAX, "2,147,483,647"},
                          {INT_MIN, "-2,147,483,648"}};
    for (const Case& c : cases) {
        // The spare units filled with '#' make an overrun visible. INT_MIN gives the longest text,
        // 14 characters plus the terminator, and has no positive counterpart in 32 bits, so plain
        // negation would overflow.
        char16_t buffer[kCommaTextCapacity + 4];
        for (char16_t& ch : buffer)
            ch = u'#';
        const int n = formatWithCommas(buffer, c.value);
        EXPECT_EQ(narrow(buffer), c.text);
        EXPECT_EQ(n, int(std::string(c.text).size()));
        // Nothing written past the terminator: 15 units are enough for every value.
        EXPECT_EQ(buffer[kCommaTextCapacity], u'#');
    }
}

TEST(ParticleLists, AddingSetsLifeTotalAndAFullListChangesNothing) {
    ParticleList list(2, 8);
    Particle p = particle({}, {}, 1.5f);
    // A spin set by the caller is discarded: add resets it to 0.
    p.spinX = 3.0f;
    EXPECT_TRUE(list.add(p));
    EXPECT_FLOAT_EQ(list.at(0).lifeTotal, 1.5f);
    EXPECT_FLOAT_EQ(list.at(0).spinX, 0.0f);
    EXPECT_TRUE(list.add(p));
    EXPECT_FALSE(list.add(particle({9, 9, 9}, {}, 1.0f)));
    EXPECT_EQ(list.count(), 2);
    EXPECT_FLOAT_EQ(list.at(1).position.x, 0.0f);
}

TEST(ParticleLists, ADelayedParticleNeitherMovesNorFadesUntilItsDelayIsOver) {
    for (ParticleKind kind : {ParticleKind::Debris, ParticleKind::Ring, ParticleKind::Streak,
                              ParticleKind::Sprite}) {
        ParticleList list(4, 8);
        Particle p = particle({0, 5, 0}, {1, 1, 1}, 1.0f);
        p.delay = 0.5f;
        list.add(p);
        // Four steps use 0.4 of the 0.5 s delay; the three further on bring the total to 0.7 s,
        // enough for movement whichever way rounding falls.
        for (int i = 0; i < 4; ++i)
            updateParticles(list, kind, 0.1f);
        ASSERT_EQ(list.count(), 1);
        EXPECT_FLOAT_EQ(list.at(0).position.y, 5.0f);
        EXPECT_FLOAT_EQ(list.at(0).life, 1.0f);
        for (int i = 0; i < 3; ++i) // the delay runs out, then it moves
            updateParticles(list, kind, 0.1f);
        EXPECT_LT(list.at(0).life, 1.0f);
        EXPECT_NE(list.at(0).position.y, 5.0f);
    }
}

TEST(ParticleLists, RemovalReprocessesTheSwappedInParticleInTheSameStep) {
    ParticleList list(3, 8);
    list.add(particle({}, {}, 0.05f));          // dies this step
    list.add(particle({}, {}, 2.0f));
    list.add(particle({1, 0, 0}, {}, 3.0f));    // swapped into slot 0, still aged
    updateParticles(list, ParticleKind::Ring, 0.1f);
    ASSERT_EQ(list.count(), 2);
    // The last particle fills slot 0 and is aged there: 3.0 - 0.1 = 2.9. Going on to slot 1
    // straight after the swap would leave it at 3.0 for this step.
    EXPECT_FLOAT_EQ(list.at(0).life, 2.9f);
    EXPECT_FLOAT_EQ(list.at(1).life, 1.9f);
}

TEST(ParticleLists, DebrisFallsBouncesOffTheFloorAndTheSideAndBackWalls) {
    ParticleList list(4, 8);
    list.add(particle({0, 0.25f, 0}, {0, -2.0f, 0}, 10.0f, 0.2f));
    list.add(particle({7.95f, 1, 7.95f}, {2, 0, 2}, 10.0f, 0.2f));
    list.add(particle({0, 1, -7.99f}, {0, 0, -2}, 10.0f, 0.2f));
    updateParticles(list, ParticleKind::Debris, 0.1f);
    // Floor: vy = -2 - 0.5 = -2.5, y would be 0; set to the size, speed x -0.7.
    EXPECT_FLOAT_EQ(list.at(0).position.y, 0.2f);
    EXPECT_FLOAT_EQ(list.at(0).velocity.y, 1.75f);
    // Unlike the floor, a wall keeps the full speed: 7.95 + 0.2 = 8.15 is set back to 8 and 2
    // becomes -2.
    EXPECT_FLOAT_EQ(list.at(1).position.x, 8.0f);
    EXPECT_FLOAT_EQ(list.at(1).velocity.x, -2.0f);
    EXPECT_FLOAT_EQ(list.at(1).position.z, 8.0f);
    EXPECT_FLOAT_EQ(list.at(1).velocity.z, -2.0f);
    // No wall at the bat line.
    EXPECT_LT(list.at(2).position.z, -8.0f);
    EXPECT_FLOAT_EQ(list.at(1).spinX, 0.1f * -2.0f * 4.0f); // spun by the speed after the bounce

    // Resting on the floor it keeps bouncing, each landing speed scaled by -0.7.
    ParticleList resting(1, 8);
    resting.add(particle({0, 0.2f, 0}, {0, 0, 0}, 100.0f, 0.2f));
    float lastUp = 0.0f;
    int bounces = 0;
    for (int i = 0; i < 200; ++i) {
        const float before = resting.at(0).velocity.y;
        updateParticles(resting, ParticleKind::Debris, 0.016f);
        const float after = resting.at(0).velocity.y;
        const float falling = before - 5.0f * 0.016f;
        // The value of falling repeats the update's own gravity step, so a difference means that
        // the floor changed the speed. The first landing turns -0.08 into 0.056.
        if (after != falling) {
            EXPECT_LT(falling, 0.0f);
            EXPECT_FLOAT_EQ(after, falling * -0.7f);
            EXPECT_FLOAT_EQ(resting.at(0).position.y, 0.2f);
            lastUp = after;
            ++bounces;
        }
    }
    EXPECT_GT(bounces, 3);
    EXPECT_GT(lastUp, 0.0f);
}

TEST(ParticleLists, SpritesSlowDownByTheirDrag) {
    ParticleList list(1, 8);
    Particle p = particle({}, {10, 0, -4}, 1.0f);
    p.drag = 2.0f;
    list.add(p);
    updateParticles(list, ParticleKind::Sprite, 0.1f);
    // The move uses the speed from before the drag, 10 * 0.1 = 1; drag then scales the speed by 1
    // - 2 * 0.1 = 0.8, giving 8 and -3.2.
    EXPECT_FLOAT_EQ(list.at(0).position.x, 1.0f);
    EXPECT_FLOAT_EQ(list.at(0).velocity.x, 8.0f);
    EXPECT_FLOAT_EQ(list.at(0).velocity.z, -3.2f);
}

TEST(ScorePopups, TextPhaseAndLife) {
    ScorePopupList list(2);
    ScorePopup popup;
    popup.value = 12500;
    popup.velocity = Vec3{0, 1, 0};
    popup.life = 1.0f;
    ASSERT_TRUE(list.add(popup));
    ASSERT_TRUE(list.add(popup));
    EXPECT_FALSE(list.add(popup));
    EXPECT_EQ(narrow(list.at(0).text), "12,500");
    EXPECT_FLOAT_EQ(list.at(0).lifeTotal, 1.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(list.at(i).phase, 0.0f);
        EXPECT_LE(list.at(i).phase, 1.0f);
    }
    list.at(0).phase = 0.95f;
    updateScorePopups(list, 0.1f);
    // The phase wraps at 1: 0.95 + 0.1 = 1.05 becomes 0.05.
    EXPECT_NEAR(list.at(0).phase, 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(list.at(0).position.y, 0.1f);
    // With the step above this makes ten of 0.1 s, the whole life of 1 s, so both popups are
    // removed.
    for (int i = 0; i < 9; ++i)
        updateScorePopups(list, 0.1f);
    EXPECT_EQ(list.count(), 0);
}

} // namespace

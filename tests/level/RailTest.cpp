/*
 * Checks the cars of a Rail: where they stand, how they move, what they carry and how a clone
 * copies them. Car positions are measured in segments, so they depend on the path, and deleting a
 * point has to adjust them. Cars form a linked list that grows at the front, so each addCar shifts
 * the indices of the cars already there. Several expectations below look reversed for that reason.
 */
#include "LevelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Points stand one unit apart on the x axis. With n points there are n - 1 segments, so the last
// point is at car position n - 1.
std::unique_ptr<Rail> railWithPoints(int n) {
    auto rail = std::make_unique<Rail>();
    for (int i = 0; i < n; ++i)
        rail->path.insert(i, {float(i), 0.0f, 0.0f});
    return rail;
}

} // namespace

TEST(Rail, NewRailAndCars) {
    Rail empty;
    EXPECT_EQ(empty.speed, 7u);
    EXPECT_TRUE(empty.backAndForth);
    EXPECT_TRUE(empty.fixedOrientation);
    EXPECT_EQ(empty.carCount, 0);
    const auto rail = railWithPoints(3);
    RailCar* first = rail->addCar();
    // Three points make two segments, and a new car starts in the middle, at 1.0.
    EXPECT_FLOAT_EQ(first->position, 1.0f);
    EXPECT_EQ(first->direction, 0u);
    RailCar* second = rail->addCar();
    EXPECT_EQ(rail->carAt(0), second) << "new cars go to the front";
    EXPECT_EQ(rail->carAt(1), first);
    EXPECT_EQ(rail->carAt(2), nullptr);
    EXPECT_TRUE(rail->removeCar(0));
    // One car is left after the first removal, at index 0, so index 1 is refused.
    EXPECT_FALSE(rail->removeCar(1));
    EXPECT_EQ(rail->carCount, 1);
    rail->toggleLoop();
    rail->toggleRotate();
    EXPECT_FALSE(rail->backAndForth);
    EXPECT_FALSE(rail->fixedOrientation);
}

// In back-and-forth mode the position runs from -2 to 2. Crossing an end jumps to the opposite
// limit and drops the excess: 1.5 + 1.0 = 2.5 becomes -2.0, and -1.5 - 1.0 becomes 2.0. The
// direction follows the sign of the new position and not that of the amount.
TEST(Rail, MovingCarsWrapsByTravelMode) {
    struct Case {
        bool backAndForth;
        float start, amount;
        std::uint32_t startDirection;
        float position;
        std::uint32_t direction;
    };
    // Two segments.
    const Case cases[] = {
        {true, 1.0f, 0.5f, 0, 1.5f, 1},   {true, 0.5f, -1.0f, 0, -0.5f, 0},
        {true, -1.5f, -1.0f, 0, 2.0f, 1}, {true, 1.5f, 1.0f, 0, -2.0f, 0},
        {false, 1.5f, 1.0f, 0, 0.5f, 1},  {false, 0.5f, -1.0f, 1, 1.5f, 0},
        {false, 1.0f, 0.5f, 1, 1.5f, 1},
    };
    // In loop mode the excess is kept: 1.5 + 1.0 = 2.5 becomes 0.5, and 0.5 - 1.0 = -0.5 becomes
    // 1.5. Here the direction follows the sign of the amount.
    for (const Case& c : cases) {
        auto rail = railWithPoints(3);
        rail->backAndForth = c.backAndForth;
        RailCar* car = rail->addCar();
        car->position = c.start;
        car->direction = c.startDirection;
        rail->moveCar(0, c.amount);
        EXPECT_FLOAT_EQ(car->position, c.position) << c.start << " + " << c.amount;
        EXPECT_EQ(car->direction, c.direction) << c.start << " + " << c.amount;
    }
}

TEST(Rail, DeletingAPointMovesTheCarsBack) {
    auto two = railWithPoints(2);
    two->addCar()->position = 0.5f;
    // Two points are the minimum, so the deletion is refused, the index comes back unchanged and
    // the car stays put.
    EXPECT_EQ(two->deletePoint(1), 1);
    EXPECT_FLOAT_EQ(two->cars->position, 0.5f);

    auto four = railWithPoints(4);
    four->addCar()->position = 2.5f;
    four->addCar()->position = 0.5f;
    four->addCar()->position = 3.0f;
    EXPECT_EQ(four->deletePoint(1), 0);
    // The car added first now has index 2. It stood beyond the deleted point, so it moves back one
    // segment from 2.5 to 1.5, while the car at 0.5 stood before that point and stays.
    EXPECT_FLOAT_EQ(four->carAt(2)->position, 1.5f);
    EXPECT_FLOAT_EQ(four->carAt(1)->position, 0.5f);
    EXPECT_FLOAT_EQ(four->carAt(0)->position, 2.0f) << "clamped to the last point";
}

TEST(Rail, CarriedElementsAttachOnceAndDetachEverywhere) {
    auto rail = railWithPoints(2);
    rail->addCar();
    rail->addCar();
    LevelElement a;
    LevelElement b;
    EXPECT_TRUE(rail->attachToCar(1, &a));
    // Attaching the same element again succeeds but adds no second entry, as the carried count of
    // 1 shows below.
    EXPECT_TRUE(rail->attachToCar(1, &a));
    EXPECT_TRUE(rail->attachToCar(0, &a));
    EXPECT_TRUE(rail->attachToCar(0, &b));
    EXPECT_FALSE(rail->attachToCar(2, &b));
    EXPECT_EQ(rail->carAt(1)->carriedCount(), 1);
    // The result counts from 1, with 0 meaning that no car carries the element. Here a is on both
    // cars and the front one is reported.
    EXPECT_EQ(rail->carIndexOf(&a), 1);
    EXPECT_EQ(rail->carIndexOf(&b), 1);
    rail->detachElement(&a);
    EXPECT_EQ(rail->carIndexOf(&a), 0);
    EXPECT_EQ(rail->carIndexOf(&b), 1);
}

// A clone finds its carried elements by their place in the source level and takes those at the
// same place in the target, so both levels are given the same layout. elementAt and groupAt count
// from 1.
TEST(Rail, CloneReversesCarsAndMapsByPosition) {
    Level source;
    Level target;
    for (int i = 0; i < 2; ++i) {
        source.append(std::unique_ptr<LevelElement>(new LevelElement()));
        target.append(std::unique_ptr<LevelElement>(new LevelElement()));
    }
    source.append(std::make_unique<ElementGroup>());
    target.append(std::make_unique<ElementGroup>());
    auto rail = railWithPoints(3);
    rail->speed = 3;
    rail->addCar()->position = 0.25f;
    rail->addCar()->position = 1.75f;
    rail->attachToCar(0, source.elementAt(1));
    rail->attachToCar(0, source.elementAt(2));
    rail->attachToCar(0, source.groupAt(1));
    const std::unique_ptr<Rail> copy = rail->clone(source, target);
    EXPECT_EQ(copy->speed, 3u);
    EXPECT_EQ(copy->path.count, 3);
    // Has to be an ASSERT, because carAt(1) is dereferenced below and is null when there is no
    // such car.
    ASSERT_EQ(copy->carCount, 2);
    EXPECT_FLOAT_EQ(copy->carAt(0)->position, 0.25f);
    // The source car at index 0, with position 1.75 and all three references, is at index 1 in the
    // copy.
    const RailCar& moved = *copy->carAt(1);
    ASSERT_EQ(moved.carriedCount(), 3);
    EXPECT_EQ(moved.carried->element, target.groupAt(1)) << "references pushed to the front";
    EXPECT_EQ(moved.carried->next->element, target.elementAt(2));
    EXPECT_EQ(moved.carried->next->next->element, target.elementAt(1));
}

/*
 * Keeps a rail's cars in a linked list, each with its own list of references to level elements,
 * and edits both. Deleting a rail frees its cars and deleting a car frees its references, while
 * the elements stay untouched. Cars are addressed by list position, and new ones go to the front,
 * so adding a car shifts the indices of the others. Car positions count in path segments, which is
 * why deleting a point also adjusts the cars.
 */
#include "level/Rail.h"

#include "level/Level.h"
#include "level/RailCarRunner.h"

#include <algorithm>

TW_DEFINE_POOLED_RECORD(CarriedElementRef, 128)
TW_DEFINE_POOLED_RECORD(RailCar, 128)
TW_DEFINE_POOLED_RECORD(Rail, 32)

// Cars.

RailCar::~RailCar() {
    while (carried) {
        // next is read before the delete because the free list writes its own link into the
        // returned block.
        CarriedElementRef* following = carried->next;
        delete carried;
        carried = following;
    }
}

void RailCar::attach(LevelElement* element) {
    if (!element || carries(element))
        return;
    CarriedElementRef* ref = new CarriedElementRef();
    ref->element = element;
    CarriedElementRef** tail = &carried;
    while (*tail)
        tail = &(*tail)->next;
    *tail = ref;
}

bool RailCar::detach(LevelElement* element) {
    for (CarriedElementRef** link = &carried; *link; link = &(*link)->next) {
        if ((*link)->element == element) {
            CarriedElementRef* ref = *link;
            *link = ref->next;
            delete ref;
            return true;
        }
    }
    return false;
}

bool RailCar::carries(const LevelElement* element) const {
    for (const CarriedElementRef* ref = carried; ref; ref = ref->next)
        if (ref->element == element)
            return true;
    return false;
}

int RailCar::carriedCount() const {
    int n = 0;
    for (const CarriedElementRef* ref = carried; ref; ref = ref->next)
        ++n;
    return n;
}

// Rails.

Rail::~Rail() { clearCars(); }

void Rail::clearCars() {
    while (cars) {
        RailCar* following = cars->next;
        delete cars;
        cars = following;
    }
    carCount = 0;
}

std::unique_ptr<Rail> Rail::clone(const Level& sourceLevel, const Level& targetLevel) const {
    std::unique_ptr<Rail> copy(new Rail());
    copy->position = position;
    copy->path = path;
    copy->speed = speed;
    copy->backAndForth = backAndForth;
    copy->fixedOrientation = fixedOrientation;
    for (const RailCar* car = cars; car; car = car->next) {
        RailCar* newCar = new RailCar();
        newCar->direction = car->direction;
        newCar->position = car->position;
        newCar->next = copy->cars;
        copy->cars = newCar;
        ++copy->carCount;
        for (const CarriedElementRef* ref = car->carried; ref; ref = ref->next) {
            // Groups and elements are numbered in separate lists, so the index must be resolved in
            // the same kind of list it was taken from.
            LevelElement* counterpart =
                ref->element->isGroup()
                    ? static_cast<LevelElement*>(
                          targetLevel.groupAt(sourceLevel.groupIndex(ref->element)))
                    : targetLevel.elementAt(sourceLevel.elementIndex(ref->element));
            if (!counterpart || newCar->carries(counterpart))
                continue;
            CarriedElementRef* newRef = new CarriedElementRef();
            newRef->element = counterpart;
            newRef->next = newCar->carried;
            newCar->carried = newRef;
        }
    }
    return copy;
}

RailCar* Rail::addCar() {
    RailCar* car = new RailCar();
    car->position = float(path.segments) * 0.5f;
    car->next = cars;
    cars = car;
    ++carCount;
    return car;
}

bool Rail::removeCar(int i) {
    if (i < 0)
        return false;
    // link points at the pointer that leads to the car, so removing the first car updates cars
    // itself.
    RailCar** link = &cars;
    while (*link && i > 0) {
        link = &(*link)->next;
        --i;
    }
    if (!*link)
        return false;
    RailCar* car = *link;
    *link = car->next;
    delete car;
    --carCount;
    return true;
}

RailCar* Rail::carAt(int i) const {
    if (i < 0)
        return nullptr;
    RailCar* car = cars;
    while (car && i > 0) {
        car = car->next;
        --i;
    }
    return car;
}

void Rail::moveCar(int i, float amount) {
    RailCar* car = carAt(i);
    if (!car)
        return;
    const float segments = float(path.segments);
    float p = car->position + amount;
    if (backAndForth) {
        // With 4 segments the position runs from -4 to 4, and both limits stand for the last
        // point. A step past one continues at the other without moving the car elsewhere: 3.9 plus
        // 0.2 becomes -4.
        if (p < -segments)
            p = segments;
        else if (p > segments)
            p = -segments;
        car->direction = (p > 0.0f && p <= segments) ? 1u : 0u;
    } else {
        // With 4 segments, 0.5 minus 1 gives -0.5 and so 3.5. At most one path length is added or
        // taken, so a car in 0..segments stays there for amounts no larger than segments.
        if (p < 0.0f) {
            p += segments;
            car->direction ^= 1u;
        } else if (p > segments) {
            p -= segments;
            car->direction ^= 1u;
        }
    }
    car->position = p;
}

bool Rail::attachToCar(int i, LevelElement* element) {
    RailCar* car = carAt(i);
    if (!car)
        return false;
    car->attach(element);
    return true;
}

void Rail::detachElement(const LevelElement* element) {
    for (RailCar* car = cars; car; car = car->next)
        while (car->detach(const_cast<LevelElement*>(element))) {
        }
}

int Rail::carIndexOf(const LevelElement* element) const {
    // Counting starts at 1 because 0 means that no car carries the element; carAt expects one
    // less.
    int n = 1;
    for (const RailCar* car = cars; car; car = car->next, ++n)
        if (car->carries(element))
            return n;
    return 0;
}

int Rail::deletePoint(int i) {
    const int before = path.count;
    const int selected = path.deletePoint(i);
    // The count tells whether a point was removed; the returned index cannot, as it is 0 for point
    // 0 either way.
    if (path.count == before)
        return selected;
    const float segments = float(path.segments);
    for (RailCar* car = cars; car; car = car->next) {
        // Later points have moved down one index: with 5 points, deleting point 1 takes a car at
        // 3.5 to 2.5. The clamp handles a car standing on a deleted last point, 4 becoming 3, and
        // brings a negative position to 0.
        if (car->position > float(i))
            car->position -= 1.0f;
        car->position = std::clamp(car->position, 0.0f, segments);
    }
    return selected;
}

Vec3 Rail::carWorldPosition(const RailCar& car) const {
    if (path.segments < 1)
        return path.count > 0 ? vec3Add(position, path.points[0].vec()) : position;
    const float u = railCarParameter(car.position, path.segments);
    const int segment = int(u);
    // At the very end u equals segments, where no further segment begins.
    if (segment >= path.segments)
        return vec3Add(position, path.points[path.count - 1].vec());
    return vec3Add(position, path.bezierPoint(segment, u - float(segment)));
}

int Rail::pickCar(const MouseRay& ray, float* outDistance) const {
    int best = -1;
    float bestDistance = 10000.0f;
    int i = 0;
    // i also advances for cars that are skipped, so the result stays a list position that carAt
    // accepts.
    for (const RailCar* car = cars; car; car = car->next, ++i) {
        float d = 0.0f;
        if (!mouseRayDepthDistance(ray, carWorldPosition(*car), d))
            continue;
        if (d < 0.0625f && d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (outDistance)
        *outDistance = bestDistance;
    return best;
}

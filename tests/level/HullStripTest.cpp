// The strip reading of collision hulls: which triangles a strip gives, in which winding, and
// where a repeated position restarts it.
#include "level/HullStrip.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Triangle = std::array<int, 3>;

TEST(HullStrip, AlternatesTheWindingAndRestartsOnARepeatedPosition) {
    // Five distinct points; a strip names them by index.
    const Vec3 points[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}};
    struct Case {
        const char* what;
        std::vector<int> strip;
        std::vector<Triangle> triangles; // by point index, in the hull's winding
    };
    const Case cases[] = {
        {"fewer than three positions make nothing", {0, 1}, {}},
        {"one triangle as written", {0, 1, 2}, {{0, 1, 2}}},
        {"every second triangle is turned", {0, 1, 2, 3, 4}, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}},
        {"a repeat starts a new run there, keeping the count of the winding",
         {0, 1, 2, 2, 3, 4},
         {{0, 1, 2}, {2, 4, 3}}},
        {"a repeat at the start makes no triangle of its own", {0, 0, 1, 2}, {{0, 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HullStrip strip;
        std::vector<Triangle> made;
        for (const int i : c.strip) {
            if (!strip.add(points[i]))
                continue;
            Triangle t{};
            for (int k = 0; k < 3; ++k)
                for (int p = 0; p < 5; ++p)
                    if (vec3Length(vec3Sub(strip.triangle[k], points[p])) == 0.0f)
                        t[std::size_t(k)] = p;
            made.push_back(t);
        }
        EXPECT_EQ(made, c.triangles);
    }
}

} // namespace

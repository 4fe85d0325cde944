#include "level/BlockIds.h"
#include "level/Level.h"
#include "level/draw/ElementDrawing.h"
#include "level/draw/RailDrawing.h"
#include "scene/Camera.h"
#include "tools/recording_renderer/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

LevelElement* addBox(Level& level, const Vec3& at, std::uint16_t type = 1) {
    auto e = std::make_unique<LevelElement>();
    e->type = type;
    e->position = at;
    LevelElement* raw = e.get();
    level.insertByHeight(std::move(e), false);
    return raw;
}

// How many 3D lines of each (colour, width) were drawn.
std::map<std::pair<ColorRGBA, float>, int> lineCounts(const RecordingRenderer& r) {
    std::map<std::pair<ColorRGBA, float>, int> counts;
    for (const RecordedCall& call : r.callsNamed("drawLine3DWidth"))
        ++counts[{call.colours[0], call.values[6]}];
    return counts;
}

} // namespace

TEST(EditorDrawing, OutlinesMarkLinkedElementsBelowTheirAnchor) {
    RecordingRenderer renderer;
    Level level;
    LevelElement* anchor = addBox(level, {0, 1, 0});
    LevelElement* below = addBox(level, {0.5f, 0, 0}); // under the anchor's footprint
    LevelElement* beside = addBox(level, {3, 0, 0});   // lower but not under it
    LevelElement* above = addBox(level, {0, 2, 0});    // linked, but higher than its anchor
    below->link = anchor->id;
    beside->link = anchor->id;
    above->link = anchor->id;
    auto group = std::make_unique<ElementGroup>();
    group->toggleMember(addBox(level, {-4, 0, 0}), false);
    level.append(std::move(group));
    drawElementsForEditor(level, 0xFF808080u);
    const auto counts = lineCounts(renderer);
    // The four elements without a parent and the group's box; the grouped element is not
    // outlined on its own.
    EXPECT_EQ(counts.at({0xFF808080u, 1.0f}), 12 * 4 + 12);
    EXPECT_EQ(counts.at({0xFFFF0000u, 3.0f}), 12) << "only the element under its anchor";
}

TEST(EditorDrawing, HutLinksAreBlueForTheChosenHut) {
    RecordingRenderer renderer;
    Level level;
    level.addHut(std::make_unique<Hut>());
    level.addHut(std::make_unique<Hut>());
    addBox(level, {0, 0, 0}, kRailTargetType)->hutLink = 2;
    addBox(level, {2, 0, 0}, kRailTargetType)->hutLink = 1;
    addBox(level, {4, 0, 0}, 1);
    drawHutLinks(level, level.hutAt(2));
    const auto counts = lineCounts(renderer);
    EXPECT_EQ(counts.at({0xFF0000FFu, 1.0f}), 12);
    EXPECT_EQ(counts.at({0xFF00FF00u, 1.0f}), 12);
    EXPECT_EQ(counts.size(), 2u) << "the plain element is not drawn";
    EXPECT_EQ(renderer.countOf("disableLighting"), 2);
    EXPECT_EQ(renderer.countOf("enableLighting"), 2);
}

TEST(EditorDrawing, RailTrackIsDashedBySpeed) {
    for (std::uint32_t speed : {0u, 7u, 14u}) {
        RecordingRenderer renderer;
        Rail rail;
        rail.speed = speed;
        rail.path.insert(0, {0, 0, 0});
        rail.path.insert(1, {6, 0, 0});
        for (int i = 0; i < 2; ++i) {
            rail.path.points[i].heading = 90;
            rail.path.points[i].tangent = 0;
        }
        drawRailPath(rail, 0xFFFFFFFFu);
        // Dashes and gaps of (speed + 1) / 15 alternate from the start of the track.
        const float dash = float(speed + 1) / 15.0f;
        float drawn = 0.0f;
        for (const RecordedCall& call : renderer.callsNamed("drawLine3DWidth")) {
            const float x0 = call.values[0];
            const float x1 = call.values[3];
            drawn += x1 - x0;
            // Each piece lies inside a dash, never in a gap.
            const float middle = (x0 + x1) * 0.5f;
            EXPECT_EQ(int(std::floor(middle / dash)) % 2, 0) << speed << " at " << middle;
        }
        const float periods = 6.0f / (2.0f * dash);
        const float whole = std::floor(periods);
        const float expected = whole * dash + std::fmin(dash, 6.0f - whole * 2.0f * dash);
        EXPECT_NEAR(drawn, expected, 1e-3f) << speed;
    }
}

// A track whose points lie far out (as a level file may put them) is drawn in time bounded by
// its points, with finite coordinates only; counting dashes along it used to take for ever.
TEST(EditorDrawing, FarOutRailPointsDrawInBoundedTime) {
    for (const float far : {1e4f, 1e7f, 1e30f, 3e38f}) {
        RecordingRenderer renderer;
        Rail rail;
        rail.speed = 0;
        for (int i = 0; i < PathPointList::kMaxPoints; ++i) {
            rail.path.insert(i, {i % 2 ? far : -far, 0, float(i)});
            rail.path.points[i].tangent = 255;
        }
        ASSERT_EQ(rail.path.count, PathPointList::kMaxPoints);
        drawRailPath(rail, 0xFFFFFFFFu);
        const std::vector<RecordedCall> lines = renderer.callsNamed("drawLine3DWidth");
        if (far < 1e19f) { // beyond, the length of a piece overflows and it is left out
            EXPECT_GT(lines.size(), 0u) << far;
        }
        // At most 2049 pieces for each eighth of the 31 segments.
        EXPECT_LE(lines.size(), std::size_t(31 * 8 * 2049)) << far;
        for (const RecordedCall& call : lines)
            for (int v = 0; v < 6; ++v)
                ASSERT_TRUE(std::isfinite(call.values[std::size_t(v)])) << far;
    }
}

TEST(EditorDrawing, RailEndSymbolsShowTheCarryMode) {
    Ref<Camera> camera(new Camera);
    for (bool fixed : {true, false}) {
        RecordingRenderer renderer;
        Rail rail;
        rail.fixedOrientation = fixed;
        rail.path.insert(0, {0, 0, 0});
        rail.path.insert(1, {4, 0, 0});
        rail.addCar();
        drawRail(rail, 0xFFFFFFFFu, 0, *camera);
        const auto counts = lineCounts(renderer);
        const ColorRGBA symbol = fixed ? 0xFF00FF00u : 0xFFFF0000u;
        // Two ends, each a stem and a bar (the rail turns its cars round).
        EXPECT_EQ(counts.at({symbol, 2.0f}), 4) << fixed;
        rail.toggleLoop();
        renderer.clearCalls();
        drawRail(rail, 0xFFFFFFFFu, 0, *camera);
        EXPECT_EQ(lineCounts(renderer).at({symbol, 2.0f}), 6) << "a stem and an arrow head";
    }
}

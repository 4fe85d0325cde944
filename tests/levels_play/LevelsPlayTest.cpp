// Every level of the ten built-in level sets, played headless through the real play screen by
// the attract demo's autopilot until no breakable block is left. Bricks collide with the hulls
// of the data's own block shapes. A level that is not finished within its bound of simulated
// time fails by name; the figures of every level (simulated minutes, bricks, balls lost) are
// printed.
#include "core/Stream.h"
#include "game/Bat.h"
#include "game/BlockBody.h"
#include "game/PlayCatalogue.h"
#include "level/LevelSet.h"
#include "level/draw/BlockCatalogue.h"
#include "render/GLRenderer.h"
#include "scene/Model.h"
#include "tools/play_harness/HeadlessPlay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kDataDir = std::string(TW_BINARY_DIR) + "/data";

// Simulated time a level may take before it counts as one that cannot be finished.
constexpr long kStepsPerMinute = 60 * 1000 / 16;
constexpr long kMaxMinutes = 15;
// Lives enough that no level ends for want of them; the figures count the balls lost.
constexpr std::int32_t kLives = 100000;

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// The play catalogue of the game: every block type with the hull its shape gives (the shapes of
// models/themes.gd) and the built-in materials with their breakable flags and kinds.
std::unique_ptr<HullCatalogue> loadPlayCatalogue(std::string& error) {
    GLRenderer renderer{800, 600}; // model files read into vertex buffers; no device needed
    const std::vector<std::uint8_t> bytes = readFile(kDataDir + "/models/themes.gd");
    Model themes;
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    if (bytes.empty() || !themes.read(stream)) {
        error = "models/themes.gd is missing or does not read";
        return nullptr;
    }
    BlockCatalogueAssets assets;
    assets.shapeMesh = [&themes](std::uint16_t id) { return themes.findExport(id, false); };
    assets.blockTextures.assign(kBlockTextureCount, nullptr);
    BlockCatalogue blocks;
    if (!blocks.build(assets, error))
        return nullptr;
    auto hulls = std::make_unique<HullCatalogue>();
    for (const BlockHullSource& s : blocks.hullSources())
        hulls->addBlockType(s.id, s.sizeClass, s.shapeCode, s.meshTriangles, s.hullTriangles,
                            s.radialNormals);
    for (int i = 0; i < blocks.materialCount(); ++i) {
        const BlockMaterial& m = blocks.materialAt(i);
        PlayBlockMaterial material;
        material.id = std::uint16_t(m.id);
        material.breakable = m.breakable;
        material.materialKind = m.materialKind;
        hulls->addMaterial(material);
    }
    blocks.free();
    return hulls;
}

struct LevelRun {
    bool finished = false;
    long steps = 0;
    int breakableAtStart = 0;
    int ballsLost = 0;
    std::string invariant; // the first broken play invariant, if any
    std::string leftOver;  // where the breakable blocks stand that were never broken
};

// One level in the attract demo: the screen steers the bat after the lowest ball and launches
// by itself; lost balls cost lives (the play screen is the requested screen, not the front end).
LevelRun playLevel(const Level& source, const HullCatalogue& catalogue) {
    LevelRun run;
    HeadlessPlay p;
    setPlayCatalogue(&catalogue);
    p.harness.level = source.clone();
    p.start(PlayMode::WorldGame, kLives, true, kPlayScreenId);
    run.breakableAtStart = p.harness.field->breakableCount;
    bool wasLost = false;
    for (long step = 0; step < kMaxMinutes * kStepsPerMinute; ++step) {
        p.step();
        if (run.invariant.empty())
            run.invariant = p.invariantFailure();
        const bool lost = gBat && gBat->lostBall;
        if (lost && !wasLost)
            ++run.ballsLost;
        wasLost = lost;
        if (p.harness.field->breakableCount == 0) {
            run.finished = true;
            run.steps = step + 1;
            break;
        }
    }
    if (!run.finished) {
        run.steps = p.steps();
        for (const BlockBody* b : p.harness.liveBlocks()) {
            if (!b->breakable || !b->blockType)
                continue;
            char text[96];
            std::snprintf(text, sizeof text, " type %u at (%.2f, %.2f, %.2f)", unsigned(b->typeId()),
                          double(b->position.x), double(b->position.y), double(b->position.z));
            run.leftOver += text;
        }
    }
    return run;
}

std::string narrow(const WideString& text) {
    std::string out;
    for (const char16_t c : text.view())
        out.push_back(char(c & 0xFF));
    return out;
}

class BuiltInLevelSet : public ::testing::TestWithParam<const char*> {};

TEST_P(BuiltInLevelSet, EveryLevelIsFinishedByTheAutopilot) {
    const std::string path = kDataDir + "/world_map/_" + GetParam() + ".plb";
    LevelSet set;
    ASSERT_TRUE(set.loadFile(path.c_str())) << path;
    std::string error;
    const std::unique_ptr<HullCatalogue> catalogue = loadPlayCatalogue(error);
    ASSERT_NE(catalogue, nullptr) << error;
    std::printf("%-10s slot  minutes  bricks  lost  name\n", GetParam());
    for (int slot = 0; slot < LevelSet::kSlotCount; ++slot) {
        const Level* level = set.levelAt(slot);
        if (!level)
            continue;
        const LevelRun run = playLevel(*level, *catalogue);
        const std::string name = narrow(level->name);
        std::printf("%-10s %4d  %7.2f  %6d  %4d  %s%s\n", GetParam(), slot,
                    double(run.steps) / double(kStepsPerMinute), run.breakableAtStart,
                    run.ballsLost, name.c_str(), run.finished ? "" : "  (not finished)");
        EXPECT_GT(run.breakableAtStart, 0) << "slot " << slot << " \"" << name << "\"";
        EXPECT_TRUE(run.finished) << GetParam() << " slot " << slot << " \"" << name
                                  << "\" is not finished within " << kMaxMinutes
                                  << " simulated minutes; left:" << run.leftOver;
        EXPECT_EQ(run.invariant, "") << GetParam() << " slot " << slot << " \"" << name << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, BuiltInLevelSet,
                         ::testing::Values("Sideshow", "Western", "Oriental", "Space", "Dino",
                                           "Egypt", "Ghost", "Medieval", "Sea", "Cup"),
                         [](const ::testing::TestParamInfo<const char*>& set) {
                             return std::string(set.param);
                         });

} // namespace

/*
 * Checks the text dump of a level set and the rules that a built-in set has to meet. goodWorld
 * builds a set that passes, and a table of small edits then breaks it in one way after another;
 * each edited set goes through checkBuiltInLevelSet and the returned messages are searched for the
 * expected words. The edits rely on how goodWorld fills its slots, so moving its huts, rails or
 * bricks means changing the table as well. The final set is checked separately, under bank -1 and
 * its own rules.
 */
#include "LevelTestSupport.h"

#include "level/LevelSetText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::unique_ptr<LevelElement> brick(std::uint16_t type, std::uint16_t material, float x, float z) {
    // The fields not set here keep their defaults, so this is a single brick resting on the floor
    // at y = 0.
    std::unique_ptr<LevelElement> e(new LevelElement());
    e->type = type;
    e->material = material;
    e->position = {x, 0.0f, z};
    return e;
}

// A world set of bank 1 (theme 5, backdrop 4) that meets every rule: slots 0-9, a breakable
// brick and a preview in each, huts locked by Rail Targets in two levels and carrying rails in
// two.
std::unique_ptr<LevelSet> goodWorld() {
    auto set = std::make_unique<LevelSet>();
    for (int slot = 0; slot < 10; ++slot) {
        auto level = std::make_unique<Level>();
        level->setTheme(5);
        level->setBackdrop(4);
        level->setName(u"Level");
        level->preview.width = 2;
        level->preview.height = 2;
        level->preview.pixels = std::make_unique<std::uint32_t[]>(4);
        // Appended first, so this brick is level->elements, the head of the list, which the edits
        // below reach through that pointer.
        level->append(brick(1, 4, 0.0f, 0.0f));
        // Two levels with huts and two with rails is the least the check accepts: taking one away
        // from either pair is enough to raise a complaint below.
        if (slot < 2) {
            auto hut = std::make_unique<Hut>();
            hut->path.insert(0, {0.0f, 0.0f, 0.0f});
            hut->path.insert(1, {0.0f, 1.0f, 2.0f});
            level->addHut(std::move(hut));
            auto target = brick(kRailTargetType, 0, 3.0f, 3.0f);
            // Links count from 1, with 0 for no hut. This one names the only hut of the level, so
            // a link of 2 points at nothing.
            target->hutLink = 1;
            level->append(std::move(target));
        } else if (slot < 4) {
            auto rail = std::make_unique<Rail>();
            rail->path.insert(0, {-2.0f, 1.0f, 0.0f});
            rail->path.insert(1, {2.0f, 1.0f, 0.0f});
            rail->addCar();
            // A rail has to carry something to count. The brick is hooked on while rail still owns
            // the object, since addRail takes it over.
            rail->attachToCar(0, level->elements);
            level->addRail(std::move(rail));
        }
        set->setLevelAt(slot, std::move(level));
    }
    return set;
}

// Looks for the text anywhere within a message, so a case can leave out parts such as an element's
// number.
bool mentions(const std::vector<std::string>& problems, const std::string& text) {
    return std::any_of(problems.begin(), problems.end(), [&text](const std::string& p) {
        return p.find(text) != std::string::npos;
    });
}

} // namespace

TEST(LevelSetText, DumpShowsEveryPartOfTheFixture) {
    const std::string text = levelSetText(*makeFixtureSet());
    // The pieces are looked for one by one, so neither their order nor the lines between them are
    // checked. Labels such as e1, g1 and h1 tie the lines together: a car that carries e4,g2
    // refers to an element and a group.
    for (const char* line : {
             "set \"Fixture Set\"\n",
             "level 2 \"Every Chunk\" id=0x00000000\n",
             "  theme 5\n",
             "  backdrop 4\n",
             "  preview 5x3\n",
             "  block e1 type=1 material=4 \"crate_wood\" n=2x1x1 size=1,1,1 extent=3,1,1 "
             "at=0,0,2 heading=30 tint=FF80C0FF group=g1\n",
             "  block e2 type=0x9001 material=0 n=1x1x1 size=1,1,1 extent=1,1,1 at=3,0,4 hut=h1\n",
             " rowbase=0.25 link=e1 group=g1\n",
             " floating\n",
             " group=g1 members=e5\n",
             "  hut h1 at=-5,0,4 colours=FFFFFFFF,FFFFC040 end=2\n",
             "    point 3,3,3 heading=",
             "  rail r1 at=0,2,0 speed=9 mode=bounce carry=fixed\n",
             "    car pos=-0.75 dir=fwd carries=e4,g2\n",
             "  rail r2 at=1,3,-1 speed=15 mode=wrap carry=turn\n",
             "    car pos=0.5 dir=back carries=\n",
             "level 9 \"Plain\"",
             "end\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(LevelSetText, BuiltInSetNames) {
    // The folder in front is ignored, with either kind of slash or none at all. World sets give
    // their bank number, the final set gives -1 and a file that is not built in gives -2.
    EXPECT_EQ(builtInSetBank("world_map\\_Sideshow.plb"), 0);
    EXPECT_EQ(builtInSetBank("build/data/world_map/_SEA.plb"), 8);
    EXPECT_EQ(builtInSetBank("_Medieval.plb"), 7);
    EXPECT_EQ(builtInSetBank("_Cup.plb"), -1);
    EXPECT_EQ(builtInSetBank("mine.plb"), -2);
}

TEST(LevelSetText, CheckFindsEveryBrokenRule) {
    // The unedited set must pass, or a message found below might not come from the edit.
    EXPECT_TRUE(checkBuiltInLevelSet(*goodWorld(), 1).empty());

    struct Case {
        const char* broken;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*edit)(LevelSet&);
        const char* message;
    };
    const Case cases[] = {
        {"missing slot", [](LevelSet& s) { s.setLevelAt(9, nullptr); }, "slot 9: empty"},
        {"slot beyond 9", [](LevelSet& s) { s.setLevelAt(12, std::make_unique<Level>()); },
         "slot 12: filled"},
        {"wrong theme", [](LevelSet& s) { s.levelAt(5)->setTheme(4); }, "slot 5: theme 4"},
        {"backdrop", [](LevelSet& s) { s.levelAt(5)->setBackdrop(9); }, "slot 5: backdrop 9"},
        {"another world's backdrop", [](LevelSet& s) { s.levelAt(5)->setBackdrop(2); },
         "slot 5: backdrop 2 is not the world's backdrop 4"},
        {"no preview", [](LevelSet& s) { s.levelAt(4)->preview.pixels.reset(); },
         "slot 4: no preview picture"},
        {"bricks packed into too small an extent",
         [](LevelSet& s) {
             LevelElement* e = s.levelAt(6)->elements;
             e->nx = 3;
             // Three bricks in a row need 3 units of x, more than the 2.5 given here.
             e->extent.x = 2.5f;
         },
         "has bricks that overlap"},
        {"two elements in one place",
         [](LevelSet& s) {
             Level& level = *s.levelAt(6);
             auto second = brick(1, 12, 0.5f, 0.5f);
             // Together with the half unit in x and z this shifts the brick by half its size along
             // every axis, so the two really intersect instead of touching.
             second->position.y = 0.5f;
             level.append(std::move(second));
         },
         "shares space with element e"},
        {"nothing breakable",
         [](LevelSet& s) {
             // This replaces the only breakable brick in the level with an unbreakable material.
             s.levelAt(6)->elements->material = 42;
         },
         "slot 6: no breakable brick"},
        {"bumpers do not break",
         [](LevelSet& s) {
             // The type decides here: a bumper does not count as breakable, whatever its material.
             s.levelAt(6)->elements->type = 0xA000;
             s.levelAt(6)->elements->material = 0;
         },
         "slot 6: no breakable brick"},
        {"outside the field",
         [](LevelSet& s) { s.levelAt(7)->elements->position.x = 7.8f; },
         "slot 7: element e"},
        {"in the bat strip",
         [](LevelSet& s) { s.levelAt(7)->elements->position.z = -5.8f; }, "bat's strip"},
        {"above the ceiling",
         [](LevelSet& s) { s.levelAt(7)->elements->position.y = 9.5f; }, "above the ceiling"},
        {"unlinked target", [](LevelSet& s) { s.levelAt(0)->elementTail->hutLink = 2; },
         "Rail Target without a hut"},
        {"hut point outside",
         [](LevelSet& s) { s.levelAt(1)->huts->position = {10.5f, 0.0f, 0.0f}; },
         "hut h1 point"},
        {"too few hut levels",
         [](LevelSet& s) { s.levelAt(1)->elementTail->hutLink = 0; }, "levels have a hut"},
        {"too few rail levels",
         [](LevelSet& s) { s.levelAt(3)->rails->detachElement(s.levelAt(3)->elements); },
         "levels have a rail"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one edit cannot leak into the next.
        const std::unique_ptr<LevelSet> set = goodWorld();
        c.edit(*set);
        const std::vector<std::string> problems = checkBuiltInLevelSet(*set, 1);
        // Only the expected message is required, as one edit may break further rules too.
        EXPECT_TRUE(mentions(problems, c.message)) << c.broken;
    }

    // Elements that touch, or stand one on the other, are apart.
    {
        const std::unique_ptr<LevelSet> set = goodWorld();
        Level& level = *set->levelAt(6);
        // Its side lies exactly against the first brick, so a shared face must not count as shared
        // space.
        level.append(brick(1, 12, 1.0f, 0.0f));
        auto above = brick(1, 12, 0.0f, 0.0f);
        // One unit up is the top of the first brick, where the new one stands without sinking in.
        above->position.y = 1.0f;
        level.append(std::move(above));
        EXPECT_TRUE(checkBuiltInLevelSet(*set, 1).empty());
    }

    // The final set needs only slot 0, but both the set and that level must have a name.
    LevelSet cup;
    EXPECT_TRUE(mentions(checkBuiltInLevelSet(cup, -1), "slot 0: empty"));
    EXPECT_TRUE(mentions(checkBuiltInLevelSet(cup, -1), "the final set has no name"));
    cup.setName(u"Finals");
    // setLevelAt returns the level it replaces, so passing nullptr takes slot 0 out of the
    // temporary world. The level outlives that world because its ownership moves on into cup.
    cup.setLevelAt(0, goodWorld()->setLevelAt(0, nullptr));
    EXPECT_TRUE(checkBuiltInLevelSet(cup, -1).empty());
    // An empty name counts as no name.
    cup.levelAt(0)->setName(u"");
    EXPECT_TRUE(mentions(checkBuiltInLevelSet(cup, -1), "slot 0: the final level has no name"));
}

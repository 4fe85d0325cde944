/*
 * Checks how a level keeps its linked lists of elements, groups, huts and rails consistent as
 * items are added, removed, renumbered and cloned, and how a level set manages its slots. Most
 * cases build a small level in memory, change it, then compare list order, counts and cross
 * references; the clone case starts from a fixture set. The current level, the level services and
 * the element id counter are global, so state set by one test can reach the next. Tests that make
 * a level current therefore clear it again before that level goes out of scope.
 */
#include "LevelTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds an element by its bottom height and its nx value, the two inputs the ordering and brick
// total checks depend on. The other fields keep their defaults.
std::unique_ptr<LevelElement> at(float y, int nx = 1) {
    std::unique_ptr<LevelElement> e(new LevelElement());
    e->position.y = y;
    e->nx = std::int16_t(nx);
    return e;
}

// Returns the heights in forward list order. The backward walk inserts at the front, so both
// vectors should match when next and previous agree. A mismatch is reported without stopping the
// test.
std::vector<float> bottoms(const Level& level) {
    std::vector<float> out;
    for (const LevelElement* e = level.elements; e; e = e->next)
        out.push_back(e->position.y);
    // The backward links must tell the same story.
    std::vector<float> back;
    for (const LevelElement* e = level.elementTail; e; e = e->previous)
        back.insert(back.begin(), e->position.y);
    EXPECT_EQ(out, back);
    return out;
}

} // namespace

TEST(Level, NewLevelHasTheDefaultsAndItsOwnPreview) {
    Level level;
    EXPECT_EQ(level.theme, 4);
    EXPECT_EQ(level.backdrop, 1);
    EXPECT_EQ(level.elementCount, 0);
    EXPECT_EQ(level.name.length(), 0);
    EXPECT_EQ(level.id, 0u);
    EXPECT_FALSE(level.loaded);
    ASSERT_EQ(level.preview.width, testPreview().width);
    // Different buffers with equal content show that the preview was copied, so painting one
    // level's preview cannot alter the shared test image.
    EXPECT_NE(level.preview.pixels.get(), testPreview().pixels.get());
    EXPECT_EQ(level.preview.pixels[5], testPreview().pixels[5]);
}

TEST(Level, ThemeAndNameSetters) {
    // Being static, the counter can be used in the lambda without a capture. It also survives a
    // repeated run of the test in the same process, hence the explicit reset.
    static int applied = 0;
    applied = 0;
    LevelServices services;
    services.applyThemeHutTexture = [] { ++applied; };
    setLevelServices(services);
    Level level;
    // Valid themes run from 0 to 9. A refused value returns false and leaves the theme at 4.
    EXPECT_FALSE(level.setTheme(10));
    EXPECT_FALSE(level.setTheme(-1));
    EXPECT_EQ(level.theme, 4);
    EXPECT_TRUE(level.setTheme(9));
    EXPECT_EQ(applied, 0) << "only the current level changes the hut texture";
    // Making the level current applies the texture once by itself; the later theme change on the
    // current level brings the count to 2.
    setCurrentLevel(&level);
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(level.setTheme(0));
    EXPECT_EQ(applied, 2);
    setCurrentLevel(nullptr);
    setLevelServices(LevelServices());

    // The 40 characters are cut to 30, and a null name clears the text.
    level.setName(u"0123456789012345678901234567890123456789");
    EXPECT_EQ(level.name.length(), 30);
    level.setName(nullptr);
    EXPECT_EQ(level.name.length(), 0);
}

TEST(Level, MakingALevelCurrentRenumbersItsElements) {
    struct Case {
        std::vector<std::uint32_t> ids;
        std::vector<std::uint32_t> links;
        std::vector<std::uint32_t> newLinks;
    };
    // Ids become list positions starting at 1, and links follow their target. In the first row the
    // link to 95 becomes 3, because 95 is the third id. In the second, 6 becomes 2, while 1234
    // matches no element and drops to 0.
    const Case cases[] = {
        {{40, 17, 95}, {0, 95, 0}, {0, 3, 0}},
        {{5, 6}, {6, 1234}, {2, 0}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        Level level;
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            std::unique_ptr<LevelElement> e(new LevelElement());
            e->id = c.ids[i];
            e->link = c.links[i];
            level.append(std::move(e));
        }
        setCurrentLevel(&level);
        EXPECT_EQ(currentLevel(), &level);
        std::size_t i = 0;
        for (const LevelElement* e = level.elements; e; e = e->next, ++i) {
            EXPECT_EQ(e->id, i + 1);
            EXPECT_EQ(e->link, c.newLinks[i]);
        }
        // The counter must be read before the next line, since constructing the temporary element
        // uses up an id.
        EXPECT_EQ(gNextElementId, c.ids.size() + 1);
        EXPECT_EQ(LevelElement().id, c.ids.size() + 1);
        setCurrentLevel(nullptr);
        EXPECT_EQ(gNextElementId, 1u);
    }
}

TEST(Level, ElementIdsNeverGiveOutZero) {
    // Starts at the largest 32-bit value to force a wrap. Zero is skipped because a link of 0
    // means no link. Groups draw from the same counter as elements, so the group gets 2.
    gNextElementId = 0xFFFFFFFFu;
    EXPECT_EQ(LevelElement().id, 0xFFFFFFFFu);
    EXPECT_EQ(LevelElement().id, 1u);
    EXPECT_EQ(ElementGroup().id, 2u);
}

TEST(Level, ListBookkeepingThroughInsertAndRemove) {
    Level level;
    level.append(at(0.0f, 2));
    level.append(at(2.0f, 3));
    level.append(at(4.0f));
    EXPECT_EQ(bottoms(level), (std::vector<float>{0, 2, 4}));
    // The total adds up the nx values: 2 + 3 + 1.
    EXPECT_EQ(level.brickTotal, 6);

    std::unique_ptr<LevelElement> twin = at(2.0f);
    LevelElement* twinP = twin.get();
    // Equal heights go in before the existing one, so the list becomes 0, twin, 2, 4 and the twin
    // sits at position 2.
    level.insertByHeight(std::move(twin), false);
    EXPECT_EQ(level.elementIndex(twinP), 2) << "in front of the existing 2";
    level.insertByHeight(at(9.0f), false);
    level.insertByHeight(at(-1.0f), false);
    EXPECT_EQ(bottoms(level), (std::vector<float>{-1, 0, 2, 2, 4, 9}));
    EXPECT_EQ(level.elementCount, 6);
    // Three more elements with nx 1 raise the total from 6 to 9.
    EXPECT_EQ(level.brickTotal, 9);

    // Links to the removed element, rail cars and the parent group let go of it.
    LevelElement* anchor = level.elementAt(5);
    // Links hold the target's id, not a pointer or a position.
    level.elementAt(1)->link = anchor->id;
    auto group = std::make_unique<ElementGroup>(1);
    group->toggleMember(anchor, false);
    group->toggleMember(level.elementAt(6), false);
    ElementGroup* groupP = group.get();
    level.append(std::move(group));
    auto rail = std::make_unique<Rail>();
    rail->path.insert(0, {});
    rail->path.insert(1, {0.0f, 0.0f, 1.0f});
    rail->addCar();
    rail->attachToCar(0, anchor);
    Rail* railP = rail.get();
    level.addRail(std::move(rail));

    // With destroy set, the level frees the element and returns null instead of handing it back.
    EXPECT_EQ(level.removeElement(anchor, true), nullptr);
    EXPECT_EQ(bottoms(level), (std::vector<float>{-1, 0, 2, 2, 9}));
    EXPECT_EQ(level.elementAt(1)->link, 0u);
    // Here 0 means that no car carries the element, although attachToCar above used 0 for the
    // first car.
    EXPECT_EQ(railP->carIndexOf(anchor), 0);
    ASSERT_EQ(groupP->childCount(), 1);
    // The other member, at height 9, moved from position 6 to 5 when the anchor left.
    EXPECT_EQ(groupP->children[0], level.elementAt(5));
    EXPECT_EQ(level.brickTotal, 8);

    // Without destroy the element comes back unlinked.
    std::unique_ptr<LevelElement> head = level.removeElement(level.elements, false);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(head->previous, nullptr);
    EXPECT_EQ(level.elements->previous, nullptr);
    EXPECT_EQ(bottoms(level), (std::vector<float>{0, 2, 2, 9}));
    std::unique_ptr<LevelElement> tail = level.removeElement(level.elementTail, false);
    EXPECT_EQ(bottoms(level), (std::vector<float>{0, 2, 2}));
    // The tail already belongs to the caller. Even with destroy set, an element outside the level
    // must be left alone, or the unique_ptr would free it a second time.
    EXPECT_EQ(level.removeElement(tail.get(), true), nullptr) << "not in the level";
    EXPECT_EQ(level.elementCount, 3);
    groupP->toggleMember(tail.get(), false);
}

TEST(Level, GroupsEnterAndLeaveWithTheirChildren) {
    Level level;
    auto group = std::make_unique<ElementGroup>(2);
    // The children are released as raw pointers below, so the group has to own them until the
    // level takes them over.
    group->ownsChildren = true;
    group->toggleMember(at(3.0f).release(), false);
    group->toggleMember(at(1.0f, 2).release(), false);
    ElementGroup* groupP = group.get();
    // Inserting the group also sorts its children into the element list: 3 and 1 were added in
    // that order but come out as 1, 3. Their nx values 1 and 2 give the brick total of 3.
    level.insertByHeight(std::move(group), true);
    EXPECT_EQ(level.groupCount, 1);
    EXPECT_EQ(bottoms(level), (std::vector<float>{1, 3}));
    EXPECT_FALSE(groupP->ownsChildren) << "the level's lists own the children";
    EXPECT_EQ(level.brickTotal, 3);

    // With these flags the group comes back empty, while its former children stay in the level
    // without a parent.
    std::unique_ptr<ElementGroup> kept = level.removeGroup(groupP, false, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->childCount(), 0);
    EXPECT_EQ(level.elementAt(1)->parent, nullptr);
    EXPECT_EQ(level.groupCount, 0);

    kept->toggleMember(level.elementAt(1), false);
    kept->toggleMember(level.elementAt(2), false);
    level.addGroup(std::move(kept), false, false);
    // A group can be passed to removeElement too. Destroying it takes its children out of the
    // level, which is why all three counts end at zero.
    level.removeElement(level.groups, true);
    EXPECT_EQ(level.groupCount, 0);
    EXPECT_EQ(level.elementCount, 0);
    EXPECT_EQ(level.brickTotal, 0);
}

TEST(Level, RemovingAHutRenumbersTheRailTargets) {
    struct Case {
        bool destroy;
        std::vector<int> links;    // before, on Rail Targets
        std::vector<int> expected; // after removing hut 2 of 3
    };
    // Hut 3 moves up to position 2, so links to 3 become 2 in both rows. The rows differ in the
    // link to the removed hut itself: destroying it clears the link to 0, while keeping it leaves
    // the 2 in place.
    const Case cases[] = {
        {true, {0, 1, 2, 3}, {0, 1, 0, 2}},
        {false, {0, 1, 2, 3}, {0, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        Level level;
        for (const int link : c.links) {
            std::unique_ptr<LevelElement> e(new LevelElement());
            e->type = kRailTargetType;
            e->hutLink = std::uint8_t(link);
            level.append(std::move(e));
        }
        // This fifth element has the default type and a link to hut 3, so it shows that
        // renumbering checks the type first.
        std::unique_ptr<LevelElement> plain(new LevelElement());
        plain->hutLink = 3;
        level.append(std::move(plain));
        for (int i = 0; i < 3; ++i)
            level.addHut(std::make_unique<Hut>());
        Hut* second = level.hutAt(2);
        std::unique_ptr<Hut> removed = level.removeHut(second, c.destroy);
        EXPECT_EQ(removed != nullptr, !c.destroy);
        EXPECT_EQ(level.hutCount, 2);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(level.elementAt(int(i) + 1)->hutLink, c.expected[i]) << i;
        EXPECT_EQ(level.elementAt(5)->hutLink, 3) << "only Rail Targets follow the huts";
    }
}

TEST(Level, LookupsAreOneBased) {
    Level level;
    level.append(at(0.0f));
    level.append(at(1.0f));
    level.append(std::make_unique<ElementGroup>());
    LevelElement stranger;
    // Null gives 0 and an element outside the level gives -1, so neither can be mistaken for a
    // position, which starts at 1.
    EXPECT_EQ(level.elementIndex(nullptr), 0);
    EXPECT_EQ(level.elementIndex(&stranger), -1);
    EXPECT_EQ(level.elementIndex(level.elementAt(2)), 2);
    EXPECT_EQ(level.elementAt(0), nullptr);
    // Three items were appended, but the group went into its own list, leaving only two elements.
    EXPECT_EQ(level.elementAt(3), nullptr);
    EXPECT_EQ(level.groupIndex(level.groupAt(1)), 1);
    EXPECT_EQ(level.groupAt(2), nullptr);
    EXPECT_EQ(level.findElementById(level.elementAt(2)->id), level.elementAt(2));
    EXPECT_EQ(level.findElementById(0), nullptr);
    Hut hut;
    EXPECT_EQ(level.hutIndex(&hut), -1);
}

TEST(Level, CloneIsDeepAndMapsEverythingByPosition) {
    const std::unique_ptr<LevelSet> set = makeFixtureSet();
    Level& source = *set->levelAt(2);
    // Values unlike the defaults make a field that clone forgot to copy show up.
    source.id = 0x12345678u;
    source.lastTime = 99;
    const std::unique_ptr<Level> copy = source.clone();

    EXPECT_TRUE(copy->name == source.name);
    EXPECT_EQ(copy->theme, source.theme);
    EXPECT_EQ(copy->backdrop, source.backdrop);
    EXPECT_EQ(copy->id, source.id);
    EXPECT_EQ(copy->lastTime, 99u);
    EXPECT_EQ(copy->brickTotal, source.brickTotal);
    ASSERT_EQ(copy->elementCount, source.elementCount);
    // The copy's elements get fresh ids, so links cannot be compared directly. Each link is
    // resolved to its target's position within its own level, and the positions must match.
    for (int n = 1; n <= source.elementCount; ++n) {
        const LevelElement* a = source.elementAt(n);
        const LevelElement* b = copy->elementAt(n);
        EXPECT_NE(a->id, b->id);
        EXPECT_EQ(a->type, b->type);
        EXPECT_EQ(source.groupIndex(a->parent), copy->groupIndex(b->parent));
        if (a->link) {
            EXPECT_EQ(source.elementIndex(source.findElementById(a->link)),
                      copy->elementIndex(copy->findElementById(b->link)));
        }
    }
    ASSERT_EQ(copy->groupCount, 2);
    EXPECT_EQ(copy->groupAt(2)->parent, copy->groupAt(1));
    EXPECT_EQ(copy->groupAt(1)->childCount(), 3);
    ASSERT_EQ(copy->hutCount, 1);
    EXPECT_EQ(copy->huts->endKind, 2);
    ASSERT_EQ(copy->railCount, 2);
    const RailCar& car = *copy->rails->cars;
    // The car in the copy must refer to the copy's own element and group, not to those of the
    // source.
    EXPECT_TRUE(car.carries(copy->elementAt(4)));
    EXPECT_TRUE(car.carries(copy->groupAt(2)));

    // The copy is independent: changing it leaves the source alone.
    copy->preview.pixels[0] = 0;
    EXPECT_NE(source.preview.pixels[0], 0u);
    copy->removeElement(copy->elementAt(4), true);
    EXPECT_EQ(source.elementCount, 5);
    EXPECT_TRUE(source.rails->cars->carries(source.elementAt(4)));
}

TEST(LevelSet, SlotOperations) {
    LevelSet set;
    auto level = std::make_unique<Level>();
    Level* levelP = level.get();
    // A refused level is handed back to the caller, so it is not lost and can be stored in slot 3
    // below.
    std::unique_ptr<Level> refused = set.setLevelAt(15, std::move(level));
    EXPECT_EQ(refused.get(), levelP) << "outside 0..14 nothing changes";
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(set.setLevelAt(3, std::move(refused)), nullptr);
    EXPECT_EQ(set.setLevelAt(7, std::make_unique<Level>()), nullptr);
    EXPECT_EQ(set.count, 2);
    std::unique_ptr<Level> old = set.setLevelAt(3, std::make_unique<Level>());
    EXPECT_EQ(old.get(), levelP);
    EXPECT_EQ(set.count, 2) << "replacing keeps the count";
    EXPECT_EQ(set.levelAt(-1), nullptr);
    EXPECT_EQ(set.levelAt(15), nullptr);
    // Slots 3 and 7 are filled. slotOfNth counts filled slots from 0, and countBefore leaves out
    // the given slot, so 3 yields 0 and 4 yields 1.
    EXPECT_EQ(set.slotOfNth(0), 3);
    EXPECT_EQ(set.slotOfNth(1), 7);
    EXPECT_EQ(set.slotOfNth(2), -1);
    EXPECT_EQ(set.countBefore(3), 0);
    EXPECT_EQ(set.countBefore(4), 1);
    EXPECT_EQ(set.countBefore(15), 2);
    Level* seventh = set.levelAt(7);
    // Compacting closes the gaps and keeps the order: slot 3 moves to 0 and slot 7 to 1.
    set.compact();
    EXPECT_EQ(set.levelAt(1), seventh);
    EXPECT_EQ(set.levelAt(7), nullptr);
    // Storing null empties the slot, returns its level and lowers the count.
    EXPECT_EQ(set.setLevelAt(1, nullptr).get(), seventh);
    EXPECT_EQ(set.count, 1);
    EXPECT_EQ(set.setName(u"a name that is far longer than thirty characters"), 30);
    EXPECT_EQ(set.setName(nullptr), 0);
}

TEST(Level, ThemeAndBankTables) {
    struct Case {
        int value;
        int bankTheme, bankBackdrop, skin, uniform;
    };
    // Each value is tried both as a bank number and as a theme number. The last two rows lie
    // outside the valid themes and pin the fallbacks: 9 and 6 for the bank, 2 and 2 for skin and
    // uniform.
    const Case cases[] = {
        {0, 4, 1, 8, 7}, {3, 2, 5, 10, 9}, {4, 0, 1, 2, 2},  {8, 9, 6, 6, 5},
        {9, 9, 6, 12, 11}, {12, 9, 6, 2, 2}, {-1, 9, 6, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bankTheme(c.value), c.bankTheme) << c.value;
        EXPECT_EQ(bankBackdrop(c.value), c.bankBackdrop) << c.value;
        EXPECT_EQ(themeDefaultSkin(c.value), c.skin) << c.value;
        EXPECT_EQ(themeDefaultUniform(c.value), c.uniform) << c.value;
    }
    EXPECT_STREQ(themeHutTexture(9), "huts\\hut_tex_sea.png");
    EXPECT_STREQ(themeHutTexture(1), "huts\\hut_tex_space.png");
    // Theme 10 is just past the valid range and gets the fallback texture.
    EXPECT_STREQ(themeHutTexture(10), "huts\\hut_tex_sideshow.png");
}

/*
 * Runs the real load against archives built by the tests and inspects the global resources it
 * leaves behind. Each test makes an archive, changes it first if the case needs that, and then
 * loads it through the shared helper, which checks the completion flags. The tests then look at
 * pointers, reference counts, scene trees and level sets. Expected level names are read from the
 * loaded UI strings, so they can be worked out only while those resources exist.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/Effect.h"
#include "game/Water.h"
#include "level/BlockIds.h"
#include "level/LevelSet.h"
#include "os/files/Files.h"
#include "platform/WorkerThread.h"
#include "render/GLTexture.h"
#include "render/Texture.h"
#include "scene/Model.h"
#include "scene/RenderMaterial.h"
#include "scene/SceneNode.h"
#include "shell/GameResources.h"
#include "shell/LoaderTask.h"
#include "tests/loader/LoaderData.h"
#include "tests/loader/LoaderResources.h"
#include "tools/uic/emit/UieWriter.h"
#include "ui/UiResources.h"

namespace {

// Each comparison adds 0 or 1, so empty slots are skipped without a branch. The result is 77 after
// a full load and 0 after an unload.
int shapeMeshCount() {
    int n = 0;
    for (const SceneNode* mesh : gShapeMeshes) {
        n += mesh != nullptr;
    }
    return n;
}

// A reference-counted object's count, 0 for null.
int refs(const RefCounted* object) {
    return object != nullptr ? object->refCount() : 0;
}

// UI text id as a name takes it: at most 30 characters.
std::u16string text(int id) {
    // Reads through gUiResources, so it may be called only between a load and the unload. An id
    // with no text gives an empty string, and substr leaves texts shorter than the limit whole.
    const char16_t* t = gUiResources->strings.get(id);
    return t != nullptr ? std::u16string(t).substr(0, kMaxNameLength) : std::u16string();
}

class LoaderTest : public LoaderFixture {
protected:
    // Loads archive; asserts success.
    void load(LoaderArchive& archive) {
        // The order gives the most useful message: first that the loader reported at all, then
        // that it finished, then that it did not flag a failure. A failed ASSERT returns from this
        // helper only; the calling test is marked as failed but its body goes on.
        ASSERT_TRUE(archive.packAndLoad()) << "the loader never reported";
        // Acquire ordering keeps the later reads of the resource globals from moving ahead of the
        // read of this flag.
        ASSERT_TRUE(gLoaderDone.load(std::memory_order_acquire)) << loaderFailure();
        ASSERT_FALSE(gLoaderFailed.load(std::memory_order_acquire));
    }
};

TEST_F(LoaderTest, LoadsEveryResourceAndUnloadsThemAll) {
    LoaderArchive archive;
    const std::string workingFolder = os::currentDirectory();
    load(archive);

    for (const ResourceEntry& entry : resourceEntries()) {
        EXPECT_NE(entry.pointer, nullptr) << entry.name;
    }
    EXPECT_EQ(shapeMeshCount(), 77);
    EXPECT_TRUE(loaderFailure().empty());
    // The worker left the process's folder and the renderer alone.
    EXPECT_EQ(os::currentDirectory(), workingFolder);
    // The message is evaluated only when the check fails, which means calls is not empty and
    // calls[0] exists.
    EXPECT_TRUE(renderer.calls.empty()) << "first call: " << renderer.calls[0].name;
    EXPECT_FALSE(gGLTextureNames.made) << "no texture was uploaded";

    // Kept for its address alone. After the unload it is compared but not dereferenced, because
    // the catalogue is gone by then.
    const BlockCatalogueIds* installed = &blockCatalogueIds();
    EXPECT_EQ(installed, gBlockCatalogue);
    unloadResources();
    // The list is built afresh because the earlier one held copies of the pointers from before the
    // unload.
    for (const ResourceEntry& entry : resourceEntries()) {
        EXPECT_EQ(entry.pointer, nullptr) << entry.name;
    }
    EXPECT_EQ(shapeMeshCount(), 0);
    EXPECT_FALSE(gLoaderDone.load());
    EXPECT_EQ(textureCount(), texturesBefore) << "every texture made by the load is freed";
    EXPECT_EQ(defaultLevelPreview(), nullptr);
    EXPECT_NE(&blockCatalogueIds(), installed) << "the freed catalogue is no longer consulted";
}

TEST_F(LoaderTest, SharedObjectsHoldTheirReferences) {
    LoaderArchive archive;
    load(archive);

    // env1: the resources' own entry, ball texture 7 and uniform 10, plus the catalogue's
    // materials that show it.
    int catalogueUses = 0;
    // The catalogue's share is counted rather than written down, so the check does not depend on
    // how many materials use the texture. If two of them show it, the total must be 5, and 5 - 2
    // leaves the 3 fixed holders.
    for (int i = 0; i < gBlockCatalogue->materialCount(); ++i) {
        const RenderMaterial* m = gBlockCatalogue->materialAt(i).renderMaterial;
        catalogueUses += m != nullptr && m->texture == gEnv1Texture;
    }
    EXPECT_EQ(gBallTextures[7], gEnv1Texture);
    EXPECT_EQ(gUniformTextures[10], gEnv1Texture);
    EXPECT_EQ(refs(gEnv1Texture) - catalogueUses, 3);

    // The red skin is the car body's texture; every other skin is held by its table entry alone.
    RenderMaterial* body = geometryItemMaterial(nthChild(gCarModel, 1), 0);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->texture, gCarSkins[2]);
    for (int skin = 0; skin < kCarSkinCount; ++skin) {
        // Skin 2 has two holders, the table and the body's material. A count above 1 for another
        // skin would mean a reference that was not given back.
        EXPECT_EQ(refs(gCarSkins[skin]), skin == 2 ? 2 : 1) << "skin " << skin;
    }

    // The ball: its model's own material and texture, each held once more by the resources.
    RenderMaterial* ball = geometryItemMaterial(nthChild(gBallModel, 0), 0);
    EXPECT_EQ(gBallMaterial, ball);
    EXPECT_EQ(gBallTextures[6], ball->texture);
    // A lower bound only, as other parts may also hold the ball's material.
    EXPECT_GE(refs(gBallMaterial), 2);

    // The highlight takes the mapper and the green additive image.
    EXPECT_EQ(gHighlightMaterial->colour, 0x40FFFFFFu);
    EXPECT_EQ(gHighlightMaterial->flags, 0x163u);
    EXPECT_EQ(gHighlightMaterial->animator, gEnvMapper);
    EXPECT_EQ(gHighlightMaterial->texture, gEffectTextures[kEffectGreenAdditive]);
    EXPECT_EQ(refs(gEnvMapper), 2);
    EXPECT_EQ(gWhiteBlendMaterial->flags, 0x32u);

    // Sounds: the break table points into the effects; power-ups that share a file still get a
    // sample each.
    EXPECT_EQ(gBreakSounds[0], gSfxExplode);
    EXPECT_EQ(gBreakSounds[1], gSfxSmashGlass);
    EXPECT_EQ(gBreakSounds[2], gSfxWoodSnap);
    // The set merges equal pointers. If two power-up slots shared a sample, it would hold 7 while
    // loaded stayed at 8.
    std::set<const SoundSample*> powerUps;
    int loaded = 0;
    for (const SoundSample* s : gPowerUpSounds) {
        if (s != nullptr) {
            powerUps.insert(s);
            ++loaded;
        }
    }
    EXPECT_EQ(loaded, 8);
    EXPECT_EQ(int(powerUps.size()), loaded) << "grow, shrink and reload are separate samples";
}

TEST_F(LoaderTest, BuildsTheCarWithItsWeaponsAndBat) {
    LoaderArchive archive;
    load(archive);

    // The car's last four children: the three mounts in order, then the bat.
    std::vector<SceneNode*> children;
    for (SceneNode* c = gCarModel->firstChild; c != nullptr; c = c->nextSibling) {
        children.push_back(c);
    }
    // Guards the unsigned subtractions below: with three children, n - 4 would wrap to a huge
    // index. Six also requires at least two children ahead of the mounts and the bat.
    ASSERT_GE(children.size(), 6u);
    const std::size_t n = children.size();
    EXPECT_EQ(children[n - 4], gLaserMount);
    EXPECT_EQ(children[n - 3], gGunMount);
    EXPECT_EQ(children[n - 2], gMissileMount);
    EXPECT_EQ(children[n - 1], gBatModel);

    // Each copy under a placement of its own: the second (left) one in front of the first.
    struct Placement {
        // One expected child of a mount: index picks the child, and aboutX chooses a turn about
        // the x axis instead of the z axis.
        LocalTransformNode* mount;
        int index;
        float degrees;
        bool aboutX;
        Vec3 position;
        float scale;
    };
    const Placement placements[] = {
        {gLaserMount, 0, 140.0f, false, Vec3{-0.2f, 0.0f, -0.15f}, 0.5f},
        {gLaserMount, 1, 40.0f, false, Vec3{0.2f, 0.0f, -0.15f}, 0.5f},
        {gGunMount, 0, 140.0f, false, Vec3{-0.2f, 0.0f, 0.0f}, 0.75f},
        {gGunMount, 1, 40.0f, false, Vec3{0.2f, 0.0f, 0.0f}, 0.75f},
        {gMissileMount, 0, 200.0f, true, Vec3{0.0f, 0.5f, -0.2f}, 0.5f},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(std::to_string(p.degrees) + " degrees");
        SceneNode* node = nthChild(p.mount, p.index);
        ASSERT_NE(node, nullptr);
        // The type must be confirmed before the static_cast below, which does no check of its own.
        ASSERT_EQ(node->typeId(), kNodeLocalTransform);
        const Transform& t = static_cast<LocalTransformNode*>(node)->transform;
        const float a = p.degrees * kPi / 180.0f;
        const float c = std::cos(a), s = std::sin(a);
        // For 140 degrees c is about -0.766 and s about 0.643; for 40 degrees c is 0.766 with the
        // same s. The copies of a pair thus differ in the sign of c, as their x positions differ
        // in sign.
        const float expected[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
        // The missile's 200 degrees give c of about -0.940 and s of about -0.342, so m[4] and m[8]
        // are -0.940, m[5] is -0.342 and m[7] is 0.342.
        const float expectedX[9] = {1, 0, 0, 0, c, s, 0, -s, c};
        for (int k = 0; k < 9; ++k) {
            // An absolute tolerance is used because entries that should be 0 may carry a small
            // rounding error from the sine and cosine.
            EXPECT_NEAR(t.rotation.m[k], p.aboutX ? expectedX[k] : expected[k], 1e-5f) << k;
        }
        EXPECT_FLOAT_EQ(t.translation.x, p.position.x);
        EXPECT_FLOAT_EQ(t.translation.y, p.position.y);
        EXPECT_FLOAT_EQ(t.translation.z, p.position.z);
        EXPECT_FLOAT_EQ(t.scale.x, p.scale);
        EXPECT_FLOAT_EQ(t.scale.z, p.scale);
        ASSERT_NE(node->firstChild, nullptr) << "a copy of the weapon";
    }
    EXPECT_EQ(nthChild(gMissileMount, 1), nullptr);
    // The weapon meshes themselves keep their parts; the mounts hold copies.
    EXPECT_NE(gMissileModel->firstChild, nthChild(gMissileMount, 0)->firstChild);

    // The bat is a new node standing for the old one in the set, holding the old one's parts.
    ASSERT_EQ(gBatModel->typeId(), kNodeLocalTransform);
    // Exactly one match is wanted: 0 would mean the set still lists the old node, and 2 that the
    // new one was entered twice.
    int inSet = 0;
    for (const SceneNode* mesh : gBatModelSet->meshes) {
        inSet += mesh == gBatModel;
    }
    EXPECT_EQ(inSet, 1);
    EXPECT_NE(geometryItemMaterial(gBatModel->firstChild, 1), nullptr) << "the paddle's skin item";
}

TEST_F(LoaderTest, PreparesTheThemeModels) {
    LoaderArchive archive;
    load(archive);

    // The scrolling backdrop's first two items scroll upwards.
    SceneNode* layer = nthChild(nthChild(gSkyModels[6], 0), 0);
    for (int item = 0; item < 2; ++item) {
        RenderMaterial* m = geometryItemMaterial(layer, item);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->animator, nullptr);
        // Confirms the animator's kind before the cast to TexCoordScroller.
        ASSERT_EQ(m->animator->typeId(), kAnimatorScroller);
        const auto* scroller = static_cast<const TexCoordScroller*>(m->animator);
        EXPECT_FLOAT_EQ(scroller->speedU, 0.0f);
        EXPECT_FLOAT_EQ(scroller->speedV, 0.05f);
    }
    // No highlights on the grounds.
    for (int theme = 0; theme < kThemeCount; ++theme) {
        RenderMaterial* m = geometryItemMaterial(nthChild(gThemeModels[theme], 0), 0);
        // A theme whose ground has no material at this place is passed over rather than failed.
        if (m != nullptr) {
            EXPECT_FLOAT_EQ(m->specularPower, 0.0f) << "theme " << theme;
        }
    }
    // The Western ground shows a copy of the Western picture, owned by the model.
    RenderMaterial* board = geometryItemMaterial(nthChild(gThemeModels[5], 0), 6);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->texture, nullptr);
    const Texture* copy = board->texture->texture();
    ASSERT_NE(copy, nullptr);
    // A different address with the same width and first pixel tells a copy from a shared picture.
    // The pixels are only sampled, not compared in full.
    EXPECT_NE(copy, gBankImages[kBankWestern]);
    EXPECT_EQ(copy->width, gBankImages[kBankWestern]->width);
    EXPECT_EQ(copy->pixels[0], gBankImages[kBankWestern]->pixels[0]);

    // Made ahead of use: asking for them now makes nothing new.
    const int textures = textureCount();
    EXPECT_NE(EffectResources::noiseTexture(), nullptr);
    EXPECT_NE(EffectResources::rainbowMaterialA(), nullptr);
    EXPECT_EQ(textureCount(), textures);
    EXPECT_EQ(EffectResources::rainbowMaterialA()->texture, gEffectTextures[kEffectRainbow]);
    EXPECT_EQ(gWaterSurface.columns(), 32) << "the finer grid for a detailed device";

    EXPECT_EQ(gBlockCatalogue->blockTypeCount(), kBlockTypeCount);
    EXPECT_TRUE(blockCatalogueIds().hasBlockType(gBlockCatalogue->blockTypeAt(0).id));
}

TEST_F(LoaderTest, WorldsHaveTenNamedLevels) {
    LoaderArchive archive;
    load(archive);

    // Nine worlds of ten levels each.
    EXPECT_EQ(gWorldLevelCount, 90);
    // Level texts run in tens in the order of the rows, but the world names do not: Medieval is
    // 136 and Sea 135. For Sea, slot 3 must carry text 53.
    const struct {
        int bank;
        int firstLevelText;
        int nameText;
    } worlds[] = {
        {kBankDino, 0, 128},      {kBankEgypt, 10, 129},    {kBankGhost, 20, 130},
        {kBankMedieval, 30, 136}, {kBankOriental, 40, 131}, {kBankSea, 50, 135},
        {kBankSideshow, 60, 132}, {kBankSpace, 70, 133},    {kBankWestern, 80, 134},
    };
    for (const auto& w : worlds) {
        SCOPED_TRACE("bank " + std::to_string(w.bank));
        const LevelSet& set = *gWorldSets[w.bank];
        EXPECT_EQ(std::u16string(set.name.view()), text(w.nameText));
        EXPECT_EQ(set.image, gBankPictures[w.bank]);
        ASSERT_EQ(set.count, 10);
        for (int slot = 0; slot < 10; ++slot) {
            ASSERT_NE(set.levelAt(slot), nullptr);
            EXPECT_EQ(std::u16string(set.levelAt(slot)->name.view()),
                      text(w.firstLevelText + slot));
            // Still catches an unrenamed level if the text itself were to read the same.
            EXPECT_NE(std::u16string(set.levelAt(slot)->name.view()), u"Placeholder");
        }
    }
    ASSERT_NE(gCupSet->levelAt(0), nullptr);
    EXPECT_FALSE(gCupSet->name.view().empty()) << "the final set keeps its name";
    EXPECT_EQ(defaultLevelPreview(), gDefaultPreview);
}

TEST_F(LoaderTest, EmptyWorldSlotsBecomeLevelsOfTheWorld) {
    LoaderArchive archive;
    // Dino (bank 4) with levels only in slots 1, 2 and 3, a gap at 0.
    archive.write("world_map/_Dino.plb", testLevelSet(u"Dino", {1, 2, 3}, 0));
    load(archive);

    const LevelSet& dino = *gWorldSets[kBankDino];
    ASSERT_EQ(dino.count, 10);
    // The levels from file slots 1, 2 and 3 move down to 0, 1 and 2, and slots 3 to 9 are filled
    // with new, unloaded ones. Names follow the final slot, so the level from file slot 3 gets
    // text 2.
    for (int slot = 0; slot < 10; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const Level* level = dino.levelAt(slot);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(std::u16string(level->name.view()), text(slot)) << "named from the world's texts";
        EXPECT_EQ(level->loaded, slot < 3) << "the set's own levels first, in their order";
        if (slot >= 3) {
            // Only the added levels are checked, since the file's own levels bring their own theme
            // and backdrop.
            EXPECT_EQ(level->theme, bankTheme(kBankDino));
            EXPECT_EQ(level->backdrop, bankBackdrop(kBankDino));
        }
    }
    // The added levels count too: Dino's file brings three, yet the total is the same as with full
    // sets.
    EXPECT_EQ(gWorldLevelCount, 90);
}

TEST_F(LoaderTest, LevelsWithoutTheirTextsGetEmptyNames) {
    LoaderArchive archive;
    // With no strings, each text lookup made during the load finds nothing. This too must be done
    // before the load.
    archive.changeUi([](UieDefinition& ui) { ui.strings.clear(); });
    archive.write("world_map/_Sea.plb", testLevelSet(u"Sea", {0, 1}, 9));
    load(archive);

    for (const LevelSet* set : gWorldSets) {
        // Holds even for the set written as "Sea": the name in the file does not stand in for the
        // missing text.
        EXPECT_TRUE(set->name.view().empty());
        ASSERT_EQ(set->count, 10);
        for (int slot = 0; slot < 10; ++slot) {
            EXPECT_TRUE(set->levelAt(slot)->name.view().empty()) << "slot " << slot;
        }
    }
    // Theme names depend on the same strings, so the entry is null after a load that otherwise
    // succeeds. The cup set keeps its name because that does not come from these texts.
    EXPECT_EQ(gThemeNames[0], nullptr);
    EXPECT_FALSE(gCupSet->name.view().empty());
}

} // namespace

// The unlock announcement: what each flag word of a level completion shows, and which of the two
// button rows stands under it.

#include <memory>
#include <vector>

#include "assets/ui/UiIds.h"
#include "render/Texture.h"
#include "scene/RenderMaterial.h"
#include "shell/GameResources.h"
#include "shell/Profile.h"
#include "shell/ProfileList.h"
#include "shell/UnlockPanel.h"
#include "tests/panels_profile/ProfilePageTestSupport.h"
#include "ui/UiLabel.h"

namespace {

// Fixture with one world picture per bank, the unlock panel and the page trees it works on. Every
// test asserts that `unlock` is not null before using it, because the constructor leaves it null
// when the host element is not found.
class UnlockPanelTest : public ProfilePageTest {
protected:
    UnlockPanelTest() {
        for (int b = 0; b < kWorldBankCount; ++b) {
            pictures.emplace_back(createTexture(256, 128, nullptr));
            gBankImages[b] = pictures.back().get();
        }
        UiElement* const host = find(uiid::element::kUnlockHost);
        if (host != nullptr) {
            unlock = new UnlockPanel(*host);
            gUiRoot->addChild(resources.trees.get(uiid::tree::kUnlockPage));
            gUiRoot->addChild(resources.trees.get(uiid::tree::kUnlockChoice));
            gUiRoot->addChild(resources.trees.get(uiid::tree::kUnlockOnward));
            gUiRoot->update(0);
        }
    }
    // The globals hold plain pointers into `pictures`. This body runs before the members are
    // destroyed, so the globals are cleared while the textures still exist and no later test can
    // see a dangling picture.
    ~UnlockPanelTest() override {
        for (Texture*& picture : gBankImages) {
            picture = nullptr;
        }
    }
    // Reads the element's own visible flag only; a hidden parent makes no difference. The id must
    // exist, since the result of find is used unchecked.
    bool shown(int id) const { return (find(id)->flags & kUiVisible) != 0; }

    FakeCar car;
    UnlockPanel* unlock = nullptr;
    std::vector<std::unique_ptr<Texture>> pictures;
};

TEST_F(UnlockPanelTest, EachFlagWordShowsItsAnnouncement) {
    ASSERT_NE(unlock, nullptr);
    saveProfiles({"Anna"});
    gProfileList.selectByIndex(0);
    Profile& p = *gProfileList.current();
    struct Case {
        const char* name;
        std::uint32_t flags;
        int bank;
        bool allWorldsDone; // every bank but the Sideshow complete
        int title;
        int text; // 0: no text
        // The word the panel keeps, which can differ from the one passed in: kAwardedSkin in bank
        // 3 is kept as 0x80000007, a high marker bit with skin 7 in the low bits.
        std::uint32_t shown;
        int picture; // bank of the world picture drawn; -1: none
        int skin;    // car skin drawn; -1: no car
    };
    // The rows also fix which announcement wins. Level nine together with a skin award shows the
    // finished world and draws no car, and two opened worlds (bits 3 and 5) draw only the picture
    // of bank 3.
    const Case cases[] = {
        {"a world finished", kCompletedLevelNine, 3, false, uiid::text::kUnlockWorldDoneTitle,
         uiid::text::kUnlockWorldDoneText, 1, 0, -1},
        {"the last world finished", kCompletedLevelNine, 8, true, uiid::text::kUnlockWorldDoneTitle,
         0, 1, 0, -1},
        {"a world finished with its skin", kCompletedLevelNine | kAwardedSkin, 3, false,
         uiid::text::kUnlockWorldDoneTitle, uiid::text::kUnlockWorldDoneText, 1, 0, -1},
        {"the Sideshow's finale opened", kCompletedFirstBankLevels, 0, false,
         uiid::text::kUnlockFinaleTitle, 0, 1, 0, -1},
        {"two worlds opened", (1u << 3) | (1u << 5), 2, false, uiid::text::kUnlockWorldTitle,
         uiid::text::kUnlockWorldText, (1u << 3) | (1u << 5), 3, -1},
        {"a world's skin", kAwardedSkin, 3, false, uiid::text::kUnlockSkinTitle,
         uiid::text::kUnlockLookText, 0x80000007u, -1, 7},
        {"the Sideshow's skin", kCompletedFirstBank, 0, false, uiid::text::kUnlockSkinTitle,
         uiid::text::kUnlockLookText, 0x8000000Du, -1, 13},
        {"a world's helmet and suit", kAwardedHelmetAndUniform, 5, false,
         uiid::text::kUnlockUniformTitle, uiid::text::kUnlockLookText, 0x20000008u, -1, -1},
    };
    // All rows share one panel and one profile, so each show must fully replace the title, text
    // and picture left by the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bank goes in before show, because the same award flag yields a different item for a
        // different bank.
        p.currBank = c.bank;
        // Starts at 1 to leave bank 0, the Sideshow, out. 0x3FF sets the low ten bits of a bank's
        // progress; the other rows write 0 so that the finished row does not carry over.
        for (int b = 1; b < kWorldBankCount; ++b) {
            p.progress[b] = c.allWorldsDone ? 0x3FFu : 0u;
        }
        unlock->show(c.flags);
        EXPECT_EQ(textOf(uiid::element::kUnlockTitle), uiText(c.title));
        EXPECT_EQ(shown(uiid::element::kUnlockText), c.text != 0);
        if (c.text != 0) {
            EXPECT_EQ(textOf(uiid::element::kUnlockText), uiText(c.text));
        }
        EXPECT_EQ(unlock->shown, c.shown);

        // One row of buttons, by whether the worlds are all done.
        unlock->update(16);
        EXPECT_EQ(shown(uiid::tree::kUnlockOnward), c.allWorldsDone);
        EXPECT_EQ(shown(uiid::tree::kUnlockChoice), !c.allWorldsDone);

        // The picture of the world, in the middle of the panel, or the turning car.
        car.draws.clear();
        // Both recordings are emptied for each row, so the counts below belong to this one render.
        renderer.clearCalls();
        RenderMaterial* const skin = car.skinMaterial;
        // Remembered before the draw: the announced skin may be on the material only while the car
        // is drawn.
        ModelTexture* const worn = skin->texture;
        unlock->render(&renderer);
        const std::vector<RecordedCall> sprites = renderer.callsNamed("drawSprite");
        if (c.picture >= 0) {
            // An assertion rather than an expectation, since the next lines index the first
            // sprite.
            ASSERT_EQ(sprites.size(), 1u);
            EXPECT_EQ(sprites[0].texture, gBankImages[c.picture]);
            // Centred by the picture's 256 by 128 size: in a panel 400 wide the left edge would be
            // (400 - 256) / 2 = 72 from absX.
            EXPECT_FLOAT_EQ(sprites[0].values[0], unlock->absX + (unlock->w - 256.0f) / 2.0f);
            EXPECT_FLOAT_EQ(sprites[0].values[1], unlock->absY + (unlock->h - 128.0f) / 2.0f);
        } else {
            EXPECT_TRUE(sprites.empty());
        }
        if (c.skin >= 0) {
            ASSERT_EQ(car.draws.size(), 1u);
            EXPECT_EQ(car.draws[0].skin, car.skin(c.skin));
        } else {
            EXPECT_TRUE(car.draws.empty());
        }
        EXPECT_EQ(skin->texture, worn) << "the car keeps the look it wears";
    }
}

// The panel's nodes point at the driver's real material, not at a copy, so whatever render changes
// for the turning preview would stay on the driver unless it is undone. Texture, animator and
// flags are therefore all checked after the draw.
TEST_F(UnlockPanelTest, TheNewHelmetAndSuitTurnOnTheDriversOwnMaterials) {
    ASSERT_NE(unlock, nullptr);
    saveProfiles({"Anna"});
    gProfileList.selectByIndex(0);
    gProfileList.current()->currBank = 7; // uniform 10: the polished one
    // Gives the helmet a known look that differs from the announced uniform 10, so the check after
    // the draw can tell whether it was restored.
    car.helmetMaterial->setTexture(car.uniform(0));
    unlock->show(kAwardedHelmetAndUniform);
    ASSERT_EQ(unlock->shown, 0x2000000Au);
    // The copies of the driver's helmet and body share his materials.
    ASSERT_NE(unlock->helmetNode->firstChild, nullptr);
    ASSERT_NE(unlock->uniformNode->firstChild, nullptr);
    const auto* const helmet = static_cast<const GeometryNode*>(unlock->helmetNode->firstChild);
    // Comparing pointers proves the sharing; an equal-looking copy of the material would fail
    // here.
    EXPECT_EQ(helmet->item(0).material, car.helmetMaterial);
    unlock->render(&renderer);
    EXPECT_EQ(car.helmetMaterial->texture, car.uniform(0)) << "put back after the draw";
    EXPECT_EQ(car.helmetMaterial->animator, nullptr);
    EXPECT_EQ(car.helmetMaterial->flags, 0u);
}

} // namespace

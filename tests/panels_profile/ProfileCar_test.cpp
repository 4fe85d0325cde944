// The profile page's car: where the new and the old look stand during an item slide, what each
// wears, and worn items that no table has.

#include <vector>

#include "assets/ui/UiIds.h"
#include "scene/RenderMaterial.h"
#include "shell/GameResources.h"
#include "shell/ProfileList.h"
#include "shell/ProfilePanel.h"
#include "tests/panels_profile/ProfilePageTestSupport.h"

namespace {

// Renders the profile page's panel against a car that records its draws, then checks where each
// look was placed and which textures it wore. Tests put a profile on screen, set its worn items,
// start a slide where needed and render. The slide state is the shared gItemSlide, which tests set
// directly to freeze a moment or advance through the panel's update. Recorded draws pile up, so
// they are cleared before a render whose draws are counted.
class ProfileCarTest : public ProfilePageTest {
protected:
    // Anna, shown on the page on the screen.
    Profile& showAnna() {
        saveProfiles({"Anna"});
        gProfileList.selectByIndex(0);
        panel->refresh();
        panel->show();
        gUiRoot->addChild(resources.trees.get(uiid::tree::kProfilePage));
        // A zero-length update places the newly added page without moving any animation on; the
        // panel draws the car only while the page's position is on the screen.
        gUiRoot->update(0);
        return *gProfileList.current();
    }
    void wear(Profile& p, int skin, int helmet, int uniform) {
        p.currSkin = skin;
        p.currHelmet = helmet;
        p.currUniform = uniform;
    }

    FakeCar car;
};

TEST_F(ProfileCarTest, DuringASlideTheNewLookComesInAsTheOldOneLeaves) {
    ASSERT_NE(panel, nullptr);
    Profile& p = showAnna();
    struct Case {
        const char* name;
        float progress;
        int direction;
        float newX; // the old look, when drawn, stands 3 further out on the other side
        bool oldDrawn;
        float oldX;
    };
    // The new look stands at 3 times progress squared, mirrored for direction 1. Half way that is
    // 3 * 0.25 = 0.75, and the old look is 3 further over, at 0.75 - 3 = -2.25.
    const Case cases[] = {
        {"the change itself", 1.0f, 0, 3.0f, true, 0.0f},
        {"half way", 0.5f, 0, 0.75f, true, -2.25f},
        {"half way the other way", 0.5f, 1, -0.75f, true, 2.25f},
        {"done", 0.0f, 0, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wear(p, 2, 1, 3);
        // The slide must begin between the two wear calls: it keeps the items worn at this moment
        // as the old look, while the new look is read from the profile at render time.
        panel->beginItemSlide(c.direction);
        wear(p, 5, 10, 7);
        gItemSlide.progress = c.progress;
        car.draws.clear();
        panel->render(&renderer);

        ASSERT_EQ(car.draws.size(), c.oldDrawn ? 2u : 1u);
        const FakeCar::Draw& now = car.draws[0];
        EXPECT_FLOAT_EQ(now.x, c.newX);
        EXPECT_FLOAT_EQ(now.y, 0.35f);
        EXPECT_FLOAT_EQ(now.z, 1.75f);
        EXPECT_EQ(now.skin, car.skin(5));
        EXPECT_EQ(now.helmet, car.uniform(10));
        EXPECT_EQ(now.uniform, car.uniform(7));
        EXPECT_TRUE(now.helmetMapped) << "helmet 10 is the polished one";
        if (c.oldDrawn) {
            const FakeCar::Draw& before = car.draws[1];
            EXPECT_FLOAT_EQ(before.x, c.oldX);
            EXPECT_FLOAT_EQ(before.y, 0.0f);
            EXPECT_FLOAT_EQ(before.z, 2.5f);
            EXPECT_EQ(before.skin, car.skin(2));
            EXPECT_EQ(before.helmet, car.uniform(1));
            EXPECT_EQ(before.uniform, car.uniform(3));
            EXPECT_FALSE(before.helmetMapped);
        }
    }
    // A slide runs out in a third of a second.
    panel->beginItemSlide(0);
    // Progress falls by 3 a second: 200 ms takes off 0.6 and leaves 0.4. The next 200 ms would
    // reach -0.2, so it stops at exactly 0.
    panel->update(200);
    EXPECT_NEAR(gItemSlide.progress, 0.4f, 1e-5f);
    panel->update(200);
    EXPECT_EQ(gItemSlide.progress, 0.0f);
}

TEST_F(ProfileCarTest, WornItemsOutsideTheTablesAreNeverLookedUp) {
    ASSERT_NE(panel, nullptr);
    Profile& p = showAnna();
    const struct {
        int skin, helmet, uniform;
    } looks[] = {{14, 12, 12}, {31, -1, 1000000}, {-5, 31, -2}};
    // The first look sits one past the last index, the others far past or below zero. The car is
    // still drawn once, with null textures.
    for (const auto& look : looks) {
        wear(p, look.skin, look.helmet, look.uniform);
        car.draws.clear();
        panel->render(&renderer);
        ASSERT_EQ(car.draws.size(), 1u);
        EXPECT_EQ(car.draws[0].skin, nullptr);
        EXPECT_EQ(car.draws[0].helmet, nullptr);
        EXPECT_EQ(car.draws[0].uniform, nullptr);
    }
}

TEST_F(ProfileCarTest, NothingIsDrawnOffTheScreenOrWithoutAShownProfile) {
    ASSERT_NE(panel, nullptr);
    showAnna();
    UiElement* const page = resources.trees.get(uiid::tree::kProfilePage);
    page->x = 900.0f;
    gUiRoot->update(0);
    panel->render(&renderer);
    EXPECT_TRUE(car.draws.empty());
    // The page returns to the screen first, so that only the missing profile can account for the
    // empty draw list.
    page->x = 304.0f;
    gUiRoot->update(0);
    gShownProfile = nullptr;
    panel->render(&renderer);
    EXPECT_TRUE(car.draws.empty());
}

} // namespace

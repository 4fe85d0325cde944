// The details of the shown profile: where the player is (world, level, picture), what they own,
// how far they have come, score and lives; positions and banks that no world has; lines
// bounded whatever the texts.

#include <string>

#include "assets/ui/UiIds.h"
#include "render/Texture.h"
#include "shell/GameResources.h"
#include "shell/ProfileList.h"
#include "shell/ProfilePanel.h"
#include "tests/panels_profile/ProfilePageTestSupport.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiWidgets.h"

namespace {

class ProfileDetailsTest : public ProfilePageTest {
protected:
    // Anna, current and shown.
    Profile& showAnna() {
        saveProfiles({"Anna"});
        gProfileList.selectByIndex(0);
        panel->refresh();
        return *gProfileList.current();
    }
    const UiImage* picture() const {
        return static_cast<const UiImage*>(find(uiid::element::kLevelPicture));
    }
    bool shown(int id) const { return (find(id)->flags & kUiVisible) != 0; }
};

TEST_F(ProfileDetailsTest, ShowFillsWhereThePlayerIsAndWhatTheyHave) {
    ASSERT_NE(panel, nullptr);
    Profile& p = showAnna();
    p.currBank = 2;
    p.currLevel = 3;
    p.score = 1234567;
    p.lives = 3;
    p.skinFlags = 0x3F;
    p.currHelmet = 2;
    p.progress[0] = 0x3FF;
    p.progress[1] = 0x1F;
    panel->show();

    EXPECT_EQ(textOf(uiid::element::kProfileName), u"Anna");
    for (int id : {uiid::element::kWorldName, uiid::element::kNextWorldName}) {
        EXPECT_EQ(textOf(id), u"World 2");
    }
    for (int id : {uiid::element::kLevelName, uiid::element::kNextLevelName}) {
        EXPECT_EQ(textOf(id), u"W2L3");
    }
    for (int id : {uiid::element::kLevelNumber, uiid::element::kNextLevelNumber}) {
        EXPECT_EQ(textOf(id), u" 4 / 10");
    }
    const std::u16string owned = uiText(uiid::text::kOwnedSuffix);
    EXPECT_EQ(textOf(uiid::element::kHelmetsOwned), u"4 / 12 " + owned);
    EXPECT_EQ(textOf(uiid::element::kSkinsOwned), u"6 / 14 " + owned);
    // 15 of 90 levels: 16.7 per cent, truncated.
    EXPECT_EQ(textOf(uiid::element::kCompletion), u"16% " + uiText(uiid::text::kCompletedSuffix));
    EXPECT_EQ(textOf(uiid::element::kProfileScore), u"1,234,567");
    ASSERT_NE(gProfileLivesCounter, nullptr);
    EXPECT_EQ(gProfileLivesCounter->target, 3);
    EXPECT_EQ(gProfileLivesCounter->shown, 3.0f) << "no count-up";
    EXPECT_EQ(gProfileLivesCounter->parent(), find(uiid::element::kLivesCounter));

    // The level's picture: a texture of its preview, shown whole.
    ASSERT_TRUE(shown(uiid::element::kLevelPicture));
    ASSERT_NE(picture()->texture, nullptr);
    EXPECT_EQ(picture()->texture->width, 8u);
    EXPECT_EQ(picture()->sourceRect.w, 8.0f);
    EXPECT_EQ(picture()->sourceRect.h, 6.0f);

    // The rule after the world's name starts where its text ends.
    const UiElement* const worldName = find(uiid::element::kWorldName);
    const UiElement* const worldRule = find(uiid::element::kWorldRule);
    EXPECT_GT(worldRule->x, worldName->x);
    EXPECT_EQ(worldRule->x + worldRule->w, worldName->x + worldName->w);

    // The item places follow the worn items at every update.
    panel->update(16);
    EXPECT_EQ(textOf(uiid::element::kHelmetPosition), u"3 / 4");
    EXPECT_EQ(textOf(uiid::element::kUniformPosition), u"1 / 4");
    EXPECT_EQ(textOf(uiid::element::kSkinPosition), u"1 / 6");
    p.nextSkin();
    panel->update(16);
    EXPECT_EQ(textOf(uiid::element::kSkinPosition), u"2 / 6");
    // World select is there once a Sideshow level is done.
    EXPECT_TRUE(shown(uiid::element::kWorldSelectButton));
    p.progress[0] = 0;
    panel->update(16);
    EXPECT_FALSE(shown(uiid::element::kWorldSelectButton));
}

TEST_F(ProfileDetailsTest, ThePositionIsLookedUpOnlyInTheWorldsThereAre) {
    ASSERT_NE(panel, nullptr);
    struct Case {
        const char* name;
        int bank;
        int level;
        const char16_t* levelName; // empty: no level, no picture
        int bankAfter;
        int levelAfter;
    };
    const Case cases[] = {
        {"a level of a world", 5, 9, u"W5L9", 5, 9},
        {"no level yet: the next one not done", -1, -1, u"W0L0", 0, 0},
        {"a bank past the worlds", 40, 0, u"", 40, 0},
        {"a bank before them", -7, 2, u"W0L0", 0, 0},
        {"a level past its world", 3, 25, u"", 3, 25},
        {"a level far past it", 3, 1 << 30, u"", 3, 1 << 30},
    };
    Profile& p = showAnna();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.currBank = c.bank;
        p.currLevel = c.level;
        panel->show();
        EXPECT_EQ(textOf(uiid::element::kLevelName), c.levelName);
        EXPECT_EQ(shown(uiid::element::kLevelPicture), c.levelName[0] != 0);
        EXPECT_EQ(p.currBank, c.bankAfter);
        EXPECT_EQ(p.currLevel, c.levelAfter);
    }
}

TEST_F(ProfileDetailsTest, LinesAreBoundedWhateverTheirTexts) {
    ASSERT_NE(panel, nullptr);
    const std::u16string longText(5000, u'x');
    for (int id : {uiid::text::kOwnedSuffix, uiid::text::kCompletedSuffix}) {
        auto* const copy = new char16_t[longText.size() + 1];
        std::copy(longText.begin(), longText.end(), copy);
        copy[longText.size()] = 0;
        delete[] resources.strings.set(id, copy);
    }
    gWorldLevelCount = 0; // no world loaded: no division by zero either
    showAnna();
    panel->show();
    const std::u16string helmets = textOf(uiid::element::kHelmetsOwned);
    EXPECT_EQ(helmets.size(), 255u);
    EXPECT_EQ(helmets.substr(0, 8), u"4 / 12 x");
    const std::u16string completion = textOf(uiid::element::kCompletion);
    EXPECT_EQ(completion.size(), 255u);
    EXPECT_EQ(completion.substr(0, 4), u"0% x");
}

} // namespace

/*
 * Runs the player profile page: a three-row list to pick, create and delete profiles, and the
 * details and car of the one shown. gProfileList says which profile is current, gShownProfile
 * which one the page draws; show brings the two together, usually in two calls when the profile
 * changes. Creating and deleting go through message boxes whose callbacks carry on the work. Both
 * rescan the list, which frees its profiles, so names needed later are copied beforehand.
 */
#include "shell/ProfilePanel.h"

#include <algorithm>
#include <string>

#include "assets/ui/UiIds.h"
#include "level/LevelSet.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/GameSound.h"
#include "shell/MenuHelpers.h"
#include "shell/MessageBox.h"
#include "shell/PanelHelpers.h"
#include "shell/ProfileList.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

ProfilePanel* gProfilePanel = nullptr;
// The profile whose details and car the page draws, null for none. update and render read through
// it, so it must not outlive the profile.
Profile* gShownProfile = nullptr;
// The profile that show last took note of, compared by address. It runs ahead of gShownProfile
// while a change is being played.
Profile* gLastShownProfile = nullptr;
UiCounter* gProfileLivesCounter = nullptr;
ItemSlide gItemSlide;
Camera gProfileCamera;
UiOptionGroup* gProfileRowsGroup = nullptr;
UiTextEntry* gProfileNameEntry = nullptr;

namespace {

ProfilePanelHooks sHooks;

// The longest line the page writes: far more than any label shows, so only a text that could
// never fit is cut.
constexpr int kLineChars = 256;
// The command the front end starts a new profile with.
constexpr int kNewProfileCommand = 13;
// Items owned of each kind.
constexpr int kHelmetTotal = Profile::kHelmetCount;
constexpr int kSkinTotal = Profile::kSkinCount;
// Width the two rules of the level lines take while no profile is left.
constexpr float kEmptyRuleWidth = 160.0f;

// Top to bottom: row i stands for the profile at scrollTop + i.
constexpr int kRowIds[ProfilePanel::kVisibleRows] = {
    uiid::element::kProfileRow0, uiid::element::kProfileRow1, uiid::element::kProfileRow2};

// A line of the page, bounded.
struct Line {
    char16_t text[kLineChars];
    // Writes into text of the same object, so a copied Line would still write into the first one's
    // buffer; use it in place or pass it by reference.
    PanelLine line{text};
};

UiElement* element(int id) {
    return gUiResources != nullptr ? gUiResources->findElement(id) : nullptr;
}

// An element inside the page (tree 33).
UiElement* pageElement(int id) {
    UiElement* const page =
        gUiResources != nullptr ? gUiResources->trees.get(uiid::tree::kProfilePage) : nullptr;
    return page != nullptr ? page->findChild(std::int16_t(id)) : nullptr;
}

void setLabelText(UiLabel* label, const char16_t* text) {
    if (label != nullptr) {
        label->setText(text, true);
    }
}

void setText(int id, const char16_t* text) {
    setLabelText(uiLabelById(id), text);
}

// The label of a list row: its second child.
UiLabel* rowLabel(UiElement* row) {
    UiElement* const first = row != nullptr ? row->firstChild() : nullptr;
    return asLabel(first != nullptr ? first->nextSibling() : nullptr);
}

UiAnimation* animation(int n) {
    return gUiResources != nullptr ? gUiResources->animations.get(n) : nullptr;
}

void playAnimation(int n) {
    if (gUiAnimations != nullptr) {
        gUiAnimations->play(animation(n), 0);
    }
}

// Ends every play of animation n.
void stopAnimation(int n) {
    UiAnimation* const a = animation(n);
    if (gUiAnimations == nullptr || a == nullptr) {
        return;
    }
    while (gUiAnimations->isPlaying(a)) {
        gUiAnimations->stop(a);
    }
}

// A profile name as 16-bit text (each byte widened).
void writeName(PanelLine& line, const Profile& p) {
    line.latin1(p.name.view());
}

// "n / total" with an optional " suffix".
void writeCount(int id, int n, int total, const char16_t* suffix) {
    Line l;
    l.line.number(n).text(u" / ").number(total);
    if (suffix != nullptr) {
        l.line.text(u" ").text(suffix);
    }
    setText(id, l.text);
}

// Completed levels over all nine worlds, in whole per cent (0 while no world is loaded).
int completedPercent(const Profile& p) {
    if (gWorldLevelCount <= 0) {
        return 0;
    }
    // Rounds down, so 100 shows only when nothing is left: 89 of 90 levels give 98.
    return int(float(p.countCompletedLevels()) / float(gWorldLevelCount) * 100.0f);
}

// The name of a profile that the message box shows as its title.
struct NameTitle {
    Line l;
    explicit NameTitle(const Profile& p) { writeName(l.line, p); }
    const char16_t* text() const { return l.text; }
};

} // namespace

UiLabel* uiLabelById(int id) {
    return asLabel(element(id));
}

void setUiShown(UiElement* element, bool shown) {
    if (element == nullptr) {
        return;
    }
    if (shown) {
        element->flags |= kUiVisible;
    } else {
        element->flags &= ~std::uint32_t(kUiVisible);
    }
}

void setProfilePanelHooks(const ProfilePanelHooks& hooks) {
    sHooks = hooks;
}

const ProfilePanelHooks& profilePanelHooks() {
    return sHooks;
}

// Covers the whole host and attaches itself to it. The shown and last shown profiles start as
// null, which makes the first show take the current profile without sound or animation.
ProfilePanel::ProfilePanel(UiElement& host)
    : UiElement(0.0f, 0.0f, host.w, host.h), m_levelPicture(1) {
    host.addChild(this);
    gProfileCamera.transform = Transform{};
    gShownProfile = nullptr;
    gLastShownProfile = nullptr;
    gProfileLivesCounter = nullptr;
    if (UiElement* const counterHost = element(uiid::element::kLivesCounter)) {
        gProfileLivesCounter = new UiCounter(counterHost, 1);
        gProfileLivesCounter->mode = kUiCounterIcons;
        gProfileLivesCounter->iconScale = 0.5f;
    }
    gProfilePanel = this;
}

ProfilePanel::~ProfilePanel() {
    gProfileLivesCounter = nullptr;
    // Another page may have taken the global since; only this page's own registration is cleared.
    if (gProfilePanel == this) {
        gProfilePanel = nullptr;
    }
}

void ProfilePanel::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    const float seconds = float(elapsedMs) / 1000.0f;
    clock -= seconds;
    // Runs from 1 down and is held at 0, so a long frame cannot push it negative; a full slide
    // takes 1 / kSlidePerSecond seconds.
    if (gItemSlide.progress > 0.0f) {
        gItemSlide.progress = std::max(gItemSlide.progress - kSlidePerSecond * seconds, 0.0f);
    }
    if (const Profile* const p = gShownProfile) {
        const int helmets = countSetBits(p->helmetFlags);
        const int uniforms = countSetBits(p->uniformFlags);
        const int skins = countSetBits(p->skinFlags);
        // Worked out again on each update, so a change of item shows without a call to
        // fillDetails. Positions count from 0, hence the + 1: with items 0..3 owned and item 2
        // worn the text is 3 / 4.
        writeCount(uiid::element::kHelmetPosition, p->helmetPosition() + 1, helmets, nullptr);
        writeCount(uiid::element::kUniformPosition, p->uniformPosition() + 1, uniforms, nullptr);
        writeCount(uiid::element::kSkinPosition, p->skinPosition() + 1, skins, nullptr);
    }
    // Hidden while the shown profile has finished nothing in bank 0; with no profile it stays
    // visible.
    setUiShown(pageElement(uiid::element::kWorldSelectButton),
               gShownProfile == nullptr || gShownProfile->progress[0] != 0);
}

void ProfilePanel::render(Renderer* renderer) {
    UiElement::render(renderer);
    // Draws gShownProfile rather than the current profile, so the old car stays until show has
    // switched over.
    if (gShownProfile != nullptr && renderer != nullptr) {
        drawCar(renderer, *gShownProfile);
    }
}

// A change from one profile to another takes two calls. The first plays the sound and the
// animation and records the new profile, leaving the old details up; the next one, with the same
// profile current, switches gShownProfile and fills the page. Without a current profile it returns
// before fillDetails.
void ProfilePanel::show() {
    Profile* const p = gProfileList.current();
    if (p != gLastShownProfile || p == nullptr) {
        // Nothing was shown before, so there is nothing to animate away from; the details wait for
        // the next call.
        if (gLastShownProfile == nullptr && gShownProfile == nullptr) {
            gShownProfile = p;
            gLastShownProfile = p;
            return;
        }
        playSound(gSfxWhoosh, false, 1.0f, 1.0f);
        playAnimation(uiid::anim::kProfileChanged);
        gLastShownProfile = p;
        return;
    }
    gShownProfile = p;
    fillDetails(*p);
}

void ProfilePanel::fillDetails(Profile& p) {
    // Cleared first, so a level that cannot be found leaves neither the old name nor the old
    // picture.
    setText(uiid::element::kLevelName, u"");
    UiElement* const picture = element(uiid::element::kLevelPicture);
    setUiShown(picture, false);

    int level = p.currLevel;
    int bank = p.currBank;
    // This can change the profile: when it has no current level, goToNextIncompleteLevel picks one
    // and makes it current.
    if (level < 0 || bank < 0) {
        p.goToNextIncompleteLevel(level, bank);
    }
    LevelSet* const set = bank >= 0 && bank < kWorldBankCount ? gWorldSets[bank] : nullptr;
    const Level* const shownLevel =
        set != nullptr && level >= 0 ? set->levelAt(set->slotOfNth(level)) : nullptr;
    if (shownLevel != nullptr) {
        showLevelPicture(*shownLevel);
        Line number;
        // level counts from 0 and the text from 1: level 3 of a set of 10 reads 4 / 10.
        number.line.text(u" ").number(level + 1).text(u" / ").number(set->count);
        setText(uiid::element::kLevelNumber, number.text);
        setText(uiid::element::kNextLevelNumber, number.text);
        Line world;
        world.line.text(set->name.c_str());
        setText(uiid::element::kWorldName, world.text);
        setText(uiid::element::kNextWorldName, world.text);
        Line name;
        name.line.text(shownLevel->name.c_str());
        setText(uiid::element::kLevelName, name.text);
        setText(uiid::element::kNextLevelName, name.text);
    }

    Line name;
    writeName(name.line, p);
    setText(uiid::element::kProfileName, name.text);
    writeCount(uiid::element::kHelmetsOwned, countSetBits(p.helmetFlags), kHelmetTotal,
               panelText(uiid::text::kOwnedSuffix));
    writeCount(uiid::element::kSkinsOwned, countSetBits(p.skinFlags), kSkinTotal,
               panelText(uiid::text::kOwnedSuffix));
    Line percent;
    percent.line.number(completedPercent(p))
        .text(u"% ")
        .text(panelText(uiid::text::kCompletedSuffix));
    setText(uiid::element::kCompletion, percent.text);
    char16_t score[kThousandsTextSize];
    formatThousands(score, p.score);
    setText(uiid::element::kProfileScore, score);

    fitTextWidth(uiid::element::kLevelRule, uiid::element::kLevelName, false);
    fitTextWidth(uiid::element::kWorldRule, uiid::element::kWorldName, true);
    fitTextWidth(uiid::element::kProgressRule, uiid::element::kProgressHeading, true);
    fitTextWidth(uiid::element::kCarRule, uiid::element::kCarHeading, true);

    if (gProfileLivesCounter != nullptr) {
        gProfileLivesCounter->setValue(p.lives);
    }
}

void ProfilePanel::showLevelPicture(const Level& level) {
    UiElement* const e = element(uiid::element::kLevelPicture);
    if (e == nullptr || e->typeId() != kUiTypeImage) {
        return;
    }
    auto* const picture = static_cast<UiImage*>(e);
    // The image lets go of the old texture before it is replaced.
    picture->texture = nullptr;
    Texture* const texture = m_levelPicture.make(0, &level);
    // Without a texture the picture stays hidden, as fillDetails left it.
    if (texture == nullptr) {
        return;
    }
    picture->texture = texture;
    picture->sourceRect = RectF{0.0f, 0.0f, float(texture->width), float(texture->height)};
    setUiShown(picture, true);
}

void ProfilePanel::fillRows() {
    const int n = gProfileList.count();
    if (UiElement* const up = element(uiid::element::kScrollUpButton)) {
        up->setEnabled(scrollTop > 0);
    }
    if (UiElement* const down = element(uiid::element::kScrollDownButton)) {
        down->setEnabled(scrollTop + 2 < n);
    }
    // The + 1 is the row for a new profile, which follows the last one. With 5 profiles and
    // scrollTop 3 the rows hold profiles 3 and 4 and that row; with a single profile two rows are
    // used and the third is disabled.
    const int filled = std::min(n - scrollTop + 1, kVisibleRows);
    for (int i = 0; i < kVisibleRows; ++i) {
        UiElement* const row = element(kRowIds[i]);
        if (row == nullptr) {
            continue;
        }
        UiLabel* const label = rowLabel(row);
        if (i >= filled) {
            row->setEnabled(false);
            setLabelText(label, u"");
            continue;
        }
        row->setEnabled(true);
        if (const Profile* const p = gProfileList.at(scrollTop + i)) {
            Line name;
            writeName(name.line, *p);
            setLabelText(label, name.text);
        } else {
            setLabelText(label, panelText(uiid::text::kNewProfileRow));
        }
    }
    if (gProfileRowsGroup == nullptr) {
        return;
    }
    const Profile* const current = gProfileList.current();
    // Relative to the top row; a current profile that is scrolled away or not in the list falls
    // outside 0..2, and then no row is selected.
    const int r = current != nullptr ? gProfileList.indexOf(current) - scrollTop : -1;
    if (n > 0 && current != nullptr && r >= 0 && r < kVisibleRows) {
        gProfileRowsGroup->selectIndex(r);
    } else {
        gProfileRowsGroup->select(nullptr);
    }
}

void ProfilePanel::forgetProfile(const Profile* profile) {
    if (profile == nullptr) {
        return;
    }
    if (gShownProfile == profile) {
        gShownProfile = nullptr;
    }
    // Only compared, never read; forgotten as well, so that a new profile made at the freed
    // address is not taken for the one shown before.
    if (gLastShownProfile == profile) {
        gLastShownProfile = nullptr;
    }
}

void ProfilePanel::scrollUp() {
    if (scrollTop > 0) {
        --scrollTop;
    }
    fillRows();
}

void ProfilePanel::scrollDown() {
    if (scrollTop < gProfileList.count() - 2) {
        ++scrollTop;
    }
    fillRows();
}

// k is the row, 0..2. A row at or past the count is the one for a new profile and opens the name
// dialog with an empty entry.
void ProfilePanel::pickRow(int k) {
    if (scrollTop + k < gProfileList.count()) {
        if (gProfileRowsGroup != nullptr) {
            gProfileRowsGroup->selectIndex(k);
        }
        gProfileList.selectByIndex(scrollTop + k);
        show();
        return;
    }
    askName(u"", true);
}

void ProfilePanel::askName(const char16_t* text, bool open) {
    if (open) {
        setMessagePanelOpen(true);
    }
    if (text != nullptr && gProfileNameEntry != nullptr) {
        gProfileNameEntry->setText(text);
    }
    reopenNameEntry(0);
}

// Also the answer callback of the refusals in createProfile, which is why it takes a button it
// ignores.
int ProfilePanel::reopenNameEntry(int /*button*/) {
    if (gInput != nullptr) {
        // Done before the entry takes the focus, so keys pressed earlier do not end up in the
        // name.
        gInput->clearKeys();
    }
    gUiFocusedEntry = gProfileNameEntry;
    playAnimation(uiid::anim::kNameDialogIn);
    return 0;
}

// Clearing gLastShownProfile makes show treat the current profile as a change. With none current,
// index 0 selects the first profile; a current one outside the list gives -1, which selects
// nothing.
void ProfilePanel::refresh() {
    gLastShownProfile = nullptr;
    const Profile* const current = gProfileList.current();
    scrollTop = current != nullptr ? gProfileList.indexOf(current) : 0;
    gProfileList.selectByIndex(scrollTop);
    // Lets the last page hold two profiles and the row for a new one: with 5 profiles and the last
    // one current, 4 becomes 3. The outer max covers lists of fewer than two profiles.
    scrollTop = std::max(std::min(scrollTop, gProfileList.count() - 2), 0);
    show();
    fillRows();
}

bool ProfilePanel::createProfile(const char16_t* name) {
    // The rescan further down frees the loaded profiles and reads them from disk again, so unsaved
    // changes are written now.
    gProfileList.saveAll();
    std::string narrow;
    for (const char16_t* c = name; c != nullptr && *c != 0; ++c) {
        // Keeps the low byte, the reverse of writeName, which widens each byte.
        narrow.push_back(char(*c & 0xFF));
    }
    const char16_t* const title = panelText(uiid::text::kNewPlayerTitle);
    const char16_t* const ok = panelText(uiid::text::kMessageOk);
    const std::uint32_t buttons = kMessageNoOpening | kMessageButton2;
    // A refusal shows in the message box under the name dialog: the dialog steps aside, and the
    // answer brings it back (reopenNameEntry).
    if (gProfileList.find(narrow.c_str()) != nullptr) {
        playAnimation(uiid::anim::kNameDialogOut);
        showMessage(title, panelText(uiid::text::kPlayerExists), buttons, reopenNameEntry, nullptr,
                    ok, nullptr);
        return false;
    }
    auto made = std::make_unique<Profile>(narrow.c_str());
    // A new profile starts dirty, so this does write; it also fails for a name that is not plain.
    if (!made->save()) {
        playAnimation(uiid::anim::kNameDialogOut);
        showMessage(title, panelText(uiid::text::kPlayerNotWritten), buttons, reopenNameEntry,
                    nullptr, ok, nullptr);
        return false;
    }
    // The list reads the new file back; the object made here is not kept.
    const std::string madeName(made->name.view());
    made.reset();
    gProfileList.rescan();
    gProfileList.selectByName(madeName.c_str());
    // Set after the rescan, whose freeAll puts the name of the former current profile here.
    gDefaultProfileName.assign(madeName.c_str());
    show();
    refresh();
    setMessagePanelOpen(false);
    if (sHooks.newProfileFlow != nullptr && sHooks.newProfileFlow()) {
        playAnimation(uiid::anim::kProfileIn);
    }
    return true;
}

// First of three steps: this question, the second one in confirmDelete, then the deletion in
// deleteAnswered. The file is not touched until both questions were answered with button 1.
void ProfilePanel::askDelete() {
    const Profile* const p = gProfileList.current();
    if (p == nullptr) {
        return;
    }
    playSound(gSfxSiren, false, 1.0f, 1.0f);
    const NameTitle title(*p);
    showMessage(title.text(), panelText(uiid::text::kDeletePlayerQuestion),
                kMessageButton1 | kMessageButton2, confirmDelete);
}

// Returns 0 when it has put up another box and 1 when the exchange is over, as deleteAnswered
// does.
int ProfilePanel::confirmDelete(int button) {
    const Profile* const p = gProfileList.current();
    if (button != 1 || p == nullptr) {
        return 1;
    }
    stopAnimation(uiid::anim::kMessageAnswered);
    const NameTitle title(*p);
    showMessage(title.text(), panelText(uiid::text::kDeletePlayerSure),
                kMessageNoOpening | kMessageButton1 | kMessageButton2, deleteAnswered);
    return 0;
}

int ProfilePanel::deleteAnswered(int button) {
    const Profile* const p = gProfileList.current();
    if (button != 1 || p == nullptr) {
        return 1;
    }
    // The name outlives the profile, which the deletion frees.
    const std::string name(p->name.view());
    const NameTitle title(*p);
    if (!deleteProfile(name.c_str())) {
        stopAnimation(uiid::anim::kMessageAnswered);
        // The answer to this notice comes back to the same function, where a button other than 1
        // ends the exchange.
        showMessage(title.text(), panelText(uiid::text::kDeletePlayerFailed),
                    kMessageNoOpening | kMessageButton2, deleteAnswered, nullptr,
                    panelText(uiid::text::kMessageOk), nullptr);
        return 0;
    }
    // The rescan inside deleteProfile left no profile current, so both become null here.
    gShownProfile = gProfileList.current();
    gLastShownProfile = gProfileList.current();
    // With no profile left fillDetails will not run, so the page is emptied by hand.
    if (gProfileList.count() == 0) {
        for (const int id :
             {uiid::element::kProfileName, uiid::element::kWorldName, uiid::element::kNextWorldName,
              uiid::element::kLevelName, uiid::element::kNextLevelName, uiid::element::kLevelNumber,
              uiid::element::kNextLevelNumber, uiid::element::kHelmetsOwned,
              uiid::element::kSkinsOwned, uiid::element::kCompletion, uiid::element::kProfileScore,
              uiid::element::kHelmetPosition, uiid::element::kUniformPosition,
              uiid::element::kSkinPosition}) {
            setText(id, u"");
        }
        if (gProfileLivesCounter != nullptr) {
            gProfileLivesCounter->setValue(0);
        }
        UiElement* const levelRule = element(uiid::element::kLevelRule);
        UiElement* const worldRule = element(uiid::element::kWorldRule);
        const UiElement* const worldName = element(uiid::element::kWorldName);
        if (levelRule != nullptr) {
            levelRule->w = kEmptyRuleWidth;
        }
        if (worldRule != nullptr) {
            worldRule->w = kEmptyRuleWidth;
            if (worldName != nullptr) {
                worldRule->x = worldName->x;
            }
        }
        playAnimation(uiid::anim::kProfileOut);
        if (gUiContext != nullptr) {
            gUiContext->sendCommand(kNewProfileCommand);
        }
    }
    if (gProfilePanel != nullptr) {
        // With none current, this selects the first remaining profile and fills the rows.
        gProfilePanel->refresh();
    }
    // When a profile is left, making the last shown one equal to the current one sends the show
    // below straight to fillDetails, so the page is filled at once instead of after an animation.
    gShownProfile = nullptr;
    gLastShownProfile = gProfileList.current();
    if (gProfilePanel != nullptr) {
        gProfilePanel->show();
    }
    if (sHooks.showPlayerName != nullptr) {
        sHooks.showPlayerName();
    }
    return 1;
}

// Records what is worn at the moment of the call, so it has to come before the step to another
// item; the profile may change afterwards without disturbing the slide.
void ProfilePanel::beginItemSlide(int direction) {
    const Profile* const p = gProfileList.current();
    if (p == nullptr) {
        return;
    }
    gItemSlide.skin = p->currentSkin();
    gItemSlide.helmet = p->currentHelmet();
    gItemSlide.uniform = p->currentUniform();
    gItemSlide.helmetAnimator = p->specialHelmetAnimator();
    gItemSlide.uniformAnimator = p->specialUniformAnimator();
    gItemSlide.direction = direction;
    gItemSlide.progress = 1.0f;
}

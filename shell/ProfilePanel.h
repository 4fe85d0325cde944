#pragma once

#include <cstdint>

#include "scene/Camera.h"
#include "shell/LevelPreviewTextures.h"
#include "ui/UiElement.h"

class Level;
class ModelTexture;
class Profile;
class SceneNode;
class RenderMaterial;
class TexCoordAnimator;
class Texture;
class UiCounter;
class UiLabel;
class UiOptionGroup;
class UiTextEntry;

// The profile page of the front end: the player list three rows at a time with a row for a new
// player below the last one, the details of the current player (world and level with the level's
// picture, progress, items owned, score, lives), the creation and deletion of players through
// the name entry and message boxes, and the player's car turning in 3D wearing the chosen skin,
// helmet and uniform, the old look sliding out as the new one slides in when an item changes.
//
// The panel lives on element 33 of the UI definition (tree 33, the page), covering it; every
// element it fills is found by name id in the loaded definition (gUiResources). The front end
// calls its operations from its commands. Main thread only.
class ProfilePanel : public UiElement {
public:
    // Rows of the player list.
    static constexpr int kVisibleRows = 3;
    // A slide of the car runs from 1 down to 0 at this rate per second.
    static constexpr float kSlidePerSecond = 3.0f;

    // Covers host (0, 0, host w, host h) and is appended to it (the host owns it from then on);
    // clock 0, scrollTop 0; gProfileCamera's transform becomes the identity; no profile shown;
    // gProfileLivesCounter = a counter in icon mode (icons at half size) on element 977, when the
    // definition has it. The panel becomes gProfilePanel.
    explicit ProfilePanel(UiElement& host);
    // gProfileLivesCounter = null (the counter belongs to element 977's tree), and gProfilePanel
    // when it is this panel; deletes the level picture it made.
    ~ProfilePanel() override;

    std::int32_t typeId() const override { return kUiTypeProfilePanel; }
    UiElement* clone() const override { return nullptr; }
    // The base update; clock -= seconds; the item slide runs down (to 0 at most); with a shown
    // profile the three "%d / %d" item positions (919, 928, 937) are written; element 869 (world
    // select) is hidden while the shown profile has done no level of bank 0.
    void update(int elapsedMs) override;
    // The base render, then the car of the shown profile in element 863's rectangle when that
    // lies on the renderer's surface (see ProfilePanel_car.cpp).
    void render(Renderer* renderer) override;

    // Shows the current profile. A change of the current profile first plays UI animation 68
    // (with the whoosh) and returns; the animation's data sends command 168, whose handler calls
    // show again, which then fills the details.
    void show();
    // The list rows and arrows for scrollTop and the profile count; the current profile's row
    // is selected in gProfileRowsGroup when it is visible.
    void fillRows();
    // Forgets profile when it is the one shown. ProfileList::freeAll calls it for every profile
    // it frees, so nothing here points at a freed profile.
    static void forgetProfile(const Profile* profile);
    // Scroll the list by one row within 0 .. count - 2, then fillRows.
    void scrollUp();
    void scrollDown();
    // Row k (0..2): a profile row selects that profile and shows it; the row after the last
    // profile asks for a new player's name.
    void pickRow(int k);
    // Opens the message panel (open) and the name entry with text (null keeps the entry's text).
    void askName(const char16_t* text, bool open);
    // The answer callback of the name messages: empties the key queue, gives the name entry the
    // keyboard focus and plays UI animation 65; 0 (the message panel stays open).
    static int reopenNameEntry(int button);
    // The list scrolled to the current profile (selected again), the details shown.
    void refresh();
    // Makes and saves a new profile of that name and makes it current: false with a message for
    // a name that exists already (without regard to case) or a file that cannot be written (the
    // name dialog leaves while the message shows; the message's answer brings it back).
    bool createProfile(const char16_t* name);
    // Asks whether the current profile is to be deleted (the siren, then a message).
    void askDelete();
    // The answers of the two delete questions (button bit 1: yes); 1 closes the message.
    static int confirmDelete(int button);
    static int deleteAnswered(int button);
    // Remembers the look being worn and starts a slide of the car (direction 0: the new look
    // comes from the right, else from the left); the front end calls it before it changes an
    // item.
    void beginItemSlide(int direction);

    float clock = 0.0f;         // seconds, falling; the car's turn in radians
    std::int32_t scrollTop = 0; // index in gProfileList of the profile in the first row

private:
    // The details of profile p (show's filling steps).
    void fillDetails(Profile& p);
    // Element 876 shows the picture of level, made into a texture this panel owns (876 lies in
    // the page, so it goes with the panel).
    void showLevelPicture(const Level& level);
    // The car preview of render.
    void drawCar(Renderer* renderer, const Profile& p);

    LevelPreviewTextures m_levelPicture; // the shown level's picture
};

// The look before the last item change, and the slide from it to the new one.
struct ItemSlide {
    std::int32_t skin = 0;
    std::int32_t helmet = 0;
    std::int32_t uniform = 0;
    TexCoordAnimator* helmetAnimator = nullptr; // not retained: the loader's shared animator
    TexCoordAnimator* uniformAnimator = nullptr;
    std::int32_t direction = 0;
    float progress = 0.0f; // 1 at the change, down to 0
};

// What the profile page needs from the front-end screen around it, installed by the front end
// when the game builds its UI. Either may be null: the call is skipped, and a missing
// newProfileFlow counts as false.
struct ProfilePanelHooks {
    // The page was opened to create a profile.
    bool (*newProfileFlow)() = nullptr;
    // The player's name tag shows the current profile.
    void (*showPlayerName)() = nullptr;
};
void setProfilePanelHooks(const ProfilePanelHooks& hooks);
const ProfilePanelHooks& profilePanelHooks();

// The globals of the profile page (main thread only).
extern ProfilePanel* gProfilePanel;     // the panel, while it exists; not owned
extern Profile* gShownProfile;          // whose details and car are shown; null: none
extern Profile* gLastShownProfile;      // the current profile at the last show
extern UiCounter* gProfileLivesCounter; // on element 977; owned by that element's tree
extern ItemSlide gItemSlide;
extern Camera gProfileCamera; // the car preview's camera
// Made by the game's build after loading (on trees 35 and 32): the click option group of the
// three list rows, and the name entry of the name dialog. Null until then; not owned.
extern UiOptionGroup* gProfileRowsGroup;
extern UiTextEntry* gProfileNameEntry;

// Lookups of the profile page and the unlock announcement in the loaded UI definition
// (gUiResources). The label with that tree or name id; null when there is none or it is not a
// label.
UiLabel* uiLabelById(int id);
// Sets or clears element's visible flag; nothing for null.
void setUiShown(UiElement* element, bool shown);

// The car's looks, as the profile page and the unlock announcement dress it. Each lookup
// answers null for an index outside its table and for a model the loader has not made.
//
// Car skin n (0..13) and helmet and uniform picture n (0..11) of the game resources.
ModelTexture* carSkinTexture(int n);
ModelTexture* uniformTexture(int n);
// The skin material (item 1 of the bat's first child, shared with the car's body), the helmet
// material (item 0 of the first child of the driver's head) and the uniform material (item 0 of
// the driver's second child).
RenderMaterial* carSkinMaterial();
RenderMaterial* helmetMaterial();
RenderMaterial* uniformMaterial();
// The transform of a transform or local transform node; null for other nodes and null.
Transform* nodeTransform(SceneNode* node);

/*
 * Finds the editor's elements by id, keeps plain pointers to them in a map, and builds the menus,
 * text entries and option group on top of them. lookUp has to come first, because
 * bindEditorWidgets reads only that map and then moves the menu popups out of their trees. An id
 * without an element is left out of the map, so its lookup gives null and the widget that needs it
 * is not made. The two animation functions stand apart and use only the global resources and
 * player.
 */
#include "editor/EditorUi.h"

#include "shell/GameResources.h"
#include "shell/MenuHelpers.h"
#include "shell/NameCharacters.h"
#include "shell/PopupList.h"
#include "ui/UiAnimation.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

#include <string>

namespace {

constexpr int kPieceNameLength = 32;
constexpr int kLevelNameLength = 30;
// Only Escape passes a focused entry by, so the dialogs' other keys stay with the entry.
constexpr float kPopupListScale = 0.75f;
constexpr float kPopupListSpacing = 8.0f;

// Every name id of the editor's rows that the code looks up.
constexpr int kLookedUp[] = {
    uiid::element::kStatusLine,         uiid::element::kElementCount,
    uiid::element::kGroupPicture,       uiid::element::kViewPicture,
    uiid::element::kThemeName,          uiid::element::kBackdropName,
    uiid::element::kLevelMenuButton,    uiid::element::kLevelMenu,
    uiid::element::kViewMenuButton,     uiid::element::kViewMenu,
    uiid::element::kGridMenuButton,     uiid::element::kGridMenu,
    uiid::element::kAlignmentRows,      uiid::element::kThemeMenuButton,
    uiid::element::kBackdropMenuButton, uiid::element::kPieceNameEntry,
    uiid::element::kLevelNameEntry,
};

// A tooltip button over host (covering it, added as its child) that shows popup below the
// host's top-left corner by the popup's own offset from the host in the tree. The popup leaves
// its tree for the button.
void makeMenuButton(UiElement* host, UiElement* popup, float dx, float dy) {
    // Checked before anything is detached, so a popup without a host stays in its tree.
    if (!host || !popup)
        return;
    // Detached first, so that the popup is not a child of its old parent and the button's popup at
    // once.
    if (UiElement* parent = popup->parent())
        parent->removeChild(popup);
    // Takes the host's size as it is now; a later resize of the host is not followed.
    auto* button = new UiTooltipButton(0.0f, 0.0f, host->w, host->h);
    host->addChild(button);
    button->setPopup(popup, dx, dy);
}

UiTextEntry* makeEntry(UiElement* host, int length, const char* allowed) {
    return host ? makeNameEntry(*host, length, allowed) : nullptr;
}

} // namespace

// Empties everything before testing gUiResources, so a call without resources leaves no pointers
// from an earlier lookup.
void EditorUi::lookUp() {
    m_elements.clear();
    pieceNameEntry = nullptr;
    levelNameEntry = nullptr;
    hutEndGroup = nullptr;
    if (!gUiResources)
        return;
    // Stores found elements only, so the map never holds a null.
    const auto add = [this](int id) {
        if (UiElement* e = gUiResources->trees.findElement(id))
            m_elements[id] = e;
    };
    for (int id : kLookedUp)
        add(id);
    // Some of these ids, such as the view menu button, were already added above; the second add
    // just writes the same key again.
    for (const editorui::CommandButton& b : editorui::kCommandButtons)
        add(b.button);
    for (int id : editorui::kHutEndItems)
        add(id);
    // Tree indices share the map with the element ids, so the two sets of numbers must not
    // overlap.
    for (int tree :
         {uiid::tree::kEditorBar, uiid::tree::kUndoBar, uiid::tree::kBlockTools,
          uiid::tree::kHutTools, uiid::tree::kRailTools, uiid::tree::kEditorStatus,
          uiid::tree::kPieceNamePopup, uiid::tree::kLevelSettings, uiid::tree::kHutSettings})
        add(tree);
}

// Uses find because indexing the map would insert a null for an unknown id.
UiElement* EditorUi::element(int id) const {
    const auto found = m_elements.find(id);
    return found == m_elements.end() ? nullptr : found->second;
}

// The type id is compared first because static_cast checks nothing itself.
UiImage* EditorUi::image(int id) const {
    UiElement* e = element(id);
    return e && e->typeId() == kUiTypeImage ? static_cast<UiImage*>(e) : nullptr;
}

UiLabel* EditorUi::label(int id) const {
    return asLabel(element(id));
}

void bindEditorWidgets(EditorUi& ui) {
    using namespace uiid::element;
    // Turns the popup's position into one relative to the host: popup x 120, wrapper x 100 and
    // host x 5 give dx 15. Without a popup or wrapper both offsets are 0.
    const auto offset = [&ui](int host, int popup, float& dx, float& dy) {
        const UiElement* h = ui.element(host);
        const UiElement* p = ui.element(popup);
        // The hosts sit in wrappers at the popups' level of the tree.
        const UiElement* wrapper = h ? h->parent() : nullptr;
        dx = p && wrapper ? p->x - wrapper->x - h->x : 0.0f;
        dy = p && wrapper ? p->y - wrapper->y - h->y : 0.0f;
    };
    const struct {
        int host;
        int popup;
    } menus[] = {
        {kLevelMenuButton, kLevelMenu}, {kViewMenuButton, kViewMenu}, {kGridMenuButton, kGridMenu}};
    for (const auto& m : menus) {
        float dx = 0.0f;
        float dy = 0.0f;
        // Has to run before makeMenuButton, which takes the popup away from the level these
        // coordinates are measured in.
        offset(m.host, m.popup, dx, dy);
        makeMenuButton(ui.element(m.host), ui.element(m.popup), dx, dy);
    }
    const struct {
        int host;
        const char16_t* const* names;
        int first;
    } lists[] = {{kThemeMenuButton, gThemeNames, uiid::command::kThemeChoice0},
                 {kBackdropMenuButton, gBackdropNames, uiid::command::kBackdropChoice0}};
    for (const auto& l : lists) {
        UiElement* host = ui.element(l.host);
        // Tested before the list is built, so no list is made without a button to hold it. A null
        // first name means there are no choices.
        if (!host || !l.names[0])
            continue;
        UiElement* list = buildPopupList(l.names, l.first, uiid::font::kHighlight, kPopupListScale,
                                         kPopupListSpacing);
        auto* button = new UiTooltipButton(0.0f, 0.0f, host->w, host->h);
        host->addChild(button);
        // Below the host, its left edge on the host's.
        button->setPopup(list, 0.0f, host->h);
    }
    ui.pieceNameEntry = makeEntry(ui.element(kPieceNameEntry), kPieceNameLength, kNameCharacters);
    ui.levelNameEntry =
        makeEntry(ui.element(kLevelNameEntry), kLevelNameLength, kLevelNameCharacters);
    if (UiElement* dialog = ui.element(uiid::tree::kHutSettings)) {
        auto* group = new UiOptionGroup(dialog, setToggleLook, 1);
        group->clickToSelect = true;
        // Items are made in the order of the end kinds, and a missing host skips only its own
        // item.
        for (int id : editorui::kHutEndItems)
            if (UiElement* host = ui.element(id))
                new UiOptionItem(host, group, 0);
        ui.hutEndGroup = group;
    }
}

void playUiAnimation(int n) {
    if (gUiAnimations && gUiResources)
        gUiAnimations->playNow(gUiResources->animations.get(n));
}

// Finds the animation again by its number, so callers keep no handle from playUiAnimation.
void stopUiAnimation(int n) {
    if (gUiAnimations && gUiResources)
        gUiAnimations->stop(gUiResources->animations.get(n));
}

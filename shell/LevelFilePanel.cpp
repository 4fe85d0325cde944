/*
 * Lists level-set files, tracks which one is chosen and keeps a name entry in step with that
 * choice. open reads the folder and sets the starting choice; after that update turns mouse
 * presses into a new choice and render puts the names at the current scroll position on a fixed
 * set of reused rows. The index in selected refers to names, not to a row, so scrolling does not
 * change the choice. chosenName finally reconciles that index with whatever text the entry holds.
 */
#include "shell/LevelFilePanel.h"

#include <algorithm>

#include "assets/ui/UiIds.h"
#include "core/FileList.h"
#include "os/files/Files.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "shell/MenuHelpers.h"
#include "shell/NameCharacters.h"
#include "shell/PanelHelpers.h"
#include "shell/PopupList.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

namespace {

constexpr int kFirstRowCommand = kUiFirstHandlerCommand;
constexpr float kRowLabelScale = 0.75f;
constexpr std::int32_t kRowLabelStyle = kUiTextCentre | kUiTextMiddle | kUiTextShrink;
constexpr ColorRGBA kEntryColour = 0xFFFFFF80;
// Escape stays in the key queue for the front end, which closes the dialog on it.
constexpr char kEntryPassThroughKeys[] = {16, 0};

BitmapFont* uiFont(int n) {
    return gUiResources ? gUiResources->fonts.get(n) : nullptr;
}

// Upper and lower case of the ASCII and Latin-1 letters taken as one (0xD7 and 0xF7 are signs,
// not letters; 0xDF has no capital).
char16_t foldCase(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        // In both ranges the small letter lies 0x20 above its capital: 0x41 becomes 0x61 and 0xC9
        // becomes 0xE9.
        return char16_t(c + 0x20);
    }
    return c;
}

bool equalNoCase(const char16_t* a, const char16_t* b) {
    for (; *a && *b; ++a, ++b) {
        if (foldCase(*a) != foldCase(*b)) {
            return false;
        }
    }
    // The loop ends at the first zero in either text, so this holds only when both end together;
    // "ab" and "abc" differ here.
    return *a == *b;
}

// Whether a name read from the folder can stand for one of its files: not empty, no path
// separator, no control character (C0, DEL or C1).
bool isListableName(const WideString& name) {
    const std::u16string_view text = name.view();
    if (text.empty()) {
        return false;
    }
    return std::none_of(text.begin(), text.end(), [](char16_t c) {
        return c == u'/' || c == u'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
    });
}

void setLabelText(UiElement* element, const char16_t* text) {
    if (UiLabel* const label = asLabel(element)) {
        label->setText(text, true);
    }
}

} // namespace

LevelFilePanel::LevelFilePanel(UiElement& host)
    : UiElement(0.0f, 0.0f, host.w, host.h), folder(os::startDirectory() + "/levels/") {
    UiElement* const barHost = findUiElement(uiid::element::kFileListBarHost);
    if (barHost) {
        const UiElement* const barTemplate =
            gUiResources->trees.get(uiid::tree::kFileListScrollBar);
        scrollBar = new UiScrollBar(true, barHost->w, barHost->h, barTemplate);
        barHost->insertChildFirst(scrollBar);
    }
    flags &= ~kUiEnabled;

    group = new UiOptionGroup(this, setToggleLook, 1);
    group->clickToSelect = true;
    const float rowW = w - (barHost ? barHost->w : 0.0f);
    BitmapFont* const rowFont = uiFont(uiid::font::kHighlight);
    Texture* const highlightImage =
        gUiResources ? gUiResources->images.get(uiid::image::kFrameSheet) : nullptr;
    const RectF* const highlightRect =
        gUiResources ? gUiResources->rects.get(uiid::rect::kRowHighlight) : nullptr;
    for (int i = 0; i < kRowCount; ++i) {
        auto* const row = new UiElement(0.0f, kRowHeight * float(i), rowW, kRowHeight);
        row->commandId = std::int16_t(kFirstRowCommand + i);
        row->sticky = 1;
        // The highlight must stay the first child and the label the second, because rowLabel finds
        // the label by that order.
        row->addChild(new UiImage(0.0f, 0.0f, rowW, kRowHeight, highlightImage,
                                  highlightRect ? *highlightRect : RectF{}));
        auto* const label = new UiLabel(0.0f, 0.0f, rowW, kRowHeight, rowFont, nullptr);
        label->style = kRowLabelStyle;
        label->scale = kRowLabelScale;
        label->maxScale = kRowLabelScale;
        row->addChild(label);
        // All rows start attached; render later detaches those that have no name to show.
        addChild(row);
        new UiOptionItem(row, group, 0);
        rows[std::size_t(i)] = row;
    }

    m_title = findUiElement(uiid::element::kFileDialogTitle);
    m_okButton = findUiElement(uiid::element::kFileOkButton);
    m_okCaption = findUiElement(uiid::element::kFileOkCaption);
    m_entryHost = findUiElement(uiid::element::kFileNameHost);
    // Without this host nameEntry stays null, which is why its other uses test it first.
    if (UiElement* const entryHost = m_entryHost) {
        nameEntry = new UiTextEntry(0.0f, 0.0f, entryHost->w, entryHost->h, rowFont, kNameLength);
        nameEntry->onBeforeEdit = [](UiTextEntry&) { playRandomClick(); };
        nameEntry->allowedChars = kNameCharacters;
        nameEntry->passThroughKeys = kEntryPassThroughKeys;
        nameEntry->colour = kEntryColour;
        nameEntry->style = kUiTextCentre | kUiTextMiddle;
        entryHost->addChild(nameEntry);
    }
    host.addChild(this);
}

LevelFilePanel::~LevelFilePanel() {
    // A row may be in the tree or held only by this array. Taking it off its parent before the
    // delete leaves no pointer to a dead row among the parent's children.
    for (UiElement*& row : rows) {
        if (row && row->parent()) {
            row->parent()->removeChild(row);
        }
        delete row;
        row = nullptr;
    }
}

int LevelFilePanel::scrollPosition() const {
    return scrollBar ? scrollBar->position : 0;
}

UiLabel* LevelFilePanel::rowLabel(int row) const {
    UiElement* const highlight = rows[std::size_t(row)]->firstChild();
    return highlight ? asLabel(highlight->nextSibling()) : nullptr;
}

// The index must be a valid one for names; the callers make sure of that and nothing is checked
// here.
void LevelFilePanel::showName(int index) {
    if (nameEntry) {
        nameEntry->setText(names[std::size_t(index)].c_str());
    }
}

void LevelFilePanel::open(bool save, const char16_t* name) {
    setLabelText(m_title,
                 panelText(save ? uiid::text::kFileSaveTitle : uiid::text::kFileLoadTitle));
    setLabelText(m_okCaption,
                 panelText(save ? uiid::text::kFileSaveCaption : uiid::text::kFileLoadCaption));

    // Focus is dropped in both modes and given back only for saving, so an entry focused earlier
    // does not go on taking keys while loading.
    gUiFocusedEntry = nullptr;
    saveMode = save;
    if (m_entryHost) {
        m_entryHost->setEnabled(save);
    }
    if (save && nameEntry) {
        gUiFocusedEntry = nameEntry;
    }

    names.clear();
    for (WideString& listed : listFilesWide((folder + "*.plb").c_str(), false)) {
        if (isListableName(listed)) {
            names.push_back(std::move(listed));
        }
    }
    if (scrollBar) {
        // The bar is set up for the new list before selectByName runs, because that clamps to
        // maxPosition and may move the bar again.
        scrollBar->setRange(nameCount(), kRowCount);
        scrollBar->position = 0;
        scrollBar->layout();
    }

    if (!names.empty()) {
        // The first name is chosen in advance. selectByName changes nothing when it fails, so in
        // load mode an unlisted name leaves this choice standing.
        selected = 0;
        showName(0);
        if (name && !selectByName(name) && save && nameEntry) {
            // A new name to save under: no listed file stands for it.
            selected = -1;
            nameEntry->setText(name);
        }
    } else {
        selected = -1;
        if (nameEntry) {
            nameEntry->setText(save && name ? name : u"");
        }
    }
    if (m_okButton) {
        m_okButton->setEnabled(false);
    }
}

bool LevelFilePanel::selectByName(const char16_t* name) {
    if (!name) {
        return false;
    }
    for (int i = 0; i < nameCount(); ++i) {
        if (equalNoCase(names[std::size_t(i)].c_str(), name)) {
            selected = i;
            if (scrollBar) {
                // With maxPosition 3, index 5 gives position 3 and the name appears in row 2;
                // index 2 gives position 2 and appears in row 0.
                scrollBar->position = std::clamp(i, 0, scrollBar->maxPosition);
                scrollBar->layout();
            }
            showName(i);
            return true;
        }
    }
    return false;
}

WideString LevelFilePanel::chosenName() const {
    const char16_t* const typed = nameEntry ? nameEntry->text() : u"";
    if (selected >= 0 && selected < nameCount()) {
        const std::u16string_view chosen = names[std::size_t(selected)].view();
        // Only the first 26 characters are compared, so a chosen name of 30 still matches its
        // shortened text and is returned whole. Testing the chosen index first also tells apart
        // two names that share those 26 characters. The match is exact: retyping the name in
        // another case fails here and is found by the loop below.
        if (chosen.substr(0, std::size_t(kNameLength)) == std::u16string_view(typed)) {
            return names[std::size_t(selected)];
        }
    }
    for (const WideString& listed : names) {
        if (equalNoCase(listed.c_str(), typed)) {
            return listed;
        }
    }
    return WideString(typed);
}

void LevelFilePanel::update(int elapsedMs) {
    UiElement::update(elapsedMs);
    if (m_okButton) {
        // Evaluated at each update, which also ends the disabled state that open leaves behind.
        // Without an entry the button stays disabled.
        m_okButton->setEnabled(nameEntry && nameEntry->length() > 0);
    }
    const int position = scrollPosition();
    const int shownRow = selected - position;
    // With position 5, chosen name 9 lights row 4. At position 1 it would be row 8, which is
    // outside the list, so the highlight is cleared; selected -1 always falls below 0 too.
    group->selectIndex(shownRow >= 0 && shownRow < kRowCount ? shownRow : -1);

    // Cleared before the early return so that no row from an earlier update stays marked.
    hoverRow = -1;
    if (!gInput || !overDialog()) {
        return;
    }
    const float mx = float(gInput->mouseX);
    const float my = float(gInput->mouseY);
    for (int row = 0; row < kRowCount; ++row) {
        const UiElement& r = *rows[std::size_t(row)];
        // The panel's position plus the row's offset also holds for rows that render has detached.
        const float left = absX + r.x;
        const float top = absY + r.y;
        // Right and bottom edges are excluded, so a mouse exactly 40 pixels below the top of the
        // list belongs to row 1 and not to row 0 as well.
        if (mx < left || mx >= left + r.w || my < top || my >= top + r.h) {
            continue;
        }
        const int index = position + row;
        const bool listed = index < nameCount();
        if (listed) {
            gUiHasMouse = true;
        }
        hoverRow = row;
        if (gInput->pressed & kButtonLeft) {
            // Clearing the bit uses up the press, so code that looks at pressed later does not act
            // on it again.
            gInput->pressed &= ~kButtonLeft;
            if (listed) {
                selected = index;
                showName(index);
            }
        }
        break;
    }
}

bool LevelFilePanel::overDialog() const {
    if (gUiMouseCapture || !gUiRoot) {
        return false;
    }
    // The panel itself is disabled, so the hit test ends on the dialog around it unless something
    // lies over the dialog (a message box and its backdrop): compare the trees on the root.
    const UiElement* under = gUiRoot->hitTest(gInput->mouseX, gInput->mouseY);
    const UiElement* dialog = this;
    // Both walks climb to the element directly below the root, and the two ends are equal only
    // when the hit lies in the panel's own top-level tree. If nothing was hit, under stays null
    // and the answer is false.
    while (under && under->parent() && under->parent() != gUiRoot) {
        under = under->parent();
    }
    while (dialog->parent() && dialog->parent() != gUiRoot) {
        dialog = dialog->parent();
    }
    return under && under == dialog;
}

void LevelFilePanel::render(Renderer* renderer) {
    const int position = scrollPosition();
    // With 9 names at position 3 this is min(9, 10) - 3 = 6, so the seventh row is detached.
    const int shown = std::min(nameCount(), position + kRowCount) - position;
    for (int row = 0; row < kRowCount; ++row) {
        UiElement* const r = rows[std::size_t(row)];
        if (row < shown) {
            // Rows may be attached again in a different child order; their place in the list comes
            // from their own y.
            if (!r->parent()) {
                addChild(r);
            }
            if (UiLabel* const label = rowLabel(row)) {
                // The text is set at each render, so scrolling or a new list needs no separate
                // refresh of the rows.
                label->setText(names[std::size_t(position + row)].c_str(), true);
            }
        } else if (r->parent()) {
            r->parent()->removeChild(r);
        }
    }
    // Comes last so that the base draws the rows as they have just been attached and filled.
    UiElement::render(renderer);
}

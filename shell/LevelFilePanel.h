#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/String.h"
#include "ui/UiElement.h"

class UiLabel;
class UiOptionGroup;
class UiScrollBar;
class UiTextEntry;

// The load and save dialog of the user level sets: the level-set files of the levels folder
// ("*.plb", shown without the extension) in a list of seven rows with a scroll bar, and a name
// entry of 26 characters. In load mode the entry only shows the chosen file; in save mode the
// player types a name or picks a listed one to write over. The front end opens it with open and
// reads chosenName when its OK command comes. Main thread only.
//
// The panel handles the mouse over the rows itself (it is disabled, so neither click dispatch
// nor its option group's hover reach them): a click on a listed row chooses it and copies its
// name into the entry; a click below the last name is taken and changes nothing. Rows under
// something that lies over the dialog (a message box) and rows during a scroll bar drag leave
// the mouse alone.
//
// UI elements used: 262 the title label, 263 the entry's host (disabled in load mode), 264 the
// scroll bar's host, 280 the OK button (enabled exactly while the entry is not empty) with its
// caption label 282; UI tree 3 is the scroll bar's template.
class LevelFilePanel : public UiElement {
public:
    static constexpr int kRowCount = 7;
    static constexpr float kRowHeight = 40.0f;
    static constexpr int kNameLength = 26;

    // Covers host (0, 0, host w, host h) and is appended to it; no names, nothing chosen, load
    // mode. Makes the scroll bar in element 264, the seven rows (as wide as the panel less the
    // scroll bar) with their option group, and the entry in element 263; the listed folder is
    // the start directory's "levels".
    explicit LevelFilePanel(UiElement& host);
    // Frees the names; the rows are deleted whether they are attached or not.
    ~LevelFilePanel() override;

    std::int32_t typeId() const override { return kUiTypeLevelFilePanel; }
    UiElement* clone() const override { return nullptr; }

    // Opens the dialog for saving or loading: title and OK caption of the mode, the entry
    // focused and enabled for saving (disabled for loading), the folder listed afresh (names
    // with a path separator or a control character are left out: they cannot name a file of
    // the folder), the list scrolled to the top. With names, the given name (ignoring case) or
    // else the first one is chosen; a given name that is not listed is shown in the entry when
    // saving and passed over when loading. Without names nothing is chosen and the entry is
    // empty. The OK button is disabled until the next update.
    void open(bool save, const char16_t* name);
    // Chooses the first listed name equal to name ignoring case (ASCII and Latin-1 letters):
    // scrolls it into view (its index as the position, within range) and copies it into the
    // entry with the caret at its end. False, changing nothing, when it is not listed.
    bool selectByName(const char16_t* name);
    // The name the dialog stands for: the chosen listed name in full while the entry still shows
    // it (the entry holds at most kNameLength characters of it); otherwise the entry's text, in
    // the listed spelling when a listed name equals it ignoring case, so that a save never makes
    // a second file whose name differs only in case.
    WideString chosenName() const;

    // The OK button and the row highlight by the entry and the choice, the base update, then the
    // mouse over the rows (see the class comment).
    void update(int elapsedMs) override;
    // Attaches the rows that show a name (scroll position onwards) with their names, detaches the
    // others, then the base render.
    void render(Renderer* renderer) override;

    int nameCount() const { return int(names.size()); }
    // Names listed: the rows show names[position + row].
    int scrollPosition() const;

    std::string folder;               // the listed folder, ending in '/'
    UiScrollBar* scrollBar = nullptr; // in element 264 (owned by it)
    UiTextEntry* nameEntry = nullptr; // in element 263 (owned by it)
    std::vector<WideString> names;    // sorted, without ".plb"
    bool saveMode = false;
    UiOptionGroup* group = nullptr;           // the row highlight (a child of the panel)
    std::int32_t selected = -1;               // index of the chosen name, -1 none
    std::int32_t hoverRow = -1;               // row under the mouse, -1 none
    std::array<UiElement*, kRowCount> rows{}; // owned; attached only while they show a name

private:
    // Whether the mouse reaches the rows: no element holds the capture and the element under the
    // mouse belongs to the tree the panel is in (the dialog), not to something over it.
    bool overDialog() const;
    UiLabel* rowLabel(int row) const;
    void showName(int index);

    // The dialog's elements the panel changes (borrowed; null when the definition lacks one).
    UiElement* m_title = nullptr;
    UiElement* m_okButton = nullptr;
    UiElement* m_okCaption = nullptr;
    UiElement* m_entryHost = nullptr;
};

/*
 * Runs the menu for the user's level set: new, load, save, leave and delete, the slot clipboard,
 * and the two-step question that resets the records. A command that would lose changes asks first,
 * then stores in gFrontEnd.fileMode what is to follow; the file dialog opens, OK loads or saves,
 * and the answer to the closing notice carries out the rest. Messages report through answer
 * functions, so whatever must last between clicks sits in gFrontEnd or is captured by the answer.
 * After the set changes, the grid has to be given it again.
 */
#include "shell/FrontEndScreen.h"

#include <filesystem>
#include <string>

#include "assets/ui/UiIds.h"
#include "level/Level.h"
#include "level/LevelSet.h"
#include "os/files/Files.h"
#include "render/Texture.h"
#include "shell/BuildAfterLoading.h"
#include "shell/EditorEntry.h"
#include "shell/FrontEndScreen_local.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/GameSettings.h"
#include "shell/GameSound.h"
#include "shell/HighScoreTable.h"
#include "shell/LevelFilePanel.h"
#include "shell/LevelGridPanel.h"
#include "shell/LevelPreviewTextures.h"
#include "shell/LevelRecords.h"
#include "shell/MessageBox.h"
#include "ui/UiElements.h"
#include "ui/UiResources.h"

using namespace frontend;

namespace {

namespace text = uiid::text;

// The picture of the clipboard level in the level-set menu.
LevelPreviewTextures sClipboardPicture{1};

// The error_code overload does not throw: a folder that is missing or cannot be queried reads as
// false, and writeNamed then reports a failed save.
bool levelsFolderExists() {
    std::error_code error;
    return std::filesystem::is_directory(userLevelsFolder(), error);
}

// Null while the UI resources do not exist.
const char16_t* uiText(int n) {
    return gUiResources != nullptr ? gUiResources->strings.get(n) : nullptr;
}

// A message whose first button closes it (OK), captioned with UI text 118.
void showNotice(const char16_t* title, int body, std::uint32_t flags, MessageAnswer answer) {
    // The flags are added to the one button. writeNamed and fileDeleteClicked pass
    // kMessageNoOpening when the notice takes over from a question still on show.
    showMessage(title, uiText(body), kMessageButton3 | flags, std::move(answer), nullptr, nullptr,
                uiText(text::kMessageOk));
}

// The typed or chosen name between apostrophes, as a message title.
std::u16string quotedName(const std::u16string& name) {
    return u"'" + name + u"'";
}

// The name the file dialog stands for, leading spaces removed.
std::u16string dialogName() {
    std::u16string name;
    if (gLevelFilePanel != nullptr) {
        name = gLevelFilePanel->chosenName().c_str();
    }
    // Trailing spaces stay: "  ab " gives "ab ". A name made up of spaces gives the empty string,
    // which fileDeleteClicked ignores.
    const std::size_t first = name.find_first_not_of(u' ');
    return first == std::u16string::npos ? std::u16string() : name.substr(first);
}

// The grid gets a raw pointer and gFrontEnd keeps ownership. The slot is read before the set is
// handed over and selected again afterwards, for edits that leave the user where they were.
void refreshGrid(bool keepSelection) {
    if (gLevelGridPanel == nullptr) {
        return;
    }
    const int slot = gLevelGridPanel->selectedSlot();
    gLevelGridPanel->setLevelSet(gFrontEnd.userLevelSet.get(), true);
    if (keepSelection) {
        gLevelGridPanel->selectSlot(slot);
    }
}

// A new empty set in place of the user set, "editorFile" emptied, slot 0 selected.
void replaceWithEmptySet() {
    FrontEndState& s = gFrontEnd;
    // The assignment destroys the former set, so the pointer the grid was given earlier is dead
    // until refreshGrid passes on the new one.
    s.userLevelSet = std::make_unique<LevelSet>();
    s.userLevelSet->image = defaultLevelPreview();
    gEditorFileName.assign("");
    refreshGrid(false);
    if (gLevelGridPanel != nullptr) {
        gLevelGridPanel->selectSlot(0);
    }
}

// The file dialog opens over the level-set menu, which leaves.
void openFileDialog(bool save) {
    if (gLevelFilePanel != nullptr) {
        gLevelFilePanel->open(save, gFrontEnd.userLevelSet->name.c_str());
    }
    playUiAnimations({uiid::anim::kLevelSetOut, uiid::anim::kFileDialogShow});
}

// The file dialog closes and the level-set menu comes back.
void endFileDialog() {
    // With the mode closed, a late click on OK is ignored by fileOkClicked.
    gFrontEnd.fileMode = kFileModeClosed;
    playUiAnimations({uiid::anim::kFileDialogHide, uiid::anim::kLevelSetIn});
}

void leaveLevelSetMenu() {
    gFrontEnd.levelSetMenuOpen = false;
    playUiAnimations({uiid::anim::kMenuIn, uiid::anim::kTitleBack, uiid::anim::kFrontFooterIn,
                      uiid::anim::kLevelSetOut});
}

// The mode outlasts the typing of a name and the overwrite question; savedOrLoadedAnswer reads it
// once the file is written. It is odd for the saving modes, which fileOkClicked relies on.
void saveFirst(int mode) {
    gFrontEnd.fileMode = mode;
    openFileDialog(true);
}

// After the loaded or saved notice: a new set when one was asked for, then what the flow does
// next (load after the save, leave after the save, or back to the menu).
int savedOrLoadedAnswer(int) {
    FrontEndState& s = gFrontEnd;
    // This runs after the file has been written, so the set being replaced is already on disk. The
    // request is cleared first so that it serves a single save.
    if (s.newSetAfterSave) {
        s.newSetAfterSave = false;
        replaceWithEmptySet();
    }
    switch (s.fileMode) {
    case kFileModeSaveThenLoad:
        // The dialog is already on screen from the save, so it is reopened for loading without
        // animations, and the next OK takes the load branch.
        s.fileMode = kFileModeLoad;
        if (gLevelFilePanel != nullptr) {
            gLevelFilePanel->open(false, nullptr);
        }
        break;
    case kFileModeSaveThenLeave:
        s.fileMode = kFileModeClosed;
        s.levelSetMenuOpen = false;
        // The level-set menu left when the dialog opened, so unlike leaveLevelSetMenu this does
        // not play kLevelSetOut.
        playUiAnimations({uiid::anim::kFileDialogHide, uiid::anim::kMenuIn, uiid::anim::kTitleBack,
                          uiid::anim::kFrontFooterIn});
        break;
    default:
        endFileDialog();
        break;
    }
    return 1;
}

// The answer after a failed load or save. It drops whatever was to follow: a failed save before
// leaving brings the level-set menu back with the set still in memory.
int endPanelAnswer(int) {
    endFileDialog();
    return 1;
}

void loadNamed(const std::u16string& name) {
    FrontEndState& s = gFrontEnd;
    const std::optional<std::string> path = userLevelSetFile(name);
    // The file is read into the existing set, so its former levels are not kept for the case of a
    // failure.
    if (path && s.userLevelSet->loadFile(path->c_str())) {
        s.userLevelSet->image = defaultLevelPreview();
        s.userLevelSet->setName(name.c_str());
        gEditorFileName.assign(String(name.c_str()));
        refreshGrid(false);
        showNotice(uiText(text::kSetLoadedTitle), text::kSetLoadedText, 0, savedOrLoadedAnswer);
        return;
    }
    // Whatever a failed read left behind is cleared, and the grid shows an empty set instead of
    // part of a file.
    s.userLevelSet->clear();
    refreshGrid(false);
    showNotice(uiText(text::kLoadFailedTitle), text::kLoadFailedText, 0, endPanelAnswer);
}

// Writes the set to its file (never half-written); the notice of the outcome follows the
// message on show when follows is set.
void writeNamed(const std::u16string& name, bool follows) {
    FrontEndState& s = gFrontEnd;
    const std::uint32_t flags = follows ? kMessageNoOpening : 0u;
    const std::optional<std::string> path = userLevelSetFile(name);
    // The tests run in this order and stop at the first failure: no path for the name, no levels
    // folder, or a failed write. They share one notice.
    if (path && levelsFolderExists() && s.userLevelSet->saveFile(*path)) {
        // The names change after a successful write, so a failed save leaves the set under its
        // former name.
        gEditorFileName.assign(String(name.c_str()));
        s.userLevelSet->setName(name.c_str());
        refreshGrid(true);
        showNotice(uiText(text::kSetSavedTitle), text::kSetSavedText, flags, savedOrLoadedAnswer);
        return;
    }
    showNotice(uiText(text::kSaveFailedTitle), text::kSaveFailedText, flags, endPanelAnswer);
}

void saveNamed(const std::u16string& name) {
    const std::optional<std::string> path = userLevelSetFile(name);
    // An existing file is not overwritten without a question. A new name is written at once, and
    // its notice then opens normally because no message precedes it.
    if (path && os::fileExists(*path)) {
        playSound(gSfxSiren, false, 1.0f, 1.0f);
        const std::u16string title = quotedName(name);
        showMessage(title.c_str(), uiText(text::kSetExistsQuestion),
                    kMessageButton1 | kMessageButton2, [name](int button) {
                        // The name is captured by value because the answer comes after this
                        // function has returned. The result 0 goes with a follow-up message put up
                        // by the answer, 1 with none.
                        if (button == 1) {
                            writeNamed(name, true);
                            return 0;
                        }
                        // The mode and the dialog are left as they are, so the user can choose
                        // another name and press OK again.
                        return 1;
                    });
        return;
    }
    writeNamed(name, false);
}

// The question before a flow that would lose changes: 1 saves first, 2 goes on without.
void askUnsaved(int body, MessageAnswer answer) {
    // The callers' answers do nothing for the third button, which therefore abandons the flow and
    // leaves the set as it was.
    showMessage(uiText(text::kUnsavedTitle), uiText(body),
                kMessageButton1 | kMessageButton2 | kMessageButton3, std::move(answer));
}

Level* selectedLevel() {
    return gLevelGridPanel != nullptr ? gLevelGridPanel->selectedLevel() : nullptr;
}

// The -1 without a grid lets callers cover a missing panel and a missing selection with the same
// test for a negative slot.
int selectedSlot() {
    return gLevelGridPanel != nullptr ? gLevelGridPanel->selectedSlot() : -1;
}

// Cut, copy and paste end here. Copy leaves the set alone but changes the clipboard, whose picture
// is remade last.
void afterSlotEdit() {
    refreshGrid(true);
    if (gLevelGridPanel != nullptr) {
        gLevelGridPanel->refreshThumbnails();
    }
    refreshClipboardPreview();
}

// The second question's answer. The options page comes back whether or not the records were wiped.
int resetRecordsAnswer(int button) {
    if (button == 1) {
        gHighScores.reset();
        freeLevelRecords();
    }
    playUiAnimation(uiid::anim::kOptionsIn);
    return 1;
}

// Nothing is deleted yet: button 1 leads to a second question, and the records go when button 1 is
// pressed there too.
int confirmResetRecords(int button) {
    if (button == 1) {
        showMessage(uiText(text::kResetRecordsTitle), uiText(text::kResetRecordsSure),
                    kMessageButton1 | kMessageButton2 | kMessageNoOpening, resetRecordsAnswer);
        return 0;
    }
    return 1;
}

} // namespace

namespace frontend {

void newLevelSetClicked() {
    FrontEndState& s = gFrontEnd;
    if (!hasUnsavedChanges(*s.userLevelSet)) {
        replaceWithEmptySet();
        return;
    }
    askUnsaved(text::kUnsavedNew, [](int button) {
        if (button == 1) {
            // The request has to wait for the save, since emptying the set now would write an
            // empty file. savedOrLoadedAnswer acts on it.
            gFrontEnd.newSetAfterSave = true;
            saveFirst(kFileModeSave);
        } else if (button == 2) {
            replaceWithEmptySet();
        }
        return 1;
    });
}

void loadLevelSetClicked() {
    FrontEndState& s = gFrontEnd;
    if (!hasUnsavedChanges(*s.userLevelSet)) {
        s.fileMode = kFileModeLoad;
        openFileDialog(false);
        if (gLevelGridPanel != nullptr) {
            gLevelGridPanel->selectSlot(0);
        }
        return;
    }
    askUnsaved(text::kUnsavedLoad, [](int button) {
        if (button == 1) {
            saveFirst(kFileModeSaveThenLoad);
        } else if (button == 2) {
            gFrontEnd.fileMode = kFileModeLoad;
            openFileDialog(false);
        }
        return 1;
    });
}

void saveLevelSetClicked() {
    FrontEndState& s = gFrontEnd;
    // A request left from a "new" whose save was cancelled would otherwise empty the set after
    // this save.
    s.newSetAfterSave = false;
    saveFirst(kFileModeSave);
}

void leaveLevelSetsClicked() {
    FrontEndState& s = gFrontEnd;
    if (!hasUnsavedChanges(*s.userLevelSet)) {
        leaveLevelSetMenu();
        return;
    }
    askUnsaved(text::kUnsavedLeave, [](int button) {
        if (button == 1) {
            saveFirst(kFileModeSaveThenLeave);
        } else if (button == 2) {
            leaveLevelSetMenu();
        }
        return 1;
    });
}

void fileOkClicked() {
    FrontEndState& s = gFrontEnd;
    // The parity test below would take -1 for a saving mode, as its lowest bit is set, so negative
    // modes have to leave here.
    if (s.fileMode < 0) {
        return;
    }
    const std::u16string name = dialogName();
    // Even modes load and odd modes save. A save that is to be followed by a load or by leaving is
    // still odd at this point.
    if ((s.fileMode & 1) == 0) {
        loadNamed(name);
        if (gLevelGridPanel != nullptr) {
            // This runs whether or not the load worked. Without a chosen slot, cut and paste do
            // nothing until the user picks one.
            gLevelGridPanel->selectSlot(-1);
        }
    } else {
        saveNamed(name);
    }
}

void fileCancelClicked() {
    endFileDialog();
}

void fileDeleteClicked() {
    const std::u16string name = dialogName();
    if (name.empty()) {
        return;
    }
    playSound(gSfxSiren, false, 1.0f, 1.0f);
    const std::u16string title = quotedName(name);
    showMessage(title.c_str(), uiText(text::kDeleteSetQuestion), kMessageButton1 | kMessageButton2,
                [name](int button) {
                    if (button != 1) {
                        return 1;
                    }
                    const std::optional<std::string> path = userLevelSetFile(name);
                    // A file that has vanished since the question counts as not deleted. The set
                    // in memory is not touched, even if it came from this file.
                    const bool deleted = path && os::fileExists(*path) && os::removeFile(*path);
                    const std::u16string deletedTitle = quotedName(name);
                    showNotice(deletedTitle.c_str(),
                               deleted ? text::kSetDeletedText : text::kSetNotDeletedText,
                               kMessageNoOpening, [](int) {
                                   if (gLevelFilePanel != nullptr) {
                                       // The mode was not changed by the deletion, so the dialog
                                       // reopens in the direction it had, load or save.
                                       gLevelFilePanel->open((gFrontEnd.fileMode & 1) != 0,
                                                             nullptr);
                                   }
                                   return 1;
                               });
                    return 0;
                });
}

void cutSlot() {
    FrontEndState& s = gFrontEnd;
    const int slot = selectedSlot();
    if (slot < 0 || s.userLevelSet->levelAt(slot) == nullptr) {
        return;
    }
    // setLevelAt hands back the level it displaces, so the level moves to the clipboard without a
    // copy and the slot becomes empty.
    s.clipboardLevel = s.userLevelSet->setLevelAt(slot, nullptr);
    s.userLevelSet->modified = true;
    afterSlotEdit();
}

void copySlot() {
    FrontEndState& s = gFrontEnd;
    const Level* const level = selectedLevel();
    if (level == nullptr) {
        return;
    }
    // A clone, so later changes to the slot's level do not reach the clipboard.
    s.clipboardLevel = level->clone();
    afterSlotEdit();
}

void pasteSlot() {
    FrontEndState& s = gFrontEnd;
    const int slot = selectedSlot();
    if (slot < 0 || !s.clipboardLevel) {
        return;
    }
    s.userLevelSet->modified = true;
    if (s.userLevelSet->levelAt(slot) != nullptr) {
        // An occupied slot swaps with the clipboard. With A on the clipboard and B in the slot,
        // the slot gets A and the clipboard B; pasting again swaps them back, so B is not lost.
        s.clipboardLevel = s.userLevelSet->setLevelAt(slot, std::move(s.clipboardLevel));
    } else {
        // An empty slot gets a clone and the clipboard keeps its level, which can then fill
        // several empty slots.
        s.userLevelSet->setLevelAt(slot, s.clipboardLevel->clone());
    }
    afterSlotEdit();
}

void askResetRecords() {
    showMessage(uiText(text::kResetRecordsTitle), uiText(text::kResetRecordsQuestion),
                kMessageButton1 | kMessageButton2, confirmResetRecords);
}

void takeBackEditedLevel() {
    FrontEndState& s = gFrontEnd;
    const int slot = selectedSlot();
    // Takes ownership of the edited level. If it is not moved into the set below, because it is to
    // be dropped or no slot is selected, it is destroyed when this function returns; the shared
    // pointers are cleared before that.
    std::unique_ptr<Level> edited(editorEditedLevel());
    setEditorEditedLevel(nullptr);
    s.editedLevelHolder = nullptr;
    setCurrentLevel(nullptr);
    if (edited && s.returnMode != kFrontEndReturnDropLevel && slot >= 0) {
        s.userLevelSet->setLevelAt(slot, std::move(edited));
        s.userLevelSet->modified = true;
    }
    s.clipboardLevel.reset();
    refreshClipboardPreview();
    refreshGrid(false);
    if (gLevelGridPanel != nullptr) {
        gLevelGridPanel->selectSlot(slot);
    }
}

void refreshClipboardPreview() {
    // sClipboardPicture owns the texture and the UI image borrows it. The picture is made even
    // when the UI image does not exist yet.
    Texture* const picture = sClipboardPicture.make(0, gFrontEnd.clipboardLevel.get());
    if (gFrontEndImage == nullptr) {
        return;
    }
    gFrontEndImage->texture = picture;
    if (picture != nullptr) {
        // The source rectangle covers the whole picture: 128 by 96 pixels give {0, 0, 128, 96}.
        // Without a picture the old rectangle stays, as there is no size to take.
        gFrontEndImage->sourceRect =
            RectF{0.0f, 0.0f, float(picture->width), float(picture->height)};
    }
}

void releaseClipboardPreview() {
    // The UI image lets go of the texture before it is freed, so it does not keep a dangling
    // pointer.
    if (gFrontEndImage != nullptr) {
        gFrontEndImage->texture = nullptr;
    }
    sClipboardPicture.clear();
}

void updateEditorButtons() {
    namespace e = uiid::element;
    const bool levelChosen = selectedLevel() != nullptr;
    const bool slotChosen = selectedSlot() >= 0;
    // Editing needs a slot but no level in it. For an empty slot with an empty clipboard, Edit is
    // the one button that can be enabled, provided the editor screen exists.
    const bool canEdit = slotChosen && gEditorScreen != nullptr;
    for (const auto& [id, on] :
         {std::pair{int(e::kSlotCopyButton), levelChosen},
          std::pair{int(e::kSlotCutButton), levelChosen},
          std::pair{int(e::kLevelPlayButton), levelChosen},
          std::pair{int(e::kLevelEditButton), canEdit},
          std::pair{int(e::kSlotPasteButton), slotChosen && gFrontEnd.clipboardLevel != nullptr}}) {
        if (UiElement* const button = findUiElement(id)) {
            button->setEnabled(on);
        }
    }
}

} // namespace frontend

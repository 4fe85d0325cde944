/*
 * Turns the command ids of the editor's buttons and menus into changes of gEditor, the edited
 * level and the open dialogs. onCommand first hands whole id ranges to the block panel, the level
 * settings, the camera and the hut and rail tools, then switches over the single commands that are
 * left. Saving and deleting a piece go through message boxes whose answers arrive later in
 * callbacks, so the state they depend on is looked up again at that point.
 */
#include "editor/EditorScreen.h"

#include "editor/CursorBlock.h"
#include "editor/EditorEdits.h"
#include "editor/EditorParts.h"
#include "editor/EditorSelection.h"
#include "editor/LibraryFile.h"
#include "editor/UndoHistory.h"
#include "level/Level.h"
#include "platform/InputState.h"
#include "shell/GameResources.h"
#include "shell/GameSound.h"
#include "shell/MessageBox.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

#include <string>

namespace {

// Command ranges that go to the block panel and its category menus.
constexpr int kFirstPanelCommand = 25;
constexpr int kLastPanelCommand = 31;
constexpr int kShapeCategoryMenu = 0x7000;
constexpr int kTextureCategoryMenu = 0x7100;
// A count of ids, so the range checks use it as an exclusive end: shapes take 0x7000 to 0x7020 and
// textures 0x7100 to 0x7120. kLastPanelCommand, in contrast, is itself part of its range.
constexpr int kCategoryMenuSize = 0x21;

// Gives null while gUiResources is unset, and the callers here pass that on to showMessage
// unchecked.
const char16_t* uiText(int n) {
    return gUiResources ? gUiResources->strings.get(n) : nullptr;
}

// The text without its leading blanks.
const char16_t* trimLeadingBlanks(const char16_t* text) {
    // A missing text entry reaches this as null and then counts as an empty name.
    if (!text)
        return u"";
    // The result points into the text passed in and lives no longer than it. Trailing blanks stay,
    // and a text of blanks alone becomes empty: "  ab " gives "ab ".
    while (*text == u' ')
        ++text;
    return text;
}

// "'name'" as a message title.
std::u16string quoted(const WideString& name) {
    std::u16string text(1, u'\'');
    text += name.c_str();
    text += u'\'';
    return text;
}

} // namespace

void EditorScreen::onCommand(int id) {
    using namespace uiid::command;
    EditorState& s = gEditor;
    EditorBlockPanel* panel = editorBlockPanel();
    // kDeletePiece is kept out of the panel's range so that it reaches the switch below, where the
    // user is asked first.
    if ((id >= kFirstPanelCommand && id <= kLastPanelCommand && id != kDeletePiece) ||
        (id >= kShapeCategoryMenu && id < kShapeCategoryMenu + kCategoryMenuSize) ||
        (id >= kTextureCategoryMenu && id < kTextureCategoryMenu + kCategoryMenuSize)) {
        // A panel command ends here even without a panel; it must not fall through to the ranges
        // and cases below.
        if (panel)
            panel->onPanelCommand(*this, id);
        return;
    }
    if (id >= kThemeChoice0 && id <= kThemeChoice9) {
        if (dialogOpen(EditorDialog::LevelSettings) && s.editedLevel) {
            // The choice goes straight into the level so that its look can be seen behind the
            // dialog. Cancelling writes savedTheme and savedBackdrop back.
            s.editedLevel->setTheme(id - kThemeChoice0);
            showLevelLook();
        }
        return;
    }
    if (id >= kBackdropChoice0 && id <= kBackdropChoice6) {
        if (dialogOpen(EditorDialog::LevelSettings) && s.editedLevel) {
            s.editedLevel->setBackdrop(id - kBackdropChoice0);
            showLevelLook();
        }
        return;
    }
    if (id >= kCameraView0 && id <= kCameraView8) {
        // The camera gets the id itself, not an index counted from kCameraView0.
        setEditorCameraView(s, id);
        return;
    }
    if (id >= kNewHut && id <= kLinkTargets) {
        if (EditorTools* tools = editorTools())
            tools->onHutCommand(*this, id);
        return;
    }
    if (id >= kNewRail && id <= kCarry) {
        if (EditorTools* tools = editorTools())
            tools->onRailCommand(*this, id);
        return;
    }
    switch (id) {
    case kDeletePiece:
        askDeletePiece();
        break;
    case kMessageFirst:
        answerMessage(kMessageButton1);
        break;
    case kMessageSecond:
        answerMessage(kMessageButton2);
        break;
    case kMessageThird:
        answerMessage(kMessageButton3);
        break;
    case kSavePiece:
        savePiece();
        break;
    case kClosePiecePopup:
        closeDialog(EditorDialog::PieceName);
        break;
    case kUndo:
        undoOrRedo(false);
        break;
    case kRedo:
        undoOrRedo(true);
        break;
    case kLeaveEditor:
        leaveEditor();
        break;
    case kHutMode:
        setMode(EditorMode::Huts);
        break;
    case kBlockMode:
        setMode(EditorMode::Blocks);
        break;
    case kRailMode:
        setMode(EditorMode::Rails);
        break;
    case kGridUnit0:
    case kGridUnit1:
    case kGridUnit2:
    case kGridUnit3:
        // The four ids have to be consecutive and in the order of kGridUnits, as the distance from
        // the first one is the index.
        s.gridUnit = kGridUnits[id - kGridUnit0];
        break;
    case kAlignX0:
    case kAlignX1:
    case kAlignX2:
        s.alignX = GridAlignment(id - kAlignX0);
        break;
    case kAlignX3:
        s.alignX = GridAlignment::None;
        break;
    case kAlignZ0:
    case kAlignZ1:
    case kAlignZ2:
        s.alignZ = GridAlignment(id - kAlignZ0);
        break;
    case kAlignZ3:
        s.alignZ = GridAlignment::None;
        break;
    case kTestPlay:
        if (!switching())
            startTestPlay();
        break;
    case kLevelSettings:
        openLevelSettings();
        break;
    case kToggleElements:
    case kToggleHuts:
    case kToggleRails:
    case kToggleFloor:
        // XOR flips just this toggle's bit. The toggle ids have to follow the order of
        // kViewToggles, and the button pictures are brought up to date right after because they
        // show the flag.
        s.viewFlags ^= editorui::kViewToggles[id - kToggleElements].flag;
        updateViewToggleButtons();
        break;
    case kNewBlock:
        if (panel)
            panel->setEditedBlock(nullptr);
        s.tool = kToolPlace;
        // deselectElements asserts that there is a level, hence the check. The panel still opens
        // without one.
        if (s.editedLevel)
            deselectElements(s);
        playUiAnimation(uiid::anim::kBlockPanelIn);
        break;
    case kPlaceTool:
        if (!s.editedLevel)
            break;
        s.tool = kToolPlace;
        // Deselecting drops placingGhost, so the cursor block is reset after it; in the other
        // order a fresh ghost would be lost.
        deselectElements(s);
        resetCursorBlock();
        break;
    case kMoveTool:
    case kStretchTool:
    case kRotateTool:
    case kHeightTool:
    case kLinkTool:
        // The command id is stored as the tool, so these ids have to equal the kTool values that
        // s.tool is compared with.
        chooseBlockTool(id);
        break;
    case kRepeatTool:
        // Repeating copies bricks, which a group does not have.
        if (!s.selected || !s.selected->isGroup())
            chooseBlockTool(id);
        break;
    case kExplode:
        explodeSelection(s);
        break;
    case kCopyToCursor:
        if (copySelectionToCursor(s, gInput.get()))
            runPlaceToolOnce();
        break;
    case kPieceNamePopup:
        if (UiTextEntry* entry = m_ui.pieceNameEntry) {
            // The popup starts with an empty name here. After a failed save showPieceMessage opens
            // the dialog directly instead, which keeps what was typed.
            entry->setText(u"");
            gUiFocusedEntry = entry;
        }
        openDialog(EditorDialog::PieceName);
        break;
    case kEditBlock: {
        // With several elements selected the selection group is the source, otherwise the single
        // element. The panel works on a clone, so the element in the level stays as it is.
        const LevelElement* source = s.selectionGroup ? s.selectionGroup : s.selected;
        if (!source)
            break;
        if (panel)
            panel->setEditedBlock(source->clone(true));
        playUiAnimation(uiid::anim::kBlockPanelIn);
        break;
    }
    case kGroupOrUngroup:
        groupOrUngroup(s);
        break;
    case kDeleteSelection:
        deleteSelection(s);
        break;
    case kHutSettingsOk:
        commitHutEnding();
        closeDialog(EditorDialog::HutSettings);
        break;
    case kHutSettingsClose:
        closeDialog(EditorDialog::HutSettings);
        break;
    case kLevelSettingsOk:
        // The name is taken over only while the dialog is open, so a late OK command cannot rename
        // the level from a stale entry.
        if (s.editedLevel && dialogOpen(EditorDialog::LevelSettings)) {
            s.editedLevel->setName(
                trimLeadingBlanks(m_ui.levelNameEntry ? m_ui.levelNameEntry->text() : nullptr));
            s.editedLevel->setModified(true, true);
        }
        closeDialog(EditorDialog::LevelSettings);
        break;
    case kLevelSettingsCancel:
        if (s.editedLevel && dialogOpen(EditorDialog::LevelSettings)) {
            // Undoes the live preview of the theme and backdrop choices. The name needs no
            // undoing, since it is written on OK.
            s.editedLevel->setBackdrop(s.savedBackdrop);
            s.editedLevel->setTheme(s.savedTheme);
        }
        closeDialog(EditorDialog::LevelSettings);
        break;
    default:
        break;
    }
}

// Changing between tools other than the place tool keeps the selection, so the new tool can go on
// with the same element.
void EditorScreen::chooseBlockTool(int tool) {
    EditorState& s = gEditor;
    // Leaving the place tool drops its ghost.
    if (s.tool == kToolPlace && s.editedLevel)
        deselectElements(s);
    s.tool = tool;
}

// After a successful undo or redo, whatever was being placed no longer fits the level: a new hut,
// a new rail or the cursor block is started again, and adding a car is given up. When there was
// nothing to undo or redo, the tool is left alone.
void EditorScreen::undoOrRedo(bool redo) {
    EditorState& s = gEditor;
    if (!(redo ? redoEdit(s) : undoEdit(s)))
        return;
    EditorTools* tools = editorTools();
    switch (s.mode) {
    case EditorMode::Huts:
        if (s.tool == kToolNewHut && tools)
            tools->startNewHut(*this);
        break;
    case EditorMode::Rails:
        if (s.tool == kToolNewRail && tools)
            tools->startNewRail(*this);
        else if (s.tool == kToolAddCar)
            s.tool = kToolNone;
        break;
    case EditorMode::Blocks:
        if (s.tool == kToolPlace)
            resetCursorBlock();
        break;
    }
}

// Stores the ending picked in the hut settings in the selected hut and records the change through
// commitSelection. Without a selected hut point or a picked ending nothing is written.
void EditorScreen::commitHutEnding() {
    EditorState& s = gEditor;
    if (!s.selectedHut || s.selectedHutPoint < 0 || !m_ui.hutEndGroup || !s.editedLevel)
        return;
    const int kind = m_ui.hutEndGroup->selectedIndex();
    if (kind < 0)
        return;
    s.selectedHut->endKind = std::uint8_t(kind);
    commitSelection(s);
}

void EditorScreen::savePiece() {
    EditorState& s = gEditor;
    if (!s.editedLevel)
        return;
    const char16_t* typed = m_ui.pieceNameEntry ? m_ui.pieceNameEntry->text() : nullptr;
    // A copy is needed, because the name still serves as a message title after showPieceMessage
    // has closed the dialog the text came from.
    const std::u16string name = trimLeadingBlanks(typed);
    // Without the block panel there is no palette to show the piece in: it is written all the
    // same, and the palette lists it once it has scanned the library.
    LibraryCategory unlisted;
    EditorBlockPanel* panel = editorBlockPanel();
    LibraryCategory& library = panel ? panel->libraryCategory() : unlisted;
    // The dialog closes for good when the piece is saved or nothing is selected. The other results
    // go through a message that brings the dialog back for another try.
    switch (saveSelectionAsPiece(s, library, name)) {
    case PieceSaveResult::Saved:
    case PieceSaveResult::NothingSelected:
        closeDialog(EditorDialog::PieceName);
        break;
    case PieceSaveResult::EmptyName:
        showPieceMessage(uiText(uiid::text::kPieceNoNameTitle), uiid::text::kPieceNoNameText);
        break;
    case PieceSaveResult::NameExists:
        showPieceMessage(name.c_str(), uiid::text::kPieceNameTaken);
        break;
    case PieceSaveResult::WriteFailed:
        showPieceMessage(name.c_str(), uiid::text::kPieceNotSaved);
        break;
    }
}

void EditorScreen::showPieceMessage(const char16_t* title, int text) {
    // The dialog steps aside for the message and comes back with the name as it was typed.
    closeDialog(EditorDialog::PieceName);
    showMessage(
        title, uiText(text), kMessageButton2,
        [this](int) {
            // Puts the keyboard focus back into the name entry, so the user can correct the name
            // at once. The callback holds this, so the screen has to outlive the box.
            if (m_ui.pieceNameEntry)
                gUiFocusedEntry = m_ui.pieceNameEntry;
            openDialog(EditorDialog::PieceName);
            return 1;
        },
        nullptr, uiText(uiid::text::kMessageOk));
}

void EditorScreen::askDeletePiece() {
    EditorBlockPanel* panel = editorBlockPanel();
    // Index 0 and negative indices are refused, so the first shape of the library list can never
    // be deleted.
    if (!panel || !panel->showsLibrary() || panel->chosenShapeIndex() < 1)
        return;
    const int index = panel->chosenShapeIndex();
    const LibraryPiece* piece = panel->libraryCategory().entryAt(index);
    if (!piece)
        return;
    playSound(gSfxSiren, false, 1.0f, 1.0f);
    // The callback returns 1 to let the box close and 0 to keep it. Any answer but the first
    // button returns 1 without deleting; the first button returns 0 only when deletePiece fails.
    showMessage(quoted(piece->name).c_str(), uiText(uiid::text::kDeletePieceQuestion),
                kMessageButton1 | kMessageButton2, [this, piece, index](int answer) {
                    // A failure is told in the same box, which then stays up.
                    return answer == kMessageButton1 && !deletePiece(piece, index) ? 0 : 1;
                });
}

// Returns true when the question is settled, which includes the case that the piece is no longer
// at its index. The pointer is compared before it is dereferenced, since it may be out of date by
// the time the answer comes.
bool EditorScreen::deletePiece(const LibraryPiece* piece, int index) {
    EditorBlockPanel* panel = editorBlockPanel();
    // The library may have changed while the question was up: only the piece asked about goes.
    if (!panel || panel->libraryCategory().entryAt(index) != piece)
        return true;
    // The list entry goes only after removeLibraryPiece has succeeded, so a piece that could not
    // be deleted stays listed. The piece is not read after the entry is removed, and the choice
    // moves to the first shape because the old index now means something else.
    if (removeLibraryPiece(*piece)) {
        panel->libraryCategory().remove(index);
        panel->chooseFirstShape();
        return true;
    }
    // The box stays up for the failure, without the answer's closing.
    stopUiAnimation(uiid::anim::kMessageAnswered);
    showMessage(quoted(piece->name).c_str(), uiText(uiid::text::kPieceNotDeleted),
                kMessageButton3 | kMessageNoOpening, [](int) { return 1; });
    return false;
}

/*
 * Keeps the editor's buttons, markers and pictures in step with gEditor and finds the tooltips of
 * its commands. The state is only read here; what changes is the widgets. updateButtonStates and
 * placeMarkers work everything out afresh from the state, so they can be called at any time and
 * need no record of what changed. The markers are images held by the state, which move from button
 * to button as children.
 */
#include "editor/EditorScreen.h"

#include "editor/UndoHistory.h"
#include "level/Level.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

#include <iterator>

namespace {

void enable(const EditorUi& ui, int id, bool on) {
    if (UiElement* e = ui.element(id))
        e->setEnabled(on);
}

// Makes the marker a child of the element (or takes it off its button for null), moving it only
// when it changes place.
void attachMarker(UiImage* marker, UiElement* button) {
    // Also covers a marker that is on no button and should stay that way, since both sides are
    // then null.
    if (!marker || marker->parent() == button)
        return;
    // Taken off the old button first, so the marker is never the child of two elements.
    if (UiElement* old = marker->parent())
        old->removeChild(marker);
    if (button)
        button->addChild(marker);
}

// Exact comparison works because onCommand copies the unit straight from this table. Any other
// value gives -1 and shows no marker.
int indexOfUnit(float unit) {
    for (int i = 0; i < int(std::size(kGridUnits)); ++i)
        if (kGridUnits[i] == unit)
            return i;
    return -1;
}

} // namespace

void EditorScreen::updateButtonStates() {
    using namespace uiid::element;
    const EditorState& s = gEditor;
    const bool selected = s.selected != nullptr;
    // True for a selection of several elements as well as for a single selected group. Both enable
    // the group button, but with different pictures: two selected blocks show the group icon, one
    // finished group the ungroup icon.
    const bool groupSelected = selected && (s.selectionGroup || s.selected->isGroup());
    enable(m_ui, kGroupButton, groupSelected);
    if (UiImage* picture = m_ui.image(kGroupPicture)) {
        // A selection group can be made a group; a selected group can be split.
        const bool ungroup = !s.selectionGroup && groupSelected;
        if (const RectF* rect = gUiResources
                                    ? gUiResources->rects.get(ungroup ? uiid::rect::kIconUngroup
                                                                      : uiid::rect::kIconGroup)
                                    : nullptr)
            picture->sourceRect = *rect;
    }
    enable(m_ui, kEditBlockButton, selected);
    // Deleting is also barred for the link tool, while copying and saving a piece are barred only
    // for the place tool.
    enable(m_ui, kDeleteButton, selected && s.tool != kToolPlace && s.tool != kToolLink);
    enable(m_ui, kCopyToCursorButton, selected && s.tool != kToolPlace);
    enable(m_ui, kSavePieceButton, selected && s.tool != kToolPlace);
    // These two are disabled only by a group, so they stay enabled with nothing selected.
    enable(m_ui, kExplodeButton, !groupSelected);
    enable(m_ui, kRepeatToolButton, !groupSelected);
    enable(m_ui, kHeightToolButton, true);
    enable(m_ui, kUndoButton, canUndo());
    enable(m_ui, kRedoButton, canRedo());
    // The hut buttons, including the one that deletes the whole hut, need a chosen point; -1 means
    // there is none.
    const bool hutPoint = s.selectedHut && s.selectedHutPoint >= 0;
    for (int id : {kInsertHutPointBeforeButton, kInsertHutPointAfterButton, kDeleteHutPointButton,
                   kDeleteHutButton})
        enable(m_ui, id, hutPoint);
    const bool railPoint = s.selectedRail && s.selectedRailPoint >= 0;
    for (int id : {kInsertRailPointBeforeButton, kInsertRailPointAfterButton, kDeleteRailButton})
        enable(m_ui, id, railPoint);
    // The same button serves for a point and for a car, so either one enables it.
    enable(m_ui, kDeleteRailPointButton, railPoint || (s.selectedRail && s.selectedCar >= 0));
    enable(m_ui, kLoopRailButton, s.selectedRail != nullptr);
    enable(m_ui, kAddCarButton, s.selectedRail != nullptr);
    enable(m_ui, kAlignmentRows, s.mode == EditorMode::Blocks);
}

void EditorScreen::placeMarkers() {
    const EditorState& s = gEditor;
    // Stays null when no button belongs to the tool, and attachMarker then takes the marker off.
    UiElement* toolButton = nullptr;
    for (const editorui::ToolButton& t : editorui::kToolButtons)
        if (t.tool == s.tool)
            toolButton = m_ui.element(t.button);
    attachMarker(s.markers[kMarkerTool].get(), toolButton);

    // Fixed views are stored as nine consecutive character codes starting at '7', so '9' gives
    // view 2. Any other value counts as the free camera, which has a picture but no marked button.
    const int view = s.cameraView - '7';
    const bool fixed = view >= 0 && view < 9;
    attachMarker(s.markers[kMarkerCameraView].get(),
                 fixed ? m_ui.element(editorui::kViewButtons[view]) : nullptr);
    if (UiImage* picture = m_ui.image(uiid::element::kViewPicture))
        if (const RectF* rect = gUiResources
                                    ? gUiResources->rects.get(fixed ? editorui::kViewPictures[view]
                                                                    : editorui::kFreeCameraPicture)
                                    : nullptr)
            picture->sourceRect = *rect;

    const int unit = indexOfUnit(s.gridUnit);
    attachMarker(s.markers[kMarkerGridUnit].get(),
                 unit >= 0 ? m_ui.element(editorui::kGridButtons[unit]) : nullptr);
    const int ax = int(s.alignX);
    const int az = int(s.alignZ);
    // The alignment's value is the index of its button, so the enum and the button table have to
    // keep the same order.
    attachMarker(s.markers[kMarkerAlignX].get(),
                 ax >= 0 && ax < 4 ? m_ui.element(editorui::kAlignXButtons[ax]) : nullptr);
    attachMarker(s.markers[kMarkerAlignZ].get(),
                 az >= 0 && az < 4 ? m_ui.element(editorui::kAlignZButtons[az]) : nullptr);
    const int mode = int(s.mode);
    attachMarker(s.markers[kMarkerMode].get(),
                 mode >= 0 && mode < 3 ? m_ui.element(editorui::kModeButtons[mode]) : nullptr);
}

void EditorScreen::updateViewToggleButtons() {
    // Without resources there are no pictures to choose from, and the images keep their textures.
    if (!gUiResources)
        return;
    for (const editorui::ViewToggle& t : editorui::kViewToggles)
        if (UiImage* image = m_ui.image(t.button))
            image->texture = gUiResources->images.get((gEditor.viewFlags & t.flag)
                                                          ? uiid::image::kViewToggleOn
                                                          : uiid::image::kViewToggleOff);
}

const char16_t* editorCommandTooltip(const EditorUi& ui, int commandId) {
    // One command both groups and splits. The button's own caption serves for a selection group;
    // without one the command would split, so another text is used.
    if (commandId == uiid::command::kGroupOrUngroup && !gEditor.selectionGroup)
        return gUiResources ? gUiResources->strings.get(uiid::text::kTipUngroup) : u"";
    for (const editorui::CommandButton& b : editorui::kCommandButtons) {
        if (b.command != commandId)
            continue;
        const UiElement* button = ui.element(b.button);
        // The tooltip is the text of a label that has to be the button's first child. If it is
        // not, the result is an empty text, for which drawOverlay shows no tooltip.
        const UiLabel* caption = asLabel(button ? button->firstChild() : nullptr);
        return caption ? caption->text() : u"";
    }
    return u"";
}

/*
 * Draws the editor's scene and the interface over it from the state in gEditor. drawWorld draws
 * the grid and the level in passes that leave out the object being edited, then that object with
 * its outlines, then the overlays of the current mode and the handles on top. The small helpers
 * each draw one kind of overlay and expect lighting, blending and depth to be set by drawWorld, so
 * the order of its steps matters. drawOverlay fills the status labels before it renders the
 * interface, and puts the tooltip and the selection band over it.
 */
#include "editor/EditorScreen.h"

#include "game/PlayField.h"
#include "game/Sky.h"
#include "game/Water.h"
#include "level/BlockIds.h"
#include "level/Level.h"
#include "level/LevelEditing.h"
#include "level/draw/EditorDrawing.h"
#include "level/draw/ElementDrawing.h"
#include "level/draw/HutDrawing.h"
#include "level/draw/RailDrawing.h"
#include "platform/InputState.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "shell/GameResources.h"
#include "shell/Tooltip.h"
#include "ui/UiElement.h"
#include "ui/UiLabel.h"

#include <cstdio>

// The view flags are the passes of the level's drawing.
static_assert(kViewSky == kEditorPassSky && kViewElements == kEditorPassElements &&
              kViewHuts == kEditorPassHuts && kViewRails == kEditorPassRails &&
              kViewFloor == kEditorPassFloor && kViewWater == kEditorPassWater);

namespace {

constexpr ColorRGBA kGridColour = 0xFFFFFFFFu;
// Slightly above zero height, so the lines do not coincide with a surface at height 0.
constexpr float kGridHeight = 0.01f;
constexpr int kGridHalf = 8;
// Colours are written with alpha in the top byte, then red, green and blue.
constexpr ColorRGBA kGreen = 0xFF00FF00u;
constexpr ColorRGBA kRed = 0xFFFF0000u;
constexpr ColorRGBA kBlue = 0xFF0000FFu;
constexpr ColorRGBA kMagenta = 0xFFFF00FFu;
constexpr ColorRGBA kBlack = 0xFF000000u;
constexpr ColorRGBA kWhite = 0xFFFFFFFFu;
constexpr ColorRGBA kHoverBox = 0xFF404040u;
// A height above everything: no element is drawn faded.
constexpr float kNoCut = 1000.0f;
// Depth modes of the handles: no depth test and no depth writes, then both on again.
constexpr std::uint32_t kHandleDepthMode = kDepthTestOff | kDepthWriteOff;
constexpr std::uint32_t kDefaultDepthMode = 16;
// About a quarter of the full 255.
constexpr std::uint8_t kEffectsAlpha = 64;

void drawSky(int backdrop) {
    setBackdropMode(backdrop);
    drawBackdrop();
}

// Null for a theme outside the table, which also keeps the array access within its bounds.
SceneNode* groundModel(int theme) {
    return theme >= 0 && theme < kThemeCount ? gThemeModels[theme] : nullptr;
}

// Bundles the game's globals and drawing functions for the level's drawing. It is built anew for
// each frame, so a changed highlight material is picked up.
EditorScenePasses scenePasses() {
    EditorScenePasses passes;
    passes.drawSky = drawSky;
    passes.groundModel = groundModel;
    passes.warningMaterial = gHighlightMaterial;
    passes.drawWater = drawWaterSurface;
    return passes;
}

void drawGrid(Renderer& r) {
    // Both ends are included, which makes 17 lines in each direction, from -8 to 8.
    for (int i = -kGridHalf; i <= kGridHalf; ++i) {
        const float v = float(i);
        const float e = float(kGridHalf);
        r.drawLine3D(kGridColour, Vec3{v, kGridHeight, -e}, Vec3{v, kGridHeight, e});
        r.drawLine3D(kGridColour, Vec3{-e, kGridHeight, v}, Vec3{e, kGridHeight, v});
    }
}

// The elements the selected element is linked to: red where it lies below one of them and under
// it, blue otherwise.
void drawLinkTargets(const Level& level, const LevelElement& selected) {
    // A link of 0 means that the element is linked to nothing.
    if (selected.link == 0)
        return;
    for (const LevelElement* e = level.elements; e; e = e->next) {
        // The walk goes on after a match, so if several elements carry the linked id they are all
        // outlined.
        if (e->id != selected.link)
            continue;
        const bool triangular =
            blockCatalogueIds().blockTypeSizeClass(e->type) == kSizeClassTriangle;
        // The height comparison is strict. A selected element at height 1 that overlaps a target
        // at height 2 gives a red, thicker outline; at equal heights the outline is blue even if
        // the two overlap.
        const bool under = selected.position.y < e->position.y &&
                           selected.overlapsBox(e->position, e->extent, e->heading, triangular);
        drawElementOutline(*e, under ? kRed : kBlue, under ? 3.0f : 2.0f);
    }
}

void drawHutOverlays(const EditorState& s, const Camera& camera) {
    if (s.placingHut)
        drawHut(*s.placingHut, kWhite);
    if (const Hut* hut = s.selectedHut) {
        drawHutPath(*hut, camera, kGreen);
        const int p = s.selectedHutPoint;
        // The chosen point is magenta and its neighbours are black: with point 2 chosen, 1 and 3
        // are black. The check also covers -1, which stands for no point.
        if (p >= 0 && p < hut->path.count) {
            drawHutPointHandles(*hut, p, camera, kMagenta);
            drawHutPointHandles(*hut, p + 1, camera, kBlack);
            // Point 0 has no predecessor, and the array is indexed directly here. Path points are
            // relative to the hut, so its position is added.
            if (p > 0)
                drawPathPoint(vec3Add(hut->position, hut->path.points[p - 1].vec()), camera,
                              kBlack);
        }
    }
    // A hut that is both hovered and selected keeps its green path; white would cover it.
    if (const Hut* hut = s.hoveredHut; hut && hut != s.selectedHut) {
        drawHutPath(*hut, camera, kWhite);
        drawHutPointHandles(*hut, s.hoveredHutPoint, camera, kMagenta);
    }
}

void drawRailOverlays(const EditorState& s, const Camera& camera) {
    if (s.placingRail)
        drawRail(*s.placingRail, kWhite, -1, camera);
    if (const Rail* rail = s.selectedRail) {
        for (int i = 0; i < rail->path.count; ++i)
            drawRailPoint(*rail, i, kGreen, camera);
        const int p = s.selectedRailPoint;
        // A valid point takes precedence over a car. Only when no point is chosen is the selected
        // car looked up and marked.
        if (p >= 0 && p < rail->path.count) {
            drawRailPoint(*rail, p, kMagenta, camera);
            drawRailPoint(*rail, p + 1, kBlack, camera);
            if (p > 0)
                drawPointMarker(vec3Add(rail->position, rail->path.points[p - 1].vec()), kBlack,
                                camera);
        } else if (const RailCar* car = rail->carAt(s.selectedCar)) {
            drawRailCarMarker(*rail, *car, kMagenta, camera);
            if (s.tool == kToolCarry)
                drawCarriedOutlines(*car);
        }
    }
    if (const Rail* rail = s.hoveredRail; rail && rail != s.selectedRail) {
        for (int i = 0; i < rail->path.count; ++i)
            drawRailPoint(*rail, i, kWhite, camera);
        // Under the mouse the order is the reverse of the selection's: a hovered car is marked
        // first, and a point only when there is no such car.
        if (const RailCar* car = rail->carAt(s.hoveredCar))
            drawRailCarMarker(*rail, *car, kMagenta, camera);
        else
            drawRailPoint(*rail, s.hoveredRailPoint, kMagenta, camera);
    }
}

void drawHandles(const EditorState& s) {
    // drawWorld sets this element just before the call. It is null when nothing is selected, as
    // when a new block is being placed, and then there are no handles.
    const LevelElement* e = gHandleElement;
    if (!e)
        return;
    switch (s.tool) {
    case kToolRepeat:
    case kToolStretch:
        drawResizeHandles(*e, s.handlePhase);
        break;
    case kToolMove:
    case kToolHeight:
        if (s.selectedPreview)
            drawHeightHandle(*e, s.handlePhase);
        break;
    case kToolRotate:
        if (s.selectedPreview)
            drawRotateHandle(*e, s.handlePhase);
        break;
    default:
        break;
    }
}

} // namespace

void EditorScreen::drawWorld() {
    EditorState& s = gEditor;
    Level* level = s.editedLevel;
    Renderer* r = Renderer::current();
    if (!level || !r)
        return;
    // The play screen's white blend material stays out of the editor's scene.
    RenderMaterial* heldBack = gWhiteBlendMaterial;
    // Remembers whether the flag was already set, so that the end of this method clears it only if
    // it was set here. A return added between here and the end would leave the material hidden
    // elsewhere.
    const bool wasHeld = heldBack && (heldBack->flags & kMaterialNeverDrawn);
    if (heldBack)
        heldBack->flags |= kMaterialNeverDrawn;

    r->disableLighting();
    drawGrid(*r);

    // The one object being worked on: the ghost at the cursor for the place tool, otherwise the
    // selected element. Null leaves out its footprint, outline and handles below.
    LevelElement* alone = s.tool == kToolPlace ? s.placingGhost.get() : s.selected;
    // While an object is placed or a drag is running, the cut follows that object's height;
    // otherwise it lies at 1000 and has no effect.
    const float height =
        alone && (s.dragState != kDragIdle || s.tool == kToolPlace) ? alone->position.y : kNoCut;
    // The object being edited is drawn on its own below, so the passes leave it out (without
    // taking it out of the level's lists, which would renumber huts and reorder elements).
    EditorPassSkip skip;
    // The link tool keeps the selected element in the passes. At most one object is skipped, as
    // the branches exclude each other.
    if (s.selected && s.tool != kToolLink)
        skip.element = s.selected;
    else if (s.selectedHut)
        skip.hut = s.selectedHut;
    else if (s.selectedRail)
        skip.rail = s.selectedRail;

    // Works on a copy: the objects of the current mode are drawn even if their view toggle is off,
    // without changing the toggle itself. In hut mode, for example, huts show although their flag
    // is cleared.
    std::uint32_t flags = s.viewFlags;
    if (s.mode == EditorMode::Blocks || s.tool == kToolCarry)
        flags |= kEditorPassElements;
    if (s.mode == EditorMode::Huts)
        flags |= kEditorPassHuts;
    if (s.mode == EditorMode::Rails)
        flags |= kEditorPassRails;
    const EditorScenePasses passes = scenePasses();
    const Camera& cam = camera();
    // The level is drawn in three calls so that the override material below applies to the floor
    // and the elements, but not to the sky, huts, rails and water.
    drawLevelForEditor(*level, flags & kEditorPassSky, height, passes, cam, skip);
    {
        // The link-targets tool shows the blocks in the highlight.
        RenderMaterial* const previous = s.tool == kToolLinkTargets
                                             ? RenderQueue::setOverrideMaterial(gHighlightMaterial)
                                             : nullptr;
        drawLevelForEditor(*level, flags & (kEditorPassFloor | kEditorPassElements), height, passes,
                           cam, skip);
        // Restored under the same condition as it was set. With other tools previous is null and
        // has nothing to do with the material in force.
        if (s.tool == kToolLinkTargets)
            RenderQueue::setOverrideMaterial(previous);
    }
    drawLevelForEditor(*level, flags & (kEditorPassHuts | kEditorPassRails | kEditorPassWater),
                       height, passes, cam, skip);

    r->disableLighting();
    // The selected hut or rail was left out of the passes above and is drawn here in green
    // instead.
    if (s.selectedHut)
        drawHut(*s.selectedHut, kGreen);
    if (s.selectedRail)
        drawRail(*s.selectedRail, kGreen, s.selectedRailPoint, cam);
    r->enableLighting();
    if (s.tool == kToolLinkTargets && s.selectedHut) {
        r->setBlendMode(kBlendAlpha);
        drawHutLinks(*level, s.selectedHut);
    }

    r->disableLighting();
    if (s.mode == EditorMode::Blocks || s.tool == kToolCarry)
        drawElementsForEditor(*level, kGreen, skip.element);
    if (s.selected)
        drawLinkTargets(*level, *s.selected);

    if (alone) {
        r->setBlendMode(kBlendAlpha | kBlendLocked);
        drawFootprint(*alone);
        r->setBlendMode(kBlendUnlock);
        r->enableLighting();
        // Drawn without a cut, so the edited object does not fade at its own height. The queue is
        // flushed before lighting goes off again and the outline is drawn.
        drawElement(*alone, kNoCut, 0);
        RenderQueue::flushFrame();
        r->disableLighting();
        drawElementOutline(*alone, kMagenta, 3.0f);
    }
    // During a drag the preview is outlined and hovering shows nothing; the box around the hovered
    // element appears only when no drag is running.
    if (s.dragState != kDragIdle && s.tool != kToolPlace) {
        if (s.selectedPreview)
            drawElementOutline(*s.selectedPreview, kRed, 2.0f);
    } else if (s.dragState == kDragIdle && s.hovered &&
               (s.mode == EditorMode::Blocks || s.tool == kToolCarry)) {
        r->setBlendMode(kBlendAdditive | kBlendLocked);
        drawElementBox(*s.hovered, kHoverBox);
        RenderQueue::flushFrame();
        r->setBlendMode(kBlendUnlock);
    }

    r->disableLighting();
    if (s.mode == EditorMode::Huts)
        drawHutOverlays(s, cam);
    else if (s.mode == EditorMode::Rails)
        drawRailOverlays(s, cam);

    if (gPlayField) {
        // The alpha is global, so it has to go back to 255 or all later drawing would be faint
        // too.
        setGlobalAlpha(kEffectsAlpha);
        gPlayField->drawEffects();
        setGlobalAlpha(255);
    }

    if (alone) {
        // The handles belong to the selected element, not to a ghost at the cursor. They come last
        // and ignore depth, so blocks in front do not hide them.
        setHandleElement(s.selected);
        r->disableLighting();
        r->setDepthMode(kHandleDepthMode);
        r->setBlendMode(kBlendAlpha);
        drawHandles(s);
        r->setDepthMode(kDefaultDepthMode);
    }
    r->enableLighting();
    if (heldBack && !wasHeld)
        heldBack->flags &= ~kMaterialNeverDrawn;
}

void EditorScreen::drawOverlay(Renderer& renderer) {
    const EditorState& s = gEditor;
    const char16_t* text = tooltipText();
    // A tooltip that is already set wins; otherwise the command under the mouse supplies the text.
    if (!text && gUiRoot && gInput) {
        const UiElement* hit = gUiRoot->hitTestCommand(gInput->mouseX, gInput->mouseY);
        text = hit ? editorCommandTooltip(m_ui, hit->commandId) : nullptr;
    }
    // A tooltip of the form "name: what it does" shows its name beside the mouse and the whole
    // text in the status line.
    int length = -1;
    // The first colon decides: "Undo: takes back a step" gives length 4. Without a colon the
    // length stays -1 and the status line is emptied.
    for (int i = 0; text && text[i]; ++i) {
        if (text[i] == u':') {
            length = i;
            break;
        }
    }
    if (UiLabel* status = m_ui.label(uiid::element::kStatusLine))
        status->setText(length >= 0 ? text : u"", true);
    if (UiLabel* count = m_ui.label(uiid::element::kElementCount)) {
        // Sixteen characters hold any 32-bit count with its sign and end mark. Digits have the
        // same codes in both character types, so a cast widens them.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d",
                      s.editedLevel ? int(s.editedLevel->elementCount) : 0);
        char16_t wide[16] = {};
        for (int i = 0; digits[i] && i < 15; ++i)
            wide[i] = char16_t(digits[i]);
        count->setText(wide, true);
    }
    if (gUiRoot)
        gUiRoot->render(&renderer);
    // Drawn after the interface so that the tooltip lies over it. An empty text draws nothing.
    if (text && *text)
        drawTooltip(renderer, text, length);

    if ((s.dragState == kDragBandLeft || s.dragState == kDragBandRight) && gInput) {
        // Green for the left button's band, which replaces the selection, and red for the right
        // button's, which changes the existing one.
        const ColorRGBA colour = s.dragState == kDragBandLeft ? kGreen : kRed;
        const float x0 = s.bandStartX;
        const float y0 = s.bandStartY;
        const float x1 = float(gInput->mouseX);
        const float y1 = float(gInput->mouseY);
        renderer.drawLineColorWidth(colour, x0, y0, x1, y0, 2.0f);
        renderer.drawLineColorWidth(colour, x1, y0, x1, y1, 2.0f);
        renderer.drawLineColorWidth(colour, x1, y1, x0, y1, 2.0f);
        renderer.drawLineColorWidth(colour, x0, y1, x0, y0, 2.0f);
    }
}

Geometry2D* EditorScreen::transitionShape() {
    return gWipeShape;
}

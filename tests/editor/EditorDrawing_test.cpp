// The editor's drawing on the recording renderer: the level's passes and their order, the world
// of the editor screen around them, the floor warning, the handles' hover and pulse, and the
// overlay's tooltip split.
#include "editor/EditorHandles.h"
#include "editor/EditorScreen.h"
#include "editor/EditorSelection.h"
#include "editor/EditorState.h"
#include "level/Hut.h"
#include "level/Level.h"
#include "level/LevelEditing.h"
#include "level/draw/EditorDrawing.h"
#include "level/draw/ElementDrawing.h"
#include "platform/InputState.h"
#include "scene/Camera.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "shell/GameResources.h"
#include "shell/Tooltip.h"
#include "tests/editor/EditorScreenFixture.h"
#include "ui/BitmapFont.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Colours the test's own parts set on the renderer, so that they show in its record in order.
constexpr ColorRGBA kSkyMark = 0x01000001u;
constexpr ColorRGBA kFloorMark = 0x01000002u;
constexpr ColorRGBA kWaterMark = 0x01000003u;
constexpr ColorRGBA kBrickMark = 0x02000000u; // | block type

// Bricks note their block type; every type has a mesh.
class MarkingCatalogue final : public BlockDrawCatalogue {
public:
    TransformNode* brickMesh(std::uint16_t type, int) override {
        if (Renderer* r = Renderer::current())
            r->setColor(kBrickMark | type);
        return &mesh;
    }
    RenderMaterial* blockRenderMaterial(std::uint16_t, bool& twoTexture) override {
        twoTexture = false;
        return nullptr;
    }
    TransformNode mesh;
};

// A floor that notes when it is drawn and the override material in effect then.
class MarkingFloor final : public SceneNode {
public:
    void draw(std::uint32_t) override {
        Renderer::current()->setColor(kFloorMark);
        overrideSeen = RenderQueue::overrideMaterial();
        heldBack = gWhiteBlendMaterial && (gWhiteBlendMaterial->flags & kMaterialNeverDrawn);
        ++draws;
    }
    RenderMaterial* overrideSeen = nullptr;
    bool heldBack = false;
    int draws = 0;
};

MarkingFloor* gFloor = nullptr;

void markSky(int) {
    Renderer::current()->setColor(kSkyMark);
}
SceneNode* floorOf(int) {
    return gFloor;
}
void markWater() {
    Renderer::current()->setColor(kWaterMark);
}

// The marks in the renderer's record, in order: the test's own colours as "sky", "floor",
// "water", "brick N"; "reset" (the renderer's default states); lines by colour ("line ffffff00"),
// with their width when not 1.
std::vector<std::string> marks(const RecordingRenderer& r) {
    std::vector<std::string> out;
    char text[64];
    for (const RecordedCall& c : r.calls) {
        if (c.name == "setColor" && !c.colours.empty()) {
            const ColorRGBA v = c.colours[0];
            if (v == kSkyMark)
                out.push_back("sky");
            else if (v == kFloorMark)
                out.push_back("floor");
            else if (v == kWaterMark)
                out.push_back("water");
            else if ((v & 0xFF000000u) == kBrickMark)
                out.push_back("brick " + std::to_string(v & 0xFFFF));
        } else if (c.name == "setClipRect") {
            // Renderer::reset sets depth mode 4 and then the whole surface as the clip rect.
            if (!out.empty() && out.back() == "depth 4")
                out.pop_back();
            out.push_back("reset");
        } else if (c.name == "drawLine3D" || c.name == "drawLine3DWidth") {
            const float width = c.name == "drawLine3DWidth" ? c.values.back() : 1.0f;
            std::snprintf(text, sizeof text, "line %08x%s", c.colours.at(0),
                          width != 1.0f ? (" w" + std::to_string(int(width))).c_str() : "");
            if (out.empty() || out.back() != text)
                out.push_back(text);
        } else if (c.name == "drawQuad3D") {
            std::snprintf(text, sizeof text, "quad %08x", c.colours.at(0));
            if (out.empty() || out.back() != text)
                out.push_back(text);
        } else if (c.name == "drawTexturedQuad3D") {
            if (out.empty() || out.back() != "handle")
                out.push_back("handle");
        } else if (c.name == "setDepthMode") {
            out.push_back("depth " + std::to_string(int(c.values.at(0))));
        }
    }
    return out;
}

int firstIndex(const std::vector<std::string>& v, const std::string& s) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] == s)
            return int(i);
    return -1;
}

class EditorDrawingTest : public EditorScreenTest {
protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        setBlockDrawCatalogue(&catalogue);
        floor.retain();
        gFloor = &floor;
        warning.retain();
        savedCamera = gCameraStack;
        gCameraStack = &screen->camera();
        passes.drawSky = markSky;
        passes.groundModel = floorOf;
        passes.warningMaterial = &warning;
        passes.drawWater = markWater;
    }
    void TearDown() override {
        RenderQueue::flushFrame();
        gCameraStack = savedCamera;
        gFloor = nullptr;
        setBlockDrawCatalogue(nullptr);
        EditorScreenTest::TearDown();
    }
    LevelElement* typed(LevelElement* e, std::uint16_t type) {
        e->type = type;
        return e;
    }
    Hut* addHut() {
        auto hut = std::make_unique<Hut>();
        hut->path.insert(0, {0, 0, 0});
        hut->path.insert(1, {2, 0, 2});
        Hut* added = hut.get();
        gEditor.editedLevel->addHut(std::move(hut));
        return added;
    }

    MarkingCatalogue catalogue;
    MarkingFloor floor;
    RenderMaterial warning;
    EditorScenePasses passes;
    Camera* savedCamera = nullptr;
};

TEST_F(EditorDrawingTest, TheLevelPassesRunInTheirOrderAndOnlyThoseAskedFor) {
    typed(addElement(-3.0f, 0.0f), 2);
    typed(addElement(3.0f, 0.0f), 3);
    // Elements are drawn in the level's list order.
    const std::string first = "brick " + std::to_string(gEditor.editedLevel->elements->type);
    const std::string second = first == "brick 2" ? "brick 3" : "brick 2";
    addHut();
    auto rail = std::make_unique<Rail>();
    rail->path.insert(0, {-1, 0, 0});
    rail->path.insert(1, {1, 0, 0});
    gEditor.editedLevel->addRail(std::move(rail));
    struct Case {
        std::uint32_t flags;
        std::vector<std::string> expected;
    };
    const std::string hut = "line ffffff00";
    const std::string rails = "line ffffff00 w2";
    const Case cases[] = {
        {0x3f, {"sky", "floor", "depth 4", "water", first, second, "reset", hut, rails}},
        {kEditorPassSky, {"sky", "reset"}},
        {kEditorPassFloor | kEditorPassElements, {"floor", "depth 4", first, second, "reset"}},
        {kEditorPassHuts | kEditorPassRails | kEditorPassWater, {"water", "reset", hut, rails}},
    };
    for (const Case& c : cases) {
        renderer.clearCalls();
        drawLevelForEditor(*gEditor.editedLevel, c.flags, 1000.0f, passes, screen->camera());
        // The passes' own marks, the hut's and the rail's lines in the level's colour.
        std::vector<std::string> seen;
        for (const std::string& m : marks(renderer))
            if (m == "sky" || m == "floor" || m == "depth 4" || m == "water" || m == "reset" ||
                m.rfind("brick", 0) == 0 || m == hut || m == rails)
                if (seen.empty() || seen.back() != m)
                    seen.push_back(m);
        // The floor's depth mode is set just before it is drawn: compare them as a pair.
        const int depth = firstIndex(seen, "depth 4");
        const int drawn = firstIndex(seen, "floor");
        if (depth >= 0 && drawn >= 0 && depth == drawn - 1)
            std::swap(seen[std::size_t(depth)], seen[std::size_t(drawn)]);
        EXPECT_EQ(seen, c.expected) << std::hex << c.flags;
        EXPECT_EQ(renderer.lightFlags & 1u, 1u); // lighting on again
    }
}

TEST_F(EditorDrawingTest, PassesLeaveOutTheEditedObjectsAndTheHandleElementsGroup) {
    LevelElement* a = typed(addElement(-3.0f, 0.0f), 2);
    LevelElement* b = typed(addElement(0.0f, 0.0f), 3);
    typed(addElement(3.0f, 0.0f), 4);
    addGroup({a, b});
    Hut* first = addHut();
    addHut();
    setHandleElement(a->parent);
    renderer.clearCalls();
    EditorPassSkip skip;
    skip.hut = first;
    drawLevelForEditor(*gEditor.editedLevel, kEditorPassElements | kEditorPassHuts, 1000.0f, passes,
                       screen->camera(), skip);
    const std::vector<std::string> seen = marks(renderer);
    EXPECT_EQ(firstIndex(seen, "brick 2"), -1);
    EXPECT_EQ(firstIndex(seen, "brick 3"), -1);
    EXPECT_GE(firstIndex(seen, "brick 4"), 0);
    // One hut's guide lines: the two huts' are the same picture at the same place, so count the
    // line calls against a pass with both.
    const int oneHut = renderer.countOf("drawLine3D");
    renderer.clearCalls();
    setHandleElement(nullptr);
    skip.element = b;
    skip.hut = nullptr;
    drawLevelForEditor(*gEditor.editedLevel, kEditorPassElements | kEditorPassHuts, 1000.0f, passes,
                       screen->camera(), skip);
    EXPECT_EQ(renderer.countOf("drawLine3D"), 2 * oneHut);
    const std::vector<std::string> second = marks(renderer);
    EXPECT_GE(firstIndex(second, "brick 2"), 0);
    EXPECT_EQ(firstIndex(second, "brick 3"), -1);
}

TEST_F(EditorDrawingTest, TheFloorWarnsOnceAFootprintCornerPassesTheEdgeByMoreThanAHundredth) {
    struct Case {
        float x;
        float z;
        float heading;
        bool warns;
    };
    // A 1 x 1 element: its corner lies half a unit from its centre (0.707 turned by 45 degrees).
    const Case cases[] = {
        {7.505f, 0.0f, 0.0f, false}, // corner at 8.005
        {7.52f, 0.0f, 0.0f, true},   // 8.02
        {-7.52f, 0.0f, 0.0f, true},  {0.0f, 7.505f, 0.0f, false},
        {0.0f, -7.52f, 0.0f, true},  {7.2f, 0.0f, 45.0f, false}, // 7.907
        {7.4f, 0.0f, 45.0f, true},                               // 8.107
    };
    for (const Case& c : cases) {
        LevelElement* e = addElement(c.x, c.z);
        e->setHeading(c.heading);
        EXPECT_EQ(footprintOutsidePlayArea(*gEditor.editedLevel), c.warns)
            << c.x << " " << c.z << " " << c.heading;
        floor.overrideSeen = nullptr;
        drawLevelForEditor(*gEditor.editedLevel, kEditorPassFloor, 1000.0f, passes,
                           screen->camera());
        EXPECT_EQ(floor.overrideSeen, c.warns ? &warning : nullptr) << c.x << " " << c.z;
        EXPECT_EQ(RenderQueue::overrideMaterial(), nullptr);
        gEditor.editedLevel->removeElement(e, true);
    }
}

TEST_F(EditorDrawingTest, TheEditorsWorldDrawsGridLevelSelectionAndHandlesInOrder) {
    LevelElement* a = typed(addElement(-3.0f, 0.0f, 0.0f, 2, 1, 2), 2);
    typed(addElement(3.0f, 0.0f), 3);
    addHut();
    gThemeModels[gEditor.editedLevel->theme] = &floor;
    RenderMaterial* const savedHighlight = gHighlightMaterial;
    gHighlightMaterial = &warning;
    RenderMaterial whiteBlend;
    whiteBlend.retain();
    whiteBlend.flags = 0x32;
    gWhiteBlendMaterial = &whiteBlend;
    screen->onCommand(uiid::command::kStretchTool);
    selectElement(gEditor, a, false, false);
    renderer.clearCalls();
    screen->drawWorld();
    gThemeModels[gEditor.editedLevel->theme] = nullptr;
    gHighlightMaterial = savedHighlight;
    gWhiteBlendMaterial = nullptr;
    // The play screen's white blend material is held back while the editor draws, then let go.
    EXPECT_TRUE(floor.heldBack);
    EXPECT_EQ(whiteBlend.flags, 0x32u);
    const std::vector<std::string> seen = marks(renderer);

    EXPECT_EQ(renderer.countOf("drawLine3D") >= 34, true);
    const std::vector<std::string> order = {
        "line ffffffff",    // the grid
        "floor",            // the floor pass
        "brick 3",          // the other element
        "reset",            // huts and rails follow unlit
        "line ffffff00",    // the hut in the level's colour
        "line ff00ff00",    // the outlines of the block view
        "quad 80ffff00",    // the selection's footprint
        "brick 2",          // the selection on its own
        "line ffff00ff w3", // its outline
        "depth 9",          // handles over everything
        "handle",
        "depth 16",
    };
    int at = -1;
    for (const std::string& mark : order) {
        int found = -1;
        for (int i = at + 1; i < int(seen.size()); ++i) {
            if (seen[std::size_t(i)] == mark) {
                found = i;
                break;
            }
        }
        ASSERT_GT(found, at) << mark << " missing or out of order";
        at = found;
    }
    // The selection is drawn once, on its own, and the grid lies just above the ground.
    int bricks2 = 0;
    for (const std::string& s : seen)
        bricks2 += s == "brick 2";
    EXPECT_EQ(bricks2, 1);
    const RecordedCall grid = renderer.callsNamed("drawLine3D").front();
    EXPECT_FLOAT_EQ(grid.values[1], 0.01f);
    EXPECT_EQ(renderer.countOf("drawTexturedQuad3D"), 9);
    EXPECT_EQ(Renderer::blendModeWord() & kBlendLocked, 0);
    EXPECT_EQ(renderer.lightFlags & 1u, 1u);
}

TEST_F(EditorDrawingTest, ElementsShowInBlockModeEvenWithTheirViewFlagClear) {
    typed(addElement(3.0f, 0.0f), 3);
    screen->onCommand(uiid::command::kToggleElements);
    ASSERT_EQ(gEditor.viewFlags & kViewElements, 0u);
    for (EditorMode mode : {EditorMode::Blocks, EditorMode::Huts}) {
        gEditor.mode = mode;
        renderer.clearCalls();
        screen->drawWorld();
        EXPECT_EQ(firstIndex(marks(renderer), "brick 3") >= 0, mode == EditorMode::Blocks);
    }
    gEditor.mode = EditorMode::Blocks;
}

TEST_F(EditorDrawingTest, TheHandleUnderTheMouseDependsOnTheToolAndRestartsThePulse) {
    LevelElement* e = addElement(0.0f, 0.0f, 0.0f, 2, 1, 2);
    setHandleElement(e);
    // A ray straight down onto the top plane at (x, z).
    const auto rayAt = [](float x, float z) {
        MouseRay ray;
        ray.eye = {x, 10.0f, z};
        ray.forward = {0.0f, -1.0f, 0.0f};
        ray.direction = {0.0f, -1.0f, 0.0f};
        ray.point = {x, 9.0f, z};
        return ray;
    };
    struct Case {
        int tool;
        float x, z;
        std::uint32_t handle;
    };
    const Case cases[] = {
        {kToolMove, 0, 0, kHeightHandle},   {kToolRepeat, -1, 1, 0},
        {kToolStretch, 1, -1, 8},           {kToolStretch, 0, 0, 4},
        {kToolRotate, 0, 0, kRotateHandle}, {kToolHeight, 0, 0, kNoHandle},
        {kToolLink, 0, 0, kNoHandle},       {kToolMove, 1, 1, kNoHandle},
    };
    for (const Case& c : cases) {
        gHighlightedHandle = kNoHandle;
        gEditor.handlePhase = 0.7f;
        updateHandleHover(gEditor, 0.1f, rayAt(c.x, c.z), c.tool);
        EXPECT_EQ(gHighlightedHandle, c.handle) << c.tool << " at " << c.x << "," << c.z;
        EXPECT_FLOAT_EQ(gEditor.handlePhase, c.handle == kNoHandle ? 0.8f : 0.0f) << c.tool;
    }
    // The same handle: the pulse goes on, wrapping into 0..1.
    updateHandleHover(gEditor, 0.1f, rayAt(0, 0), kToolMove);
    ASSERT_FLOAT_EQ(gEditor.handlePhase, 0.0f);
    updateHandleHover(gEditor, 0.6f, rayAt(0, 0), kToolMove);
    updateHandleHover(gEditor, 0.6f, rayAt(0, 0), kToolMove);
    EXPECT_NEAR(gEditor.handlePhase, 0.2f, 1e-5f);
    // From one resize handle to another: the pulse starts again at its smallest.
    updateHandleHover(gEditor, 0.3f, rayAt(-1, 1), kToolStretch);
    updateHandleHover(gEditor, 0.3f, rayAt(1, 1), kToolStretch);
    EXPECT_EQ(gHighlightedHandle, 2u);
    EXPECT_FLOAT_EQ(gEditor.handlePhase, 0.0f);
    // While a drag holds a handle nothing else is taken.
    setHighlightedHandle(6);
    updateHandleHover(gEditor, 0.1f, rayAt(1, -1), kToolStretch);
    EXPECT_EQ(gHighlightedHandle, kHandleHighlightBit | 6u);
    // Without an element with handles nothing is highlighted.
    setHandleElement(nullptr);
    gHighlightedHandle = 3;
    updateHandleHover(gEditor, 0.1f, rayAt(0, 0), kToolStretch);
    EXPECT_EQ(gHighlightedHandle, kNoHandle);

    const float phases[] = {0.0f, 0.25f, 0.5f, 0.75f};
    const float pulse[] = {0.0f, 0.05f, 0.1f, 0.05f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(handleHalfSize(0.25f, true, phases[i]), 0.25f + pulse[i], 1e-6f);
        EXPECT_NEAR(handleHalfSize(0.4f, true, phases[i]), 0.4f + pulse[i], 1e-6f);
        EXPECT_FLOAT_EQ(handleHalfSize(0.25f, false, phases[i]), 0.25f);
    }
}

TEST_F(EditorDrawingTest, ATooltipShowsItsNameBesideTheMouseAndItsWholeTextInTheStatusLine) {
    using namespace uiid;
    const UiElement* button = screen->ui().element(element::kMoveToolButton);
    ASSERT_TRUE(button);
    gInput->mouseX = int(button->absX) + 16;
    gInput->mouseY = int(button->absY) + 16;
    steps(1);
    renderer.clearCalls();
    screen->drawOverlay(renderer);
    const std::u16string whole = resources->strings.get(text::kTipMove);
    const std::size_t colon = whole.find(u':');
    ASSERT_NE(colon, std::u16string::npos);
    EXPECT_EQ(std::u16string(screen->ui().label(element::kStatusLine)->text()), whole);
    const BitmapFont* font = resources->fonts.get(font::kTooltip);
    std::vector<RecordedCall> boxes;
    for (const RecordedCall& c : renderer.callsNamed("fillRectColor"))
        if (c.colours.at(0) == 0xC0000000u)
            boxes.push_back(c);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].values[2], float(font->measurePrefix(whole.c_str(), int(colon))) + 16);
    EXPECT_EQ(std::u16string(screen->ui().label(element::kElementCount)->text()), u"0");

    // A text without a colon goes whole into the box and clears the status line.
    const char16_t* plain = u"Stone arch";
    gInput->mouseX = 400;
    gInput->mouseY = 300;
    steps(1);
    setTooltipText(plain);
    renderer.clearCalls();
    screen->drawOverlay(renderer);
    boxes.clear();
    for (const RecordedCall& c : renderer.callsNamed("fillRectColor"))
        if (c.colours.at(0) == 0xC0000000u)
            boxes.push_back(c);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].values[2],
                    float(font->measurePrefix(plain, int(std::u16string(plain).size()))) + 16);
    EXPECT_EQ(std::u16string(screen->ui().label(element::kStatusLine)->text()), u"");
    setTooltipText(nullptr);
}

TEST_F(EditorDrawingTest, ARubberBandIsFourLinesGreenForTheLeftButtonRedForTheRight) {
    gEditor.bandStartX = 100.0f;
    gEditor.bandStartY = 120.0f;
    gInput->mouseX = 300;
    gInput->mouseY = 200;
    for (int drag : {kDragBandLeft, kDragBandRight, kDragIdle}) {
        gEditor.dragState = drag;
        renderer.clearCalls();
        screen->drawOverlay(renderer);
        int lines = 0;
        for (const RecordedCall& c : renderer.callsNamed("drawLineColorWidth")) {
            EXPECT_EQ(c.colours.at(0), drag == kDragBandLeft ? 0xFF00FF00u : 0xFFFF0000u);
            EXPECT_FLOAT_EQ(c.values.back(), 2.0f);
            ++lines;
        }
        EXPECT_EQ(lines, drag == kDragIdle ? 0 : 4);
    }
}

} // namespace

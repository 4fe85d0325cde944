#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "render/Texture.h"
#include "tests/ui/FontTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/UiWidgets.h"

namespace {

int sClicks = 0;
std::vector<int> sVolumes;
bool sGameHoldsMouse = false;

// The widget fixture: the UI definition entries the widgets draw with (images 24 and 26, rects
// 157, 158 and 172, font 1 with digits and a comma, text 123 = ","), the widget hooks counting
// clicks and volume changes, and a vertical scroll-bar template as tree 1.
class WidgetTest : public UiTest {
public:
    WidgetTest() {
        gUiResources = &resources;
        sClicks = 0;
        sVolumes.clear();
        sGameHoldsMouse = false;
        UiWidgetHooks hooks;
        hooks.playClick = [] { ++sClicks; };
        hooks.setSfxVolume = [](int volume) { sVolumes.push_back(volume); };
        hooks.gameHoldsMouse = [] { return sGameHoldsMouse; };
        setUiWidgetHooks(hooks);

        resources.strings.resize(124);
        resources.strings.set(123, newText(u","));
        resources.images.resize(27);
        resources.images.set(kUiSliderImage, createTexture(256, 64, nullptr));
        resources.images.set(kUiLifeIconImage, createTexture(64, 64, nullptr));
        resources.rects.resize(173);
        resources.rects.set(kUiSliderFilledRect, new RectF{0, 0, 200, 16});
        resources.rects.set(kUiSliderRestRect, new RectF{0, 20, 200, 16});
        resources.rects.set(kUiLifeIconRect, new RectF{8, 8, 20, 10});
        resources.fonts.resize(2);
        auto* digits = new BitmapFont;
        digits->lineHeight = 12;
        digits->setPageCount(1);
        digits->setPage(0, resources.images.get(kUiLifeIconImage));
        for (char16_t c = u'0'; c <= u'9'; ++c) {
            digits->setGlyph(c, testGlyph(8, 8));
        }
        digits->setGlyph(u',', testGlyph(4, 4));
        resources.fonts.set(kUiCounterFont, digits);
        resources.trees.resize(2);
        resources.trees.set(kUiVerticalScrollTemplate, verticalTemplate());
    }
    ~WidgetTest() override {
        setUiWidgetHooks(UiWidgetHooks());
        gUiResources = nullptr;
    }

    static char16_t* newText(const std::u16string& s) {
        auto* text = new char16_t[s.size() + 1];
        std::copy(s.begin(), s.end(), text);
        text[s.size()] = 0;
        return text;
    }
    // Arrows 16 x 16 at the top and bottom of a 200 px bar; the track between them (168 px) holds
    // the thumb with 4 px caps.
    static UiElement* verticalTemplate() {
        auto* root = new UiElement(0, 0, 16, 200);
        root->addChild(new UiElement(0, 0, 16, 16));
        root->addChild(new UiElement(0, 184, 16, 16));
        auto* track = new UiElement(0, 16, 16, 168);
        auto* thumb = new UiElement(0, 0, 16, 168);
        thumb->addChild(new UiElement(0, 0, 16, 4));
        thumb->addChild(new UiElement(0, 4, 16, 160));
        thumb->addChild(new UiElement(0, 164, 16, 4));
        track->addChild(thumb);
        root->addChild(track);
        return root;
    }

    // One update of the root with the mouse at (x, y), the held buttons and this step's presses.
    void step(int elapsedMs, int mouseX, int mouseY, std::uint32_t held = 0,
              std::uint32_t pressed = 0) {
        gInput->mouseX = mouseX;
        gInput->mouseY = mouseY;
        gInput->buttons = held;
        gInput->pressed = pressed;
        gUiHasMouse = false;
        gUiRoot->update(elapsedMs);
        gInput->pressed = 0;
    }
    // A press and release of the left button at (x, y).
    void clickAt(int x, int y) {
        step(16, x, y, kButtonLeft, kButtonLeft);
        step(16, x, y, 0, 0);
    }
    // A panel on the root to hang widgets on.
    UiElement* panel(float x, float y, float w, float h) {
        auto* p = new UiElement(x, y, w, h);
        gUiRoot->addChild(p);
        owned.emplace_back(p);
        return p;
    }

    // A panel at (100, 100) holding a tooltip button at (10, 10, 40, 20) whose popup (owned by
    // the button) shows 5, 25 from the button's corner.
    UiElement* tooltipPanel(UiElement* popup) {
        UiElement* host = panel(100, 100, 300, 100);
        auto* button = new UiTooltipButton(10, 10, 40, 20);
        host->addChild(button);
        button->setPopup(popup, 5, 25);
        return host;
    }

    std::vector<std::unique_ptr<UiElement>> owned; // panels, deleted before the root goes
};

TEST_F(WidgetTest, ButtonDrawsItsRegionAtItsOwnSizeCentred) {
    struct Case {
        RectF source;
        RectF expected; // relative to the button at (100, 50), 100 x 40
    };
    const Case cases[] = {
        {{0, 0, 32, 32}, {34, 4, 32, 32}},   // smaller both ways: centred
        {{0, 0, 120, 50}, {0, 0, 100, 40}},  // larger: fills the button
        {{0, 0, 100, 20}, {0, 10, 100, 20}}, // only lower: centred vertically
    };
    Texture* const image = resources.images.get(kUiSliderImage);
    for (const Case& c : cases) {
        UiElement* host = panel(100, 50, 100, 40);
        auto* button = new UiButton(0, 0, 100, 40);
        host->addChild(button);
        button->normalImage = image;
        button->normalRect = c.source;
        step(16, 0, 0);
        renderer.clearCalls();
        gUiRoot->render(&renderer);
        const auto calls = renderer.callsNamed("drawImageRectRegionTinted");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].texture, image);
        EXPECT_EQ(calls[0].colours[0], 0xFFFFFFFFu);
        const std::vector<float> expected = {100 + c.expected.x, 50 + c.expected.y, c.expected.w,
                                             c.expected.h,       c.source.x,        c.source.y,
                                             c.source.w,         c.source.h};
        EXPECT_EQ(calls[0].values, expected);
        gUiRoot->removeChild(host);
    }
}

TEST_F(WidgetTest, ButtonLookFollowsToggleHoverAndEnabledState) {
    UiElement* host = panel(0, 0, 800, 600);
    auto* button = new UiButton(10, 10, 50, 50);
    host->addChild(button);
    button->normalImage = resources.images.get(kUiSliderImage);
    button->toggledImage = resources.images.get(kUiLifeIconImage);
    std::unique_ptr<Texture> hoverTexture(createTexture(8, 8, nullptr));
    button->hoverImage = hoverTexture.get();
    struct Case {
        int mouse;
        bool toggledState;
        bool enabled;
        Texture* image;
        ColorRGBA colour;
    };
    const Case cases[] = {
        {500, false, true, button->normalImage, 0xFFFFFFFF},
        {20, false, true, button->hoverImage, 0xFFFFFFFF},
        {20, true, true, button->toggledImage, 0xFFFFFFFF},
        {20, true, false, button->normalImage, 0xFF808080},
    };
    for (const Case& c : cases) {
        button->toggled = c.toggledState;
        button->setEnabled(c.enabled);
        step(16, c.mouse, c.mouse);
        renderer.clearCalls();
        gUiRoot->render(&renderer);
        const auto calls = renderer.callsNamed("drawImageRectRegionTinted");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].texture, c.image);
        EXPECT_EQ(calls[0].colours[0], c.colour);
    }
}

TEST_F(WidgetTest, ButtonClicksToggleCallAndConsumeThePress) {
    UiElement* host = panel(0, 0, 800, 600);
    auto* button = new UiButton(100, 100, 50, 20);
    host->addChild(button);
    button->userValue = 7;
    std::vector<int> left, right;
    button->onLeftClick = [&](int v) { left.push_back(v); };
    button->onRightClick = [&](int v) { right.push_back(v); };

    step(16, 110, 105, kButtonLeft, kButtonLeft);
    EXPECT_TRUE(button->toggled);
    EXPECT_EQ(gInput->pressed, 0u) << "the press is consumed";
    step(16, 110, 105, kButtonLeft, kButtonLeft);
    EXPECT_FALSE(button->toggled);
    EXPECT_EQ(left, (std::vector<int>{7, 7}));

    step(16, 110, 105, kButtonRight, kButtonRight);
    EXPECT_EQ(right, std::vector<int>{7});
    EXPECT_FALSE(button->toggled) << "a right press does not toggle";

    button->togglesOnClick = false;
    step(16, 110, 105, kButtonLeft, kButtonLeft);
    EXPECT_FALSE(button->toggled);
    EXPECT_EQ(left.size(), 3u);

    // A press beside the button, or on an element above it, is not the button's.
    auto* cover = new UiElement(100, 100, 20, 20);
    host->addChild(cover);
    step(16, 300, 300, kButtonLeft, kButtonLeft);
    step(16, 105, 105, kButtonLeft, kButtonLeft);
    EXPECT_EQ(left.size(), 3u);
    step(16, 140, 105, kButtonLeft, kButtonLeft);
    EXPECT_EQ(left.size(), 4u);
}

TEST_F(WidgetTest, TooltipShowsHidesOnEscAndResetsWithItsAncestor) {
    auto* popup = new UiElement(0, 0, 120, 30);
    UiElement* host = tooltipPanel(popup);
    EXPECT_EQ(popup->parent(), nullptr);

    step(16, 0, 0); // positions first
    step(16, 120, 115);
    ASSERT_EQ(popup->parent(), gUiRoot);
    EXPECT_FLOAT_EQ(popup->x, 115);
    EXPECT_FLOAT_EQ(popup->y, 135);
    EXPECT_FLOAT_EQ(popup->absX, 115) << "the popup was updated once where it was placed";

    // Over the popup it stays; it is the last child of the root.
    step(16, 150, 150);
    EXPECT_EQ(popup->parent(), gUiRoot);

    // Esc hides it and stays queued for the screen.
    gInput->pushKey(kInputEscape);
    step(16, 151, 150);
    EXPECT_EQ(popup->parent(), nullptr);
    EXPECT_EQ(gInput->peekKey(), kInputEscape);
    gInput->clearKeys();

    step(16, 120, 115);
    ASSERT_EQ(popup->parent(), gUiRoot);
    // A still mouse changes nothing; moving away hides it.
    popup->flags &= ~std::uint32_t(kUiVisible);
    step(16, 120, 115);
    EXPECT_FALSE(popup->flags & kUiVisible);
    step(16, 600, 500);
    EXPECT_EQ(popup->parent(), nullptr);

    // Removing an ancestor resets the button, which takes the popup off the root.
    step(16, 121, 115);
    ASSERT_EQ(popup->parent(), gUiRoot);
    EXPECT_TRUE(host->flags & kUiNotifyOnRemoval);
    gUiRoot->removeChild(host);
    EXPECT_EQ(popup->parent(), nullptr);
    gUiRoot->addChild(host);

    // While an element holds the capture nothing changes.
    UiElement other(0, 0, 1, 1);
    captureUiMouse(&other);
    step(16, 120, 116);
    EXPECT_EQ(popup->parent(), nullptr);
    releaseUiMouse();
    // The button deletes a shown popup (sanitizers see a leak or a double free).
    step(16, 120, 117);
    ASSERT_EQ(popup->parent(), gUiRoot);
}

// A panel attached after the tooltip showed would cover it: showing again raises it on top.
TEST_F(WidgetTest, TooltipAlreadyOnTheRootIsRaisedWhenItShowsAgain) {
    auto* popup = new ProbeElement(0, 0, 120, 30);
    tooltipPanel(popup);
    step(16, 0, 0);
    step(16, 120, 115);
    ASSERT_EQ(popup->parent(), gUiRoot);
    ASSERT_EQ(popup->nextSibling(), nullptr);

    UiElement* later = panel(100, 131, 300, 100); // shown over the tooltip, beside the button
    ASSERT_EQ(later->nextSibling(), nullptr);
    step(16, 121, 115);
    EXPECT_EQ(popup->parent(), gUiRoot);
    EXPECT_EQ(popup->nextSibling(), nullptr) << "the tooltip is on top again";
    EXPECT_EQ(later->nextSibling(), popup);

    // Already on top, it is left where it is (not taken off and put back).
    popup->setNotifyOnRemoval(true);
    const int resets = popup->resets;
    step(16, 122, 115);
    EXPECT_EQ(popup->nextSibling(), nullptr);
    EXPECT_EQ(popup->resets, resets);
}

TEST_F(WidgetTest, ThousandsUseTheSeparatorOfText123) {
    struct Case {
        int value;
        std::u16string text;
    };
    const Case cases[] = {{0, u"0"},
                          {999, u"999"},
                          {1000, u"1,000"},
                          {12345, u"12,345"},
                          {1234567, u"1,234,567"},
                          {-1000, u"-1,000"},
                          {INT_MIN, u"-2,147,483,648"}};
    for (const Case& c : cases) {
        char16_t out[kUiNumberTextSize];
        formatUiThousands(out, c.value);
        EXPECT_EQ(std::u16string(out), c.text) << c.value;
    }
    // Without the text there is no separator.
    delete[] resources.strings.set(123, nullptr);
    char16_t out[kUiNumberTextSize];
    formatUiThousands(out, 12345);
    EXPECT_EQ(std::u16string(out), u"12345");
}

TEST_F(WidgetTest, NumberCounterShowsANewTargetAtOnceCentred) {
    UiElement* host = panel(100, 100, 200, 40);
    auto* counter = new UiCounter(host, 3);
    EXPECT_EQ(counter->parent(), host);
    EXPECT_FLOAT_EQ(counter->w, 200);
    counter->setTarget(12345);
    step(16, 0, 0);
    renderer.clearCalls();
    gUiRoot->render(&renderer);
    auto glyphs = renderer.callsNamed("drawSpriteTinted");
    // "12,345": five digits of advance 8 and a comma of 4, 40 + 4 - 0 wide... measured as the
    // advances with the last glyph's width: 5 x 8 + 4 = 44, centred in 200 -> starts at 178.
    ASSERT_EQ(glyphs.size(), 6u);
    EXPECT_FLOAT_EQ(glyphs[0].values[0], 100 + 78);
    EXPECT_FLOAT_EQ(glyphs[0].values[1], 100 + 14);
    EXPECT_EQ(glyphs[0].colours[0], 0xFFFFFFFFu);

    // Below 1 the counter shows "0"; hidden, it still draws.
    counter->setValue(-5);
    counter->flags &= ~std::uint32_t(kUiVisible);
    renderer.clearCalls();
    gUiRoot->render(&renderer);
    EXPECT_EQ(renderer.countOf("drawSpriteTinted"), 1);
}

TEST_F(WidgetTest, IconCounterGrowsOneIconAfterAnother) {
    UiElement* host = panel(100, 100, 200, 20);
    auto* counter = new UiCounter(host, 0);
    counter->mode = kUiCounterIcons;
    counter->setTarget(3);
    struct Case {
        int afterMs;
        int drawn;       // sprites drawn
        float lastWidth; // width of the last one
    };
    // 2 icons per second: one every 500 ms, the next one growing meanwhile.
    const Case cases[] = {{250, 1, 10}, {500, 1, 20}, {750, 2, 10}, {1500, 3, 20}, {2000, 3, 20}};
    int elapsed = 0;
    for (const Case& c : cases) {
        while (elapsed < c.afterMs) {
            step(250, 0, 0);
            elapsed += 250;
        }
        renderer.clearCalls();
        gUiRoot->render(&renderer);
        const auto icons = renderer.callsNamed("drawSpriteTinted");
        ASSERT_EQ(int(icons.size()), c.drawn) << c.afterMs;
        EXPECT_NEAR(icons.back().values[2] - icons.back().values[0], c.lastWidth, 1e-3)
            << c.afterMs;
    }
    EXPECT_FLOAT_EQ(counter->shown, 3.0f) << "stops exactly at the target";
    // Full icons from the right edge, 24 px apart, the first at absX + w - 20 + 4.
    renderer.clearCalls();
    gUiRoot->render(&renderer);
    const auto icons = renderer.callsNamed("drawSpriteTinted");
    EXPECT_FLOAT_EQ(icons[0].values[0], 100 + 200 - 20 + 4);
    EXPECT_FLOAT_EQ(icons[1].values[0], 100 + 200 - 20 + 4 - 24);
    EXPECT_EQ(icons[0].values[4], 8); // source region of rect 172
    // Scaled icons run from the left edge.
    counter->iconScale = 0.5f;
    renderer.clearCalls();
    gUiRoot->render(&renderer);
    const auto small = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(small.size(), 3u);
    EXPECT_FLOAT_EQ(small[1].values[0], 100 + 12);
    EXPECT_FLOAT_EQ(small[1].values[2] - small[1].values[0], 10);
    // Down again at the same rate.
    counter->setTarget(0);
    step(1000, 0, 0);
    EXPECT_FLOAT_EQ(counter->shown, 1.0f);
}

TEST_F(WidgetTest, ScrollBarRangeSizesTheThumb) {
    struct Case {
        int total, visible;
        int maxPosition;
        float thumbHeight;
        bool enabled;
    };
    const Case cases[] = {
        {10, 4, 6, 67, true},  // 168 / 10 = 16.8 per item, 4 items = 67.2 -> 4 + 59.2 + 4
        {3, 4, 0, 168, false}, // nothing to scroll: the thumb fills the track
        {4, 4, 0, 168, false}, {100, 1, 99, 10, true}, // the middle stays at least 2 high
        {0, 4, 0, 168, false},
    };
    UiElement* host = panel(0, 0, 100, 300);
    auto* bar = new UiScrollBar(true, 16, 200, nullptr);
    host->addChild(bar);
    ASSERT_TRUE(bar->usable());
    EXPECT_EQ(bar->trackLength, 168);
    for (const Case& c : cases) {
        bar->setRange(c.total, c.visible);
        EXPECT_EQ(bar->maxPosition, c.maxPosition) << c.total;
        EXPECT_NEAR(bar->thumb->h, c.thumbHeight, 0.25f) << c.total;
        EXPECT_EQ(bool(bar->thumb->flags & kUiEnabled), c.enabled) << c.total;
        EXPECT_EQ(bool(bar->upArrow->flags & kUiEnabled), c.enabled) << c.total;
        EXPECT_EQ(bool(bar->downArrow->flags & kUiEnabled), c.enabled) << c.total;
    }
    // A shrinking list pulls the position back to its end.
    bar->setRange(10, 4);
    bar->position = 6;
    bar->layout();
    EXPECT_FLOAT_EQ(bar->thumb->y, 100); // 6 x 16.8 truncated
    bar->setRange(6, 4);
    EXPECT_EQ(bar->position, 2);
}

TEST_F(WidgetTest, ScrollBarDragsStepsAndJumps) {
    UiElement* host = panel(50, 50, 100, 300);
    auto* bar = new UiScrollBar(true, 16, 200, nullptr);
    host->addChild(bar);
    bar->setRange(10, 4);
    step(16, 0, 0);
    // The thumb spans the track's top 67 px (track at y 66 on screen).
    step(16, 58, 80, kButtonLeft, kButtonLeft);
    EXPECT_EQ(gUiMouseCapture, bar);
    EXPECT_EQ(sClicks, 1);
    step(16, 58, 200, kButtonLeft);
    EXPECT_TRUE(gUiHasMouse);
    // (200 - 66 - 33.5) / 16.8 = 5.98
    EXPECT_EQ(bar->position, 5);
    step(16, 58, 590, kButtonLeft);
    EXPECT_EQ(bar->position, 6) << "dragging past the end stops at the end";
    step(16, 58, 10, kButtonLeft);
    EXPECT_EQ(bar->position, 0);
    step(16, 58, 10, 0);
    EXPECT_EQ(gUiMouseCapture, nullptr) << "released with the button";

    // Arrows step by one and stop at the ends.
    clickAt(58, 240); // down arrow (184..200 below the bar's top at 50)
    EXPECT_EQ(bar->position, 1);
    clickAt(58, 55); // up arrow
    clickAt(58, 55);
    EXPECT_EQ(bar->position, 0);
    EXPECT_GT(bar->upArrow->clickTimer, 0);

    // A press on the bare track jumps there and takes the capture.
    const int clicksBefore = sClicks;
    step(16, 58, 180, kButtonLeft, kButtonLeft);
    EXPECT_EQ(bar->position, 4); // (180 - 66 - 33.6) / 16.8
    EXPECT_EQ(gUiMouseCapture, bar);
    EXPECT_GT(sClicks, clicksBefore);
    step(16, 58, 180, 0);

    // Nothing to scroll: the arrows are disabled and a press changes nothing.
    bar->setRange(3, 4);
    clickAt(58, 240);
    EXPECT_EQ(bar->position, 0);
    EXPECT_EQ(gUiMouseCapture, nullptr);
}

TEST_F(WidgetTest, ScrollBarWithABadTemplateIsInert) {
    UiElement shortTemplate(0, 0, 16, 100);
    shortTemplate.addChild(new UiElement(0, 0, 16, 16));
    UiElement* host = panel(0, 0, 100, 100);
    auto* bar = new UiScrollBar(true, 16, 100, &shortTemplate);
    host->addChild(bar);
    EXPECT_FALSE(bar->usable());
    bar->setRange(10, 2);
    step(16, 5, 5, kButtonLeft, kButtonLeft);
    EXPECT_EQ(gUiMouseCapture, nullptr);
    // No horizontal template in the resources at all.
    auto* none = new UiScrollBar(false, 100, 16, nullptr);
    host->addChild(none);
    EXPECT_FALSE(none->usable());
}

TEST_F(WidgetTest, SliderValueFollowsThePress) {
    struct Case {
        int mouseX; // relative to the slider's left edge
        int value;
    };
    const Case cases[] = {{100, 127}, {0, 0}, {199, 253}, {-50, 0}, {400, 255}};
    UiElement* host = panel(100, 100, 400, 50);
    auto* slider = new UiSlider(0, 10, 200, 16);
    host->addChild(slider);
    step(16, 0, 0);
    for (const Case& c : cases) {
        // Pressed at the centre, then dragged (the capture keeps it past the edges).
        step(16, 200, 115, kButtonLeft, kButtonLeft);
        EXPECT_EQ(gUiMouseCapture, slider);
        step(16, 100 + c.mouseX, 115, kButtonLeft);
        EXPECT_EQ(slider->value, c.value) << c.mouseX;
        step(16, 100 + c.mouseX, 115, 0);
        EXPECT_EQ(gUiMouseCapture, nullptr);
    }
    EXPECT_TRUE(sVolumes.empty()) << "only the effects slider sets a volume";
    // A disabled slider ignores presses.
    slider->setEnabled(false);
    step(16, 150, 115, kButtonLeft, kButtonLeft);
    EXPECT_EQ(gUiMouseCapture, nullptr);
}

TEST_F(WidgetTest, EffectsSliderSetsTheVolumeAsItMoves) {
    UiElement* host = panel(100, 100, 400, 50);
    host->nameId = kUiSfxVolumeSliderParent;
    auto* slider = new UiSlider(0, 0, 200, 16);
    host->addChild(slider);
    slider->value = 50;
    step(16, 0, 0);
    step(16, 200, 105, kButtonLeft, kButtonLeft);
    // The press applies the old value at once, then the drag to the centre applies 127.
    EXPECT_EQ(sVolumes, (std::vector<int>{50, 127}));
    EXPECT_EQ(sClicks, 2);
    step(16, 200, 105, kButtonLeft);
    EXPECT_EQ(sVolumes.size(), 2u) << "an unchanged value is not applied again";
    step(16, 200, 105, 0);
}

TEST_F(WidgetTest, SliderDrawsTheFilledPartAndTheRest) {
    UiElement* host = panel(100, 100, 400, 50);
    auto* slider = new UiSlider(0, 0, 300, 16);
    host->addChild(slider);
    slider->value = 51; // a fifth of rect 157's 200 px
    step(16, 0, 0);
    renderer.clearCalls();
    gUiRoot->render(&renderer);
    auto parts = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].values, (std::vector<float>{100, 100, 140, 116, 0, 0, 40, 16}));
    EXPECT_EQ(parts[1].values, (std::vector<float>{140, 100, 300, 116, 40, 20, 200, 36}));
    // Disabled: all of it from rect 158.
    slider->setEnabled(false);
    renderer.clearCalls();
    gUiRoot->render(&renderer);
    parts = renderer.callsNamed("drawSpriteTinted");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].values[4], 0);
    // Its clone keeps rect and value.
    std::unique_ptr<UiElement> copy(slider->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->typeId(), kUiTypeSlider);
    EXPECT_EQ(static_cast<UiSlider*>(copy.get())->value, 51);
    EXPECT_FLOAT_EQ(copy->w, 300);
}

// Records onChange calls as (item value, state).
struct ChangeLog {
    std::vector<std::pair<int, int>> calls;
    UiOptionGroup::Callback callback() {
        return [this](UiElement* host, int state) { calls.emplace_back(host->nameId, state); };
    }
};

class OptionGroupTest : public WidgetTest {
public:
    // Three rows 100 x 20 at y 0, 20, 40 inside a panel at (100, 100) that has a command id (the
    // group follows the mouse over elements that take clicks); row hosts are named 1, 2, 3.
    OptionGroupTest() {
        root = panel(100, 100, 200, 100);
        root->commandId = 0x7000;
        root->sticky = 1;
        group = new UiOptionGroup(root, log.callback(), 9);
        for (int i = 0; i < 3; ++i) {
            auto* row = new UiElement(0, float(20 * i), 100, 20);
            row->nameId = std::int16_t(i + 1);
            root->addChild(row);
            items[i] = new UiOptionItem(row, group, i * 10);
        }
        log.calls.clear();
        step(16, 0, 0);
    }
    UiElement* root;
    UiOptionGroup* group;
    UiOptionItem* items[3];
    ChangeLog log;
};

TEST_F(OptionGroupTest, HoverSelectsAndLeavingClears) {
    EXPECT_EQ(group->itemCount(), 3);
    EXPECT_TRUE(root->flags & kUiNotifyOnRemoval);
    step(16, 110, 125); // row 2
    EXPECT_EQ(group->selectedIndex(), 1);
    step(16, 110, 126);
    step(16, 110, 145); // row 3
    EXPECT_EQ(group->selectedIndex(), 2);
    step(16, 500, 500); // off every item
    EXPECT_EQ(group->selectedIndex(), -1);
    EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{2, 1}, {2, 0}, {3, 1}, {3, 0}}));

    // A hidden host's item is passed over; so is everything while the game holds the mouse.
    items[0]->host()->flags &= ~std::uint32_t(kUiVisible);
    step(16, 110, 105);
    EXPECT_EQ(group->selectedIndex(), -1);
    items[0]->host()->flags |= kUiVisible;
    sGameHoldsMouse = true;
    step(16, 110, 105);
    EXPECT_EQ(group->selectedIndex(), -1);
    sGameHoldsMouse = false;
    step(16, 110, 105);
    EXPECT_EQ(group->selectedIndex(), 0);
}

TEST_F(OptionGroupTest, ClickToSelectLightsOnHoverAndSelectsOnPress) {
    group->clickToSelect = true;
    step(16, 110, 105); // hover row 1
    step(16, 110, 125); // hover row 2
    EXPECT_EQ(group->selectedIndex(), -1);
    step(16, 110, 125, kButtonLeft, kButtonLeft);
    EXPECT_EQ(group->selectedIndex(), 1);
    step(16, 110, 125, 0);
    step(16, 500, 500); // leaving keeps the selection and the light of the selected item
    EXPECT_EQ(group->selectedIndex(), 1);
    EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 0}, {2, 1}}));
}

TEST_F(OptionGroupTest, SelectIndexResetAndItemsLeaving) {
    EXPECT_TRUE(group->selectIndex(2));
    EXPECT_TRUE(items[2]->selected);
    EXPECT_TRUE(group->selectIndex(2)) << "selecting the selected item calls onChange again";
    EXPECT_FALSE(group->selectIndex(3));
    EXPECT_EQ(group->selectedIndex(), -1);
    EXPECT_FALSE(items[2]->selected);
    EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{3, 1}, {3, 1}, {3, 0}}));

    // Removing the panel resets the group, which unselects.
    group->selectIndex(0);
    gUiRoot->removeChild(root);
    EXPECT_EQ(group->selectedIndex(), -1);
    gUiRoot->addChild(root);

    // A host deleted with its item leaves the group.
    group->selectIndex(1);
    UiElement* const row = items[1]->host();
    root->removeChild(row);
    delete row;
    EXPECT_EQ(group->itemCount(), 2);
    EXPECT_EQ(group->selectedIndex(), -1);
    EXPECT_EQ(group->item(1), items[2]);
    // The group deleted first leaves its items without a group.
    root->removeChild(group);
    delete group;
    EXPECT_EQ(items[0]->group, nullptr);
}

} // namespace

#include <gtest/gtest.h>

#include <vector>

#include "assets/ui/UiIds.h"
#include "platform/InputState.h"
#include "render/Texture.h"
#include "shell/FramePanel.h"
#include "shell/PopupList.h"
#include "tests/shell_ui/ShellUiFixture.h"
#include "ui/BitmapFont.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

constexpr int kRowFont = 5;

// The frame sheet with pieces of different sizes, so that a piece placed by the wrong one's
// size shows; fonts 0 and 1 (the looks of a row) and a row font of line height 20.
std::unique_ptr<UiResources> popupResources() {
    auto resources = std::make_unique<UiResources>();
    resources->images.resize(uiid::image::kFrameSheet + 1);
    resources->images.set(uiid::image::kFrameSheet, createTexture(64, 128, nullptr));
    resources->rects.resize(uiid::rect::kFrameCentre + 1);
    struct Piece {
        int rect;
        RectF r;
    };
    const Piece pieces[] = {
        {uiid::rect::kRowHighlight, {0, 100, 64, 20}},
        {uiid::rect::kFrameTopLeft, {0, 0, 10, 12}},
        {uiid::rect::kFrameTopRight, {50, 0, 14, 12}},
        {uiid::rect::kFrameBottomLeft, {0, 80, 10, 16}},
        {uiid::rect::kFrameBottomRight, {50, 80, 14, 16}},
        {uiid::rect::kFrameLeft, {0, 12, 10, 40}},
        {uiid::rect::kFrameRight, {50, 12, 14, 40}},
        {uiid::rect::kFrameTop, {10, 0, 40, 12}},
        {uiid::rect::kFrameBottom, {10, 80, 40, 16}},
        {uiid::rect::kFrameCentre, {10, 12, 40, 40}},
    };
    for (const Piece& p : pieces) {
        resources->rects.set(p.rect, new RectF(p.r));
    }
    resources->fonts.resize(kRowFont + 1);
    for (const int f : {int(uiid::font::kLabel), int(uiid::font::kHighlight), kRowFont}) {
        Texture* page = nullptr;
        resources->fonts.set(f, makeTestFont(f == kRowFont ? 20 : 18, page));
        // The page goes with the images, which the resources free.
        const int slot = resources->images.count();
        resources->images.resize(slot + 1);
        resources->images.set(slot, page);
    }
    return resources;
}

std::vector<const UiElement*> childrenOf(const UiElement* e) {
    std::vector<const UiElement*> out;
    for (const UiElement* c = e->firstChild(); c != nullptr; c = c->nextSibling()) {
        out.push_back(c);
    }
    return out;
}

class PopupTest : public ::testing::Test {
protected:
    PopupTest() : ui(popupResources) {}

    ShellUi ui;
};

// The nine pieces cover the panel: corners at their own sizes, edges and centre stretched
// between them; each shows its whole rect of the frame sheet; the piece made last comes first.
TEST_F(PopupTest, FramePanelPieces) {
    std::unique_ptr<UiElement> panel(buildFramePanel(200.0f, 100.0f));
    EXPECT_EQ(panel->w, 200.0f);
    EXPECT_EQ(panel->h, 100.0f);
    struct Row {
        int rect;
        float x, y, w, h;
    };
    // Middle width 200 - 14 - 10 = 176, middle height 100 - 16 - 12 = 72; in drawing order.
    const Row rows[] = {
        {uiid::rect::kFrameCentre, 10, 12, 176, 72},
        {uiid::rect::kFrameRight, 186, 12, 14, 72},
        {uiid::rect::kFrameLeft, 0, 12, 10, 72},
        {uiid::rect::kFrameBottom, 10, 84, 176, 16},
        {uiid::rect::kFrameBottomRight, 186, 84, 14, 16},
        {uiid::rect::kFrameBottomLeft, 0, 84, 10, 16},
        {uiid::rect::kFrameTop, 10, 0, 176, 12},
        {uiid::rect::kFrameTopRight, 186, 0, 14, 12},
        {uiid::rect::kFrameTopLeft, 0, 0, 10, 12},
    };
    const std::vector<const UiElement*> pieces = childrenOf(panel.get());
    ASSERT_EQ(pieces.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(rows[i].rect);
        ASSERT_EQ(pieces[i]->typeId(), kUiTypeImage);
        const auto* image = static_cast<const UiImage*>(pieces[i]);
        EXPECT_EQ(image->x, rows[i].x);
        EXPECT_EQ(image->y, rows[i].y);
        EXPECT_EQ(image->w, rows[i].w);
        EXPECT_EQ(image->h, rows[i].h);
        const RectF& r = *gUiResources->rects.get(rows[i].rect);
        EXPECT_EQ(image->sourceRect.x, r.x);
        EXPECT_EQ(image->sourceRect.y, r.y);
        EXPECT_EQ(image->sourceRect.w, r.w);
        EXPECT_EQ(image->sourceRect.h, r.h);
        EXPECT_EQ(image->texture, gUiResources->images.get(uiid::image::kFrameSheet));
    }
}

// Three texts at scale 1 in a font of line height 20 with spacing 4: rows 24 high at y 16, 40
// and 64 inside a list 3 x 24 + 32 = 104 high and 32 wider than the widest text, its frame first.
TEST_F(PopupTest, PopupGeometry) {
    const char16_t* texts[] = {u"Stone", u"Marble walls", u"Ice", nullptr};
    std::unique_ptr<UiElement> list(buildPopupList(texts, 0x7200, kRowFont, 1.0f, 4.0f));
    const float widest = gUiResources->fonts.get(kRowFont)->measureScaled(u"Marble walls", 1.0f);
    EXPECT_EQ(widest, 115.0f);
    EXPECT_EQ(list->w, widest + 32.0f);
    EXPECT_EQ(list->h, 104.0f);

    const std::vector<const UiElement*> parts = childrenOf(list.get());
    ASSERT_EQ(parts.size(), 5u); // frame, option group, three rows
    EXPECT_EQ(parts[0]->w, list->w);
    EXPECT_EQ(parts[0]->h, 104.0f);
    EXPECT_EQ(childrenOf(parts[0]).size(), 9u);
    EXPECT_EQ(parts[1]->typeId(), kUiTypeOptionGroup);
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const UiElement* row = parts[std::size_t(2 + j)];
        EXPECT_EQ(row->x, 16.0f);
        EXPECT_EQ(row->y, 16.0f + 24.0f * float(j));
        EXPECT_EQ(row->w, widest);
        EXPECT_EQ(row->h, 24.0f);
        EXPECT_EQ(row->commandId, 0x7200 + j);
        EXPECT_NE(row->sticky, 0);
        const std::vector<const UiElement*> inside = childrenOf(row);
        ASSERT_EQ(inside.size(), 3u); // highlight, label, option item
        const auto* highlight = static_cast<const UiImage*>(inside[0]);
        EXPECT_EQ(highlight->sourceRect.y, 100.0f);
        EXPECT_EQ(highlight->w, widest);
        ASSERT_EQ(inside[1]->typeId(), kUiTypeLabel);
        const auto* label = static_cast<const UiLabel*>(inside[1]);
        EXPECT_EQ(std::u16string(label->text()), texts[j]);
        EXPECT_EQ(label->style, kUiTextCentre | kUiTextMiddle | kUiTextShrink);
        EXPECT_EQ(label->maxScale, 1.0f);
        EXPECT_EQ(inside[2]->typeId(), kUiTypeOptionItem);
    }
}

// The row under the mouse lights up (highlight shown, gold font) and the others go dark; a click
// sends the row's command, every time.
TEST_F(PopupTest, RowsLightUnderTheMouseAndSendTheirCommand) {
    struct Screen {
        void onCommand(int id) { ids.push_back(id); }
        std::vector<int> ids;
    } screen;
    ui.context.setHandler(&screen);
    const char16_t* texts[] = {u"Stone", u"Marble walls", u"Ice", nullptr};
    UiElement* list = buildPopupList(texts, 0x7300, kRowFont, 1.0f, 4.0f);
    list->x = 100.0f;
    list->y = 50.0f;
    gUiRoot->addChild(list);
    const std::vector<const UiElement*> parts = childrenOf(list);

    for (const int over : {1, 2}) {
        gInput->mouseX = 130;
        gInput->mouseY = 50 + 16 + 24 * over + 10;
        ui.steps(2); // the first step places the rows
        for (int j = 0; j < 3; ++j) {
            const UiElement* row = parts[std::size_t(2 + j)];
            const bool lit = j == over;
            EXPECT_EQ(row->firstChild()->flags & kUiVisible, lit ? kUiVisible : 0u) << j;
            const auto* label = static_cast<const UiLabel*>(row->firstChild()->nextSibling());
            EXPECT_EQ(label->font,
                      gUiResources->fonts.get(lit ? uiid::font::kHighlight : uiid::font::kLabel))
                << j;
        }
        EXPECT_EQ(gUiRoot->dispatchClick(gInput->mouseX, gInput->mouseY, *gUiContext),
                  0x7300 + over);
    }
    EXPECT_EQ(gUiRoot->dispatchClick(130, 50 + 16 + 48 + 10, *gUiContext), 0x7302);
    EXPECT_EQ(screen.ids, (std::vector<int>{0x7301, 0x7302, 0x7302}));
    gUiRoot->removeChild(list);
    delete list;
}

} // namespace

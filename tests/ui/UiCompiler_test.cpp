/*
 * Compiles UI definition sources, either the game's own .uis files or short texts held here, and
 * checks the resulting definition, bytes and diagnostics. Compiled bytes are then loaded through
 * UiResources::read, which tests compiler and runtime reader against one another, and go back to
 * source through parseUie and dumpUis. A result must be ok before its definition or bytes are
 * used. Two tests rely on global UI state: one sets gUiResources itself, the other uses the root,
 * input and scheduler of the UiTest fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/ui/UiIds.h"
#include "core/Stream.h"
#include "render/Texture.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/uic/compiler/UicCompiler.h"
#include "ui/BitmapFont.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

namespace {

// Every source of the game's definition, sorted as the data step passes them.
std::vector<std::string> gameSources() {
    std::vector<std::string> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TW_SOURCE_DIR) + "/assets/ui")) {
        if (entry.path().extension() == ".uis") {
            paths.push_back(entry.path().string());
        }
    }
    // Directory iteration has no specified order. Without the sort, the order in which the sources
    // reach the compiler could differ between machines.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Joins warnings as well as errors, one per line. The result serves both as the message of a
// failed assertion and as the text that tests search for an expected error.
std::string errorsOf(const UicResult& result) {
    std::string text;
    for (const UicDiagnostic& d : result.diagnostics) {
        text += d.format() + "\n";
    }
    return text;
}

// Reads definition bytes into resources as the game does.
bool readInto(UiResources& resources, const std::vector<std::uint8_t>& bytes) {
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    return resources.read(stream);
}

// Every element kind, action type and key form, and a record list, in a small source.
const char* const kEverything = R"(
const CMD 0x7005
text 0:hello "Hi \"there\"\n\u00E9\u20AC"
text 3 "x"
image 0:red solid 4 4 0xFFFF0000
image 1:blue gradient 2 8 0xFF0000FF 0x800000FF
image 2 recolour red 0 0 1  0 1 0  1 0 0.5
image 4 paint 8 8 {
    fill 0 0 8 8 0xFF101010
    disc 4 4 3 0xFFFFFFFF
}
rect 0:all 0 0 4 4
rect 2 1 1 2 2
font 0 glyphs line 12 pages red blue {
    glyph 65 0 10 0 1 0 0 4 4
    glyph 32 -1 5 0 0 0 0 0 0
    glyph 8364 1 9 -1 -2 0 0 2 8
}
tree 0:root element (10 20 300 200) disabled {
    image name 100:pic (0 0 4 4) img red rect all
    image (4 0 4 4) img blue rect -1 flags 1
    fill name 101 (0 0 10 10) hidden colour 0x80112233
    label name 102:caption (0 0 100 20) font 0 style centre|middle scale 0.75 "Hello"
    label (0 0 100 20) font 0 style 0 scale 1 wave 3 120 "Wave"
    clabel (0 0 100 20) font 0 style right scale 0.5 colour 0xFF00FF00 "Coloured"
    clabel (0 0 100 20) font -1 style 1 scale 1 wave 2 100 "Plain"
    states (0 0 5 5) normal red blue hover red -1 disabled -1 -1
    statepanel (0 0 5 5) normal red blue all hover 0 1 2 disabled -1 -1 -1 pressed 1 0 -1
    scalegroup (0 0 50 50) {
        shape (0 0 10 10) shape ellipse flags 2 width 3 colour 0xFFABCDEF
    }
    recordlist name 103 (0 0 10 10) {
        record 104 1 2 3 4 5 6 7 8
        element name 104 (0 0 1 1)
    }
}
tree 3 element (0 0 1 1)
anim 0 {
    track root anchor c {
        key 0 pos 1 2 ease hold shown 0
        key 3 pos 3 4 ease inout alpha 128 scale 1.5 action 1
    }
    track 101 {
        key 2 pos 0 0
    }
}
actions 0 {
    setimage pic blue
    setrect pic 2
    setcolour 101 1 2 3
    settext caption "Bye"
    command pic 1
    sticky pic CMD
    enable root 0
    clear root
    send 13
    run 1
    play 0 delayed
}
actions 1 {
    play 0
}
)";

TEST(UicCompiler, GameSourcesHoldTheToolkitAndTheDefinitionsSizes) {
    const UicResult result = compileUisFiles(gameSources());
    ASSERT_TRUE(result.ok) << errorsOf(result);
    EXPECT_TRUE(result.diagnostics.empty()) << "the game's sources compile without a warning\n"
                                            << errorsOf(result);
    const UieDefinition& d = result.definition;
    // At least every index the game cites, and exactly 100 trees (name ids start at 100).
    const std::vector<int> counts = uieTableCounts(d);
    // The order is texts, images, rects, fonts, trees, animations, action lists, as in the vector
    // that uieTableCounts returns. A lower bound lets the sources gain entries; the tree count is
    // pinned separately, because a 101st tree would take id 100 away from the element of that
    // name.
    const int minimum[] = {239, 41, 173, 4, 100, 91, 241};
    for (std::size_t t = 0; t < 7; ++t) {
        EXPECT_GE(counts[t], minimum[t]) << "table " << t;
    }
    EXPECT_EQ(counts[4], 100);
    EXPECT_EQ(d.strings[123], u",");
    // Fonts 0 and 1 share their metrics and differ in their pages.
    ASSERT_EQ(d.fonts[0].glyphs.size(), d.fonts[1].glyphs.size());
    for (std::size_t i = 0; i < d.fonts[0].glyphs.size(); ++i) {
        EXPECT_EQ(d.fonts[0].glyphs[i].advance, d.fonts[1].glyphs[i].advance);
        EXPECT_EQ(d.fonts[0].glyphs[i].width, d.fonts[1].glyphs[i].width);
    }
    EXPECT_NE(d.fonts[0].pages, d.fonts[1].pages);
    // The baked pages come after every authored image and are 256 x 256.
    std::vector<bool> isPage(d.images.size(), false);
    int firstPage = int(d.images.size());
    for (const UieFont& font : d.fonts) {
        for (const int page : font.pages) {
            ASSERT_LT(page, int(d.images.size()));
            isPage[std::size_t(page)] = true;
            firstPage = std::min(firstPage, page);
        }
        // A glyph's page is a position in its own font's page list, not an image index: page 0
        // means the image font.pages[0]. The cell may touch the page edge, so u 250 with width 6
        // passes and width 7 does not.
        for (const UieGlyph& g : font.glyphs) {
            EXPECT_LE(g.u + g.width, 256);
            EXPECT_LE(g.v + g.height, 256);
            EXPECT_LT(g.page, int(font.pages.size()));
        }
    }
    // From the lowest page onward each image must have been marked as a page. An authored image
    // placed after a font page would still be false here.
    for (int i = firstPage; i < int(d.images.size()); ++i) {
        EXPECT_TRUE(isPage[std::size_t(i)]) << "image " << i << " lies among the font pages";
    }

    // The game's reader takes the file, and the toolkit finds what it draws with.
    RecordingRenderer renderer;
    UiResources resources;
    ASSERT_TRUE(readInto(resources, result.bytes));
    ASSERT_NE(resources.images.get(kUiSliderImage), nullptr);
    ASSERT_NE(resources.images.get(kUiLifeIconImage), nullptr);
    EXPECT_FLOAT_EQ(resources.rects.get(kUiSliderFilledRect)->h,
                    resources.rects.get(kUiSliderRestRect)->h);
    ASSERT_NE(resources.rects.get(kUiLifeIconRect), nullptr);
    // The frame pieces and the row highlight lie inside image 18, and the cursor's rects inside
    // image 0.
    struct Piece {
        int image, rect;
    };
    const Texture* frame = resources.images.get(18);
    ASSERT_NE(frame, nullptr);
    for (const Piece p : {Piece{18, 117}, Piece{18, 118}, Piece{18, 119}, Piece{18, 120},
                          Piece{18, 121}, Piece{18, 122}, Piece{18, 123}, Piece{18, 124},
                          Piece{18, 126}, Piece{18, 128}, Piece{0, 1}, Piece{0, 2}}) {
        const Texture* image = resources.images.get(p.image);
        const RectF* r = resources.rects.get(p.rect);
        ASSERT_NE(image, nullptr);
        ASSERT_NE(r, nullptr);
        EXPECT_GT(r->w, 0) << p.rect;
        EXPECT_GT(r->h, 0) << p.rect;
        EXPECT_LE(r->x + r->w, float(image->width)) << p.rect;
        EXPECT_LE(r->y + r->h, float(image->height)) << p.rect;
    }
    for (int f = 0; f < 4; ++f) {
        BitmapFont* font = resources.fonts.get(f);
        ASSERT_NE(font, nullptr);
        EXPECT_GT(font->lineHeight, 0);
        EXPECT_GT(font->measure(u"Score 12,345 é"), 0);
        EXPECT_NE(font->glyph(u'·'), nullptr) << "characters of the texts are baked";
    }
    EXPECT_EQ(resources.fonts.get(0)->lineHeight, resources.fonts.get(1)->lineHeight);
    // The scroll bars are not handed any resources, so the global has to point at the loaded ones
    // while they are built. It is cleared again before the local resources object is destroyed, or
    // it would dangle into later tests.
    gUiResources = &resources;
    for (const bool vertical : {true, false}) {
        UiScrollBar bar(vertical, 16, 160, nullptr);
        EXPECT_TRUE(bar.usable()) << vertical;
    }
    gUiResources = nullptr;
}

// The viewer's demo panel, built as the game builds its UI: once it has slid in, its main button
// shows the pointed-at look under the mouse and sends its command when clicked.
class DemoPanelTest : public UiTest {};

TEST_F(DemoPanelTest, ButtonIsClickableAndShowsItsPointedAtLook) {
    const UicResult result = compileUisFiles(gameSources());
    ASSERT_TRUE(result.ok) << errorsOf(result);
    ASSERT_TRUE(readInto(resources, result.bytes));
    // Plays one 16 ms frame: input first, then the scheduler, then the element update, and a click
    // last if the left button is down. It returns the command id of the click, or -1 in a frame
    // without a press. gUiHasMouse is cleared so that a true value seen afterwards was set since
    // then.
    auto step = [&](int mouseX, int mouseY, std::uint32_t pressed) {
        gInput->mouseX = mouseX;
        gInput->mouseY = mouseY;
        gInput->pressed = pressed;
        gInput->buttons = pressed;
        gUiHasMouse = false;
        scheduler.advance(16);
        gUiRoot->update(16);
        return (pressed & kButtonLeft) ? gUiRoot->dispatchClick(mouseX, mouseY, context) : -1;
    };
    context.runActionList(uiid::list::kShowDemo);
    // 30 frames of 16 ms give the panel 480 ms to slide in. The button's absolute position is read
    // after that, because the clicks aim at where it has come to rest.
    for (int i = 0; i < 30; ++i) {
        step(0, 0, 0);
    }
    UiElement* button = resources.trees.findElement(uiid::element::kDemoPlayButton);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(resources.trees.get(uiid::tree::kDemoPanel)->parent(), gUiRoot);
    const int x = int(button->absX + button->w / 2);
    const int y = int(button->absY + button->h / 2);

    // Which look of the button sheet the button's image draws, by its source rect.
    auto drawnLook = [&]() -> int {
        renderer.calls.clear();
        gUiRoot->render(&renderer);
        const Texture* sheet = resources.images.get(uiid::image::kButtonSheet);
        const std::vector<RecordedCall> sprites = renderer.callsNamed("drawSpriteTinted");
        for (const RecordedCall& call : sprites) {
            // A sprite counts as the button's image if it uses the sheet and is drawn at the
            // button's top left corner. Values 0 and 1 hold that position, values 4 and 5 the
            // corner of the source rect, which tells the three looks apart.
            if (call.texture != sheet || call.values[0] != button->absX ||
                call.values[1] != button->absY) {
                continue;
            }
            for (const int look : {uiid::rect::kButtonGold, uiid::rect::kButtonGoldHover,
                                   uiid::rect::kButtonGoldPressed}) {
                const RectF* r = resources.rects.get(look);
                if (call.values[4] == r->x && call.values[5] == r->y) {
                    return look;
                }
            }
        }
        return -1;
    };
    EXPECT_EQ(drawnLook(), uiid::rect::kButtonGold);
    step(x, y, 0);
    EXPECT_EQ(drawnLook(), uiid::rect::kButtonGoldHover);
    EXPECT_TRUE(gUiHasMouse);

    EXPECT_EQ(step(x, y, kButtonLeft), uiid::command::kDemoPlay);
    EXPECT_EQ(handler.ids, std::vector<int>{uiid::command::kDemoPlay});
    EXPECT_EQ(drawnLook(), uiid::rect::kButtonGoldPressed);
    // 20 frames of 16 ms are 320 ms, past the 250 ms for which the pressed look holds. The mouse
    // stays on the button, so the hover look returns and not the plain one.
    for (int i = 0; i < 20; ++i) {
        step(x, y, 0);
    }
    EXPECT_EQ(drawnLook(), uiid::rect::kButtonGoldHover) << "pointed at again after 250 ms";
    EXPECT_EQ(step(x, y, kButtonLeft), uiid::command::kDemoPlay) << "a sticky command";
    for (int i = 0; i < 20; ++i) {
        step(0, 0, 0);
    }
    EXPECT_EQ(drawnLook(), uiid::rect::kButtonGold) << "the mouse has left";
}

// Goes from source to bytes, to a parsed definition, to dumped text and to bytes again. Equal
// bytes mean that the dump lost nothing the format stores, including gap entries, indices and
// fractions.
TEST(UicCompiler, DumpRecompilesToTheSameBytes) {
    for (const bool game : {true, false}) {
        const UicResult first =
            game ? compileUisFiles(gameSources()) : compileUis(kEverything, "everything.uis");
        ASSERT_TRUE(first.ok) << errorsOf(first);
        UieDefinition parsed;
        std::string error;
        ASSERT_TRUE(parseUie(first.bytes, parsed, error)) << error;
        const UicResult second = compileUis(dumpUis(parsed), "dump.uis");
        ASSERT_TRUE(second.ok) << errorsOf(second);
        EXPECT_EQ(second.bytes, first.bytes) << game;
    }
}

TEST(UicCompiler, EveryKindAndActionReadsBackAsWritten) {
    const UicResult result = compileUis(kEverything, "everything.uis");
    ASSERT_TRUE(result.ok) << errorsOf(result);
    EXPECT_EQ(result.definition.strings[0], u"Hi \"there\"\n\u00E9\u20AC");
    EXPECT_EQ(result.definition.strings[1], u"") << "gaps get empty texts";
    RecordingRenderer renderer;
    UiResources resources;
    ASSERT_TRUE(readInto(resources, result.bytes));
    // The count is the highest index plus one: image 4 makes five entries. Font 0 uses the images
    // red and blue as its pages, so it adds none.
    EXPECT_EQ(resources.images.count(), 5);
    EXPECT_EQ(resources.images.get(3)->width, 1u) << "an image gap is a 1 x 1 placeholder";
    EXPECT_EQ(resources.rects.count(), 3);
    UiElement* root = resources.trees.get(0);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->flags & kUiEnabled);
    // Eleven direct children, the shape in the scale group and the element in the record list. The
    // record itself is no element and is not counted.
    EXPECT_EQ(root->countDescendants(), 13);
    auto* caption = static_cast<UiLabel*>(resources.trees.findElement(102));
    ASSERT_EQ(caption->typeId(), kUiTypeLabel);
    EXPECT_EQ(caption->style, 0x15) << "scale 0.75 adds shrink to fit";
    // The source defines a glyph for 65, the capital A, with advance 10; the small letter finds it
    // because a missing case is filled from the other.
    EXPECT_EQ(resources.fonts.get(0)->glyph(u'a')->advance, 10) << "cases are filled";
    EXPECT_EQ(resources.animations.count(), 1);
    EXPECT_EQ(resources.actionLists.count(), 2);
}

TEST(UicCompiler, RejectsEachFaultWithItsLine) {
    struct Case {
        const char* name;
        std::string source;
        int line;
        const char* message;
    };
    std::string deep = "tree 0 element (0 0 1 1) {\n";
    for (int i = 0; i < 70; ++i) {
        deep += "element (0 0 1 1) {\n";
    }
    const Case cases[] = {
        {"unresolved element", "tree 0 element (0 0 1 1)\nactions 0 {\n  clear 999\n}\n", 3,
         "finds no tree"},
        {"frame 300", "tree 0 element (0 0 1 1)\nanim 0 {\n track 0 {\n  key 300\n }\n}\n", 4,
         "outside 0..255"},
        {"frames out of order",
         "tree 0 element (0 0 1 1)\nanim 0 {\n track 0 {\n  key 5\n  key 2\n }\n}\n", 5,
         "comes before"},
        {"run cycle", "actions 0 {\n run 1\n}\nactions 1 {\n send 3\n run 0\n}\n", 6,
         "runs itself"},
        {"bad template",
         "tree 0 element (0 0 1 1)\ntree 1 element (0 0 16 100) {\n"
         "  element (0 0 16 16)\n  element (0 84 16 16)\n}\n",
         2, "scroll-bar template"},
        {"marked template", "tree 5 template element (0 0 1 1)\n", 1, "scroll-bar template"},
        {"shadowed name",
         "tree 0 element (0 0 1 1) {\n  element name 2 (0 0 1 1)\n}\ntree 3 element (0 0 1 1)\n", 2,
         "can never be found"},
        {"undefined image", "image 0 solid 1 1 0xFFFFFFFF\ntree 0 image (0 0 1 1) img 4 rect -1\n",
         2, "image 4 is not defined"},
        {"later recolour", "image 0 recolour 1 1 0 0 0 1 0 0 0 1\nimage 1 solid 1 1 0\n", 1,
         "not an earlier entry"},
        {"duplicate index", "rect 4 0 0 1 1\nrect 4 0 0 2 2\n", 2, "already defined at bad.uis:1"},
        {"wave period", "tree 0 label (0 0 1 1) font -1 wave 2 0 \"w\"\n", 1, "wave period"},
        {"too deep", deep, 65, "nest deeper"},
        {"out of range", "rect 0 0 0 70000 1\n", 1, "outside -32768..32767"},
        {"unknown name", "tree 0 image (0 0 1 1) img nowhere\n", 1, "no image is named"},
        {"missing command list", "tree 0 element (0 0 1 1)\nactions 0 {\n command 0 12\n}\n", 3,
         "action list 12 is not defined"},
        {"unknown statement", "text 0 \"a\"\nwidget 3\n", 2, "unknown statement"},
        {"unterminated text", "text 0 \"abc\n", 1, "unterminated"},
    };
    for (const Case& c : cases) {
        const UicResult result = compileUis(c.source, "bad.uis");
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.bytes.empty()) << c.name;
        const std::string prefix = "bad.uis:" + std::to_string(c.line) + ": error: ";
        // Position and message are searched separately in the joined diagnostics, so further
        // diagnostics for the same source are allowed.
        const std::string all = errorsOf(result);
        EXPECT_NE(all.find(prefix), std::string::npos) << c.name << "\n" << all;
        EXPECT_NE(all.find(c.message), std::string::npos) << c.name << "\n" << all;
    }
}

TEST(UicCompiler, GapsBecomePlaceholdersThatReadAsEmpty) {
    const char* const source = "text 2 \"two\"\nimage 1 solid 2 2 0xFF00FF00\n"
                               "font 1 ttf \"DejaVuSans.ttf\" px 10\ntree 3 element (0 0 5 5)\n"
                               "anim 1 {\n}\nactions 1 {\n}\n";
    const UicResult result = compileUis(source, "gaps.uis");
    ASSERT_TRUE(result.ok) << errorsOf(result);
    // Text 2 makes three texts. Images 0 and 1 are followed by the page baked for font 1, which
    // makes three images. No rect is defined, font 1 makes two fonts, tree 3 four trees, and
    // animation 1 and list 1 two entries each.
    EXPECT_EQ(uieTableCounts(result.definition), (std::vector<int>{3, 3, 0, 2, 4, 2, 2}));
    RecordingRenderer renderer;
    UiResources resources;
    ASSERT_TRUE(readInto(resources, result.bytes));
    EXPECT_EQ(resources.fonts.get(0)->lineHeight, 0);
    EXPECT_EQ(resources.fonts.get(0)->measure(u"abc"), 0) << "the empty font draws nothing";
    EXPECT_GT(resources.fonts.get(1)->measure(u"abc"), 0);
    EXPECT_FALSE(resources.trees.get(0)->flags & kUiVisible) << "tree gaps are hidden";
    EXPECT_EQ(resources.images.get(2)->width, 256u) << "font 1's page follows the images";
}

TEST(UicCompiler, WarnsOfCharactersAFontCannotDraw) {
    // U+E000 is a private-use character that the face has no glyph for: the file still compiles.
    const UicResult result =
        compileUis("text 0 \"a\\uE000\"\nfont 0 ttf \"DejaVuSans.ttf\" px 12\n", "warn.uis");
    ASSERT_TRUE(result.ok) << errorsOf(result);
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_FALSE(result.diagnostics[0].error);
    EXPECT_EQ(result.diagnostics[0].format(),
              "warn.uis:2: warning: font 0 has no glyph for character 57344, which a text uses");
    // A missing TrueType file is an error on the font's line.
    const UicResult missing = compileUis("\n\nfont 3 ttf \"NoSuchFace.ttf\" px 12\n", "f.uis");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(errorsOf(missing).find("f.uis:3: error: font 3: cannot open"), std::string::npos)
        << errorsOf(missing);
}

// Runs from the empty file up to one byte short of the whole. Copying the prefix into a vector of
// its own keeps the missing bytes out of the buffer, so the parser cannot pick them up past the
// end.
TEST(UicCompiler, ParseRefusesEveryTruncation) {
    const UicResult result = compileUis(kEverything, "everything.uis");
    ASSERT_TRUE(result.ok) << errorsOf(result);
    for (std::size_t n = 0; n < result.bytes.size(); ++n) {
        const std::vector<std::uint8_t> prefix(result.bytes.begin(),
                                               result.bytes.begin() + std::ptrdiff_t(n));
        UieDefinition d;
        std::string error;
        EXPECT_FALSE(parseUie(prefix, d, error)) << n;
    }
}

} // namespace

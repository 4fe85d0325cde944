/*
 * Builds UI definitions in memory, serialises them with emitUie or byte by byte, and loads the
 * bytes through UiResources::read to check what the runtime reader makes of them. Several tests
 * share fixture(), whose indices, ids and out-of-range references the expectations rely on; other
 * definitions are small and sit at or just past a limit, or are malformed. Tables are stored in
 * the order texts, images, rects, fonts, trees, animations, action lists, so a failure in one
 * leaves the later ones empty. The tests derive from UiTest, which supplies the resources, context
 * and renderer they use.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "render/Texture.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/uic/emit/UieWriter.h"
#include "ui/BitmapFont.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"

namespace {

// Makes a one-colour PNG. Pixels hold red in the lowest byte and alpha in the highest, so
// 0xFF0000FF is opaque red; element colours put red above green and blue instead, as 0xFF123456
// from r 0x12, g 0x34, b 0x56 shows.
std::vector<std::uint8_t> png(int width, int height, std::uint32_t pixel) {
    return uiePng(width, height,
                  std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), pixel));
}

UieImage embedded(int width, int height, std::uint32_t pixel) {
    UieImage image;
    image.png = png(width, height, pixel);
    return image;
}

UieElement element(int kind, int nameId, int x = 0, int y = 0, int w = 10, int h = 10) {
    UieElement e;
    e.kind = kind;
    e.nameId = nameId;
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    return e;
}

// The flags say which values belong to the key: bit 0x80 for alpha, 0x40 for scale and the low two
// bits for the shown mode. x is ten times the frame, which lets a test recognise a key whose frame
// number was cut down on the way.
UieKey key(int frame, int flags, int alpha = 255, float scale = 1.0f) {
    UieKey k;
    k.frame = frame;
    k.flags = flags;
    k.alpha = alpha;
    k.scale = scale;
    k.x = frame * 10;
    return k;
}

// The meaning of value depends on the type: for type 1 it is an image index, for type 5 a command
// id, for 0x2000 an animation index. The types from 0x1000 up are given element 0 because they act
// on no element.
UieAction action(int type, int elementId, int value = 0, int flag = 0) {
    UieAction a;
    a.type = type;
    a.element = elementId;
    a.value = value;
    a.flag = flag;
    return a;
}

// A definition with every element kind, every action type and every key-flag form:
//   images: 0 a 4 x 4 red PNG, 1 its recolour (red to blue), 2 a 2 x 2 PNG
//   rects: 0 (0, 0, 4, 4), 1 (1, 1, 2, 2)
//   font 0: a-z, pages image 0 and image 99 (outside the table)
//   trees 0-4: tree 0 holds one element of each kind (name ids 101-112); tree 1 is named 2,
//   tree 2 is named 500
//   animations: 0 the key forms on label 103; 1 a track on tree 2 and one on a missing
//   element; 2 a scale group track
//   action lists: 0 every type; 1 empty
UieDefinition fixture() {
    UieDefinition d;
    d.strings = {u"Play", u"", u"\u00C9t\u00E9"};
    d.images.push_back(embedded(4, 4, 0xFF0000FF));
    UieImage recolour;
    recolour.source = 0;
    // The matrix is row by row, output channel by input channel. Its one entry, in the blue row
    // and red column, turns red 0xFF0000FF into blue 0xFFFF0000; alpha is kept.
    const float swap[9] = {0, 0, 0, 0, 0, 0, 1, 0, 0}; // B' = R
    std::copy(swap, swap + 9, recolour.matrix);
    d.images.push_back(recolour);
    d.images.push_back(embedded(2, 2, 0x80FFFFFF));
    d.rects = {UieRect{0, 0, 4, 4}, UieRect{1, 1, 2, 2}};

    UieFont font;
    font.lineHeight = 14;
    // z alone lies on page 1, whose image 99 does not exist, so the font has one page that
    // resolves and one that reads as null. No capitals are defined, so looking one up shows the
    // case fill.
    font.pages = {0, 99};
    for (char16_t c = u'a'; c <= u'z'; ++c) {
        UieGlyph g;
        g.code = c;
        g.page = c == u'z' ? 1 : 0;
        g.advance = 8;
        g.width = 7;
        g.height = 9;
        font.glyphs.push_back(g);
    }
    d.fonts.push_back(font);

    UieElement root = element(0, 100, 0, 0, 800, 600);
    UieElement image = element(1, 101);
    image.image = 0;
    image.rect = 1;
    image.enabled = false; // kind byte 0x81
    UieElement colour = element(2, 102);
    colour.colour = 0x80112233;
    colour.visible = false; // kind byte 0x42
    UieElement label = element(3, 103);
    label.text = u"Play";
    label.font = 0;
    label.style = kUiTextCentre | kUiTextMiddle;
    UieElement wave = element(3, 104);
    wave.text = u"wave";
    wave.font = 0;
    wave.scale = 0.8f;
    wave.wave = 1;
    wave.amplitude = 3;
    wave.period = 0; // would divide by zero
    UieElement panel4 = element(4, 105);
    // Three pairs of match and replacement image, for normal, hover and disabled. Kind 4 stores no
    // pressed state: it reads back as a copy of the normal pair without a rect.
    const int states4[6] = {0, 1, 0, 2, 0, -1};
    std::copy(states4, states4 + 6, panel4.states);
    UieElement group = element(5, 106, 5, 6, 100, 50);
    UieElement shape = element(6, 107);
    shape.shape = kUiShapeEllipse;
    shape.shapeFlags = kUiShapeFallingDiagonal;
    shape.lineWidth = 3;
    shape.colour = 0xFF445566;
    UieElement panel7 = element(7, 108);
    // Four triples of match image, replacement image and rect, for normal, hover, disabled and
    // pressed. The pressed match -5 names no image, so pressed falls back to the normal pair 0 and
    // 1 but keeps its own rect 1.
    const int states7[12] = {0, 1, 0, 0, 2, 1, 1, 0, -1, -5, 1, 1};
    std::copy(states7, states7 + 12, panel7.states);
    UieElement tiled = element(8, 109);
    tiled.image = 2;
    tiled.rect = 99; // outside the rect table: the whole image
    tiled.imageFlags = kUiImageTiled;
    UieElement coloured = element(9, 110);
    coloured.text = u"green";
    coloured.font = 0;
    coloured.style = kUiTextColour;
    coloured.colour = 0xFF00FF00;
    coloured.scale = 0.5f;
    UieElement wave9 = element(9, 111);
    wave9.text = u"nine";
    wave9.font = 7; // outside the font table
    wave9.wave = 1;
    wave9.amplitude = 1;
    wave9.period = 250;
    UieElement list = element(10, 112);
    // Record id 2 can bind to a direct child; id 77 matches none and must read as a null child.
    // The list holds id 2 three times, once as a grandchild that comes first in a depth-first walk
    // and twice as a direct child, so a wrong search order picks a different element.
    UieRecord bound;
    bound.nameId = 2;
    bound.values[0] = 11;
    bound.values[7] = -7;
    UieRecord unbound;
    unbound.nameId = 77;
    list.records = {bound, unbound};
    UieElement first = element(0, 3);
    first.children.push_back(element(0, 2)); // a grandchild with the record's id
    list.children = {first, element(0, 2), element(0, 2)};

    root.children = {image,  colour, label, wave,     panel4, group,
                     shape,  panel7, tiled, coloured, wave9,  list};
    // The ids overlap: tree 1 and elements inside the record list are named 2, while index 2 is
    // itself a tree, whose own name is 500. Lookups by id have to choose between them.
    d.trees = {root, element(0, 2), element(0, 500), element(0, 0), element(0, 0)};
    // root was copied into d.trees, so the label has to be added to the copy. Child 5 is the scale
    // group.
    d.trees[0].children[5].children.push_back(element(3, 113)); // a label inside the group
    d.trees[0].children[5].children[0].text = u"in";
    d.trees[0].children[5].children[0].font = 0;

    UieAnimation keys;
    UieTrack keyTrack;
    keyTrack.element = 103;
    keyTrack.anchor = kUiAnchorCentre;
    // Frame 300 does not fit the single byte a frame is kept in and comes back as 300 - 256 = 44,
    // which also makes the animation's length 45.
    keyTrack.keys = {key(0, 0x01), key(3, 0xC1, 10, 0.5f), key(4, 0x41, 255, 2.0f),
                     key(300, 0x80, 128)};
    keys.tracks.push_back(keyTrack);
    UieAnimation targets;
    UieTrack treeTrack;
    treeTrack.element = 2;
    treeTrack.keys = {key(1, 0x3D)}; // bits 2-5 ignored: shown mode 1
    UieTrack missing;
    missing.element = 4242;
    missing.keys = {key(2, 0x02)};
    targets.tracks = {treeTrack, missing};
    UieAnimation scaling;
    UieTrack scaleTrack;
    scaleTrack.element = 106;
    // Scale 1 at frame 0 and 3 at frame 10, so time 5 must give 1 + 2 * 5 / 10 = 2.
    scaleTrack.keys = {key(0, 0x41, 255, 1.0f), key(10, 0x41, 255, 3.0f)};
    scaling.tracks.push_back(scaleTrack);
    d.animations = {keys, targets, scaling};

    // The actions run in this order on the same elements. Element 101 gets image 2 and then rect
    // 0, so its final source width of 4 comes from the rect, not from the 2 wide image. The
    // entries with rect 99 and with the wave label 104 must leave their targets alone.
    std::vector<UieAction> all;
    all.push_back(action(1, 101, 2));
    all.push_back(action(2, 101, 0));
    all.push_back(action(2, 109, 99)); // no such rect: does nothing
    UieAction setColour = action(3, 102);
    setColour.r = 0x12;
    setColour.g = 0x34;
    setColour.b = 0x56;
    all.push_back(setColour);
    UieAction setText = action(4, 103);
    setText.text = u"Go";
    all.push_back(setText);
    all.push_back(action(4, 104)); // a wave label is not a plain label: unchanged
    all.push_back(action(5, 109, 0x10));
    all.push_back(action(6, 112, 0, 0));
    all.push_back(action(7, 110, 0x7005));
    all.push_back(action(8, 111));
    all.push_back(action(0x1000, 0, 0x7010));
    all.push_back(action(0x1001, 0, 1));
    all.push_back(action(0x2000, 0, 2, 1));
    d.actionLists = {all, {}};
    return d;
}

class UiDefinitionTest : public UiTest {
public:
    bool readBytes(const std::vector<std::uint8_t>& bytes, UiResources& into) {
        MemoryStream stream(bytes.data(), 0, int(bytes.size()));
        return into.read(stream);
    }
};

// The type is passed next to T because the two do not match one to one: a UiStatePanel reports
// kUiTypeElement. A missing element is recorded as a failure and gives null.
template <class T> T* as(UiElement* e, std::int32_t type) {
    EXPECT_TRUE(e);
    if (!e) {
        return nullptr;
    }
    EXPECT_EQ(e->typeId(), type) << e->nameId;
    return static_cast<T*>(e);
}

// Reads the fixture and checks it table by table. The checks of freshly read values come before
// applyTime and runActionList, since those change textures, rects, texts, flags and scales of the
// same elements.
TEST_F(UiDefinitionTest, ReadsEveryKindActionAndKeyForm) {
    ASSERT_TRUE(readBytes(emitUie(fixture()), resources));
    EXPECT_EQ(resources.strings.count(), 3);
    EXPECT_EQ(std::u16string(resources.strings.get(0)), u"Play");
    EXPECT_EQ(resources.strings.get(1)[0], 0);
    EXPECT_EQ(std::u16string(resources.strings.get(2)), u"\u00C9t\u00E9");
    ASSERT_EQ(resources.images.count(), 3);
    Texture* const red = resources.images.get(0);
    Texture* const blue = resources.images.get(1);
    ASSERT_TRUE(red && blue);
    EXPECT_EQ(red->width, 4u);
    EXPECT_EQ(red->pixels[0], 0xFF0000FFu);
    EXPECT_EQ(blue->pixels[0], 0xFFFF0000u);
    EXPECT_EQ(resources.images.get(2)->width, 2u);
    ASSERT_EQ(resources.rects.count(), 2);
    EXPECT_FLOAT_EQ(resources.rects.get(1)->w, 2.0f);
    ASSERT_EQ(resources.fonts.count(), 1);
    BitmapFont* const font = resources.fonts.get(0);
    EXPECT_EQ(font->lineHeight, 14);
    EXPECT_EQ(font->page(0), red);
    EXPECT_EQ(font->page(1), nullptr);
    ASSERT_TRUE(font->glyph(u'Q')); // filled from q
    EXPECT_EQ(resources.trees.count(), 5);
    EXPECT_EQ(resources.animations.count(), 3);
    EXPECT_EQ(resources.actionLists.count(), 2);

    UiElement* const root = resources.trees.get(0);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->commandId, -1);
    // 12 direct children, 1 label in the scale group, and in the record list 3 children and 1
    // grandchild.
    EXPECT_EQ(root->countDescendants(), 17);

    auto* image = as<UiImage>(resources.trees.findElement(101), kUiTypeImage);
    EXPECT_EQ(image->texture, red);
    EXPECT_FLOAT_EQ(image->sourceRect.x, 1.0f);
    EXPECT_EQ(image->flags & (kUiVisible | kUiEnabled), std::uint32_t(kUiVisible));
    EXPECT_EQ(image->commandId, -1);

    auto* colour = as<UiColorRect>(resources.trees.findElement(102), kUiTypeColorRect);
    EXPECT_EQ(colour->colour, 0x80112233u);
    EXPECT_EQ(colour->flags & (kUiVisible | kUiEnabled), 0u); // hidden is disabled too

    auto* label = as<UiLabel>(resources.trees.findElement(103), kUiTypeLabel);
    EXPECT_EQ(std::u16string(label->text()), u"Play");
    EXPECT_EQ(label->font, font);
    EXPECT_EQ(label->style, kUiTextCentre | kUiTextMiddle); // scale 1: as read
    EXPECT_EQ(label->colour, 0xFFFFFFFFu);

    auto* wave = as<UiWaveLabel>(resources.trees.findElement(104), kUiTypeWaveLabel);
    EXPECT_EQ(wave->style, kUiTextShrink); // scale 0.8 adds shrink to fit
    EXPECT_FLOAT_EQ(wave->scale, 0.8f);
    EXPECT_FLOAT_EQ(wave->maxScale, 1.0f);
    EXPECT_EQ(wave->amplitude, 3);
    EXPECT_EQ(wave->periodMs, 1); // 0 is taken as 1
    wave->alwaysWave = true;
    wave->update(7); // no division by zero

    auto* panel4 = as<UiStatePanel>(resources.trees.findElement(105), kUiTypeElement);
    EXPECT_EQ(panel4->states[kUiStateNormal].match, red);
    EXPECT_EQ(panel4->states[kUiStateNormal].replacement, blue);
    EXPECT_EQ(panel4->states[kUiStateHover].replacement, resources.images.get(2));
    EXPECT_EQ(panel4->states[kUiStateDisabled].replacement, nullptr);
    EXPECT_EQ(panel4->states[kUiStatePressed].replacement, blue);
    EXPECT_EQ(panel4->states[kUiStatePressed].rect, nullptr);

    auto* group = as<UiScaleGroup>(resources.trees.findElement(106), kUiTypeScaleGroup);
    EXPECT_FLOAT_EQ(group->x, 5.0f);
    EXPECT_FLOAT_EQ(group->h, 50.0f);

    auto* shape = as<UiShape>(resources.trees.findElement(107), kUiTypeShape);
    EXPECT_EQ(shape->shape, kUiShapeEllipse);
    EXPECT_EQ(shape->shapeFlags, kUiShapeFallingDiagonal);
    EXPECT_EQ(shape->lineWidth, 3);
    EXPECT_EQ(shape->colour, 0xFF445566u);

    auto* panel7 = as<UiStatePanel>(resources.trees.findElement(108), kUiTypeElement);
    EXPECT_EQ(panel7->states[kUiStateNormal].rect, resources.rects.get(0));
    EXPECT_EQ(panel7->states[kUiStateHover].match, red);
    EXPECT_EQ(panel7->states[kUiStateHover].replacement, resources.images.get(2));
    EXPECT_EQ(panel7->states[kUiStateHover].rect, resources.rects.get(1));
    EXPECT_EQ(panel7->states[kUiStateDisabled].match, blue);
    EXPECT_EQ(panel7->states[kUiStateDisabled].rect, nullptr);
    // No pressed match image: the normal pair, the pressed rect as read.
    EXPECT_EQ(panel7->states[kUiStatePressed].match, red);
    EXPECT_EQ(panel7->states[kUiStatePressed].replacement, blue);
    EXPECT_EQ(panel7->states[kUiStatePressed].rect, resources.rects.get(1));

    auto* tiled = as<UiImage>(resources.trees.findElement(109), kUiTypeImage);
    EXPECT_EQ(tiled->imageFlags, kUiImageTiled);
    EXPECT_FLOAT_EQ(tiled->sourceRect.w, 2.0f);

    auto* coloured = as<UiLabel>(resources.trees.findElement(110), kUiTypeLabel);
    EXPECT_EQ(coloured->colour, 0xFF00FF00u);
    EXPECT_EQ(coloured->style, kUiTextColour | kUiTextShrink);
    EXPECT_FLOAT_EQ(coloured->scale, 0.5f);
    EXPECT_FLOAT_EQ(coloured->maxScale, 0.5f);

    auto* wave9 = as<UiWaveLabel>(resources.trees.findElement(111), kUiTypeWaveLabel);
    EXPECT_EQ(wave9->font, nullptr);
    EXPECT_EQ(wave9->colour, 0xFFFFFFFFu);
    // The fixture sets no scale here, as for label 103, yet shrink to fit is added: a wave label
    // of kind 9 gets it at the default scale as well.
    EXPECT_EQ(wave9->style, kUiTextShrink);
    EXPECT_EQ(wave9->periodMs, 250);

    auto* list = as<UiRecordList>(resources.trees.findElement(112), kUiTypeRecordList);
    ASSERT_EQ(list->recordCount(), 2);
    UiElement* const secondChild = list->firstChild()->nextSibling();
    EXPECT_EQ(list->records[0].child, secondChild); // the first direct child, not the grandchild
    EXPECT_EQ(list->records[0].values[0], 11);
    EXPECT_EQ(list->records[0].values[7], -7);
    EXPECT_EQ(list->records[1].child, nullptr);

    // Animations: the key-flag forms.
    UiAnimation* const keys = resources.animations.get(0);
    ASSERT_EQ(keys->trackCount(), 1);
    EXPECT_EQ(keys->tracks[0].element, label);
    EXPECT_EQ(keys->tracks[0].anchor, kUiAnchorCentre);
    EXPECT_EQ(keys->tracks[0].lastFired, -1);
    const std::vector<UiKeyframe>& k = keys->tracks[0].keys;
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k[0].alpha, 255);
    EXPECT_FLOAT_EQ(k[0].scale, 1.0f);
    EXPECT_EQ(k[0].shownMode, 1);
    EXPECT_EQ(k[1].alpha, 10);
    EXPECT_FLOAT_EQ(k[1].scale, 0.5f);
    EXPECT_EQ(k[2].alpha, 255); // 0x41: a scale but no alpha
    EXPECT_FLOAT_EQ(k[2].scale, 2.0f);
    EXPECT_EQ(k[3].frame, 44); // 300 keeps its low 8 bits
    EXPECT_EQ(k[3].alpha, 128);
    EXPECT_EQ(k[3].shownMode, 0); // 0x80: detaches
    EXPECT_EQ(k[3].x, 3000);
    EXPECT_EQ(keys->length, 45);
    UiAnimation* const targets = resources.animations.get(1);
    EXPECT_EQ(targets->tracks[0].element, resources.trees.get(2)); // id 2: tree 2, not the name
    EXPECT_EQ(targets->tracks[0].keys[0].shownMode, 1);
    EXPECT_EQ(targets->tracks[1].element, nullptr);
    // One past the last key's frame: the tracks have keys at frames 1 and 2. The track without an
    // element counts too.
    EXPECT_EQ(targets->length, 3);

    // A scale group follows the keys' scales between keys.
    EXPECT_TRUE(resources.animations.get(2)->applyTime(5, 0.0f, nullptr));
    EXPECT_FLOAT_EQ(group->scale, 2.0f);

    // Action list 0: every type.
    UiActionList* const all = resources.actionLists.get(0);
    ASSERT_EQ(all->count(), 13);
    context.runActionList(0);
    EXPECT_EQ(image->texture, resources.images.get(2));
    EXPECT_FLOAT_EQ(image->sourceRect.w, 4.0f);
    EXPECT_FLOAT_EQ(tiled->sourceRect.w, 2.0f);
    // The action carries three channels and makes the colour opaque: the alpha 0x80 it had before
    // is gone.
    EXPECT_EQ(colour->colour, 0xFF123456u);
    EXPECT_EQ(std::u16string(label->text()), u"Go");
    EXPECT_EQ(std::u16string(wave->text()), u"wave");
    EXPECT_EQ(tiled->commandId, 0x10);
    EXPECT_EQ(tiled->sticky, 0);
    // The action names the list, but its child is checked: disabling reaches down to the children.
    EXPECT_FALSE(secondChild->flags & kUiEnabled);
    EXPECT_EQ(coloured->commandId, 0x7005);
    EXPECT_EQ(coloured->sticky, 1);
    EXPECT_EQ(wave9->commandId, -1);
    EXPECT_EQ(handler.ids, std::vector<int>{0x7010});
    EXPECT_TRUE(scheduler.isPlaying(resources.animations.get(2)));
    EXPECT_EQ(resources.actionLists.get(1)->count(), 0);
}

TEST_F(UiDefinitionTest, FindElementPrefersTreesThenSearchesDepthFirst) {
    ASSERT_TRUE(readBytes(emitUie(fixture()), resources));
    // Five trees: ids 0-4 name trees even where an element carries that name id.
    EXPECT_EQ(resources.trees.findElement(2), resources.trees.get(2));
    // An element named 3 exists inside the record list, but ids below the tree count are taken as
    // tree indices. 500 is past that count, so it is looked up by name and finds tree 2.
    EXPECT_EQ(resources.trees.findElement(3), resources.trees.get(3));
    EXPECT_EQ(resources.trees.findElement(500), resources.trees.get(2));
    EXPECT_EQ(resources.trees.findElement(100), resources.trees.get(0));
    // Name 113 sits inside the group, after 106 in the walk.
    UiElement* const inGroup = resources.trees.findElement(113);
    ASSERT_TRUE(inGroup);
    EXPECT_EQ(inGroup->parent(), resources.trees.findElement(106));
    EXPECT_EQ(resources.trees.findElement(4242), nullptr);
    // Null because no element here is named -1, not because negative ids are barred: the test with
    // 32767 elements looks up negative names.
    EXPECT_EQ(resources.trees.findElement(-1), nullptr);
}

TEST_F(UiDefinitionTest, EmptyTablesAndKindBytes) {
    // Seven tables with a 16-bit count each, so 14 zero bytes are the smallest file that reads.
    const std::vector<std::uint8_t> zeros(14, 0);
    UiResources empty;
    ASSERT_TRUE(readBytes(zeros, empty));
    EXPECT_EQ(empty.strings.count() + empty.images.count() + empty.rects.count() +
                  empty.fonts.count() + empty.trees.count() + empty.animations.count() +
                  empty.actionLists.count(),
              0);

    struct Case {
        int kindByte;
        std::uint32_t flags;
    };
    // The low four bits of the byte are the kind, 0x80 is visible and 0x40 enabled. An element
    // that is not visible reads as disabled, so 0x41 gives neither flag while 0xC1 gives both.
    // 0xF1 shows that bits 0x10 and 0x20 are ignored.
    for (const Case c : {Case{0x81, kUiVisible}, Case{0x41, 0}, Case{0xC1, kUiVisible | kUiEnabled},
                         Case{0x01, 0}, Case{0xF1, kUiVisible | kUiEnabled}}) {
        Bytes record;
        record.s16(9).s16(1).s16(2).s16(3).s16(4).u8(c.kindByte).s16(-1).s16(-1).s16(0);
        MemoryStream stream = record.stream();
        std::unique_ptr<UiElement> e(readUiElement(stream, resources));
        ASSERT_TRUE(e) << c.kindByte;
        EXPECT_EQ(e->typeId(), kUiTypeImage);
        EXPECT_EQ(e->flags & (kUiVisible | kUiEnabled), c.flags) << c.kindByte;
        EXPECT_EQ(e->nameId, 9);
        EXPECT_FLOAT_EQ(e->h, 4.0f);
    }
}

TEST_F(UiDefinitionTest, RecolourNeedsAnEarlierFilledEntry) {
    UieDefinition d;
    for (int i = 0; i < 4; ++i) {
        // The pixel differs per image, 40 more red each time, so entry 3 has red 120, or 0x78, and
        // the recoloured result shows which source was used.
        d.images.push_back(embedded(1, 1, 0xFF000000u | std::uint32_t(i * 40)));
    }
    UieImage recolour;
    recolour.source = 3;
    // Read as the fifth entry it recolours entry 3 (identity matrix).
    d.images.push_back(recolour);
    {
        UiResources r;
        ASSERT_TRUE(readBytes(emitUie(d), r));
        EXPECT_EQ(r.images.get(4)->pixels[0], 0xFF000078u);
    }
    // Read as the third entry it fails: entry 3 is not filled yet.
    std::swap(d.images[2], d.images[4]);
    {
        UiResources r;
        EXPECT_FALSE(readBytes(emitUie(d), r));
        EXPECT_EQ(r.rects.count(), 0); // later tables stay empty
    }
    d.images[2].source = 2; // itself
    {
        UiResources r;
        EXPECT_FALSE(readBytes(emitUie(d), r));
    }
}

// Definitions past the limits of what a UI definition may make are refused before the item is
// made; the same kinds at the limits read.
TEST_F(UiDefinitionTest, DefinitionsPastTheirLimitsAreRefused) {
    const auto imageOf = [](int width, int height) {
        UieDefinition d;
        d.images.push_back(embedded(width, height, 0xFF204060));
        return d;
    };
    // A 2048 x 2048 picture and copies of it, each a copy of the one before.
    const auto chainOf = [](int copies) {
        // Copy i takes entry i as its source and becomes entry i + 1, so the file stays small
        // while the decoded texels grow by 2048 x 2048 per copy.
        UieDefinition d;
        d.images.push_back(embedded(2048, 2048, 0xFF204060));
        for (int i = 0; i < copies; ++i) {
            UieImage recolour;
            recolour.source = i;
            const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            std::copy(identity, identity + 9, recolour.matrix);
            d.images.push_back(recolour);
        }
        return d;
    };
    // Fonts of one glyph in each of the 256 blocks.
    const auto fontsOf = [](int fonts) {
        UieDefinition d;
        UieFont font;
        font.lineHeight = 10;
        for (int block = 0; block < 256; ++block) {
            UieGlyph g;
            // Block number in the high byte, 0x41 in the low one: block 3 gives 0x0341. With one
            // glyph in each block, a font of 256 glyphs uses the full 256 blocks.
            g.code = char16_t(block << 8 | 0x41);
            font.glyphs.push_back(g);
        }
        d.fonts.assign(std::size_t(fonts), font);
        return d;
    };
    const int sideLimit = int(UiResources::kMaxImageDimension);
    // One less than the number of pictures that fit, because the embedded original counts towards
    // the texels as well as its copies.
    const int copyLimit = int(UiResources::kMaxImageTexels / (2048 * 2048)) - 1;
    const int fontLimit = UiResources::kMaxFontBlocks / 256;
    struct Case {
        const char* what;
        UieDefinition definition;
        bool accepted;
    };
    const Case cases[] = {
        {"image at the side limit", imageOf(sideLimit, 1), true},
        {"image wider than the limit", imageOf(sideLimit + 1, 1), false},
        {"image taller than the limit", imageOf(1, sideLimit + 1), false},
        {"recoloured copies up to the texel limit", chainOf(copyLimit), true},
        {"recoloured copies past the texel limit", chainOf(copyLimit + 1), false},
        {"font blocks up to the limit", fontsOf(fontLimit), true},
        {"font blocks past the limit", fontsOf(fontLimit + 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiResources r;
        EXPECT_EQ(readBytes(emitUie(c.definition), r), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(r.trees.count(), 0); // the tables after the failed one stay empty
        }
    }
}

// A tree of 32767 elements, 32766 of them children of the root, with an action list and an
// animation naming every child: read whole, in order, each id resolved to its element. (Linking
// and resolving used to walk the children once per child.)
TEST_F(UiDefinitionTest, DefinitionOfManyElementsReadsWhole) {
    constexpr int kChildren = 32766;
    UieDefinition d;
    UieElement root = element(0, 30000, 0, 0, 800, 600);
    UieAnimation animation;
    std::vector<UieAction> list;
    for (int i = 0; i < kChildren; ++i) {
        // Ids run from 0 to 29999 and then from -1 down to -2766, which keeps them unique within
        // 16 bits and leaves 30000 to the root.
        const int nameId = i < 30000 ? i : -1 - (i - 30000); // every id but the root's
        root.children.push_back(element(0, nameId, i % 800, 0, 1, 1));
        UieTrack track;
        track.element = nameId;
        track.keys.push_back(key(0, 1));
        animation.tracks.push_back(track);
        list.push_back(action(5, nameId, 0x7000 + i % 100));
    }
    d.trees.push_back(root);
    d.animations.push_back(animation);
    d.actionLists.push_back(list);
    ASSERT_TRUE(readBytes(emitUie(d), resources));
    UiElement* const tree = resources.trees.get(0);
    ASSERT_TRUE(tree);
    int i = 0;
    for (UiElement* child = tree->firstChild(); child; child = child->nextSibling(), ++i) {
        ASSERT_FLOAT_EQ(child->x, float(i % 800));
    }
    EXPECT_EQ(i, kChildren);
    const UiAnimation* const read = resources.animations.get(0);
    const UiActionList* const actions = resources.actionLists.get(0);
    ASSERT_TRUE(read && actions);
    ASSERT_EQ(read->trackCount(), kChildren);
    ASSERT_EQ(actions->count(), kChildren);
    // Id 0 names tree 0 itself; every other id its child.
    for (const int at : {0, 1, 2, 29999, 30000, kChildren - 1}) {
        // The samples lie at both ends and around the change to negative ids: 29999 keeps its
        // number, 30000 becomes -1 and 32765 becomes -2766.
        const int nameId = at < 30000 ? at : -1 - (at - 30000);
        UiElement* const expected = resources.trees.findElement(nameId);
        ASSERT_TRUE(expected) << at;
        // With one tree in the file, id 0 is a tree index and hides child 0, which carries the
        // name 0. Its track and action therefore resolve to the root.
        if (at == 0) {
            EXPECT_EQ(expected, tree);
        } else {
            EXPECT_EQ(expected->parent(), tree);
            EXPECT_EQ(expected->nameId, nameId);
        }
        EXPECT_EQ(read->tracks[std::size_t(at)].element, expected) << at;
        EXPECT_EQ(static_cast<const UiElementAction*>(actions->actions[std::size_t(at)].get())
                      ->element,
                  expected)
            << at;
    }
}

TEST_F(UiDefinitionTest, MalformedFilesFail) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        // An embedded length past the end of the file.
        UieBytes b;
        b.s16(0);
        b.s16(1);
        b.s16(-1);
        const std::vector<std::uint8_t> picture = png(2, 2, 0xFFFFFFFF);
        b.u32(std::uint32_t(picture.size()) + 20);
        b.data.insert(b.data.end(), picture.begin(), picture.end());
        for (int i = 0; i < 10; ++i) {
            b.s16(0); // the rest of a valid file, but fewer bytes than claimed
        }
        cases.push_back({"image length beyond the file", b.data});
    }
    {
        // No texts, one image entry, -1 for an embedded picture, then its length. 0xFFFFFFF0 is
        // -16 if taken as a signed number and can wrap when added to a position, so the length has
        // to be compared with what is left of the stream.
        UieBytes b;
        b.s16(0);
        b.s16(1);
        b.s16(-1);
        b.u32(0xFFFFFFF0u);
        b.data.resize(b.data.size() + 64, 0);
        cases.push_back({"huge image length", b.data});
    }
    {
        UieDefinition d;
        UieImage junk;
        junk.png = std::vector<std::uint8_t>(40, 0x55);
        d.images.push_back(junk);
        cases.push_back({"image that does not decode", emitUie(d)});
    }
    {
        // One text of length -3. Enough zero bytes follow for the remaining tables, so if the
        // length were taken as 0 the file would read.
        UieBytes b;
        b.s16(1);
        b.s16(-3);
        b.data.resize(b.data.size() + 30, 0);
        cases.push_back({"negative string length", b.data});
    }
    {
        UieDefinition d;
        // 11 is the first number after the last kind; 15 below is the highest that fits the four
        // kind bits, and there a good tree has already been read before the failure.
        d.trees.push_back(element(11, 1));
        cases.push_back({"element kind 11", emitUie(d)});
    }
    {
        UieDefinition d;
        d.trees.push_back(element(0, 1));
        d.trees.push_back(element(15, 1));
        cases.push_back({"element kind 15", emitUie(d)});
    }
    {
        UieDefinition d;
        d.actionLists.push_back({action(0x1000, 0, 1), action(9, 0)});
        cases.push_back({"action type 9", emitUie(d)});
    }
    {
        UieBytes b;
        for (int i = 0; i < 4; ++i) {
            b.s16(0);
        }
        b.s16(1);
        b.s16(1).s16(0).s16(0).s16(10).s16(10).u8(0xC3);
        b.s16(-2); // label text length
        b.data.resize(b.data.size() + 40, 0);
        cases.push_back({"negative label text length", b.data});
    }
    {
        UieDefinition d;
        UieAction text = action(4, 0);
        d.actionLists.push_back({text});
        std::vector<std::uint8_t> bytes = emitUie(d);
        // The action's text is empty and the action comes last in the file, so the last two bytes
        // are its length. With the low byte first, 0x80 in the final byte makes 0x8000. The zeros
        // added after it keep the end of the file from being the first thing the reader meets.
        bytes[bytes.size() - 1] = 0x80; // text length -32768
        bytes.resize(bytes.size() + 8, 0);
        cases.push_back({"negative action text length", bytes});
    }
    for (const Case& c : cases) {
        UiResources r;
        EXPECT_FALSE(readBytes(c.bytes, r)) << c.name;
    }
}

TEST_F(UiDefinitionTest, NextImageStartsExactlyLengthBytesAfterThePicture) {
    // The picture's length covers four bytes after the PNG's end: the reader must skip them and
    // go on exactly there, whatever the decoder consumed.
    UieDefinition d;
    d.images.push_back(embedded(3, 3, 0xFF00FF00));
    d.images[0].png.insert(d.images[0].png.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    d.images.push_back(embedded(5, 1, 0xFF0000FF));
    d.rects.push_back(UieRect{1, 2, 3, 4});
    UiResources r;
    ASSERT_TRUE(readBytes(emitUie(d), r));
    ASSERT_EQ(r.images.count(), 2);
    EXPECT_EQ(r.images.get(0)->width, 3u);
    // A reader left at the PNG's end would take the four extra bytes for the next entry and miss
    // the 5 wide image and the rect.
    EXPECT_EQ(r.images.get(1)->width, 5u);
    ASSERT_EQ(r.rects.count(), 1);
    EXPECT_FLOAT_EQ(r.rects.get(0)->h, 4.0f);
}

TEST_F(UiDefinitionTest, PictureIsDecodedFromItsOwnBytesOnly) {
    // More than the decoder's 10,000,000-byte limit follows the picture: only its own length
    // may be handed to the decoder, never the rest of the file.
    UieDefinition d;
    d.images.push_back(embedded(2, 2, 0xFF123456));
    std::vector<std::uint8_t> bytes = emitUie(d);
    // The added zeros are ignored after the last table, so the file is still valid; they just make
    // the rest of the stream larger than the decoder accepts.
    bytes.resize(bytes.size() + 10000001, 0);
    UiResources r;
    ASSERT_TRUE(readBytes(bytes, r));
    ASSERT_EQ(r.images.count(), 1);
    EXPECT_EQ(r.images.get(0)->pixels[0], 0xFF123456u);
}

TEST_F(UiDefinitionTest, NestingDeeperThanTheLimitFails) {
    const auto nested = [](int levels) {
        UieElement root = element(0, 1);
        // Points at the innermost element. Pushing one child per element means that no vector
        // grows again after its child's address was taken.
        UieElement* at = &root;
        for (int i = 1; i < levels; ++i) {
            at->children.push_back(element(0, i + 1));
            at = &at->children.back();
        }
        UieDefinition d;
        d.trees.push_back(root);
        return emitUie(d);
    };
    {
        UiResources r;
        ASSERT_TRUE(readBytes(nested(UiResources::kMaxElementDepth), r));
        EXPECT_EQ(r.trees.get(0)->countDescendants(), UiResources::kMaxElementDepth - 1);
    }
    {
        UiResources r;
        EXPECT_FALSE(readBytes(nested(UiResources::kMaxElementDepth + 1), r));
    }
    // A file of a hundred thousand levels only costs the reader its limit.
    UieBytes deep;
    for (int i = 0; i < 4; ++i) {
        deep.s16(0);
    }
    deep.s16(1);
    for (int i = 0; i < 100000; ++i) {
        // An element of 13 bytes: five zero numbers, kind byte 0xC0 for a plain visible, enabled
        // element, and a child count of 1. The reader must give up at its depth limit instead of
        // recursing 100000 levels, which could exhaust the stack.
        deep.s16(0).s16(0).s16(0).s16(0).s16(0).u8(0xC0).s16(1);
    }
    UiResources r;
    EXPECT_FALSE(readBytes(deep.data, r));
}

TEST_F(UiDefinitionTest, EveryPrefixOfAValidFileIsRefused) {
    const std::vector<std::uint8_t> bytes = emitUie(fixture());
    // Refusal is expected even for the last cut, because the file ends with the empty action list
    // 1, whose count is still needed.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        UiResources r;
        MemoryStream stream(bytes.data(), 0, int(cut));
        EXPECT_FALSE(r.read(stream)) << cut;
    }
    // Bytes after the last table are ignored.
    std::vector<std::uint8_t> trailing = bytes;
    trailing.insert(trailing.end(), {1, 2, 3});
    UiResources r;
    EXPECT_TRUE(readBytes(trailing, r));
}

TEST_F(UiDefinitionTest, WrittenDefinitionReadsBackFromAFileAndFreesAttachedTrees) {
    const std::vector<std::uint8_t> bytes = emitUie(fixture());
    std::string path = testing::TempDir() + "ui_definition_roundtrip.uie";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }
    auto loaded = std::make_unique<UiResources>();
    {
        // The inner block closes the stream before the file is removed; on Windows an open file
        // usually cannot be deleted.
        FileStream stream(path.c_str(), false);
        ASSERT_TRUE(stream.isOpen());
        ASSERT_TRUE(loaded->read(stream));
    }
    std::remove(path.c_str());
    EXPECT_EQ(loaded->images.get(1)->pixels[0], 0xFFFF0000u);
    EXPECT_EQ(loaded->trees.count(), 5);

    // The game attaches two trees under the root, and one tree below an element of another.
    UiElement* const tree0 = loaded->trees.get(0);
    UiElement* const tree1 = loaded->trees.get(1);
    UiElement* const tree3 = loaded->trees.get(3);
    ASSERT_TRUE(gUiRoot->addChild(tree0));
    ASSERT_TRUE(gUiRoot->addChild(tree1));
    // tree3 now hangs below an element of tree0, yet both are entries of the same table.
    // Destroying the table must free each tree once, whichever goes first.
    ASSERT_TRUE(loaded->trees.findElement(112)->addChild(tree3));
    gUiRoot->update(16);
    gUiRoot->render(&renderer);
    EXPECT_GT(renderer.countOf("drawSpriteTinted"), 0);

    // Destroying the resources must detach their trees from the root. Otherwise the update and
    // render that follow would walk freed elements.
    loaded.reset();
    EXPECT_EQ(gUiRoot->firstChild(), nullptr);
    gUiRoot->update(16);
    gUiRoot->render(&renderer);
}

} // namespace

namespace {

// The fuzz target's seeds: the full ones must read, so that fuzzing starts past the reader.
TEST_F(UiDefinitionTest, SeedCorpusReads) {
    struct Seed {
        const char* name;
        bool valid;
    };
    for (const Seed seed : {Seed{"empty.uie", true}, Seed{"panels.uie", true},
                            Seed{"too_deep.uie", false}}) {
        const std::string path = std::string(TW_SOURCE_DIR) + "/tests/fuzz_ui/corpus/" + seed.name;
        FileStream stream(path.c_str(), false);
        // Fatal, since a seed that is missing would otherwise look the same as one that is
        // refused, which too_deep.uie is expected to be.
        ASSERT_TRUE(stream.isOpen()) << path;
        UiResources r;
        EXPECT_EQ(r.read(stream), seed.valid) << seed.name;
    }
}

} // namespace

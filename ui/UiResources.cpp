/*
 * Loads the UI tables from one stream and frees them again. The tables are read in a fixed order
 * because later ones refer to earlier ones by index: fonts take page images, element trees take
 * images, rects and fonts, and animations and action lists are read last with the whole resources
 * at hand. Elements keep plain pointers into these tables, so trees have to be freed before what
 * they point at. Short or malformed data throws IOException in the helpers, which the table
 * readers turn into false; entries stored before the failure stay in their table and are freed
 * with it.
 */
#include "ui/UiResources.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Exception.h"
#include "core/PixelImage.h"
#include "core/Stream.h"
#include "render/Texture.h"
#include "ui/BitmapFont.h"
#include "ui/UiAction.h"
#include "ui/UiAnimation.h"
#include "ui/UiElement.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"

UiResources* gUiResources = nullptr;

namespace {

// Keeps the 16 bits and takes them as signed, so 0xFFFF reads as -1. Indexes, counts and
// coordinates all come through here and can be negative.
std::int16_t readS16(Stream& stream) {
    return std::int16_t(stream.readU16());
}

// An s16 length n and n 16-bit characters, zero-terminated; a negative length is malformed.
std::vector<char16_t> readText(Stream& stream) {
    // The length is compared with what is left of the stream before the buffer is allocated, at
    // two bytes a character: n = 300 needs 600 bytes.
    const int n = readS16(stream);
    if (n < 0 || !stream.fits(std::int64_t(n) * 2)) {
        throw IOException();
    }
    // The extra element is never overwritten and serves as the terminator, so a length of 0 still
    // gives a valid empty text.
    std::vector<char16_t> text(std::size_t(n) + 1, u'\0');
    for (int i = 0; i < n; ++i) {
        text[std::size_t(i)] = char16_t(stream.readU16());
    }
    return text;
}

// Each byte is read in a statement of its own because C++ does not fix the order in which the
// operands of | are evaluated. The bytes 80 FF 00 10 give 0x80FF0010 whatever the byte order of
// the stream.
ColorRGBA readArgb(Stream& stream) {
    const std::uint32_t a = stream.readU8();
    const std::uint32_t r = stream.readU8();
    const std::uint32_t g = stream.readU8();
    const std::uint32_t b = stream.readU8();
    return a << 24 | r << 16 | g << 8 | b;
}

// The slot is emptied before its former entry goes to free, so the table never points at a deleted
// object. Empty slots pass null to free, which delete accepts.
template <class T, class Free> void freeTable(ResourceTable<T>& table, Free&& free) {
    for (int i = 0; i < table.count(); ++i) {
        free(table.set(i, nullptr));
    }
    table.resize(0);
}

void freeTrees(ResourceTable<UiElement>& trees) {
    // All trees are detached before any is deleted: a tree may hang below an element of another
    // tree, and the game may have attached any of them below the UI root.
    for (int i = 0; i < trees.count(); ++i) {
        UiElement* const tree = trees.get(i);
        if (tree && tree->parent()) {
            tree->parent()->removeChild(tree);
        }
    }
    freeTable(trees, [](UiElement* tree) { delete tree; });
}

// The source rect of an image element: the rect of the table, or without one the whole image.
RectF sourceRectFor(UiResources& resources, int rectIndex, Texture* texture) {
    if (const RectF* rect = resources.rects.get(rectIndex)) {
        return *rect;
    }
    RectF whole;
    if (texture) {
        whole.w = float(texture->width);
        whole.h = float(texture->height);
    }
    return whole;
}

std::unique_ptr<UiElement> readLabel(Stream& stream, UiResources& resources, int kind,
                                     const RectF& r) {
    // The reads follow the record's layout: text, font, style, scale, optional colour, wave byte,
    // optional wave values. Reordering them, or reading an optional part under another condition,
    // shifts all that follows.
    const std::vector<char16_t> text = readText(stream);
    BitmapFont* const font = resources.fonts.get(readS16(stream));
    // Going through the unsigned type keeps the upper half clear: 0x8000 becomes 32768, where a
    // signed read would also set the 16 bits above it.
    const std::int32_t style = std::uint16_t(stream.readU16());
    const float scale = stream.readFloat();
    ColorRGBA colour = 0xFFFFFFFF;
    // The four colour bytes exist only in kind 9 records with the style bit set. A kind 3 record
    // may carry the same bit without any colour bytes.
    if (kind == 9 && (style & kUiTextColour)) {
        colour = readArgb(stream);
    }
    const int wave = stream.readU8();
    int amplitude = 2;
    int period = 100;
    if (wave != 0) {
        amplitude = stream.readU8();
        period = readS16(stream);
    }

    std::unique_ptr<UiLabel> label;
    if (wave != 0) {
        // The wave fields are set through the derived pointer before it moves into the UiLabel
        // pointer, which no longer reaches them.
        auto waveLabel = std::make_unique<UiWaveLabel>(r.x, r.y, r.w, r.h, font, text.data());
        waveLabel->amplitude = amplitude;
        // The wave divides by its period; a period below 1 ms is taken as 1.
        waveLabel->periodMs = period < 1 ? 1 : period;
        label = std::move(waveLabel);
    } else {
        label = std::make_unique<UiLabel>(r.x, r.y, r.w, r.h, font, text.data());
    }
    // Style and scale are assigned after the constructor has taken the text, so the scale from the
    // stream stands until a later setText fits the text anew.
    label->style = style;
    label->scale = scale;
    // The two kinds read the scale differently. With 0.5, kind 3 starts at 0.5 but a later setText
    // may raise it to 1, while kind 9 takes 0.5 as the upper limit. A kind 3 label at exactly 1
    // gets no shrinking beyond what its own style asks for.
    if (kind == 3) {
        if (scale != 1.0f) {
            label->style |= kUiTextShrink;
        }
        label->maxScale = 1.0f;
    } else {
        label->style |= kUiTextShrink;
        label->maxScale = scale;
        label->colour = colour;
    }
    return label;
}

// Reads one element and, by recursion, its subtree: common header, the part that depends on the
// kind, then the children. Until the return everything is held by unique_ptr, so an exception at
// any depth frees the whole partial subtree.
std::unique_ptr<UiElement> readElementRecord(Stream& stream, UiResources& resources, int depth) {
    // The root has depth 0, so kMaxElementDepth levels are accepted. The limit bounds the
    // recursion, whose depth is otherwise set by the data.
    if (depth >= UiResources::kMaxElementDepth) {
        throw IOException();
    }
    const std::int16_t nameId = readS16(stream);
    RectF r;
    r.x = readS16(stream);
    r.y = readS16(stream);
    r.w = readS16(stream);
    r.h = readS16(stream);
    const std::uint8_t kindByte = stream.readU8();
    const int kind = kindByte & 0x0F;

    std::unique_ptr<UiElement> element;
    switch (kind) {
    case 0:
        element = std::make_unique<UiElement>(r.x, r.y, r.w, r.h);
        break;
    case 1:
    case 8: {
        // The image index precedes the rect index in the stream. Separate statements keep that
        // order, which reads placed among the constructor's arguments would not guarantee.
        Texture* const texture = resources.images.get(readS16(stream));
        const int rectIndex = readS16(stream);
        auto image = std::make_unique<UiImage>(r.x, r.y, r.w, r.h, texture,
                                               sourceRectFor(resources, rectIndex, texture));
        if (kind == 8) {
            image->imageFlags = stream.readU16();
        }
        element = std::move(image);
        break;
    }
    case 2:
        element = std::make_unique<UiColorRect>(r.x, r.y, r.w, r.h, readArgb(stream));
        break;
    case 3:
    case 9:
        element = readLabel(stream, resources, kind, r);
        break;
    case 4: {
        auto panel = std::make_unique<UiStatePanel>(r.x, r.y, r.w, r.h);
        for (int s = kUiStateNormal; s <= kUiStateDisabled; ++s) {
            panel->states[s].match = resources.images.get(readS16(stream));
            panel->states[s].replacement = resources.images.get(readS16(stream));
        }
        // The pressed entry ends as a copy of the normal one, so this has to come after the loop
        // that fills the normal entry.
        panel->states[kUiStatePressed] = panel->states[kUiStateNormal];
        element = std::move(panel);
        break;
    }
    case 5:
        element = std::make_unique<UiScaleGroup>(r.x, r.y, r.w, r.h);
        break;
    case 6: {
        const std::uint8_t shape = stream.readU8();
        const std::uint8_t shapeFlags = stream.readU8();
        const std::uint8_t lineWidth = stream.readU8();
        const ColorRGBA colour = readArgb(stream);
        element =
            std::make_unique<UiShape>(r.x, r.y, r.w, r.h, shape, lineWidth, shapeFlags, colour);
        break;
    }
    case 7: {
        auto panel = std::make_unique<UiStatePanel>(r.x, r.y, r.w, r.h);
        for (UiStateEntry& state : panel->states) {
            state.match = resources.images.get(readS16(stream));
            state.replacement = resources.images.get(readS16(stream));
            // The entry refers to the rect in the table and not to a copy, so the rect table must
            // outlive the panel.
            state.rect = resources.rects.get(readS16(stream));
        }
        UiStateEntry& pressed = panel->states[kUiStatePressed];
        // Without a match image of its own, the pressed state borrows both images of the normal
        // state but keeps the rect just read for it.
        if (!pressed.match) {
            pressed.match = panel->states[kUiStateNormal].match;
            pressed.replacement = panel->states[kUiStateNormal].replacement;
        }
        element = std::move(panel);
        break;
    }
    case 10: {
        auto list = std::make_unique<UiRecordList>(r.x, r.y, r.w, r.h);
        // A count of zero or below gives an empty list.
        const int records = readS16(stream);
        for (int i = 0; i < records; ++i) {
            UiRecordListEntry record;
            record.nameId = readS16(stream);
            for (std::int16_t& value : record.values) {
                value = readS16(stream);
            }
            list->records.push_back(record);
        }
        element = std::move(list);
        break;
    }
    default:
        throw IOException(); // kinds 11-15 do not exist
    }

    // The upper bits of the kind byte only ever take flags away. 0xC2 leaves a kind 2 element as
    // constructed, 0x82 clears enabled, and 0x42 clears both, since a missing 0x80 outweighs 0x40.
    if (!(kindByte & 0x80)) {
        element->flags &= ~std::uint32_t(kUiVisible | kUiEnabled);
    }
    if (!(kindByte & 0x40)) {
        element->flags &= ~std::uint32_t(kUiEnabled);
    }
    element->nameId = nameId;

    // Children are read in order and linked from the last to the first: appending walks the
    // list each time, which an element of tens of thousands of children would make quadratic.
    const int childCount = readS16(stream);
    // Grows with each child actually read, so a large count in a short stream ends in an exception
    // and not in a large allocation.
    std::vector<std::unique_ptr<UiElement>> children;
    for (int i = 0; i < childCount; ++i) {
        children.push_back(readElementRecord(stream, resources, depth + 1));
    }
    // For children A, B, C this inserts C, then B, then A at the front, which leaves A, B, C in
    // stream order. Ownership passes to the element with each release.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        element->insertChildFirst(it->release());
    }
    // The cast holds because case 10 created the element. The call waits until the children are
    // linked.
    if (kind == 10) {
        static_cast<UiRecordList*>(element.get())->bindRecords();
    }
    return element;
}

// Runs a table body; a short or malformed stream gives false.
template <class Body> bool readTable(Body&& body) {
    try {
        return body();
    } catch (const IOException&) {
        return false;
    }
}

} // namespace

// The caller owns the element returned. Null means a malformed record or too great a depth, and
// nothing of the partial tree is left behind.
UiElement* readUiElement(Stream& stream, UiResources& resources, int depth) {
    try {
        return readElementRecord(stream, resources, depth).release();
    } catch (const IOException&) {
        return nullptr;
    }
}

// Users go before what they use: the trees point at fonts, rects and images, and the fonts at page
// images. Retired images wait until here because elements may still point at them.
UiResources::~UiResources() {
    freeTable(actionLists, [](UiActionList* list) { delete list; });
    freeTable(animations, [](UiAnimation* animation) { delete animation; });
    freeTrees(trees);
    freeTable(fonts, [](BitmapFont* font) { delete font; });
    freeTable(rects, [](RectF* rect) { delete rect; });
    freeTable(images, [](Texture* image) { delete image; });
    for (Texture* const image : m_retiredImages) {
        delete image;
    }
    freeTable(strings, [](char16_t* text) { delete[] text; });
}

// Takes ownership of the texture in either case. The old image is retired and not deleted, since
// elements and fonts read earlier keep pointing at it. With 10 images, n = 10 fits no slot, so the
// new texture goes straight to the retired list.
void UiResources::replaceImage(int n, Texture* texture) {
    if (n < 0 || n >= images.count()) {
        m_retiredImages.push_back(texture);
        return;
    }
    if (Texture* const old = images.get(n)) {
        m_retiredImages.push_back(old);
    }
    images.set(n, texture);
}

bool UiResources::read(Stream& stream) {
    // Has to precede the first table, as the multi-byte values in all of them depend on it.
    stream.useLittleEndian();
    return readStrings(stream) && readImages(stream) && readRects(stream) && readFonts(stream) &&
           readElementTrees(stream) && readAnimations(stream) && readActionLists(stream);
}

bool UiResources::readStrings(Stream& stream) {
    freeTable(strings, [](char16_t* text) { delete[] text; });
    return readTable([&] {
        strings.resize(readS16(stream));
        for (int i = 0; i < strings.count(); ++i) {
            const std::vector<char16_t> text = readText(stream);
            // The size already counts the terminator. The array form of new matches the delete[]
            // used wherever this table is freed.
            auto* copy = new char16_t[text.size()];
            std::copy(text.begin(), text.end(), copy);
            strings.set(i, copy);
        }
        return true;
    });
}

bool UiResources::readImages(Stream& stream) {
    freeTable(images, [](Texture* image) { delete image; });
    // One allowance for the whole table, not for each image. With 100 texels left, an 8 x 8 image
    // takes 64 and leaves 36, so a second one fails the read.
    std::int64_t texelsLeft = kMaxImageTexels;
    const auto takeTexels = [&texelsLeft](std::int64_t texels) {
        if (texels > texelsLeft) {
            return false;
        }
        texelsLeft -= texels;
        return true;
    };
    return readTable([&] {
        images.resize(readS16(stream));
        for (int i = 0; i < images.count(); ++i) {
            // A negative value announces an embedded PNG; otherwise it is the index of the image
            // to recolour.
            const int source = readS16(stream);
            if (source < 0) {
                const std::uint32_t length = stream.readU32();
                // The length comes from the file: it must lie inside what is left of it.
                if (!stream.fits(std::int64_t(length))) {
                    return false;
                }
                // Declared outside the branch below because bytes may point into it until the PNG
                // is decoded.
                std::vector<std::uint8_t> copied;
                const std::uint8_t* bytes = nullptr;
                // A memory stream is decoded in place, without a copy. Its position counts from
                // the start of the data while seek takes an offset from the origin: with origin
                // 100, position 140 and length 50 the call is seek(90).
                if (stream.kind() == Stream::kMemoryKind) {
                    bytes = static_cast<MemoryStream&>(stream).data() + stream.position;
                    stream.seek(stream.position - stream.origin + int(length));
                } else {
                    copied.resize(length);
                    stream.readBytes(copied.data(), int(length));
                    bytes = copied.data();
                }
                // Weighed by its header before anything is decoded.
                std::uint32_t width = 0;
                std::uint32_t height = 0;
                // The tests run in this order on purpose: the sizes mean something only after the
                // header is parsed, and both sides are bounded before they are multiplied and
                // charged to the allowance.
                if (!readPngSize(bytes, length, width, height) || width > kMaxImageDimension ||
                    height > kMaxImageDimension ||
                    !takeTexels(std::int64_t(width) * std::int64_t(height))) {
                    return false;
                }
                std::unique_ptr<Texture> texture(createTexture());
                if (!texture || !texture->loadPngMemory(bytes, length)) {
                    return false;
                }
                images.set(i, texture.release());
            } else {
                // Only an earlier entry, already filled, can be recoloured. Every copy holds
                // pixels of its own, so copies of copies count in full.
                const Texture* const original = source < i ? images.get(source) : nullptr;
                if (!original ||
                    !takeTexels(std::int64_t(original->width) * std::int64_t(original->height))) {
                    return false;
                }
                float matrix[9];
                for (float& m : matrix) {
                    m = stream.readFloat();
                }
                Texture* const copy = original->recolouredCopy(matrix);
                if (!copy) {
                    return false;
                }
                images.set(i, copy);
            }
        }
        return true;
    });
}

bool UiResources::readRects(Stream& stream) {
    freeTable(rects, [](RectF* rect) { delete rect; });
    return readTable([&] {
        rects.resize(readS16(stream));
        for (int i = 0; i < rects.count(); ++i) {
            RectF r;
            r.x = readS16(stream);
            r.y = readS16(stream);
            r.w = readS16(stream);
            r.h = readS16(stream);
            // Each rect is an allocation of its own, so the pointers held by state panels do not
            // depend on the table's storage.
            rects.set(i, new RectF(r));
        }
        return true;
    });
}

bool UiResources::readFonts(Stream& stream) {
    freeTable(fonts, [](BitmapFont* font) { delete font; });
    return readTable([&] {
        fonts.resize(readS16(stream));
        // Shared by all fonts of the table: each read is told how many blocks remain, and what it
        // reports is deducted.
        int blocksLeft = kMaxFontBlocks;
        for (int i = 0; i < fonts.count(); ++i) {
            auto font = std::make_unique<BitmapFont>();
            blocksLeft -= font->read(stream, blocksLeft);
            // The page image indexes follow the font's own data, one for each page. The pages
            // borrow from the image table, which must therefore be filled already.
            for (int p = 0; p < font->pageCount(); ++p) {
                font->setPage(p, images.get(readS16(stream)));
            }
            fonts.set(i, font.release());
        }
        return true;
    });
}

bool UiResources::readElementTrees(Stream& stream) {
    freeTrees(trees);
    return readTable([&] {
        trees.resize(readS16(stream));
        for (int i = 0; i < trees.count(); ++i) {
            // Exceptions inside a tree arrive here as null, so the result needs its own test; the
            // handler in readTable covers the count.
            UiElement* const tree = readUiElement(stream, *this, 0);
            if (!tree) {
                return false;
            }
            trees.set(i, tree);
        }
        return true;
    });
}

// Gives null while no resources are set, and asks the trees directly, without the index.
UiElement* findUiElement(int id) {
    return gUiResources != nullptr ? gUiResources->trees.findElement(id) : nullptr;
}

UiElement* UiResources::findElement(int id) const {
    // Ids that are also tree numbers are left to the table's own lookup, as the index knows
    // elements by nameId alone. With 20 trees, id 5 goes to the table and id 300 to the index.
    if (!m_indexed || (id >= 0 && id < trees.count())) {
        return trees.findElement(id);
    }
    const auto found = m_elementIndex.find(id);
    return found == m_elementIndex.end() ? nullptr : found->second;
}

// Builds a snapshot of plain pointers in one walk, with a stack of its own in place of recursion.
// Elements added, removed or renamed afterwards are not followed, so it has to be cleared or
// rebuilt after such changes.
void UiResources::indexElements() {
    m_elementIndex.clear();
    // Tree after tree, each depth first with an element before its children: the order of
    // ResourceTable::findElement, whose first match the index keeps.
    std::vector<UiElement*> stack;
    for (int i = 0; i < trees.count(); ++i) {
        if (UiElement* const tree = trees.get(i)) {
            stack.push_back(tree);
        }
        while (!stack.empty()) {
            UiElement* const element = stack.back();
            stack.pop_back();
            // emplace leaves an existing key alone, so of several elements with one nameId the
            // first in walk order wins.
            m_elementIndex.emplace(int(element->nameId), element);
            const std::size_t firstChildAt = stack.size();
            for (UiElement* child = element->firstChild(); child; child = child->nextSibling()) {
                stack.push_back(child);
            }
            // Children A, B, C are pushed in that order and then reversed, which puts A on top: A
            // and its whole subtree are visited before B.
            std::reverse(stack.begin() + std::ptrdiff_t(firstChildAt), stack.end());
        }
    }
    m_indexed = true;
}

void UiResources::clearIndex() {
    m_elementIndex.clear();
    m_indexed = false;
}

bool UiResources::readAnimations(Stream& stream) {
    freeTable(animations, [](UiAnimation* animation) { delete animation; });
    // Lives until the function returns, so it spans the reading of all animations and ends on the
    // failing paths too.
    const IndexScope indexed(*this);
    return readTable([&] {
        animations.resize(readS16(stream));
        for (int i = 0; i < animations.count(); ++i) {
            auto animation = std::make_unique<UiAnimation>();
            if (!animation->read(stream, *this)) {
                return false;
            }
            animations.set(i, animation.release());
        }
        return true;
    });
}

bool UiResources::readActionLists(Stream& stream) {
    freeTable(actionLists, [](UiActionList* list) { delete list; });
    const IndexScope indexed(*this);
    return readTable([&] {
        actionLists.resize(readS16(stream));
        for (int i = 0; i < actionLists.count(); ++i) {
            // Held by unique_ptr until it is complete: a list whose read fails or throws is freed
            // here and never enters the table.
            auto list = std::make_unique<UiActionList>();
            if (!list->read(stream, *this)) {
                return false;
            }
            actionLists.set(i, list.release());
        }
        return true;
    });
}

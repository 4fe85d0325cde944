#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Renderer.h"
#include "ui/ResourceTable.h"

class BitmapFont;
class Stream;
class Texture;
class UiActionList;
class UiAnimation;
class UiElement;

// The seven tables of the UI definition ("ui\ui.uie"), each addressed by position: UI text n is
// strings entry n, and so on. The object owns every item of every table; code that takes an item
// out of a table for good clears its slot (ResourceTable::set(n, nullptr)) so it is not freed
// twice. Tables are filled by read, or by ResourceTable::resize and set.
//
// The file is little-endian, with the tables in this order and no header: strings, images,
// rects, fonts, element trees, animations, action lists. Later tables refer to earlier ones by
// index; an index outside its table resolves to nothing (no texture, rect or font).
class UiResources {
public:
    // Element records nested deeper than this fail the tree table: the reader recurses once per
    // level, and a file must not be able to exhaust the stack.
    static constexpr int kMaxElementDepth = 64;
    // Limits on what the definition may make, each far above what the game's own needs (its
    // images are at most 256 pixels on a side, about 300,000 texels in all; a font takes one
    // glyph block for each 256 characters it covers). A table that would pass one fails before
    // the item is made.
    static constexpr std::uint32_t kMaxImageDimension = 2048; // width and height of a UI image
    // Texels of all UI images together, recoloured copies included (64 MiB of pixels).
    static constexpr std::int64_t kMaxImageTexels = std::int64_t(16) << 20;
    // Glyph blocks (256 characters each) of all fonts together.
    static constexpr int kMaxFontBlocks = 1024;

    UiResources() = default;
    // Frees the tables in reverse order: action lists, animations, element trees (each first
    // detached from whatever parent the game attached it to), fonts, rects, images, strings.
    // Empty slots are skipped.
    ~UiResources();
    UiResources(const UiResources&) = delete;
    UiResources& operator=(const UiResources&) = delete;

    // Reads the seven tables in order from a little-endian stream; false at the first table that
    // fails, with the later tables left empty (what was read stays owned and is freed with the
    // object). Bytes after the last table are ignored. Textures come from createTexture, so a
    // renderer must be current. Nothing escapes.
    bool read(Stream& stream);

    // The table readers, in file order; each reads its s16 count and entries, false when the
    // stream ends early or an entry is malformed (see ui/UiResources.cpp).
    bool readStrings(Stream& stream);
    bool readImages(Stream& stream);
    bool readRects(Stream& stream);
    bool readFonts(Stream& stream);
    bool readElementTrees(Stream& stream);
    bool readAnimations(Stream& stream);
    bool readActionLists(Stream& stream);

    // Puts texture (owned from now on) in place of UI image n. The image it replaces is kept, not
    // freed, until the object is: elements, actions and state panels may still point at it. An
    // n outside the table only takes ownership.
    void replaceImage(int n, Texture* texture);

    // The element-tree table's lookup (ResourceTable::findElement). While the animations and
    // action lists are read it answers from an index made once, so that resolving their many
    // element ids costs no walk of every tree each.
    UiElement* findElement(int id) const;

    ResourceTable<char16_t> strings; // zero-terminated, allocated with new[]
    ResourceTable<Texture> images;
    ResourceTable<RectF> rects; // source rects in texels of an image
    ResourceTable<BitmapFont> fonts;
    ResourceTable<UiElement> trees; // root of each element tree, with its subtree
    ResourceTable<UiAnimation> animations;
    ResourceTable<UiActionList> actionLists;

private:
    // Indexes the element trees as they are for as long as it lives.
    struct IndexScope {
        explicit IndexScope(UiResources& owner) : resources(owner) { resources.indexElements(); }
        ~IndexScope() { resources.clearIndex(); }
        IndexScope(const IndexScope&) = delete;
        IndexScope& operator=(const IndexScope&) = delete;
        UiResources& resources;
    };
    void indexElements();
    void clearIndex();

    // Images replaced by replaceImage, freed with the object after every table that may point at
    // them.
    std::vector<Texture*> m_retiredImages;
    // First element of each name id, in the order findElement searches; valid while m_indexed.
    std::unordered_map<int, UiElement*> m_elementIndex;
    bool m_indexed = false;
};

// Reads one element record with its children (depth 0 for a tree root); null when the stream ends
// early, the kind is not one of 0-10, a length is negative or the nesting passes
// UiResources::kMaxElementDepth. Indexes resolve against the images, rects and fonts of
// resources. The caller owns the result. Nothing escapes.
UiElement* readUiElement(Stream& stream, UiResources& resources, int depth = 0);

// The UI definition of the running game; null until it is loaded. Not owned by this pointer's
// readers.
extern UiResources* gUiResources;

// The element with that tree or name id in the loaded definition (gUiResources->trees), or null
// while none is loaded or when it has no such element.
UiElement* findUiElement(int id);

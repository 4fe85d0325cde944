/*
 * Holds a level's elements, groups, huts and rails on four linked lists that own their records,
 * and keeps the counts and cross-references right as records come and go. Elements are doubly
 * linked with a tail pointer, the other three singly linked. References take two forms: element
 * links hold ids, while Rail Targets name their hut by its 1-based list position, so list order
 * carries meaning. Destroying a record therefore clears what refers to it before or just after the
 * delete, and clone rebuilds the references by walking both levels in step. Making a level current
 * renumbers its ids, and small tables supply defaults by theme and bank.
 */
#include "level/Level.h"

#include "level/BlockIds.h"
#include "level/LevelFile.h"

#include <algorithm>
#include <cstring>

TW_DEFINE_POOLED_RECORD(Level, 32)

std::uint32_t gNextElementId = 1;
Level* gCurrentLevel = nullptr;
std::vector<LevelElement*> gIdRemapBuffer;

namespace {

LevelServices installedServices;
const PixelImage* installedPreview = nullptr;

struct ThemeRow {
    const char* hutTexture;
    int skin;
    int uniform;
};

// Indexed by theme number, so the row order must not change. Bank 1, for example, maps to theme 5
// in kBankThemes, and row 5 here gives skin 5 and uniform 4.
constexpr ThemeRow kThemes[kThemeCount] = {
    {"huts\\hut_tex_dino.png", 8, 7},      {"huts\\hut_tex_space.png", 7, 6},
    {"huts\\hut_tex_space.png", 7, 6},     {"huts\\hut_tex_ghost.png", 10, 9},
    {"huts\\hut_tex_sideshow.png", 2, 2},  {"huts\\hut_tex_western.png", 5, 4},
    {"huts\\hut_tex_egypt.png", 9, 8},     {"huts\\hut_tex_medieval.png", 11, 10},
    {"huts\\hut_tex_oriental.png", 6, 5},  {"huts\\hut_tex_sea.png", 12, 11},
};
constexpr int kBankThemes[] = {4, 5, 8, 2, 0, 6, 3, 7, 9};
constexpr int kBankBackdrops[] = {1, 4, 1, 5, 1, 4, 2, 1, 6};

void copyName(WideString& target, const char16_t* text) {
    if (!text) {
        target.assign(u"");
        return;
    }
    // The view is cut before the WideString is built, so an overlong text is never stored whole:
    // 40 characters in, the first 30 kept.
    std::u16string_view view(text, std::size_t(wideLength(text)));
    if (view.size() > std::size_t(kMaxNameLength))
        view = view.substr(0, std::size_t(kMaxNameLength));
    target = WideString(view);
}

} // namespace

void setLevelServices(const LevelServices& services) { installedServices = services; }
const LevelServices& levelServices() { return installedServices; }

void setDefaultLevelPreview(const PixelImage* image) { installedPreview = image; }
const PixelImage* defaultLevelPreview() { return installedPreview; }

// target must be a different image from source, because its pixels are released before the
// source's are read. A source without pixels or with a size of zero or less gives a 0 x 0 target,
// though the flags are still copied.
void copyPixelImage(PixelImage& target, const PixelImage& source) {
    target.width = source.width;
    target.height = source.height;
    target.flags = source.flags;
    target.pixels.reset();
    if (source.pixels && source.width > 0 && source.height > 0) {
        // Both factors are widened before multiplying, so the product is not computed in int.
        const std::size_t n = std::size_t(source.width) * std::size_t(source.height);
        target.pixels = std::make_unique<std::uint32_t[]>(n);
        std::memcpy(target.pixels.get(), source.pixels.get(), n * sizeof(std::uint32_t));
    } else {
        target.width = 0;
        target.height = 0;
    }
}

// Level lifecycle.

bool Level::hasPreview() const { return preview.pixels || !previewPng.empty(); }

PixelImage Level::previewImage() const {
    PixelImage image;
    if (preview.pixels) {
        copyPixelImage(image, preview);
    } else if (!previewPng.empty() &&
               !image.loadPngMemory(previewPng.data(), previewPng.size(), kMaxPreviewDimension)) {
        // Checked when read, so only memory running out gets here: no picture then.
        image = PixelImage();
    }
    return image;
}

void Level::setPreview(PixelImage image) {
    preview = std::move(image);
    // Without this, setting an empty image would let the old PNG bytes show through in
    // previewImage. clear alone keeps the buffer's capacity, hence the request to shrink it.
    previewPng.clear();
    previewPng.shrink_to_fit();
}

Level::Level() {
    if (installedPreview)
        copyPixelImage(preview, *installedPreview);
}

Level::~Level() { clear(); }

void Level::clear() {
    // Groups in a level never own their children (the element list does); make sure of it before
    // anything is deleted, so that no element is deleted twice.
    // Membership is undone first, so that deleting an element does not make its group recompute
    // its bounds.
    for (ElementGroup* group = groups; group; group = static_cast<ElementGroup*>(group->next)) {
        group->ownsChildren = false;
        for (LevelElement* child : group->children)
            child->parent = nullptr;
        group->children.clear();
        group->parent = nullptr;
    }
    while (elements) {
        // The successor is read before the delete, since the link lives inside the record being
        // freed. The three loops below do the same.
        LevelElement* next = elements->next;
        delete elements;
        elements = next;
    }
    while (groups) {
        ElementGroup* next = static_cast<ElementGroup*>(groups->next);
        delete groups;
        groups = next;
    }
    while (huts) {
        Hut* next = huts->next;
        delete huts;
        huts = next;
    }
    while (rails) {
        Rail* next = rails->next;
        delete rails;
        rails = next;
    }
    elementTail = nullptr;
    elementCount = 0;
    groupCount = 0;
    hutCount = 0;
    railCount = 0;
    brickTotal = 0;
    name.assign(u"");
}

std::unique_ptr<Level> Level::clone() const {
    std::unique_ptr<Level> copy(new Level());
    copy->name = name;
    if (theme < kThemeCount)
        copy->theme = theme;
    copy->backdrop = backdrop;
    // The constructor has already given the copy the default preview. This replaces it even when
    // the source holds no pixels, which matters because pixels take precedence over the PNG bytes
    // copied next.
    copyPixelImage(copy->preview, preview);
    copy->previewPng = previewPng;
    copy->loaded = loaded;
    copy->modified = modified;
    copy->id = id;
    copy->lastTime = lastTime;
    copy->previousTime = previousTime;
    copy->earlierTime = earlierTime;
    copy->meanTime = meanTime;

    // append, not insertByHeight, keeps the source's order exactly. The position-based mapping of
    // members, links and hut links below depends on the nth element of the copy matching the nth
    // of the source.
    for (const LevelElement* e = elements; e; e = e->next)
        copy->append(e->clone(false));
    for (const ElementGroup* g = groups; g; g = static_cast<const ElementGroup*>(g->next)) {
        std::unique_ptr<ElementGroup> group(new ElementGroup(32));
        group->setHeading(g->heading);
        group->extent = g->extent;
        group->position = g->position;
        copy->append(std::move(group));
    }
    // Membership by list position.
    ElementGroup* target = copy->groups;
    // Groups were appended in source order, so the two lists are walked in step. All groups exist
    // before any membership is set, which lets a group contain one that stands later in the list.
    for (const ElementGroup* g = groups; g && target;
         g = static_cast<const ElementGroup*>(g->next),
                            target = static_cast<ElementGroup*>(target->next)) {
        for (const LevelElement* child : g->children) {
            // A child that is not on the source's list has index -1, for which both lookups return
            // null, and it is skipped.
            LevelElement* counterpart = child->isGroup() ? copy->groupAt(groupIndex(child))
                                                         : copy->elementAt(elementIndex(child));
            if (counterpart && counterpart != target)
                target->toggleMember(counterpart, false);
        }
    }
    // Bounds are recomputed once every group has its members, replacing the extent and position
    // copied above as far as the members determine them.
    for (ElementGroup* g = copy->groups; g; g = static_cast<ElementGroup*>(g->next))
        g->updateBounds();
    // Links by position.
    for (LevelElement* e = copy->elements; e; e = e->next) {
        if (e->link == 0)
            continue;
        const LevelElement* s = elements;
        const LevelElement* t = copy->elements;
        // The copied link still holds a source id. With source ids 5 and 9 and copy ids 20 and 21,
        // a link to 9 is found at the second position and becomes 21.
        for (; s && t; s = s->next, t = t->next)
            if (s->id == e->link) {
                e->link = t->id;
                break;
            }
    }
    // Added in source order, so the hut positions held by Rail Targets mean the same huts in the
    // copy. Rails come last because their clone needs the copy's elements and groups in place.
    for (const Hut* h = huts; h; h = h->next)
        copy->addHut(h->clone());
    for (const Rail* r = rails; r; r = r->next)
        copy->addRail(r->clone(*this, *copy));
    return copy;
}

void Level::setName(const char16_t* text) { copyName(name, text); }

bool Level::setTheme(int value) {
    if (value < 0 || value >= kThemeCount)
        return false;
    theme = std::uint16_t(value);
    // The theme is stored first because the service reads it from the current level. Other levels
    // must not touch the shared hut model.
    if (gCurrentLevel == this)
        applyThemeHutTexture();
    return true;
}

bool Level::setBackdrop(int value) {
    backdrop = std::uint16_t(value);
    return true;
}

void Level::setModified(bool isModified, bool push) {
    // Set before the push, so the undo snapshot carries the new flag.
    modified = isModified;
    if (push && installedServices.pushUndo)
        installedServices.pushUndo(*this);
}

// Lists.

void Level::append(std::unique_ptr<LevelElement> owned) {
    if (!owned)
        return;
    LevelElement* element = owned.release();
    if (element->isGroup()) {
        element->next = nullptr;
        if (!groups) {
            groups = static_cast<ElementGroup*>(element);
        } else {
            // Groups have no tail pointer, so the end is found by walking. They count only in
            // groupCount, not in elementCount or brickTotal.
            LevelElement* last = groups;
            while (last->next)
                last = last->next;
            last->next = element;
        }
        ++groupCount;
        return;
    }
    element->next = nullptr;
    element->previous = elementTail;
    if (elementTail)
        elementTail->next = element;
    else
        elements = element;
    elementTail = element;
    ++elementCount;
    brickTotal += element->brickCount();
}

void Level::insertByHeight(std::unique_ptr<LevelElement> owned, bool own) {
    if (!owned)
        return;
    if (owned->isGroup()) {
        addGroup(std::unique_ptr<ElementGroup>(static_cast<ElementGroup*>(owned.release())), true,
                 own);
        return;
    }
    LevelElement* element = owned.release();
    LevelElement* at = elements;
    // Stops at the first element at or above the new height, so an equal one ends up behind the
    // newcomer. Inserting 1 into heights 0, 1, 2 places it directly after 0; when nothing stops
    // the walk, at is null and the element becomes the tail.
    while (at && at->position.y < element->position.y)
        at = at->next;
    element->next = at;
    element->previous = at ? at->previous : elementTail;
    if (element->previous)
        element->previous->next = element;
    else
        elements = element;
    if (at)
        at->previous = element;
    else
        elementTail = element;
    ++elementCount;
    brickTotal += element->brickCount();
}

std::unique_ptr<LevelElement> Level::removeElement(LevelElement* element, bool destroy) {
    if (!element)
        return nullptr;
    if (element->isGroup())
        return removeGroup(static_cast<ElementGroup*>(element), destroy, false);
    // An element that is not on this level's list is left untouched, even with destroy. Null was
    // handled above because elementIndex answers 0 for it, which would pass this test.
    if (elementIndex(element) < 0)
        return nullptr;
    if (element->previous)
        element->previous->next = element->next;
    else
        elements = element->next;
    if (element->next)
        element->next->previous = element->previous;
    else
        elementTail = element->previous;
    brickTotal -= element->brickCount();
    --elementCount;
    // Cleared so that an element handed back carries no pointers into this level's list.
    element->previous = nullptr;
    element->next = nullptr;
    if (!destroy)
        return std::unique_ptr<LevelElement>(element);
    // References are cleared while the element still exists, since its id and address are needed
    // to find them.
    for (LevelElement* e = elements; e; e = e->next)
        if (e->link == element->id)
            e->link = 0;
    for (Rail* rail = rails; rail; rail = rail->next)
        rail->detachElement(element);
    // A destroyed element must not stay in its group's child array.
    if (element->parent)
        element->parent->toggleMember(element, false);
    delete element;
    return nullptr;
}

void Level::addGroup(std::unique_ptr<ElementGroup> owned, bool insertChildren, bool own) {
    if (!owned)
        return;
    ElementGroup* group = owned.release();
    if (insertChildren) {
        // own reaches nested groups through the recursion in insertByHeight. Each nested group is
        // put at the front before its parent, so outer G holding H gives the order G, H.
        group->ownsChildren = own;
        const std::vector<LevelElement*> children = group->children;
        for (LevelElement* child : children)
            insertByHeight(std::unique_ptr<LevelElement>(child), own);
        // The level's lists own the children from here on.
        group->ownsChildren = false;
    }
    group->next = groups;
    groups = group;
    ++groupCount;
}

std::unique_ptr<ElementGroup> Level::removeGroup(ElementGroup* group, bool destroy,
                                                 bool keepChildren) {
    if (!group || groupIndex(group) < 0)
        return nullptr;
    // A copy is needed because destroying a child toggles it out of group->children, which would
    // upset a loop over that array.
    const std::vector<LevelElement*> children = group->children;
    if (keepChildren) {
        for (LevelElement* child : children)
            child->parent = nullptr;
        group->children.clear();
        group->ownsChildren = false;
    } else {
        for (LevelElement* child : children) {
            std::unique_ptr<LevelElement> removed = removeElement(child, destroy);
            // A child taken out without destroying stays the group's, which now owns it.
            if (removed) {
                removed.release();
                group->ownsChildren = true;
            }
        }
    }
    if (groups == group) {
        groups = static_cast<ElementGroup*>(group->next);
    } else {
        LevelElement* before = groups;
        // Needs no end check: groupIndex has already shown that the group is on the list, and it
        // is not the head.
        while (before->next != group)
            before = before->next;
        before->next = group->next;
    }
    --groupCount;
    group->next = nullptr;
    if (!destroy)
        return std::unique_ptr<ElementGroup>(group);
    // Emptied before the delete so that the group's destruction cannot reach children already
    // deleted or left to the level.
    group->children.clear();
    for (Rail* rail = rails; rail; rail = rail->next)
        rail->detachElement(group);
    if (group->parent)
        group->parent->toggleMember(group, false);
    delete group;
    return nullptr;
}

void Level::addHut(std::unique_ptr<Hut> owned) {
    if (!owned)
        return;
    Hut* hut = owned.release();
    // Appended at the end because Rail Targets store hut positions; inserting at the front would
    // shift every existing link by one.
    hut->next = nullptr;
    if (!huts) {
        huts = hut;
    } else {
        Hut* last = huts;
        while (last->next)
            last = last->next;
        last->next = hut;
    }
    ++hutCount;
}

std::unique_ptr<Hut> Level::removeHut(Hut* hut, bool destroy) {
    // The position is taken before unlinking, while it can still be found; the link update below
    // needs it. Null and foreign huts give -1 and stop here.
    const int p = hutIndex(hut);
    if (p < 1)
        return nullptr;
    if (huts == hut) {
        huts = hut->next;
    } else {
        Hut* before = huts;
        while (before->next != hut)
            before = before->next;
        before->next = hut->next;
    }
    hut->next = nullptr;
    --hutCount;
    std::unique_ptr<Hut> removed(hut);
    if (destroy)
        removed.reset();
    // Closes the gap in the numbering. Destroying hut 2 of 4 turns link 2 into 0, 3 into 2 and 4
    // into 3, while link 1 stays.
    for (LevelElement* e = elements; e; e = e->next) {
        if (e->type != kRailTargetType)
            continue;
        if (e->hutLink == p && destroy)
            e->hutLink = 0;
        else if (e->hutLink > p)
            --e->hutLink;
    }
    return removed;
}

void Level::addRail(std::unique_ptr<Rail> owned) {
    if (!owned)
        return;
    Rail* rail = owned.release();
    rail->next = nullptr;
    if (!rails) {
        rails = rail;
    } else {
        Rail* last = rails;
        while (last->next)
            last = last->next;
        last->next = rail;
    }
    ++railCount;
}

std::unique_ptr<Rail> Level::removeRail(Rail* rail, bool destroy) {
    if (!rail)
        return nullptr;
    // Walks the address of each next pointer, so removing the head needs no case of its own: link
    // then points at rails itself.
    Rail** link = &rails;
    while (*link && *link != rail)
        link = &(*link)->next;
    if (!*link)
        return nullptr;
    *link = rail->next;
    rail->next = nullptr;
    --railCount;
    std::unique_ptr<Rail> removed(rail);
    if (destroy)
        removed.reset();
    return removed;
}

// Lookups.

int Level::elementIndex(const LevelElement* element) const {
    if (!element)
        return 0;
    int n = 1;
    for (const LevelElement* e = elements; e; e = e->next, ++n)
        if (e == element)
            return n;
    return -1;
}

LevelElement* Level::elementAt(int n) const {
    if (n < 1)
        return nullptr;
    LevelElement* e = elements;
    // The decrement comes before the test, so n = 1 returns the head and n = 3 steps twice. A
    // position past the end runs out of elements and gives null. groupAt, hutAt and railAt count
    // the same way.
    while (e && --n > 0)
        e = e->next;
    return e;
}

LevelElement* Level::findElementById(std::uint32_t elementId) const {
    for (LevelElement* e = elements; e; e = e->next)
        if (e->id == elementId)
            return e;
    return nullptr;
}

int Level::groupIndex(const LevelElement* group) const {
    if (!group)
        return 0;
    int n = 1;
    for (const LevelElement* g = groups; g; g = g->next, ++n)
        if (g == group)
            return n;
    return -1;
}

ElementGroup* Level::groupAt(int n) const {
    if (n < 1)
        return nullptr;
    LevelElement* g = groups;
    while (g && --n > 0)
        g = g->next;
    return static_cast<ElementGroup*>(g);
}

int Level::hutIndex(const Hut* hut) const {
    int n = 1;
    for (const Hut* h = huts; h; h = h->next, ++n)
        if (h == hut)
            return n;
    return -1;
}

Hut* Level::hutAt(int n) const {
    if (n < 1)
        return nullptr;
    Hut* h = huts;
    while (h && --n > 0)
        h = h->next;
    return h;
}

Rail* Level::railAt(int n) const {
    if (n < 1)
        return nullptr;
    Rail* r = rails;
    while (r && --n > 0)
        r = r->next;
    return r;
}

// Runs in two passes: links become positions while the old ids are still in place, then the ids
// become those positions. Done the other way round, an old link could match a freshly assigned id.
// With ids 7 and 3 and a link to 3, the link becomes 2 and the ids 1 and 2.
void Level::renumberElements() {
    std::vector<LevelElement*>& byPosition = gIdRemapBuffer;
    byPosition.clear();
    for (LevelElement* e = elements; e; e = e->next)
        byPosition.push_back(e);
    for (LevelElement* e : byPosition) {
        if (e->link == 0)
            continue;
        std::uint32_t position = 0;
        for (std::size_t k = 0; k < byPosition.size(); ++k)
            if (byPosition[k]->id == e->link) {
                position = std::uint32_t(k + 1);
                break;
            }
        e->link = position;
    }
    for (std::size_t k = 0; k < byPosition.size(); ++k)
        byPosition[k]->id = std::uint32_t(k + 1);
    // Ids handed out from here on start above those just assigned.
    gNextElementId = std::uint32_t(byPosition.size() + 1);
}

// Current level and tables.

Level* currentLevel() { return gCurrentLevel; }

void setCurrentLevel(Level* level) {
    // Assigned before the texture call, because that service looks up the current level's theme.
    gCurrentLevel = level;
    if (level) {
        applyThemeHutTexture();
        level->renumberElements();
    } else {
        gNextElementId = 1;
    }
}

void applyThemeHutTexture() {
    if (installedServices.applyThemeHutTexture)
        installedServices.applyThemeHutTexture();
}

// Banks 0 to 7 read the table; 8 and any value outside get 9, which equals the table's last entry.
// bankBackdrop works alike with 6.
int bankTheme(int bank) { return (bank >= 0 && bank < 8) ? kBankThemes[bank] : 9; }
int bankBackdrop(int bank) { return (bank >= 0 && bank < 8) ? kBankBackdrops[bank] : 6; }
// The fallback 2 equals the skin in the row of kDefaultTheme, so an unknown theme is treated like
// theme 4. The same holds for themeDefaultUniform.
int themeDefaultSkin(int theme) {
    return (theme >= 0 && theme < kThemeCount) ? kThemes[theme].skin : 2;
}
int themeDefaultUniform(int theme) {
    return (theme >= 0 && theme < kThemeCount) ? kThemes[theme].uniform : 2;
}
const char* themeHutTexture(int theme) {
    return kThemes[(theme >= 0 && theme < kThemeCount) ? theme : kDefaultTheme].hutTexture;
}

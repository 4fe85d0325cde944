#pragma once

#include "core/PixelImage.h"
#include "core/String.h"
#include "level/Hut.h"
#include "level/LevelElement.h"
#include "level/MouseRay.h"
#include "level/Pool.h"
#include "level/Rail.h"

#include <cstdint>
#include <memory>
#include <vector>

class Stream;

// Level themes 0..9 (the world each belongs to; theme 1 belongs to none).
constexpr std::uint16_t kThemeCount = 10;
constexpr std::uint16_t kDefaultTheme = 4; // Sideshow
constexpr std::uint16_t kDefaultBackdrop = 1;
constexpr int kMaxNameLength = 30;

// One playable arrangement of the play field: its element list (kept in ascending order of
// bottom height), its element groups (nested ones too), its huts and rails, with a name, a
// theme, a backdrop and a preview image. The level owns every record on its four lists.
//
// Records come from per-type free lists.
class Level {
    TW_POOLED_RECORD(Level)

public:
    // Theme 4, backdrop 1, no elements, an empty name, and a copy of the default preview.
    Level();
    // Deletes every element, group, hut and rail.
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Deletes every element, group, hut and rail and empties the name; theme, backdrop, id,
    // times and preview stay.
    void clear();
    // A deep copy: elements get new ids; group membership, links, hut links and rail cars are
    // mapped by list position.
    std::unique_ptr<Level> clone() const;

    // Copies at most 30 characters; null gives an empty name.
    void setName(const char16_t* text);
    // 0..9 sets the theme (and, on the current level, puts the theme's hut texture on the hut
    // model) and returns true; any other value returns false and changes nothing.
    bool setTheme(int theme);
    bool setBackdrop(int value);
    // Sets modified; with push the level also goes to the undo history.
    void setModified(bool isModified, bool push);

    // Lists. An element or group given to the level is owned by it; one removed without destroy
    // is handed back to the caller.
    //
    // A group goes to the end of the group list; an element to the tail of the element list,
    // adding its bricks to the total.
    void append(std::unique_ptr<LevelElement> element);
    // A group goes to addGroup(group, true, own); an element goes in front of the first element
    // whose bottom is at or above its own.
    void insertByHeight(std::unique_ptr<LevelElement> element, bool own);
    // Unlinks an element (or a group, through removeGroup(group, destroy, false)). With destroy
    // every link naming it is cleared, every rail car lets go of it, it leaves its parent group
    // and is deleted, and null is returned; without, it is returned to the caller.
    std::unique_ptr<LevelElement> removeElement(LevelElement* element, bool destroy);
    // With insertChildren each child goes to insertByHeight first; then the group goes to the
    // front of the group list.
    void addGroup(std::unique_ptr<ElementGroup> group, bool insertChildren, bool own);
    // With keepChildren the children stay in the level without a parent; otherwise each child
    // goes to removeElement(child, destroy). Then the group is unlinked; with destroy every rail
    // lets go of it and it is deleted (null returned), otherwise it is returned.
    std::unique_ptr<ElementGroup> removeGroup(ElementGroup* group, bool destroy, bool keepChildren);
    void addHut(std::unique_ptr<Hut> hut);
    // Unlinks the hut at 1-based position p; Rail Targets linked to p lose the link when
    // destroying, and links above p move down by one.
    std::unique_ptr<Hut> removeHut(Hut* hut, bool destroy);
    void addRail(std::unique_ptr<Rail> rail);
    std::unique_ptr<Rail> removeRail(Rail* rail, bool destroy);

    // Lookups, 1-based.
    int elementIndex(const LevelElement* element) const; // 0 for null, -1 when absent
    LevelElement* elementAt(int n) const;                // null outside
    LevelElement* findElementById(std::uint32_t elementId) const;
    int groupIndex(const LevelElement* group) const; // 0 for null, -1 when absent
    ElementGroup* groupAt(int n) const;
    int hutIndex(const Hut* hut) const; // -1 when absent
    Hut* hutAt(int n) const;
    Rail* railAt(int n) const;

    // Editing (LevelEditing.cpp).
    //
    // The element whose box (from position.y + rowBase to the top) the segment from start to
    // start + 100 x direction crosses first; null when none. A segment that starts inside a box
    // picks it where it leaves.
    LevelElement* pickElementOnRay(const Vec3& start, const Vec3& direction) const;
    // The hut with a pickable path point nearest the ray; null when none.
    Hut* pickHut(const MouseRay& ray) const;
    // The rail with a pickable path point or, failing that, a pickable car nearest the ray.
    Rail* pickRail(const MouseRay& ray) const;
    // Re-sorts the element list by bottom height (bubble passes): a floating element may stay in
    // front of a lower one that it is less than its own height above; equal bottoms go by x,
    // then by z descending.
    void sortByHeight();

    // Gives the elements the ids 1..n in list order, rewrites their links to match (a link to no
    // element becomes 0), and sets gNextElementId to n + 1.
    void renumberElements();

    // Chunk 0x2000. write throws IOException, for a body over 65535 bytes without the preview
    // too; a level without a preview is written without the chunk, and so is a preview that
    // does not fit. read returns false on any damage, with the level emptied, and for a level
    // whose body write could not hold: every level read can be written again.
    void write(Stream& stream) const;
    bool read(Stream& stream);

    std::uint16_t theme = kDefaultTheme;
    std::uint16_t backdrop = kDefaultBackdrop; // 0..15
    std::uint16_t elementCount = 0;
    std::int16_t hutCount = 0;
    std::int16_t railCount = 0;
    Rail* rails = nullptr;
    Hut* huts = nullptr;
    LevelElement* elements = nullptr;
    LevelElement* elementTail = nullptr;
    std::int16_t groupCount = 0;
    ElementGroup* groups = nullptr;
    WideString name;
    bool modified = false;
    long brickTotal = 0;
    // The content fingerprint of the level's bytes plus its slot, computed when read; 0 for a
    // level that was never read. It keys the level's best time and score.
    std::uint32_t id = 0;
    std::uint32_t lastTime = 0;
    std::uint32_t previousTime = 0;
    std::uint32_t earlierTime = 0;
    std::uint32_t meanTime = 0;
    // The preview picture. One given as pixels (a new level's copy of the default, a captured
    // thumbnail) is held in preview; one read from a file is kept as its PNG bytes in previewPng,
    // checked when read and decoded only when asked for, so that a loaded set costs its
    // compressed pictures. Pixels in preview take precedence over previewPng.
    PixelImage preview;
    std::vector<std::uint8_t> previewPng;
    bool loaded = false; // read from a file or made as a new level; not a placeholder

    // Whether the level has a preview (pixels or PNG bytes).
    bool hasPreview() const;
    // The preview's pixels: a copy of preview's, else previewPng decoded; an empty image
    // (width 0, no pixels) without a preview.
    PixelImage previewImage() const;
    // Makes image the preview, dropping any PNG bytes.
    void setPreview(PixelImage image);

private:
    void readBody(Stream& body);
    // Turns the parent and child numbers stored in the file into group membership, keeping only
    // what agrees on both sides; throws IOException for a group that is its own ancestor.
    void resolveGroupChildren(const std::vector<std::uint16_t>& elementParents,
                              const std::vector<std::uint16_t>& groupParents,
                              const std::vector<std::vector<std::uint16_t>>& groupChildren);
};

// Services that the level model needs from higher layers: the editor's undo history installs
// pushUndo at start, the play build applyThemeHutTexture while a level is played. Each may be
// null (tools, tests): the call is then skipped.
struct LevelServices {
    // Stores a copy of the level as the newest undo snapshot.
    void (*pushUndo)(Level& level) = nullptr;
    // Puts the hut texture of the current level's theme (or the current player's world) on the
    // shared hut model.
    void (*applyThemeHutTexture)() = nullptr;
};
void setLevelServices(const LevelServices& services);
const LevelServices& levelServices();

// The picture a new level starts with and a set shows after a read (the UI's default preview);
// installed by the loader. Null (the start) means an empty image.
void setDefaultLevelPreview(const PixelImage* image);
const PixelImage* defaultLevelPreview();
// A deep copy of an image's pixels.
void copyPixelImage(PixelImage& target, const PixelImage& source);

// The level being played or edited, or null.
extern Level* gCurrentLevel;
// Scratch space of renumberElements and of the play-field builder: element pointers by list
// position. It grows to what a level needs and is never shrunk while the program runs.
extern std::vector<LevelElement*> gIdRemapBuffer;
Level* currentLevel();
// Makes a level current: its theme's hut texture goes on the hut model and its elements are
// renumbered. Null makes gNextElementId 1 again.
void setCurrentLevel(Level* level);
void applyThemeHutTexture();

// Tables by theme and by world bank (0 Sideshow, 1 Western, 2 Oriental, 3 Space, 4 Dino,
// 5 Egypt, 6 Ghost, 7 Medieval, 8 Sea).
int bankTheme(int bank);
int bankBackdrop(int bank);
int themeDefaultSkin(int theme);
int themeDefaultUniform(int theme);
// The hut texture of a theme ("huts\hut_tex_sideshow.png" for any value outside 0..9).
const char* themeHutTexture(int theme);

#pragma once

#include <cstdint>
#include <memory>

#include "platform/Renderer.h"

class UiContext;

// Class ids of the UI element family. Code that acts on one class (an action that sets an image,
// an animation key that sets a scale) checks `UiElement::typeId` against these, never the
// virtual table. UiStatePanel shares id 0 with the plain element.
enum UiTypeId : std::int32_t {
    kUiTypeElement = 0,
    kUiTypeColorRect = 1,
    kUiTypeLabel = 3,
    kUiTypeWaveLabel = 5,
    kUiTypeScaleGroup = 6,
    kUiTypeShape = 7,
    kUiTypeTextEntry = 8,
    kUiTypeImage = 10,
    kUiTypeRecordList = 11,
    kUiTypeCounter = 0x2000,
    kUiTypeButton = 0x2001,
    kUiTypeTooltipButton = 0x2003,
    kUiTypeScrollBar = 0x2004,
    kUiTypeSlider = 0x2006,
    kUiTypeLevelGridPanel = 0x3000,
    kUiTypeLevelFilePanel = 0x3003,
    kUiTypeBlockEditorPanel = 0x3006,
    kUiTypeShapePalettePanel = 0x3008,
    kUiTypeTexturePalettePanel = 0x3009,
    kUiTypeProfilePanel = 0x300a,
    kUiTypeSwingingImage = 0x300b,
    kUiTypeWorldSelectPanel = 0x300c,
    kUiTypeHighScorePanel = 0x300d,
    kUiTypeUnlockPanel = 0x300e,
    kUiTypeResultsPanel = 0x300f,
    kUiTypeTextScrollPanel = 0x3010,
    kUiTypeHelpPanel = 0x3011,
    kUiTypeHelpModelView = 0x3012,
    kUiTypeOptionGroup = 0x3080,
    kUiTypeOptionItem = 0x3081,
};

// Bits of `UiElement::flags`.
enum UiElementFlags : std::uint32_t {
    kUiVisible = 1,         // drawn (and, with kUiEnabled, hit)
    kUiEnabled = 2,         // can be hit
    kUiNotifyOnRemoval = 4, // removing it from its parent resets it
};

// Command ids below this run the UI action list of that number; ids from here up go to the
// current command handler.
constexpr int kUiFirstHandlerCommand = 0x7000;
// Milliseconds of the pressed look after a click.
constexpr int kUiClickTimerMs = 250;
// The opaque value of `UiElement::alpha` and `gUiAlpha`.
constexpr int kUiOpaque = 256;

// The base of every 2D element, widget and menu panel. Elements form a tree: a parent owns its
// children (deleting it deletes them), which are kept in drawing order (the last is drawn last
// and hit first). Positions are screen pixels; x, y are relative to the parent's top-left corner.
// Main thread only.
//
// Updates, callbacks and actions may attach and detach elements anywhere in the tree while it is
// walked, but must not delete an element of the tree being updated; a screen deletes what it
// took out after the UI update.
class UiElement {
public:
    // x, y, w, h in pixels. No clip rect, no links, command -1 (one-shot), visible and enabled,
    // name id 0, click timer 0, alpha 256, absolute position (0, 0) until the first update.
    UiElement(float rectX, float rectY, float rectW, float rectH);

    // The class's UiTypeId (0 for the base).
    virtual std::int32_t typeId() const { return kUiTypeElement; }
    // Frees the clip rect and deletes every child. An element that still has a parent first
    // unlinks itself from it, and gives up the mouse capture when it holds it, so nothing keeps
    // pointing at it.
    virtual ~UiElement();
    // A deep copy owned by the caller, or null for classes that cannot be copied. The base
    // copies the rect, the clip rect, the command id and the flags (not the name id, sticky flag,
    // click timer or alpha) and clones every child in order; children whose clone is null are
    // left out.
    virtual UiElement* clone() const;
    // Drops transient state: the base resets every child.
    virtual void reset();
    // One step of elapsedMs milliseconds: click timer, the root's mouse test, absolute
    // position, then the children (see UiElement.cpp). Overrides call this first.
    virtual void update(int elapsedMs);
    // Draws the element's own content at absX, absY; empty in the base.
    virtual void drawSelf(Renderer* renderer);
    // Draws the element and its subtree: nothing when hidden; otherwise with gUiAlpha scaled by
    // alpha and, with a clip rect, drawing clipped to it (screen-clamped, replacing the outer
    // clip rect), drawSelf then every child in order; alpha and clip are restored after.
    virtual void render(Renderer* renderer);

    UiElement(const UiElement&) = delete;
    UiElement& operator=(const UiElement&) = delete;

    // Tree. The child must be an element that is not null and not this element or one of its
    // ancestors; every operation refuses (false) anything else.
    //
    // Appends child (drawn last, hit first) and makes this its parent. A child of this element is
    // first removed (with the removal's reset) and appended again; a child of another parent is
    // refused.
    bool addChild(UiElement* child);
    // Prepends child; true without change when it is already a child of this element; false for
    // a child of another parent.
    bool insertChildFirst(UiElement* child);
    // Unlinks child (parent and sibling link cleared; the caller owns it from then on) and resets
    // it when it has kUiNotifyOnRemoval; false when it is not a child of this element.
    bool removeChild(UiElement* child);
    // Sets or clears kUiNotifyOnRemoval on this element and every ancestor it has now.
    void setNotifyOnRemoval(bool on);
    // This element or the first descendant (depth first, an element before its children) with
    // that name id; null when none.
    UiElement* findChild(std::int16_t id);
    // Sets or clears kUiEnabled on this element and all its descendants.
    void setEnabled(bool on);
    // Command id -1 and sticky 0 on this element and all its descendants.
    void clearCommands();
    // Number of elements below this one.
    int countDescendants() const;
    // True when element is this one or one of its ancestors.
    bool isSelfOrDescendantOf(const UiElement* element) const;

    UiElement* parent() const { return m_parent; }
    UiElement* firstChild() const { return m_firstChild; }
    UiElement* nextSibling() const { return m_nextSibling; }

    // Hit tests. The point is in the coordinates of this element's parent (screen coordinates at
    // a root). An element that is not both visible and enabled is skipped with its subtree.
    // Containment is half-open: x <= px < x + w, y <= py < y + h. Children are tried first to
    // last and the last one that hits wins, matching the drawing order.
    //
    // The deepest element under the point that has a command id >= 0 (children tested with the
    // point made relative to this element and truncated to whole pixels); null when none.
    UiElement* hitTestCommand(int px, int py);
    // The deepest element under the point, whatever its command.
    UiElement* hitTest(int px, int py);
    // As hitTest, with the relative point kept in floats.
    UiElement* hitTestF(float px, float py);
    // Children are tested even where the point lies outside this element; otherwise this element
    // when it contains the point, else null.
    UiElement* hitTestDeep(float px, float py);
    bool contains(float px, float py) const;

    // Sends the click at (px, py) to the element found by hitTestCommand: a one-shot command is
    // cleared first, the click timer set to kUiClickTimerMs, and the command id goes to
    // context.runActionList (below kUiFirstHandlerCommand) or context.sendCommand. Returns the
    // command id sent, or -1 when no element with a command is under the point.
    int dispatchClick(int px, int py, UiContext& context);

    // Fields, readable and writable by the element classes, actions, animations and panels.
    float x;
    float y;
    float w;
    float h;
    float absX = 0.0f; // absolute top-left corner, recomputed by every update
    float absY = 0.0f;
    std::unique_ptr<RectF> clipRect;               // relative to absX, absY; null: not clipped
    std::int16_t commandId = -1;                   // sent when clicked; -1 none
    std::int16_t sticky = 0;                       // 0: the click that sends the command clears it
    std::uint32_t flags = kUiVisible | kUiEnabled; // UiElementFlags
    std::int16_t nameId = 0;        // from the UI definition, not unique; 0 for code-made
    std::int16_t clickTimer = 0;    // ms left of the pressed look
    std::int32_t alpha = kUiOpaque; // 0..256, multiplied into gUiAlpha while rendering

protected:
    // For the clone of a derived class: copies this element's clip rect, command id and flags
    // into copy and appends clones of every child (children without a clone are left out).
    void copyBaseInto(UiElement& copy) const;
    // The clip step of render: with a clip rect, saves the renderer's clip rect into saved, clips
    // to the rect (relative to absX, absY, clamped to the screen as render does) and returns
    // true; without one returns false and changes nothing. popClip puts saved back.
    bool pushClip(Renderer* renderer, ClipRect& saved) const;
    void popClip(Renderer* renderer, const ClipRect& saved) const;

private:
    friend void stopUiRoot();

    // Links child in at the end or the front; both checked by the callers.
    void linkLast(UiElement* child);
    void linkFirst(UiElement* child);
    // Unlinks child from the list; false when it is not in it.
    bool unlink(UiElement* child);
    // Whether child may be linked below this element at all (not null, no cycle).
    bool acceptable(const UiElement* child) const;
    // hitTestCommand when needsCommand, else hitTest: the two differ only in whether an element
    // without a command can be the answer.
    UiElement* hitTestWhole(int px, int py, bool needsCommand);

    UiElement* m_parent = nullptr;     // null for a root or a detached element
    UiElement* m_firstChild = nullptr; // owned, with the whole list
    UiElement* m_nextSibling = nullptr;
};

// The UI globals (main thread only). gUiHasMouse, the flag that the UI took the mouse during this
// batch of steps, belongs to the game loop (platform/GameLoop.h).
//
// The root element: full-screen with a clip rect covering the screen; null outside
// startUiRoot / stopUiRoot.
extern UiElement* gUiRoot;
// The alpha in effect while rendering, 0..256; 256 outside rendering.
extern int gUiAlpha;
// The element holding the mouse capture, or null. Not owned.
extern UiElement* gUiMouseCapture;

// Gives element the mouse capture and returns the previous holder.
UiElement* captureUiMouse(UiElement* element);
// Ends the capture and clears the input state's pressed and released button edges.
void releaseUiMouse();

// The mouse pass-through set: command ids whose elements do not take the mouse (gUiHasMouse)
// when it is over them. Filled once by the game after loading.
bool isMousePassThroughId(int id);
// Adds id; an id already in the set is not added twice.
void addMousePassThroughId(int id);

// gUiAlpha = 256 and an empty pass-through set.
void resetUiGlobals();

// The UI side of the game loop's start and stop. startUiRoot: resetUiGlobals, then gUiRoot = a
// new element (0, 0, width, height) with a clip rect of the same size. stopUiRoot: unlinks the
// root's children (they belong to whoever attached them: the UI resources or the game's panels,
// which delete them), deletes the root, ends any mouse capture and frees the pass-through set.
// Both are safe to call more than once.
void startUiRoot(int width, int height);
void stopUiRoot();

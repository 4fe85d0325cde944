#pragma once

#include <cstdint>
#include <functional>

#include "assets/ui/UiIds.h"
#include "platform/Renderer.h"
#include "ui/UiElement.h"

class Texture;

// Widgets: elements with their own mouse behaviour, made by the game's code and usually placed on
// elements of the UI definition. Their fixed images, rects, fonts and template trees are entries
// of gUiResources (the indexes below). None can be cloned (clone gives null) except the slider.
// Main thread only. Callbacks run inside the UI update: they may attach and detach elements but
// must not delete any element of the tree being updated.

// Fixed entries of the UI definition that the widgets draw with; the numbers are the sources'
// (assets/ui), through their ids header.
constexpr int kUiCounterFont = uiid::font::kHighlight; // counter numbers
constexpr int kUiVerticalScrollTemplate = uiid::tree::kVerticalScrollBar;
constexpr int kUiHorizontalScrollTemplate = uiid::tree::kHorizontalScrollBar;
constexpr int kUiSliderImage = uiid::image::kSliderStrip;
constexpr int kUiSliderFilledRect = uiid::rect::kSliderFilled;
constexpr int kUiSliderRestRect = uiid::rect::kSliderEmpty;
constexpr int kUiLifeIconImage = uiid::image::kCounterIcon;
constexpr int kUiLifeIconRect = uiid::rect::kCounterIcon;
// Its first character separates digit groups.
constexpr int kUiThousandsSeparatorText = uiid::text::kThousandsSeparator;
// A slider whose parent has this name id sets the effects volume as it moves.
constexpr int kUiSfxVolumeSliderParent = uiid::element::kEffectsVolumeRow;

// What the widgets need from the layers above them (sound, the game). The menus' build installs
// the game's (shell/BuildAfterLoading_menus.cpp) and takes them away with the menus; tests
// install their own. A null hook means no sound, no volume change, the game never holds the
// mouse, numbers formatted by formatUiThousands.
struct UiWidgetHooks {
    void (*playClick)() = nullptr;              // the click sound
    void (*setSfxVolume)(int volume) = nullptr; // effects volume 0..255, applied at once
    bool (*gameHoldsMouse)() = nullptr;         // the game recentres the mouse (steering)
    // Writes value in decimal with digit-group separators into out (room for
    // kUiNumberTextSize characters, zero-terminated).
    void (*formatThousands)(char16_t* out, int value) = nullptr;
};
constexpr int kUiNumberTextSize = 32;

// Replaces the installed hooks (a copy is kept).
void setUiWidgetHooks(const UiWidgetHooks& hooks);
const UiWidgetHooks& uiWidgetHooks();
// value in decimal, groups of three digits separated by the first character of UI text 123 of
// gUiResources (no separator without it), a leading '-' for negative values, zero-terminated in
// out (kUiNumberTextSize characters).
void formatUiThousands(char16_t* out, int value);

// A button drawn from one of three image regions (normal, toggled, hover), acting on a left or
// right press on itself.
class UiButton : public UiElement {
public:
    // Called with the button's user value.
    using Callback = std::function<void(int userValue)>;

    // No images, rects zero, user value -1, toggles on click, untoggled.
    UiButton(float rectX, float rectY, float rectW, float rectH);

    std::int32_t typeId() const override { return kUiTypeButton; }
    UiElement* clone() const override { return nullptr; }
    // The base update; then, when the left or right button was pressed this step and the element
    // found by hitTestDeep from the UI root at the mouse is this button: a left press is consumed,
    // toggles the button (togglesOnClick) and calls onLeftClick; a right press is consumed and
    // calls onRightClick.
    void update(int elapsedMs) override;
    // Enabled: the toggled image, else the hover image while the mouse is over the button (or
    // inside it), else the normal one, in white (the UI alpha is not applied); disabled: the
    // normal image in grey 0xFF808080. A region smaller than the button is drawn at its own size,
    // centred on that axis; otherwise it fills the button. Nothing without an image.
    void drawSelf(Renderer* renderer) override;

    Texture* normalImage = nullptr; // borrowed
    Texture* toggledImage = nullptr;
    Texture* hoverImage = nullptr;
    RectF normalRect; // source regions in texels
    RectF toggledRect;
    RectF hoverRect;
    std::int32_t userValue = -1;
    bool togglesOnClick = true;
    bool toggled = false;
    Callback onLeftClick;
    Callback onRightClick;

protected:
    // Whether the element under the mouse (hitTestDeep from the root) is this button or inside it.
    bool mouseOver() const;
};

// A button that shows a popup element while the mouse is over the button or the popup. It has no
// click callbacks (only its command id). It owns the popup: detached while hidden, a child of the
// UI root (on top of everything) while shown. Removing the button or any ancestor from its parent
// resets it, which hides the popup.
class UiTooltipButton : public UiButton {
public:
    // A button with the notify-on-removal flag set.
    UiTooltipButton(float rectX, float rectY, float rectW, float rectH);
    // Detaches and deletes the popup.
    ~UiTooltipButton() override;

    std::int32_t typeId() const override { return kUiTypeTooltipButton; }
    // Takes element (owned from now on; detached from any parent), shown offset (dx, dy) pixels
    // from the button's top-left corner. An earlier popup is deleted; null leaves none.
    void setPopup(UiElement* element, float dx, float dy);
    UiElement* popup() const { return m_popup; }
    // Resets the children and detaches the popup.
    void reset() override;
    // The base update; nothing more while an element holds the mouse capture. Esc waiting in the
    // key queue (peeked, left there) hides the popup. Otherwise, once the mouse has moved: when
    // the element under it (hitTest from the root) is the button, the popup or inside either,
    // the popup is placed at the offset, appended to the UI root (or, when it is there already
    // with other children above it, moved to the end: on top again), made visible and updated once
    // with 0 ms (so its positions are current), and the notify-on-removal flag is set again on
    // the button and its ancestors of that moment; else it is hidden.
    void update(int elapsedMs) override;

    float popupOffsetX = 0.0f;
    float popupOffsetY = 0.0f;
    std::int32_t lastMouseX = -1;
    std::int32_t lastMouseY = -1;

private:
    void hidePopup();

    UiElement* m_popup = nullptr; // owned
};

// Modes of UiCounter.
enum UiCounterMode : std::int32_t {
    kUiCounterNumber = 0, // the target as a number with separators, in font 1
    kUiCounterIcons = 1,  // a row of life icons (UI image 26, region UI rect 172)
};

// An animated number or row of icons covering its host element. It draws even while hidden,
// being drawn only through its host.
class UiCounter : public UiElement {
public:
    // Covers host (rect 0, 0, host w, host h) and is appended to it (host must not be null);
    // number mode, shown and target 0.
    UiCounter(UiElement* host, int ownerValue);

    std::int32_t typeId() const override { return kUiTypeCounter; }
    UiElement* clone() const override { return nullptr; }
    // The shown value moves toward value.
    void setTarget(int value) { target = value; }
    // Target and shown at once.
    void setValue(int value);
    // The base update; shown moves toward the target by elapsed x 0.001 x rate (2 per second in
    // icon mode, 2000 in number mode), stopping exactly at the target.
    void update(int elapsedMs) override;
    // Number mode: the target with separators ("0" below 1), centred in the rect in font 1, white
    // with the UI alpha. Icon mode: shown (truncated) icons with a 4 px gap; iconScale < 1 from
    // the left edge, scaled; otherwise from the right edge at full size, with the fraction of
    // shown as one more icon grown about its slot's centre. Icons are white with the UI alpha
    // (at most 255).
    void render(Renderer* renderer) override;

    std::int32_t ownerValue = 0; // kept for the owner
    std::int32_t mode = kUiCounterNumber;
    float shown = 0.0f;
    std::int32_t target = 0;
    float iconScale = 1.0f;
};

// A scroll bar made from a template tree: an up (left) arrow, a down (right) arrow and a track
// whose first child is the thumb, made of a first cap, a middle and a last cap. Positions count
// items: 0..maxPosition, visibleCount items shown at a time.
class UiScrollBar : public UiElement {
public:
    // Rect (0, 0, width, height). Appends a clone of templateTree, or without one of UI element
    // tree 1 (vertical) or 2 (horizontal), and takes its parts from it. A template of the wrong
    // shape (or none) gives an inert bar: no parts, nothing to drag, setRange and layout do
    // nothing.
    UiScrollBar(bool isVertical, float width, float height, const UiElement* templateTree);

    std::int32_t typeId() const override { return kUiTypeScrollBar; }
    UiElement* clone() const override { return nullptr; }
    // visibleCount = visible, maxPosition = max(0, total - visible), the position kept within
    // 0..maxPosition; pixelsPerItem = the usable track length (vertical: the track's height;
    // horizontal: its width less both caps) divided by total, or the whole length when nothing
    // scrolls; then layout.
    void setRange(int total, int visible);
    // Sizes and places the thumb for the position (filling the track when nothing scrolls) and
    // enables the thumb and arrows only when the bar can scroll.
    void layout();
    // The base update; then, unless another element holds the capture: while the left button is
    // held, dragging the thumb (with the capture) follows the mouse; a press on the thumb takes
    // the capture, on the track jumps there and takes it, on an arrow steps by one, each with the
    // click sound. The capture is released when the button is up.
    void update(int elapsedMs) override;
    // Whether the template had the parts of a scroll bar.
    bool usable() const { return thumb != nullptr; }

    std::int32_t position = 0;
    std::int32_t maxPosition = 0;
    std::int32_t visibleCount = 1;
    std::int32_t trackLength = 0;
    float pixelsPerItem = 0.0f;
    UiElement* upArrow = nullptr; // parts of the cloned template (owned through it)
    UiElement* downArrow = nullptr;
    UiElement* thumb = nullptr;
    UiElement* track = nullptr;
    bool vertical = true;

private:
    // The position for the mouse along the track, thumb centred on it, clamped.
    void followMouse();
    void click();
};

class UiOptionItem;

// A set of option items (elements covering their hosts anywhere in the tree) of which at most
// one is selected. Hover selects, or with clickToSelect a press selects and hover only lights up.
// Every change of an item's look goes to onChange with the item's host and 1 (lit) or 0.
class UiOptionGroup : public UiElement {
public:
    using Callback = std::function<void(UiElement* host, int state)>;

    // A zero-size element appended to parent (not null); sets the notify-on-removal flag on
    // itself and its ancestors.
    UiOptionGroup(UiElement* parentElement, Callback changed, int value);
    // The items stay with their hosts and forget the group.
    ~UiOptionGroup() override;

    std::int32_t typeId() const override { return kUiTypeOptionGroup; }
    UiElement* clone() const override { return nullptr; }
    // Appends item to the list, makes this its group, calls onChange (its host, 0).
    void addItem(UiOptionItem* item);
    // Takes item out of the list (no callback); the hover and selection forget it.
    void removeItem(UiOptionItem* item);
    // Clears the hover; unselects another selected item (onChange 0); then selects item (when not
    // null) with onChange (host, 1), also when it was selected already.
    void select(UiOptionItem* item);
    // Selects item n and returns true; out of range unselects the current item and returns false.
    bool selectIndex(int n);
    // Index of the selected item, -1 when none.
    int selectedIndex() const;
    // Clears the hover, unselects the selected item (onChange 0) and resets the children.
    void reset() override;
    // Replaces the base update. Nothing while an element holds the capture or the game holds the
    // mouse. When the element under the mouse (hitTestCommand from the root) is the parent or
    // inside it, the item under the mouse is the first one containing it whose host is visible
    // and enabled. Without clickToSelect hovering an item selects it and leaving every item
    // unselects; with clickToSelect holding the left button selects, and hovering lights the item
    // (onChange 1) and unlights the previous one unless it is selected.
    void update(int elapsedMs) override;

    int itemCount() const { return m_itemCount; }
    UiOptionItem* item(int n) const;
    UiOptionItem* firstItem() const { return m_firstItem; }
    UiOptionItem* selectedItem() const { return m_selectedItem; }
    UiOptionItem* hoverItem() const { return m_hoverItem; }

    Callback onChange;
    std::int32_t userValue = 0;
    bool clickToSelect = false;

private:
    void unselectCurrent();
    void notify(UiOptionItem* item, int state);

    std::int32_t m_itemCount = 0;
    UiOptionItem* m_hoverItem = nullptr;
    UiOptionItem* m_firstItem = nullptr;
    UiOptionItem* m_selectedItem = nullptr;
};

// One option of an option group, covering its host element.
class UiOptionItem : public UiElement {
public:
    // Covers host (rect 0, 0, host w, host h), is appended to it and added to group (neither
    // null).
    UiOptionItem(UiElement* host, UiOptionGroup* optionGroup, int itemValue);
    // Leaves its group first.
    ~UiOptionItem() override;

    std::int32_t typeId() const override { return kUiTypeOptionItem; }
    UiElement* clone() const override { return nullptr; }
    // Whether the screen point lies inside the item's absolute rect.
    bool containsPoint(int px, int py) const;
    // The element the item covers (its parent).
    UiElement* host() const { return parent(); }

    UiOptionItem* previous = nullptr; // items of the same group
    UiOptionItem* next = nullptr;
    bool selected = false;
    UiOptionGroup* group = nullptr;
    std::int32_t value = 0;
};

// A horizontal slider 0..255 for volumes and the bat speed, drawn from UI image 24: the filled
// part from UI rect 157, the rest from UI rect 158.
class UiSlider : public UiElement {
public:
    static constexpr int kMaxValue = 255;

    // Value 255.
    UiSlider(float rectX, float rectY, float rectW, float rectH);

    std::int32_t typeId() const override { return kUiTypeSlider; }
    // A new slider with the rect and value.
    UiElement* clone() const override;
    // The base update; then, enabled only: the mouse over it takes the mouse (gUiHasMouse); a
    // left press on it takes the capture with the click sound; while held with the capture the
    // value follows the mouse, (x - absX clamped to 0..w) / w x 255 truncated; released, the
    // capture ends. Under a parent of name id 1419 the effects volume follows the value at once,
    // each change with a click.
    void update(int elapsedMs) override;
    // Replaces the base render: the filled part value / 255 of rect 157's width, the rest from
    // rect 158, in white with the UI alpha (at most 255); disabled draws as value 0. Nothing
    // while hidden.
    void render(Renderer* renderer) override;

    std::int32_t value = kMaxValue;

private:
    bool mouseInside() const;
    bool isSfxVolume() const;
};

#pragma once

#include <cstdint>
#include <vector>

#include "platform/Renderer.h"
#include "ui/UiElement.h"

class Texture;

// The display classes besides the labels (ui/UiLabel.h). Colours are 0xAARRGGBB; the UI alpha is
// multiplied into the alpha byte when drawn. Textures and rects are borrowed (from the UI
// resources, as a rule).

// Bits of `UiImage::imageFlags`.
enum UiImageFlags : std::uint16_t {
    kUiImageTiled = 1, // repeat the texture's image at its own size instead of stretching
};

// A region of a texture, stretched over the element's rect or tiled.
class UiImage : public UiElement {
public:
    // White, flags 0. texture may be null (nothing drawn).
    UiImage(float rectX, float rectY, float rectW, float rectH, Texture* imageTexture,
            const RectF& source);

    std::int32_t typeId() const override { return kUiTypeImage; }
    UiElement* clone() const override;
    // The source rect of the texture (or, while a state panel's override matches this texture,
    // the replacement image with its rect) over the element's rect; disabled halves red, green
    // and blue. Tiled: tiles of the image's size from the source rect's top-left corner, the last
    // column and row cut to the rest of the rect, only those on the 2D surface; nothing for an
    // image of size 0. When the surface would take more than kMaxTiles tiles, the image (from the
    // source rect's corner, at its own size) is stretched over the rect in one sprite instead.
    void drawSelf(Renderer* renderer) override;

    // The most tiles one tiled image draws (800 x 600 pixels in tiles of 8 x 4 pixels).
    static constexpr int kMaxTiles = 15000;

    Texture* texture = nullptr;
    std::uint16_t imageFlags = 0; // UiImageFlags
    RectF sourceRect;             // texels of the texture's image
    ColorRGBA colour = 0xFFFFFFFF;
};

// Shapes of `UiShape::shape`.
enum UiShapeKind : std::uint8_t {
    kUiShapeLine = 0,    // one diagonal of the rect
    kUiShapeEllipse = 1, // the ellipse inscribed in the rect, as 32 segments
    kUiShapeRect = 2,    // the rect's outline
};
// Bit of `UiShape::shapeFlags`: the line runs from the top-left to the bottom-right corner (else
// from the top-right to the bottom-left).
constexpr std::uint8_t kUiShapeFallingDiagonal = 0x02;

// A line, an ellipse or a rectangle outline in one colour.
class UiShape : public UiElement {
public:
    UiShape(float rectX, float rectY, float rectW, float rectH, std::uint8_t shapeKind,
            std::uint8_t width, std::uint8_t shapeFlagBits, ColorRGBA shapeColour);

    std::int32_t typeId() const override { return kUiTypeShape; }
    UiElement* clone() const override;
    void drawSelf(Renderer* renderer) override;

    std::uint8_t shape = kUiShapeLine;
    std::uint8_t shapeFlags = 0;
    std::uint8_t lineWidth = 1; // pixels
    ColorRGBA colour = 0xFFFFFFFF;
};

// A filled rectangle. It has no disabled look.
class UiColorRect : public UiElement {
public:
    UiColorRect(float rectX, float rectY, float rectW, float rectH, ColorRGBA rectColour);

    std::int32_t typeId() const override { return kUiTypeColorRect; }
    UiElement* clone() const override;
    void drawSelf(Renderer* renderer) override;

    ColorRGBA colour = 0xFFFFFFFF;
};

// One record of a record list: eight values for one direct child of the list.
struct UiRecordListEntry {
    UiElement* child = nullptr; // the bound child (not owned), null when none matched
    std::int16_t nameId = 0;    // the name id the record was bound by
    std::int16_t values[8] = {};
};

// An element whose records carry eight values for its children. Draws nothing of its own.
class UiRecordList : public UiElement {
public:
    UiRecordList(float rectX, float rectY, float rectW, float rectH);

    std::int32_t typeId() const override { return kUiTypeRecordList; }
    // The copy's records are bound to the copies of their children.
    UiElement* clone() const override;
    // Binds every record to the first direct child (in child order) with its name id.
    void bindRecords();
    int recordCount() const { return int(records.size()); }

    std::vector<UiRecordListEntry> records;
};

// A group that scales its whole subtree about an edge or the centre (by its alignment bits):
// scale 1 shows the rects as they were on the group's first update. Draws nothing of its own.
class UiScaleGroup : public UiElement {
public:
    UiScaleGroup(float rectX, float rectY, float rectW, float rectH);

    std::int32_t typeId() const override { return kUiTypeScaleGroup; }
    UiElement* clone() const override;
    // Records the rects (and the labels' scales) of the subtree on the first update, and again
    // whenever elements were attached to or removed from the subtree since: elements recorded
    // before keep their recorded (unscaled) rects and scales, new ones are recorded as they are.
    // Then follows moves of the group, sets every rect to its recorded one times scale, the
    // labels' scales likewise, shifts the group by the alignment and runs the base update with
    // the shifted position (the unshifted one is kept).
    void update(int elapsedMs) override;

    float scale = 1.0f;
    // Bits 0-1: 0 about the horizontal centre, 2 keep the right edge, 1 or 3 keep the left edge.
    // Bits 2-3: 0 about the vertical centre, 8 keep the bottom edge, 4 or 12 keep the top edge.
    std::int32_t alignment = 0;
    bool recorded = false;
    std::vector<RectF> recordedRects;       // group first, then descendants in pre-order
    std::vector<float> recordedLabelScales; // at the same indexes; labels only
    float lastX = 0.0f;
    float lastY = 0.0f;

private:
    // Whether the subtree, in pre-order, is other than the elements recorded.
    bool subtreeChanged();
    void record();

    std::vector<const UiElement*> m_recordedElements; // at the indexes of recordedRects
};

// What a state panel puts in place of a child image's texture: while an override is in effect,
// an image element whose texture is `match` draws `replacement` with `rect` (its own source
// rect when rect is null).
struct UiStateEntry {
    Texture* match = nullptr;
    Texture* replacement = nullptr;
    const RectF* rect = nullptr;
};

// The override in effect while a state panel's children render; all null outside.
extern UiStateEntry gUiStateOverride;

// Indexes of `UiStatePanel::states`.
enum UiPanelState : int {
    kUiStateNormal = 0,
    kUiStateHover = 1,
    kUiStateDisabled = 2,
    kUiStatePressed = 3,
};

// A panel that changes the images of its children by its state: pressed (its own or its
// parent's click timer running), hover (the mouse over it), normal or disabled. Draws nothing
// of its own and does not apply its own alpha.
class UiStatePanel : public UiElement {
public:
    UiStatePanel(float rectX, float rectY, float rectW, float rectH);

    std::int32_t typeId() const override { return kUiTypeElement; }
    UiElement* clone() const override;
    // Chooses the override (pressed: the normal match image with the pressed replacement and
    // rect), renders the children inside the clip rect with it, then restores the previous one.
    // Hover also sets gUiHasMouse.
    void render(Renderer* renderer) override;

    UiStateEntry states[4];
};

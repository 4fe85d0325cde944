#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Renderer.h"

class Texture;

class Stream;
class UiContext;
class UiElement;
class UiResources;

// Type numbers of the scripted UI actions, as the action-list table of the UI definition stores
// them.
enum class UiActionType : std::uint16_t {
    SetImage = 1,           // set the texture of an image element
    SetImageRect = 2,       // set the source rect of an image element
    SetColour = 3,          // set the colour (opaque) of a colour rectangle
    SetText = 4,            // set the text of a label
    SetCommand = 5,         // give an element a one-shot command
    SetEnabled = 6,         // enable or disable an element and its descendants
    SetStickyCommand = 7,   // give an element a command that stays
    ClearCommands = 8,      // remove the commands of an element and its descendants
    SendCommand = 0x1000,   // send a command to the current command handler
    RunActionList = 0x1001, // run another action list
    PlayAnimation = 0x2000, // play a UI animation, at once or after 100 ms
};

// One scripted UI action. Bodies are read from a stream in its byte order (the UI definition is
// little-endian); element ids and indexes are resolved against the resources read so far.
class UiAction {
public:
    // Actions are owned and deleted through this base.
    virtual ~UiAction() = default;
    // The class's type number.
    virtual UiActionType typeId() const = 0;
    // Reads the body and resolves its ids; false when the stream ends early (nothing escapes).
    virtual bool read(Stream& stream, UiResources& resources) = 0;
    // Performs the action.
    virtual void apply(UiContext& context) = 0;

protected:
    UiAction() = default;
    UiAction(const UiAction&) = default;
    UiAction& operator=(const UiAction&) = default;
};

// Base of the actions that act on one element: the body starts with an s16 element id, resolved
// with the element-tree table's findElement. An action whose element was not found does nothing.
class UiElementAction : public UiAction {
public:
    UiElement* element = nullptr; // not owned

protected:
    // Reads the element id and resolves it.
    void readElement(Stream& stream, UiResources& resources);
};

// 1: the texture of an image element (type id 10) becomes UI image imageIndex, resolved when
// read (null when outside the image table: the image then draws nothing). Other elements are
// left alone.
class UiSetImageAction : public UiElementAction {
public:
    UiActionType typeId() const override { return UiActionType::SetImage; }
    bool read(Stream& stream, UiResources& resources) override;
    void apply(UiContext& context) override;

    Texture* texture = nullptr; // not owned
};

// 2: the source rect of an image element becomes a copy of UI rect rectIndex, taken when read.
// A rect index outside the rect table leaves the action without a rect: it then does nothing.
class UiSetImageRectAction : public UiElementAction {
public:
    UiActionType typeId() const override { return UiActionType::SetImageRect; }
    bool read(Stream& stream, UiResources& resources) override;
    void apply(UiContext& context) override;

    bool hasRect = false;
    RectF rect;
};

// 3: the colour of a colour rectangle (type id 1) becomes 0xFF000000 | R << 16 | G << 8 | B.
class UiSetColourAction : public UiElementAction {
public:
    UiActionType typeId() const override { return UiActionType::SetColour; }
    bool read(Stream& stream, UiResources& resources) override;
    void apply(UiContext& context) override;

    ColorRGBA colour = 0xFF000000;
};

// 4: the text of a plain label (type id 3) becomes a copy of the action's text. A negative
// length fails the read.
class UiSetTextAction : public UiElementAction {
public:
    UiActionType typeId() const override { return UiActionType::SetText; }
    bool read(Stream& stream, UiResources& resources) override;
    void apply(UiContext& context) override;

    std::vector<char16_t> text{u'\0'}; // zero-terminated
};

// 5 and 7: commandId becomes the element's command, one-shot (5) or sticky (7).
class UiSetCommandAction : public UiElementAction {
public:
    UiActionType typeId() const override { return UiActionType::SetCommand; }
    bool read(Stream& stream, UiResources& resources) override;
    void apply(UiContext& context) override;

    std::int16_t commandId = -1;
};

class UiSetStickyCommandAction : public UiSetCommandAction {
public:
    UiActionType typeId() const override { return UiActionType::SetStickyCommand; }
    void apply(UiContext& context) override;
};

// 6: UiElement::setEnabled(enable) on the element.
class UiSetEnabledAction : public UiElementAction {
public:
    UiActionType typeId() const override { return UiActionType::SetEnabled; }
    bool read(Stream& stream, UiResources& resources) override;
    void apply(UiContext& context) override;

    bool enable = false;
};

// 8: command id -1 and sticky 0 on the element and every descendant.
class UiClearCommandsAction : public UiElementAction {
public:
    UiActionType typeId() const override { return UiActionType::ClearCommands; }
    bool read(Stream& stream, UiResources& resources) override;
    void apply(UiContext& context) override;
};

// 0x1000: UiContext::sendCommand(commandId).
class UiSendCommandAction : public UiAction {
public:
    UiActionType typeId() const override { return UiActionType::SendCommand; }
    bool read(Stream& stream, UiResources& resources) override;
    void apply(UiContext& context) override;

    std::int16_t commandId = -1;
};

// 0x1001: UiContext::runActionList(listIndex), resolved when it runs.
class UiRunActionListAction : public UiAction {
public:
    UiActionType typeId() const override { return UiActionType::RunActionList; }
    bool read(Stream& stream, UiResources& resources) override;
    void apply(UiContext& context) override;

    std::int16_t listIndex = -1;
};

// 0x2000: UI animation animationIndex of the context's resources, resolved when it runs, played
// through UiContext::playAnimation; nothing when the index is outside the table.
class UiPlayAnimationAction : public UiAction {
public:
    UiActionType typeId() const override { return UiActionType::PlayAnimation; }
    bool read(Stream& stream, UiResources& resources) override;
    void apply(UiContext& context) override;

    std::int16_t animationIndex = -1;
    std::uint8_t delayed = 1; // not 0: start after 100 ms
};

// A new action of the class for type, with empty fields; null for a type without a class.
std::unique_ptr<UiAction> createUiAction(std::uint16_t type);

// A numbered sequence of actions (one entry of the action-list table), owning its actions.
class UiActionList {
public:
    // Reads an s16 count, then per action its s16 type and body. A type without a class or an
    // action that fails to read fails the list; the list is then left empty. Nothing escapes.
    bool read(Stream& stream, UiResources& resources);
    // Applies the actions in order with context, each counted against the dispatch in progress
    // (UiContext::takeAction); stops where its budget ends.
    void run(UiContext& context);

    void append(std::unique_ptr<UiAction> action) { actions.push_back(std::move(action)); }
    int count() const { return int(actions.size()); }

    std::vector<std::unique_ptr<UiAction>> actions;
};

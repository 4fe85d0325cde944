/*
 * Scripted UI actions are loaded from a stream and later performed on the UI. UiActionList::read
 * makes an object for each stored type number through createUiAction and lets it read its own
 * body. Element, image and rect references are looked up during that read, so those tables have to
 * be filled beforehand, while action-list and animation indexes stay plain numbers until apply.
 * UiActionList::run then applies the actions in order, asking the context for leave before each
 * one.
 */
#include "ui/UiAction.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiElements.h"
#include "ui/UiLabel.h"
#include "ui/UiResources.h"

namespace {

std::int16_t readS16(Stream& stream) {
    // The cast keeps the bit pattern, so a stored 0xFFFF becomes -1, which index lookups treat as
    // out of range.
    return std::int16_t(stream.readU16());
}

// Runs the body reader; a short stream gives false.
template <class Body> bool readGuarded(Body&& body) {
    try {
        body();
        return true;
    } catch (const IOException&) {
        // Fields read before the stream ended keep their new values, so after false the action has
        // to be discarded, as UiActionList::read does.
        return false;
    }
}

} // namespace

void UiElementAction::readElement(Stream& stream, UiResources& resources) {
    // The id has two readings: with 3 trees in the table, 2 gives the third tree whole, while 40
    // gives the first element whose name id is 40.
    element = resources.findElement(readS16(stream));
}

bool UiSetImageAction::read(Stream& stream, UiResources& resources) {
    return readGuarded([&] {
        readElement(stream, resources);
        texture = resources.images.get(readS16(stream));
    });
}

void UiSetImageAction::apply(UiContext& context) {
    (void)context;
    // The type number has to match before the static_cast, since the id may have resolved to an
    // element of another class.
    if (element && element->typeId() == kUiTypeImage) {
        static_cast<UiImage*>(element)->texture = texture;
    }
}

bool UiSetImageRectAction::read(Stream& stream, UiResources& resources) {
    return readGuarded([&] {
        readElement(stream, resources);
        const RectF* const source = resources.rects.get(readS16(stream));
        hasRect = source != nullptr;
        if (source) {
            rect = *source;
        }
    });
}

void UiSetImageRectAction::apply(UiContext& context) {
    (void)context;
    if (element && hasRect && element->typeId() == kUiTypeImage) {
        static_cast<UiImage*>(element)->sourceRect = rect;
    }
}

bool UiSetColourAction::read(Stream& stream, UiResources& resources) {
    return readGuarded([&] {
        readElement(stream, resources);
        // Separate statements fix the order of the three reads, which operands of one expression
        // would not; bytes 12, 34, 56 hex give 0xFF123456.
        const std::uint32_t r = stream.readU8();
        const std::uint32_t g = stream.readU8();
        const std::uint32_t b = stream.readU8();
        colour = 0xFF000000u | r << 16 | g << 8 | b;
    });
}

void UiSetColourAction::apply(UiContext& context) {
    (void)context;
    if (element && element->typeId() == kUiTypeColorRect) {
        static_cast<UiColorRect*>(element)->colour = colour;
    }
}

bool UiSetTextAction::read(Stream& stream, UiResources& resources) {
    return readGuarded([&] {
        readElement(stream, resources);
        const int n = readS16(stream);
        // The length is checked before the buffer is allocated, and readGuarded turns the
        // exception thrown here into false. Zero is valid and leaves just the terminator.
        if (n < 0 || !stream.fits(std::int64_t(n) * 2)) {
            throw IOException();
        }
        // One unit more than the length is zero-filled, so a 3-unit text occupies 4 and the loop
        // leaves the last one as terminator.
        text.assign(std::size_t(n) + 1, u'\0');
        for (int i = 0; i < n; ++i) {
            text[std::size_t(i)] = char16_t(stream.readU16());
        }
    });
}

void UiSetTextAction::apply(UiContext& context) {
    (void)context;
    if (element && element->typeId() == kUiTypeLabel) {
        static_cast<UiLabel*>(element)->setText(text.data(), true);
    }
}

bool UiSetCommandAction::read(Stream& stream, UiResources& resources) {
    return readGuarded([&] {
        readElement(stream, resources);
        commandId = readS16(stream);
    });
}

void UiSetCommandAction::apply(UiContext& context) {
    (void)context;
    if (element) {
        element->commandId = commandId;
        element->sticky = 0;
    }
}

// Reading is inherited from UiSetCommandAction, so both types share one body layout and apply
// differs only in the sticky value.
void UiSetStickyCommandAction::apply(UiContext& context) {
    (void)context;
    if (element) {
        element->commandId = commandId;
        element->sticky = 1;
    }
}

bool UiSetEnabledAction::read(Stream& stream, UiResources& resources) {
    return readGuarded([&] {
        readElement(stream, resources);
        enable = stream.readU8() != 0;
    });
}

void UiSetEnabledAction::apply(UiContext& context) {
    (void)context;
    if (element) {
        element->setEnabled(enable);
    }
}

bool UiClearCommandsAction::read(Stream& stream, UiResources& resources) {
    return readGuarded([&] { readElement(stream, resources); });
}

void UiClearCommandsAction::apply(UiContext& context) {
    (void)context;
    if (element) {
        element->clearCommands();
    }
}

bool UiSendCommandAction::read(Stream& stream, UiResources& resources) {
    (void)resources;
    return readGuarded([&] { commandId = readS16(stream); });
}

void UiSendCommandAction::apply(UiContext& context) {
    context.sendCommand(commandId);
}

bool UiRunActionListAction::read(Stream& stream, UiResources& resources) {
    (void)resources;
    return readGuarded([&] { listIndex = readS16(stream); });
}

void UiRunActionListAction::apply(UiContext& context) {
    // The list is looked up at this point, so an action can name a list stored after its own.
    context.runActionList(listIndex);
}

bool UiPlayAnimationAction::read(Stream& stream, UiResources& resources) {
    (void)resources;
    return readGuarded([&] {
        animationIndex = readS16(stream);
        delayed = stream.readU8();
    });
}

void UiPlayAnimationAction::apply(UiContext& context) {
    if (!context.resources) {
        return;
    }
    if (UiAnimation* const animation = context.resources->animations.get(animationIndex)) {
        context.playAnimation(animation, delayed != 0);
    }
}

std::unique_ptr<UiAction> createUiAction(std::uint16_t type) {
    switch (UiActionType(type)) {
    case UiActionType::SetImage:
        return std::make_unique<UiSetImageAction>();
    case UiActionType::SetImageRect:
        return std::make_unique<UiSetImageRectAction>();
    case UiActionType::SetColour:
        return std::make_unique<UiSetColourAction>();
    case UiActionType::SetText:
        return std::make_unique<UiSetTextAction>();
    case UiActionType::SetCommand:
        return std::make_unique<UiSetCommandAction>();
    case UiActionType::SetEnabled:
        return std::make_unique<UiSetEnabledAction>();
    case UiActionType::SetStickyCommand:
        return std::make_unique<UiSetStickyCommandAction>();
    case UiActionType::ClearCommands:
        return std::make_unique<UiClearCommandsAction>();
    case UiActionType::SendCommand:
        return std::make_unique<UiSendCommandAction>();
    case UiActionType::RunActionList:
        return std::make_unique<UiRunActionListAction>();
    case UiActionType::PlayAnimation:
        return std::make_unique<UiPlayAnimationAction>();
    }
    return nullptr;
}

bool UiActionList::read(Stream& stream, UiResources& resources) {
    // Destroys the old actions at once, so a list must not be reread while run is walking it.
    actions.clear();
    const bool ok = readGuarded([&] {
        const int count = readS16(stream);
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<UiAction> action = createUiAction(stream.readU16());
            // No body length is stored, so an unknown type cannot be skipped: the start of the
            // next action would be unknown.
            if (!action || !action->read(stream, resources)) {
                throw IOException();
            }
            actions.push_back(std::move(action));
        }
    });
    if (!ok) {
        actions.clear();
    }
    return ok;
}

void UiActionList::run(UiContext& context) {
    for (const std::unique_ptr<UiAction>& action : actions) {
        // Asked before apply, so a refused action has no effect and this run drops the ones after
        // it too.
        if (!context.takeAction()) {
            return; // the dispatch has spent its budget
        }
        action->apply(context);
    }
}

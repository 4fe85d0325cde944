#include "ui/UiAction.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

namespace {

std::int16_t readS16(Stream& stream) {
    return std::int16_t(stream.readU16());
}

// Runs the body reader; a short stream gives false.
template <class Body> bool readGuarded(Body&& body) {
    try {
        body();
        return true;
    } catch (const IOException&) {
        return false;
    }
}

} // namespace

void UiElementAction::readElement(Stream& stream, UiResources& resources) {
    element = resources.trees.findElement(readS16(stream));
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
    actions.clear();
    const bool ok = readGuarded([&] {
        const int count = readS16(stream);
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<UiAction> action = createUiAction(stream.readU16());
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
        action->apply(context);
    }
}

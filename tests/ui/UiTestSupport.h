#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Stream.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/UiAction.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

// The command handler of the tests: records every command and can react to it.
struct CommandRecorder {
    void onCommand(int id) {
        ids.push_back(id);
        if (react) {
            react(id);
        }
    }
    std::vector<int> ids;
    std::function<void(int)> react;
};

// An element that records what it saw: resets, the pressed edge at its update, the UI alpha and
// the renderer state at its drawSelf (where it also fills its rect, so the recording renderer
// shows the call inside the clip in effect).
class ProbeElement : public UiElement {
public:
    using UiElement::UiElement;

    void reset() override {
        ++resets;
        UiElement::reset();
    }
    void update(int elapsedMs) override {
        UiElement::update(elapsedMs);
        seenPressed.push_back(gInput ? gInput->pressed : 0);
    }
    void drawSelf(Renderer* renderer) override {
        drawnAlpha.push_back(gUiAlpha);
        renderer->fillRect(absX, absY, w, h);
    }
    UiElement* clone() const override { return cloneable ? UiElement::clone() : nullptr; }

    int resets = 0;
    bool cloneable = true;
    std::vector<std::uint32_t> seenPressed;
    std::vector<int> drawnAlpha;
};

// Little-endian bytes of a UI definition fragment, built field by field.
class Bytes {
public:
    Bytes& s16(int v) {
        data.push_back(std::uint8_t(v & 0xFF));
        data.push_back(std::uint8_t((v >> 8) & 0xFF));
        return *this;
    }
    Bytes& u8(int v) {
        data.push_back(std::uint8_t(v));
        return *this;
    }
    Bytes& append(const Bytes& other) {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    MemoryStream stream() const { return MemoryStream(data.data(), 0, int(data.size())); }

    std::vector<std::uint8_t> data;
};

// A UI with an 800 x 600 recording renderer, a fresh input state and root, resources, a
// scheduler and a context wired together with a recording command handler.
class UiTest : public ::testing::Test {
public:
    UiTest() {
        gInput = std::make_unique<InputState>();
        startUiRoot(800, 600);
        gUiHasMouse = false;
        context.resources = &resources;
        context.scheduler = &scheduler;
        context.setHandler(&handler);
    }
    ~UiTest() override {
        stopUiRoot();
        gInput.reset();
        gUiHasMouse = false;
    }

    // Makes the action list table n entries long and stores list at index.
    void putList(int index, std::unique_ptr<UiActionList> list) {
        if (resources.actionLists.count() <= index) {
            resources.actionLists.resize(index + 1);
        }
        delete resources.actionLists.set(index, list.release());
    }
    // A list made of the given action bytes (count prefixed here), read through
    // UiActionList::read.
    std::unique_ptr<UiActionList> readList(const std::vector<Bytes>& actions) {
        Bytes bytes;
        bytes.s16(int(actions.size()));
        for (const Bytes& action : actions) {
            bytes.append(action);
        }
        auto list = std::make_unique<UiActionList>();
        MemoryStream stream = bytes.stream();
        EXPECT_TRUE(list->read(stream, resources));
        return list;
    }

    RecordingRenderer renderer;
    UiResources resources;
    UiContext context;
    UiAnimationScheduler scheduler{&context};
    CommandRecorder handler;
};

inline Bytes sendAction(int id) {
    return Bytes().s16(0x1000).s16(id);
}
inline Bytes runAction(int list) {
    return Bytes().s16(0x1001).s16(list);
}

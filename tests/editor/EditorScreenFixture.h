#pragma once

#include "editor/EditorParts.h"
#include "editor/EditorScreen.h"
#include "tests/editor/EditorTestSupport.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"

#include <memory>
#include <string>
#include <vector>

class UiResources;

// Tools that only note what the screen asks of them.
class RecordingTools final : public EditorTools {
public:
    void runTool(EditorScreen&, InputState&) override { calls.push_back("run"); }
    void onHutCommand(EditorScreen&, int id) override {
        calls.push_back("hut " + std::to_string(id));
    }
    void onRailCommand(EditorScreen&, int id) override {
        calls.push_back("rail " + std::to_string(id));
    }
    void runPlaceToolOnce(EditorScreen&) override { calls.push_back("place once"); }
    void startNewHut(EditorScreen&) override { calls.push_back("new hut"); }
    void startNewRail(EditorScreen&) override { calls.push_back("new rail"); }

    std::vector<std::string> calls;
};

// A block panel with a library category (its blank entry first) and a chosen shape.
class FakeBlockPanel final : public EditorBlockPanel {
public:
    FakeBlockPanel();
    void onPanelCommand(EditorScreen&, int id) override { commands.push_back(id); }
    void setEditedBlock(std::unique_ptr<LevelElement> block) override {
        editedBlock = std::move(block);
        ++editedBlockCalls;
    }
    LibraryCategory& libraryCategory() override { return library; }
    bool showsLibrary() const override { return libraryShown; }
    int chosenShapeIndex() const override { return chosen; }
    void chooseFirstShape() override { chosen = 0; }

    LibraryCategory library;
    bool libraryShown = false;
    int chosen = 0;
    std::vector<int> commands;
    std::unique_ptr<LevelElement> editedBlock;
    int editedBlockCalls = 0;
};

// The editor screen as the game makes it, headless: a recording renderer, the editor's UI
// compiled from its sources with the toolkit, the message box and the level names, the UI root,
// input, context and animation scheduler, the screen made through the shell's editor hooks and
// opened on the edited level (gEditor.editedLevel, which is also `state.editedLevel` of the
// model fixture until an undo replaces it). Screen switches are recorded, not made.
class EditorScreenTest : public EditorTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // n game steps of 16 ms of the screen (UI animations, UI tree, screen).
    void steps(int n);
    // The button whose command is id is enabled (it and everything inside it).
    bool enabled(int elementId) const;
    // The element the marker is a child of, by its name id (0 for none or an element without).
    int markerParent(int marker) const;
    // Whether UI animation n plays or waits.
    bool playing(int n) const;
    // A fresh activation after the level was changed in the test (a new undo history too).
    void reopen();

    RecordingRenderer renderer;
    std::unique_ptr<UiResources> resources;
    UiContext context;
    UiAnimationScheduler scheduler{&context};
    std::unique_ptr<EditorScreen> screen;
    RecordingTools tools;
    FakeBlockPanel panel;
};

// The screens asked for through Screen::requestSwitch during the test, in order.
std::vector<int>& recordedSwitches();

#include <gtest/gtest.h>

#include <memory>

#include "shell/Game.h"
#include "shell/LevelRecords.h"
#include "shell/MessageBox.h"
#include "shell/Tooltip.h"

namespace {

// Every step of the game starts without a tooltip, during start-up too: only what is hovered in
// this step shows one.
TEST(ServicesInTheGame, EveryUpdateStartsWithoutATooltip) {
    Game game(nullptr);
    for (const int startup : {kStartupSplash, kStartupRunning}) {
        gStartupState = startup;
        setTooltipText(u"Play this level");
        game.update(16, false);
        EXPECT_EQ(tooltipText(), nullptr) << startup;
    }
    resetGameState();
}

// Shutting the records down forgets the message box's callback and what it holds.
TEST(ServicesInTheGame, ShutDownFreesTheMessageCallback) {
    auto held = std::make_shared<int>(7);
    showMessage(u"Title", u"Text", kMessageButton1, [held](int) { return *held; });
    EXPECT_EQ(held.use_count(), 2);
    saveAndFreeLevelRecords(); // the records were never loaded: nothing is written
    EXPECT_FALSE(bool(gMessageAnswer));
    EXPECT_EQ(held.use_count(), 1);
}

} // namespace

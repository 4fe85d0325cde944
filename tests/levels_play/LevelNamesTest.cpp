// The names the game shows for the built-in levels and world sets: the UI texts it names them
// from when it loads the sets, held to the names in the level sources.
#include "core/Stream.h"
#include "level/LevelSet.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kDataDir = std::string(TW_BINARY_DIR) + "/data";

std::u16string textOf(const UiResources& ui, int n) {
    const char16_t* text = ui.strings.get(n);
    return text ? std::u16string(text) : std::u16string();
}

TEST(LevelNames, EveryWorldLevelAndSetIsNamedByItsUiText) {
    std::ifstream in(kDataDir + "/ui/ui.uie", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    UiResources ui;
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    ASSERT_TRUE(ui.readStrings(stream));
    // Banks in world order, and the set-name texts in the loader's order.
    const char* const kBanks[] = {"Sideshow", "Western", "Oriental", "Space", "Dino",
                                  "Egypt",    "Ghost",   "Medieval", "Sea"};
    const int kSetTexts[] = {132, 134, 131, 133, 128, 129, 130, 136, 135};
    // The level-name blocks of ten follow the worlds' names in alphabetical order.
    const int kFirstLevelTexts[] = {60, 80, 40, 70, 0, 10, 20, 30, 50};
    for (int bank = 0; bank < 9; ++bank) {
        SCOPED_TRACE(kBanks[bank]);
        LevelSet set;
        ASSERT_TRUE(set.loadFile((kDataDir + "/world_map/_" + kBanks[bank] + ".plb").c_str()));
        EXPECT_EQ(textOf(ui, kSetTexts[bank]), std::u16string(set.name.view()));
        for (int slot = 0; slot < 10; ++slot) {
            ASSERT_NE(set.levelAt(slot), nullptr);
            const std::u16string name(set.levelAt(slot)->name.view());
            EXPECT_FALSE(name.empty()) << slot;
            EXPECT_EQ(textOf(ui, kFirstLevelTexts[bank] + slot), name) << slot;
        }
    }
    // The final set is shown with the names in its own file.
    LevelSet cup;
    ASSERT_TRUE(cup.loadFile((kDataDir + "/world_map/_Cup.plb").c_str()));
    EXPECT_GT(cup.name.length(), 0);
    ASSERT_NE(cup.levelAt(0), nullptr);
    EXPECT_GT(cup.levelAt(0)->name.length(), 0);
}

} // namespace
